// RequestState: the agent's per-request state (one per process), most of it
// reset at the start of every received message, and the command-text buffer
// that lives from request to request.
#pragma once
#include <cstdint>
#include <string>

struct ClientStatement;

struct RequestState {
  int32_t replyExpected = 1;     // 0 for opcodes 18, 24, 25 and 26
  int16_t parameterMode = 0;     // opcodes 50, 55 and 56
  int32_t batchedReply = 0;      // after opcode 12 and a complete opcode 55
  ClientStatement *current = nullptr;
  char *commandText = nullptr;   // malloc'd; grown as needed, never shrunk
  int32_t textCapacity = 0;
  int32_t paramTextLength = 0;   // not reset per message
  int32_t singleRowReply = 0;
  int32_t lastErrorCode = 0;     // not reset per message
  // The messages of the failed statements of the command last answered,
  // one a line, when its reply did not carry them all; what opcode 15
  // tells in place of the last message while set. Cleared by every reply
  // that records its own code. Not reset per message.
  std::string failureText;
  int32_t procedureCounter = 0;  // not reset per message
  int16_t finalStatusSent = 0;
};

RequestState &VSVRequestState();

// Resets the per-message fields (current statement, batched reply,
// parameter mode; reply expected 1).
void VSVResetRequest();

// Makes *text hold at least n bytes (allocating or reallocating; the old
// contents are kept) and returns it; null when memory runs out, after
// "No more memory to (re)allocate buffer. Length=%d.\n" in the server log.
char *VSVGrowText(char **text, int32_t *capacity, int32_t n);

bool VSVIsReplyExpected();
bool VSVIsParameterMode();
bool VSVIsBatchedReply();
int32_t VSVParamTextLength();
