// The client's compiled-procedure store: a client opens a compile area for a
// user name, has the agent compile commands into it, and later runs a
// compiled command by its handle instead of sending its text.
//
// User file "servcomp/<user name>" (a database file of 1024-byte blocks in
// the folder servcomp of the database folder, 0770; the file 0660), always
// on the plain block path (never locked by blocks, never journalled):
//   record sub-file 0: per saved statement its 268-byte tree-pool snapshot
//     (TRSnapshotEncode), then the bytes of each of its statement-region
//     pages 0 to max(page of front 1, front-1 high mark) whose size is above
//     0, each a record of that page's size;
//   index 20, key int32 (value type 5, length 4): the procedure number; per
//     saved statement one entry for the snapshot, then one per page, in the
//     order they were added. A command of several statements saves them one
//     after another under the same number.
//
// Handle (opaque to the client): the user name's bytes, then the procedure
// number as an int32 in this machine's byte order (little-endian); its size
// is the name's length plus 4.
//
// An open compile area holds an exclusive lock on its file (an open-file
// lock over the whole file) until it is closed or the session ends; running
// a procedure of another user's file holds a shared lock while it runs.
// Another session's lock gives 9278.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/errors/errors.h"

enum : int16_t {
  PS_ERR_AREA_IN_USE = 9278,  // another session has the user file open
};

enum : int {
  PS_NUMBER_SIZE = 4,         // the procedure number at the end of a handle
  PS_NAME_MAX = 255,          // longest user name (a file name)
  PS_INDEX = 20,              // the index of procedure numbers
};

// 0 when the bytes name a user file: not empty, not "." or "..", no '/'
// and no NUL, at most 255 bytes; -9999 otherwise.
int16_t VSVCheckUserName(const uint8_t *name, int32_t n);

// Opening a compile area (opcode 11): the name's checks, the group's right
// to the name (9985), servcomp made when missing, the user file locked
// (9278) and created afresh; the procedure counter goes on after the
// highest number of the file it replaces. An area already open is closed
// first. 0 or a code (raised when positive).
int16_t VSVOpenCompileArea(const uint8_t *name, int32_t n);
// Closes the compile area (opcode 13 and the session's end): its user file
// is written through and closed, its lock given back, its prefix freed.
void VSVCloseCompileArea();
bool VSVCompileAreaOpen();

// Opens an existing user file for a run under a shared lock (the open
// compile area's own file is used as it is); 0 or a code (not raised).
int16_t VSVOpenUserFile(const uint8_t *name, int32_t n);
// Closes the file VSVOpenUserFile opened (not the compile area's); 0 or the
// first failure's code (0 when none is open).
int16_t VSVCloseUserFile();

// Saves the current tree pool under the procedure counter in the compile
// area's file (called by the statement dispatcher for each statement of a
// compile request); 0 or a code (raised). -9999 without an open area.
int16_t VSVWriteTreePool();

// Runs the stored procedure of the handle: each of its statements in turn,
// in a pool of its own, with the session's user and group; in parameter
// mode the parameter block is read (request 56) once the first statement
// is loaded. The outcome is in the StmtContext (2502 for a number never
// saved, 9330 for a damaged procedure). -9999 (nothing touched) for a
// handle that names no user file; otherwise the code of closing the file.
int16_t VSVLoadCompiledProcedure(const uint8_t *handle, int32_t size);
// Request 56: whether the last run answered its parameter block with a
// failure (the block was refused, or the procedure could not be loaded
// before it); nothing then ran and no results follow.
bool VSVStoredBlockRefused();

// The prefix of the open compile area (its name followed by 4 bytes for
// the counter); empty when none is open.
const std::vector<uint8_t> &VSVHandlePrefix();
void VSVSetHandlePrefix(const uint8_t *userName, int32_t n);
void VSVFreeHandlePrefix();
