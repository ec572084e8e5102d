// Program dependencies: while a program is compiled (mode 1) or an object
// is defined (mode 2), the dictionary objects it uses are entered in index
// 20 of the root directory's database file, shared by all agents.
//
// Entry of the index (key, then the 8-byte address part):
//   key    int32  id of the recording object (the program or the definition)
//   0-3    int32  id of the used object
//   4-5    int16  mode of the recording: 1 program, 2 definition
//   6-7    -      not used
//
// The index is written only while the session holds the exclusive
// dictionary lock, and never while compiling is disabled; objects of the
// session directory (ids up to 65535) are never entered.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <string>

#include "dictionary/dict_types.h"

enum : int {
  DEP_INDEX = 20,
  DEP_MODE_PROGRAM = 1,
  DEP_MODE_DEFINITION = 2,
  DEP_SESSION_IDS = 65535,  // ids of the session directory's objects
  DEP_SYSTEM_IDS = 66535,   // and of the root directory's system objects
};

// Status of a program or object (DEPCheckProgram).
enum : int {
  DEP_CURRENT = 0,
  DEP_NOT_COMPILED = 1,
  DEP_NO_SOURCE = 2,
  DEP_NO_CODE = 3,
  DEP_SOURCE_NEWER = 4,
  DEP_NEVER_STAMPED = 5,
  DEP_STAMP_OLDER = 6,
  DEP_USED_GONE = 7,
  DEP_USED_CHANGED = 8,
};

// Opens the index at session start: for reading and writing, or for
// reading only while compiling is disabled. 0 or an error code (the file
// name pushed as argument 5).
int16_t DEPOpen();
// Closes the index (session end).
void DEPClose();
// The session options j (recording on) and i (listing used objects).
void DEPSetOptions(bool record, bool list);
bool DEPRecording();
// Sets the recording object and mode without touching its entries.
void DEPSetProgram(int32_t id, int mode);
// Starts recording for the object and deletes its old entries (mode 2
// all of them, mode 1 those of mode 1); 0 or an error code.
int16_t DEPBeginProgram(int32_t id, int mode);
// Records the use of an object id by the recording object.
void DEPNoteId(int32_t id);
// Records the use of an object the compiler has just looked up.
void DEPNoteObject(DictObject *object);

// The last 64 objects that reached DEPNoteObject, one line "note NAME" each,
// whether or not a recording was running, so that tests can see which names
// the compiler resolved as dictionary objects.
struct DEPNoteRecord {
  std::vector<std::string> calls;
};
DEPNoteRecord &DEPNotes();
// Ends recording and writes the index through; 0 or an error code.
int16_t DEPFlush();
// Stores the time now as the program's dependency stamp, then DEPFlush.
int16_t DEPStampProgram();
// The status of a program (recheck 0) or any object (recheck 1); -1 after
// an error was raised.
int DEPCheckProgram(DictObject *object, int recheck);
// Walks the entries of one recording object in key order: calls visit with
// the used id and mode; stops at the end or at a visit that returns false.
// 0 or an error code.
using DEPVisit = bool (*)(int32_t usedId, int mode, void *context);
int16_t DEPEntries(int32_t id, DEPVisit visit, void *context);

// Kinds of the DEPENDENCY statement.
enum : int { DEP_LIST_PLAIN = 1, DEP_LIST_SYSTEM = 2, DEP_LIST_RESET = 3 };
// Receives one listing line (with its line end).
using DEPLineWriter = void (*)(const char *line, void *context);
// DEPENDENCY [SYSTEM | RESET] [FOR] objects: lists the entries of the given
// objects, or of the whole index (plain: without the ids up to 66535), or
// deletes them (RESET: group 0, or with objects their owner, else 9985).
// Errors are raised; 0 or the first error code.
int16_t DEPList(DictObject *const *objects, int count, int kind, DEPLineWriter write, void *context);

// Option i: while a program is compiled, every object it uses gives the
// listing line "P " and the texts of the program, its directory, the object
// and the object's owner, then " %5d" with the statement's line number.
void DEPSetListingWriter(DEPLineWriter write, void *context);
std::string DEPUseLine(DictObject *program, DictObject *used, int line);

// The open index (nullptr before DEPOpen), whether entries may be deleted
// (the index writable and compiling enabled), and the session option j.
struct BTHandle;
BTHandle *DEPIndexHandle();
bool DEPWritable();
bool DEPOptionJ();
