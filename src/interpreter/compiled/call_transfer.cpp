// RTCallTransfer, the run time's side of the call messages, and
// RTCallMessage, through which the interpreter reaches it (see run_time.h).
#include <strings.h>

#include <cstdio>
#include <string>

#include "interpreter/compiled/code_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "runtime/io/text_channel.h"

namespace {

// Takes a call message through the stack of compiled frames and rewrites it in place into the
// answer. RTCallTransfer opens or resumes a frame and runs it, and RTEndCall either keeps that
// frame for a callee or pops it. A frame that calls out waits on the stack until CM_RETURNED or
// CM_RETURN_TO comes back, so messages must follow the nesting of the calls. The pending return
// name and the answer code for failures are shared through RTState.
constexpr int kArgText = 2, kArgCodeFile = 5;

// The code file of the frame that failed last (argument 2 of its error).
std::string &failedPath() {
  static std::string path;
  return path;
}

// A frame whose code failed is dropped.
void dropFailed() {
  RTRunState &st = RTState();
  // The path is copied first because RTPopFrame deletes the frame, and the error texts still need
  // it afterwards.
  failedPath() = st.frame ? st.frame->path : std::string();
  RTPopFrame();
}

// Runs the frame's code and rewrites the message by what it ended with.
int16_t runFrame(CallMessage &message) {
  int16_t rc = RTRunCode(message);
  // Replaces the CM_UNUSABLE that opening left. With that code RTCallCompiled could run the source
  // from the start, although some statements have already run.
  if (rc) RTState().result = CM_FAILED;
  return rc;
}

}  // namespace

int16_t RTEndCall(CallMessage &message) {
  RTRunState &st = RTState();
  RTFrame *f = st.frame;
  if (f && (message.code == CM_CALL || message.code == CM_TRANSFORM)) {
    if (message.code == CM_TRANSFORM && f->traceCalls) RTTraceLine(*f, "-->", "transformed from");
    message.echoLines = uint8_t(f->passEchoLines);
    message.echoStatements = uint8_t(f->passEchoStatements);
    message.useCompiled = uint8_t(f->passUseCompiled);
    message.traceCalls = uint8_t(f->passTraceCalls);
    f->open = false;
    if (message.code == CM_CALL) {
      if (f->traceCalls) RTTraceLine(*f, "-->", "called from");
    } else {
      f->traceName.clear();
      f->on.reset();
      // The transferring frame stays on the stack but leaves the depth here; RTPopFrame does not
      // lower it again for a frame marked transfer.
      if (st.depth > 0) --st.depth;
    }
  } else if (f) {
    RTPopFrame();
  }
  // CM_ENTRY_PENDING makes callFromCompiled skip the directory and come back here, where the
  // opened frame starts at the pending entry.
  message.next = st.pendingIndex >= 0 ? CM_ENTRY_PENDING : TR_NULL_HANDLE;
  return 0;
}

namespace {

// Step 3: back in the frame that called or whose callee returned.
int16_t resume(CallMessage &message) {
  RTRunState &st = RTState();
  RTFrame *f = st.frame;
  if (!f) return RT_ERR_MESSAGE_CODE;
  // A frame that transferred has nothing left to run, so its callee's end is its own end too.
  if (f->transfer) {
    message.code = CM_PROCEDURE_END;
    return RTEndCall(message);
  }
  // Without a pending name the top frame goes on; with one, only a frame of that name does, case
  // ignored: "main" stops at "MAIN".
  if (!st.returnPending || strcasecmp(st.returnName.c_str(), f->name.c_str()) == 0) {
    st.returnPending = false;
    st.returnName.clear();
    message.code = CM_RETURNED;
    f->open = true;
    if (f->traceCalls) RTTraceLine(*f, "<--", "returning to");
    int16_t rc = runFrame(message);
    if (rc) dropFailed();
    return rc ? rc : RTEndCall(message);
  }
  // RETURN TO a program further out: this frame is passed.
  if (f->traceCalls) RTTraceLine(*f, "<--", "returning to");
  message.code = CM_RETURN_TO;
  message.name = st.returnName;
  return RTEndCall(message);
}

}  // namespace

void RTTraceLine(const RTFrame &f, const char *arrow, const char *what) {
  char line[128];
  std::snprintf(line, sizeof line, "[rt-%d] %s %s - %s compiled procedure.\n", int(RTState().depth), arrow,
                f.traceName.c_str(), what);
  CHNWriteLine(&XSTraceChannel(), line);
}

int16_t RTCallTransfer(CallMessage &message) {
  RTRunState &st = RTState();
  ERRResetArgs();
  failedPath().clear();
  // RTLoadTree sets front 2 back to this value after each tree it loads.
  st.persistentFront = TRGetFront(2);
  // The answer for failures that set no code of their own; opening a file changes it to
  // CM_UNUSABLE or CM_WRONG_MODE.
  st.result = CM_FAILED;
  int16_t rc = 0;
  switch (message.code) {
    case CM_END_SESSION:
      RTCheckPendingTransfer();
      return 0;
    case CM_TRANSFORM:
    case CM_CALL: {
      RTFrame *previous = st.frame;
      rc = RTOpenCodeFile(previous, message);
      if (rc == 0) rc = runFrame(message);
      if (rc == 0) return RTEndCall(message);
      // Opening can fail before a frame is pushed; the top is then still the caller's frame, which
      // must stay.
      if (st.frame != previous) dropFailed();
      if (previous && rc != RT_ERR_OTHER_MODE && rc != RT_ERR_NO_END_PROGRAM) {
        ERRPushText(kArgText, failedPath().c_str());
        ERRRaise(RT_ERR_COMPILED_RUN);
      }
      break;
    }
    case CM_RETURNED:
      st.returnPending = false;
      st.returnName.clear();
      rc = resume(message);
      break;
    case CM_RETURN_TO:
      if (st.frame && st.frame->transfer) return RTEndCall(message);
      // A name already pending wins over the one in the message.
      if (!st.returnPending) {
        st.returnName = message.name;
        st.returnPending = true;
      }
      rc = resume(message);
      break;
    case CM_BYE:
    case CM_STOP:
      return RTEndCall(message);
    default:
      rc = RT_ERR_MESSAGE_CODE;
      break;
  }
  if (rc == 0) return 0;
  ERRPushText(kArgText, failedPath().c_str());
  if (rc == EC_CODE_FILE_DAMAGED) ERRPushText(kArgCodeFile, failedPath().c_str());
  message.code = st.result;
  if (rc != RT_ERR_NO_END_PROGRAM && rc != RT_ERR_OTHER_MODE) ERRRaise(rc);
  return rc;
}

int16_t RTCallMessage(const CallMessage &out, CallMessage &answer) {
  answer = out;
  int16_t rc = RTCallTransfer(answer);
  if (rc != 0 && rc != RT_ERR_OTHER_MODE && rc != RT_ERR_NO_END_PROGRAM) {
    ERRPushText(kArgText, answer.name.c_str());
    ERRRaise(RT_ERR_RUN_TIME_FAILED);
  }
  return rc;
}
