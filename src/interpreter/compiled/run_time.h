// The compiled-procedure run time: a compiled procedure runs from its code
// file (layout in codefile/code_file.h), instruction by instruction; each
// statement entry's tree is loaded into the tree pool and run by the
// statement executor as if it had just been parsed. Calls, transfers and
// returns leave the run time with a CallMessage, which the interpreter
// answers (RTCallTransfer is the run time's side of that exchange).
//
// A code file is outside input: it is read whole when its frame opens and
// checked (RTCheckCodeFile) before any statement runs; every later read is
// from those checked bytes, so a file that another agent's COMPILE replaced
// meanwhile is never mixed with the old one. The checked bytes of an
// unchanged file serve its next calls (code_cache.h).
//
// Frames stack, one per open compiled procedure; the depth counts them.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interpreter/compiled/code_check.h"
#include "compiler/nodes/call_message.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  RT_ERR_UNEXPECTED_ANSWER = 4038,  // the run time answered a code without a case
  RT_ERR_RUN_TIME_FAILED = 4043,    // argument 2 the answer's text
  RT_ERR_CODE_UNUSABLE = 4451,      // the source is interpreted instead
  RT_ERR_FORM_STATEMENT_FAILED = 5006,
  RT_ERR_NO_RUN_MEMORY = 9300,
  RT_ERR_NO_END_PROGRAM = 9305,     // not reported
  RT_ERR_BAD_INSTRUCTION = 9321,
  RT_ERR_BAD_MAGIC = 9322,          // argument 4 the magic
  RT_ERR_MESSAGE_CODE = 9324,
  RT_ERR_COMPILED_RUN = 9325,       // argument 2 the code file
  RT_ERR_JUMP_NO_INDEX = 9327,
  RT_ERR_OTHER_MODE = 9329,         // the source is interpreted, silently
  RT_ERR_FRAME_LEFT_OPEN = 9340,
  RT_ERR_COMPILED_OFF = 9341,
  RT_ERR_LOCAL_OPTION = 9342,
  RT_ERR_RAISE_NO_HANDLER = 9351,
  RT_ERR_RAISE_DISARMED = 9353,
};

enum : int { RT_ON_CLASSES = 4 };

// The ON handlers of one compiled procedure.
struct RTOnRecord {
  int16_t armed = 0;
  int32_t returnBlock = -1;
  int32_t returnIndex = -1;
  int32_t handlerBlock[RT_ON_CLASSES] = {-1, -1, -1, -1};
  int32_t handlerIndex[RT_ON_CLASSES] = {-1, -1, -1, -1};
};

// One open compiled procedure.
struct RTFrame {
  int16_t transfer = 0;        // 1 once the procedure transferred away (TRANSFORM)
  RTFrame *previous = nullptr;
  std::string name;            // the program (at most 18 characters)
  std::string path;            // its code file
  std::string traceName;       // the program called, while trace calls is on
  int32_t block = 0;           // the current instruction
  int32_t index = -1;
  std::vector<uint8_t> code;   // the code file's checked bytes
  CodeFileView view;
  bool open = false;           // the code file is in use
  // Effective options, and the values handed on to callees.
  int16_t echoLines = 0, echoStatements = 0, useCompiled = 0, traceCalls = 0;
  int16_t passEchoLines = 0, passEchoStatements = 0, passUseCompiled = 0, passTraceCalls = 0;
  std::unique_ptr<RTOnRecord> on;  // made by the first ON instruction
};

// The run time's process state.
struct RTRunState {
  RTFrame *frame = nullptr;
  int16_t depth = 0;
  // What the last compiled statement left.
  int16_t savedError = 0, savedClass = 0;
  int8_t savedRetry = 0, savedKeep = 0;
  // The entry of a local procedure that the next call runs (-1 none).
  int32_t pendingBlock = -1, pendingIndex = -1;
  std::string returnName;      // a RETURN TO on its way through the frames
  bool returnPending = false;
  bool accounting = false;     // CPU accounting (option 34)
  int64_t times[2] = {};       // user and system time of the last accounting line
  int perBlock = 32;
  bool runtimeTrace = false;   // "runtime trace" (option 17)
  TreePoolHandle persistentFront = TR_NULL_HANDLE;
  int16_t result = 0;          // the code a failure answers (202, 203, 204)
};
RTRunState &RTState();

// Session start: no frame, depth 0, nothing saved or pending, the runtime
// trace from option 17. 0.
int16_t RTInitCompiled(const char *terminalName, int length);
// Session end: 9340 (raised) when a compiled frame is still open; the
// frames are dropped.
int16_t RTCheckPendingTransfer();
// Hands out to the run time and copies the rewritten message into answer;
// a failure other than 9329 and 9305 raises 4043 with the answer's name.
int16_t RTCallMessage(const CallMessage &out, CallMessage &answer);
// The run time's dispatcher: message codes 90, 135, 136, 145, 146, 200,
// 201 (others 9324). The message is rewritten in place: its code tells
// what happened (143 end, 145 BYE, 146 STOP, 135 RETURN TO, 136 or 200 a
// program to run, 202 or 204 interpret the source, 203 a failure).
int16_t RTCallTransfer(CallMessage &message);

// The end of an exchange (the dispatcher's last step): for a call (200)
// the frame is kept for the return and its options go into the message,
// for a transfer (136) it leaves the depth and is dropped once answered,
// for every other code it is dropped; next 182 when an entry location is
// pending. 0.
int16_t RTEndCall(CallMessage &message);
// A new frame on top of previous, filled from the message, with its code
// file read and checked: 0, 9305, 9322, 9329, 9330 or the open error
// (raised by the caller); the result code is then 202 (204 for 9329).
int16_t RTOpenCodeFile(RTFrame *previous, const CallMessage &message);
// The same over bytes already read (path names them in messages); check
// false skips RTCheckCodeFile, for bytes checked when they were first read
// and for tests of the run time's own guards.
int16_t RTOpenCodeBytes(RTFrame *previous, const CallMessage &message, const std::string &path,
                        std::vector<uint8_t> bytes, bool check);
// 0, or 9322 with the magic as argument 4, or 9329 for magic 7001 while
// the interpreter's server-statement mode (option 108) is 1.
int16_t RTCheckCodeMagic(int32_t magic);
// Drops the current frame.
void RTPopFrame();
// Runs instructions from the current frame's place until the procedure
// ends (143, 145, 146) or leaves with a call record (135, 136, 200); 0
// with the message rewritten, or an error.
int16_t RTRunCode(CallMessage &message);
// A SET instruction's option and value ('1' on).
int16_t RTSetLocalOption(int option, char value);
