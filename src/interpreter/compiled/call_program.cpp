// RTCallCompiled (see call_program.h).
#include "interpreter/compiled/call_program.h"

#include <string>

#include "runtime/memory/allocator.h"
#include "interpreter/compiled/run_time.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/program_runner.h"
#include "runtime/os/string_utils.h"

namespace {

constexpr int kArgName = 2;

void freeArguments(char *const arguments[PRG_ARGUMENTS]) {
  if (!arguments) return;
  for (int i = 0; i < PRG_ARGUMENTS; ++i) MEMFree(arguments[i]);
}

// The program that compiled code calls or transfers to: a Document of the
// given directory runs as any call does (from its code or its source);
// anything else, a local procedure among them, is the run time's again.
// *result gets the callee's result.
int16_t callFromCompiled(const CallMessage &answer, int16_t *result) {
  RunnerGlobals &g = RTGlobals();
  ERRPushText(kArgName, answer.name.c_str());
  DictObject *callee = nullptr;
  DescriptorSlot *slot = nullptr;
  if (answer.next != CM_ENTRY_PENDING) DIRFindInDirectory(answer.name.c_str(), answer.directory, &callee, &slot);
  const bool transfer = answer.code == CM_TRANSFORM;
  g.echoLines = answer.echoLines;
  g.echoStatements = answer.echoStatements;
  g.useCompiled = answer.useCompiled;
  g.traceCalls = answer.traceCalls;
  g.argumentCount = answer.parenthesised ? answer.argCount : 0;
  // A call opens a frame of local variables for the callee and closes it
  // afterwards; a transfer replaces the caller's frame with a fresh one,
  // which the caller's own caller closes.
  if (transfer) RTRunFrameCode(XS_CALL_END);
  RTRunFrameCode(XS_CALL_BEGIN);
  int16_t rc = 0;
  if (callee && callee->kind == DD_KIND_DOCUMENT) {
    rc = RTEnterProgram(callee);
    if (rc == 0) rc = RTCallProgram(0, 0, 0, answer.parenthesised, nullptr, result, nullptr, transfer);
  } else {
    UTCopyBounded(answer.name.c_str(), g.name, sizeof g.name);
    UTCopyBounded(answer.path.c_str(), g.path, sizeof g.path);
    g.objectId = 0;
    rc = RTCallCompiled(&answer, transfer, 0, 0, answer.parenthesised, nullptr, result);
  }
  if (!transfer) RTRunFrameCode(XS_CALL_END);
  if (rc) ERRRaise(rc);
  return rc;
}

}  // namespace

int16_t RTCallCompiled(const CallMessage *replay, bool transfer, int16_t checkingCall, int16_t console,
                       int16_t parenthesised, char *const arguments[PRG_ARGUMENTS], int16_t *result) {
  RunnerGlobals &g = RTGlobals();
  const std::string name = g.name, path = g.path;
  const int32_t objectId = g.objectId;
  CallMessage message;
  if (replay) {
    message = *replay;
  } else {
    message.code = transfer ? CM_TRANSFORM : CM_CALL;
    message.fileNumber = g.fileNumber;
    message.directory = g.directory;
    message.codeNumber = g.codeNumber;
    message.parenthesised = parenthesised;
    message.argCount = parenthesised ? g.argumentCount : 0;
    message.echoLines = uint8_t(g.echoLines);
    message.echoStatements = uint8_t(g.echoStatements);
    message.useCompiled = uint8_t(g.useCompiled);
    message.traceCalls = uint8_t(g.traceCalls);
    message.name = name;
    message.path = path;
  }
  g.codeNumber = 0;
  CallMessage answer;
  for (;;) {
    RTCallMessage(message, answer);
    const int16_t code = answer.code;
    if (code == CM_RETURN_TO) {
      // The name goes on through the interpreter's frames: the run time
      // keeps none pending, so a later RETURN TO handed back to compiled
      // frames takes its own name.
      RTState().returnPending = false;
      RTState().returnName.clear();
      UTCopyBounded(answer.name.c_str(), g.returnName, sizeof g.returnName);
      *result = CM_RETURN_TO;
      freeArguments(arguments);
      return 0;
    }
    if (code == CM_CALL || code == CM_TRANSFORM) {
      int16_t called = 0;
      callFromCompiled(answer, &called);
      message = answer;
      if (called == CM_RETURN_TO) {
        // The return name goes on through the compiled frames.
        message.code = CM_RETURN_TO;
        message.name = g.returnName;
        g.returnName[0] = 0;
      } else {
        message.code = called == CM_BYE || called == CM_STOP ? called : CM_RETURNED;
      }
      continue;
    }
    if (code == CM_PROCEDURE_END || code == CM_BYE || code == CM_STOP || code == CM_FAILED ||
        (code == CM_UNUSABLE && replay)) {
      *result = code;
      freeArguments(arguments);
      return 0;
    }
    if (code == CM_UNUSABLE) {
      ERRRaise(RT_ERR_CODE_UNUSABLE);
      break;
    }
    if (code == CM_WRONG_MODE) break;
    ERRRaise(RT_ERR_UNEXPECTED_ANSWER);
    freeArguments(arguments);
    return 0;
  }
  // The code cannot be used: the source runs.
  UTCopyBounded(name.c_str(), g.name, sizeof g.name);
  UTCopyBounded(path.c_str(), g.path, sizeof g.path);
  g.objectId = objectId;
  g.argumentCount = answer.parenthesised ? answer.argCount : 0;
  return RTRunProgram(0, checkingCall, console, answer.parenthesised, arguments, result, nullptr);
}
