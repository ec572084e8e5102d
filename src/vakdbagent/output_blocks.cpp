// Output blocks and the client's answers to them (see output_blocks.h).
#include "vakdbagent/output_blocks.h"

#include <cstring>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "vakdbagent/client_watch.h"
#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/replies.h"

// Offsets in a block.
enum : int { BLOCK_END_CODE = 4, BLOCK_LINE_COUNT = 10 };

static MessageBuffer block;
static int16_t lineCount = 0;
static int16_t outputMode = 0;
static int32_t terminalCapture = 0;
static int16_t failure = 0;

void VSVSetOutputMode(bool on) { outputMode = on ? 1 : 0; }
bool VSVIsOutputMode() { return outputMode != 0; }
void VSVCaptureTerminal(bool on) { terminalCapture = on ? 1 : 0; }
bool VSVIsTerminalCaptured() { return terminalCapture != 0; }
int VSVPendingOutputLines() { return lineCount; }

int16_t VSVTakeOutputFailure() {
  int16_t code = failure;
  failure = 0;
  return code;
}

int16_t VSVNewOutputBlock() {
  MsgFree(block);
  lineCount = 0;
  if (!MsgPutInt16(block, 0) || !MsgPutInt16(block, 1) || !MsgPutInt16(block, kVSVOutputMarker) ||
      !MsgPutInt16(block, 0)) {
    MsgFree(block);
    return EC_NO_OUTPUT_MEMORY;
  }
  return 0;
}

int16_t VSVOpenOutput() {
  failure = 0;
  return VSVNewOutputBlock();
}

static int16_t fail(int16_t code) {
  if (failure == 0) failure = code;
  return code;
}

int16_t VSVFlushOutput() {
  int16_t rc = 0;
  if (RTBreakFlag() == 0 && lineCount > 0 && block.base) {
    BYTPut16BE(block.base + BLOCK_LINE_COUNT, uint16_t(lineCount));
    if (MsgSend(kVSVClientSocket, block) < 0) {
      rc = EC_SEND_FAILED;
    } else {
      MessageBuffer answer;
      int16_t word = 0;
      if (MsgRecv(kVSVClientSocket, answer) < 0)
        rc = EC_RECEIVE_FAILED;
      else if (!MsgGetInt16(answer, &word))
        rc = EC_BAD_BLOCK_ANSWER;
      else if (word == kVSVAnswerBreak)
        RTSetBreakFlag(1);
      else if (word != kVSVAnswerGoOn)
        rc = EC_BAD_BLOCK_ANSWER;
    }
  }
  // A client that cannot be written to or read from is gone: the command
  // is broken off at its next record step instead of running on unseen.
  if (rc == EC_SEND_FAILED || rc == EC_RECEIVE_FAILED) VSVMarkClientLost();
  lineCount = 0;
  MsgFree(block);
  return rc;
}

int16_t VSVPutOutputLine(const char *text, int fullLength, int n) {
  if (failure != 0) return failure;
  if (!text) text = "";
  if (fullLength < 0) {
    size_t len = std::strlen(text);
    if (len > 0 && text[len - 1] == '\n') --len;
    if (len > 0 && text[len - 1] == '\r') --len;
    size_t cut = len;
    while (cut > 0 && text[cut - 1] == ' ') --cut;
    // A line longer than a field can say is cut to what it can say.
    if (len > 32767) len = 32767;
    if (cut > len) cut = len;
    fullLength = int(len);
    n = int(cut);
  }
  if (n < 0) n = 0;
  if (n > 32767) n = 32767;
  if (!block.base) {
    int16_t rc = VSVNewOutputBlock();
    if (rc != 0) return fail(rc);
  }
  if (lineCount > 0 && block.position + n + 4 > kVSVOutputBlockLimit) {
    int16_t rc = VSVFlushOutput();
    if (rc != 0) return fail(rc);
    // The client's break (answer 57) ends the command's output: the line
    // that waited for the answer is not sent either.
    if (RTBreakFlag() != 0) {
      MsgFree(block);
      lineCount = 0;
      return 0;
    }
    rc = VSVNewOutputBlock();
    if (rc != 0) return fail(rc);
  }
  if (!MsgPutInt16(block, int16_t(fullLength)) || !MsgPutInt16(block, int16_t(n)) || !MsgPutChar(block, text, n))
    return fail(9265);
  ++lineCount;
  return 0;
}

int16_t VSVEndOutput() {
  terminalCapture = 0;
  if (!block.base) return 0;
  BYTPut16BE(block.base + BLOCK_END_CODE, uint16_t(kVSVEndOfOutput));
  int16_t rc = VSVFlushOutput();
  if (rc != 0) fail(rc);
  return rc;
}
