// The agent's request loop: receives the client's messages on descriptor 0,
// answers at once every request that runs no command, and hands back the
// text of the next command.
#pragma once
#include <cstdint>

// Opcodes of the client's requests.
enum VSVOpcode : int16_t {
  OP_CONNECT = 1,
  OP_END_SESSION = 2,
  OP_BEGIN_TRANSACTION = 3,
  OP_END_TRANSACTION = 4,
  OP_QUIT_TRANSACTION = 5,
  OP_PREPARE = 6,
  OP_REOPEN = 7,
  OP_NEXT_ROWS = 8,
  OP_EXECUTE = 9,
  OP_CLOSE = 10,
  OP_OPEN_COMPILE_AREA = 11,
  OP_COMPILE = 12,
  OP_CLOSE_COMPILE_AREA = 13,
  OP_ERROR_TEXT = 15,
  OP_REEXECUTE = 16,
  OP_REEXECUTE_NO_REPLY = 18,
  OP_UPLOAD = 20,
  OP_DOWNLOAD = 21,
  OP_UPLOAD_MORE = 22,
  OP_DOWNLOAD_MORE = 23,
  OP_EXECUTE_OUTPUT = 24,
  OP_EXECUTE_CAPTURE = 25,
  OP_EXECUTE_CAPTURE_NO_OUTPUT = 26,
  OP_PARAM_CALL = 50,
  OP_PARAMETERS = 54,
  OP_PARAM_COMPILE = 55,
  OP_PARAM_STORED = 56,
};

// The code of a malformed or unreadable request and of exhausted memory.
constexpr int16_t kVSVBadRequest = -9999;
// A re-open whose input or output count differs from the statement's.
constexpr int16_t kVSVCountsDiffer = 9258;

// The next command text (inside RequestState), or null at the end of the
// session: the client sent opcode 2 or a receive failed.
char *VSVDispatchRequests();
// The session runner's name for it.
char *VSVNextCommand();
