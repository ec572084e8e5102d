// Parameters of remote calls: another program calls a program on the agent
// and sends its result sets, value lists and variables with the call; they
// are entered into the set table for the program, and their new contents go
// back in the parameter results. Requests 50, 55 and 56 bring the program's
// text (or a compiled-procedure handle) in chunks, followed by a parameter
// block; request 54 brings a block alone.
//
// Chunked text (behind the opcode, and behind the length field of each
// continuation message): int32 n; n > 0 n bytes of text; 0 the text goes on
// in the next message (answered int16 0, int16 1); -1 the end.
//
// Parameter block (behind the opcode of its message, which is not checked):
//   int16 call kind (1, 7 and 17 capture terminal output)
//   int32 settings flag (0: the agent's settings stay; else the settings
//         group, param_settings.cpp)
//   int16 entry count, then per entry:
//     int16 marker (-1: the block goes on in the next message, after a
//           status reply (0, 1); otherwise the entry's number, not checked)
//     int16 value type (0 no value; else the kind of the value record)
//     int32 number, int16 kind (1 to 4), int16 name length n (0 to 20), n bytes
//     kinds 2 and 3, but not in request 56: byte object kind, byte container
//           form (3: the object is in the directory), int16 + bytes object
//           name, int16 + bytes directory name, int16 + bytes (only when the
//           length is above 0) intermediate name, each at most 19 bytes
//     with a value: the value record (param_records.h)
//
// Parameter results (int32 length, then): int16 code, int16 class, int16 53,
// int32 entry count, int32 entry count, int32 $MemberCount, int32 $SetCount,
// int32 $Located, int32 $LastErrCode, int16 $LastErrLevel; per entry int32
// index (from 1), int16 kind (0 when its key finds nothing in the set table)
// and then the value record of that kind. Before an entry, a message past
// 10,000 bytes ends with int32 -1 and is sent; the client answers int16 0 to
// go on in a new message (anything else ends the results there).
//
// Tree-pool chain of a procedure compiled with parameters, one record per
// entry (little-endian): int32 value, int32 number, int16 next (511 none),
// int16 kind, int16 name length, the name, a NUL; the first record's handle
// is the StmtContext's parameter chain.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"
#include "runtime/memory/name_tree.h"
#include "interpreter/output_settings.h"

enum : int16_t {
  PAR_ERR_MISMATCH = 8005,   // saved and received parameters differ
  PAR_ERR_BAD_FIELD = 9264,  // a field of the block cannot be read or is out of range
  PAR_RESULTS_MARKER = 53,
  PAR_STORED_RUN = -1111,    // a stored procedure ran and was answered
};

enum : int16_t { PAR_KIND_SET = 1, PAR_KIND_LIST = 2, PAR_KIND_VARIABLE = 3, PAR_KIND_NUMBERED_LIST = 4 };

enum : int {
  PAR_NAME_MAX = 20,
  PAR_RESOLVE_NAME_MAX = 19,
  PAR_RESULTS_LIMIT = 10000,
  PAR_CALL_KIND_SHIFTED = 95,     // kind-4 keys are the number less 100
  PAR_CHAIN_FIXED = 14,           // a chain record without its name and NUL
};

struct ParamEntry {
  int32_t value = 0;   // kind 4: the number; kinds 2 and 3: the object's id
  int32_t number = 0;  // the number the caller gave
  int16_t kind = 0;
  int16_t nameLength = 0;
  char name[PAR_NAME_MAX + 1] = {};
  bool sentValue = false;  // the caller sent a value with it
};

struct ParamState {
  std::vector<ParamEntry> entries;  // of the last block read
  int16_t callKind = 0;
  bool settingsReceived = false;    // the caller's settings are in force
  OutputSettings ownSettings;       // the agent's, kept meanwhile
  NameTree kind4Names = nullptr;    // kind-4 names, emptied by every block
  MessageBuffer message;            // a message the block brought
};

ParamState &VSVParams();

// Requests 50, 55 and 56: receives the chunked text into the command-text
// buffer (RequestState) and then the parameters. 0: the command is ready to
// run; -1111: request 56 ran its stored procedure and sent its results;
// -9999 after a status reply (-9999, 0): the text could not be read, the
// handle of request 56 names no user file, or request 55 has no open
// compile area (its reply batched, the handle empty); any other code: the
// block failed and was answered.
int16_t VSVReceiveParamText(MessageBuffer &message, int16_t opcode);
// Reads a parameter block: request 54 from behind the opcode of message,
// the others from a new message, after which one more message is received
// and discarded. 0 or the block's code (9262 when a receive fails).
int16_t VSVReadParameters(int16_t opcode, MessageBuffer &message);
// The work of VSVReadParameters on the message holding the block.
int16_t VSVReceiveParameters(int16_t opcode, MessageBuffer &message);

// The reply of a command run with parameters: terminal capture off, the
// agent's own settings back, the pending output block flushed, then the
// results message. 0 or the code of a failed send or receive.
int16_t VSVSendParamResults(int code, int cls);
// Writes and sends the results message of the current entries.
int16_t VSVSendResults(int code, int cls);
// Puts the agent's own settings back in force when a caller's are.
void VSVRestoreOwnSettings();

// Copies the entries into the tree pool as a chain whose first handle goes
// into the StmtContext's parameter chain; 0 or 9265 (pool full).
int16_t VSVParamsToTreePool();
// Copies the chain of the StmtContext into the entries; 8005 when it has
// more or fewer records than the entries.
int16_t VSVParamsFromTreePool();

// The set-table kind and 4-byte key that an entry is bound under; for
// kind 1 the key is the name. *length receives the key's length.
int VSVParamKey(const ParamEntry &entry, int16_t callKind, uint8_t *key, int *length);
