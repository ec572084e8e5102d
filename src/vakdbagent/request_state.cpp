// The agent's per-request state and its command-text buffer (see request_state.h).
#include "vakdbagent/request_state.h"

#include <cstdlib>

#include "runtime/io/server_log.h"

// Holds one state object for the whole process. Callers change it through the reference, and the
// getters below read that same object.
static RequestState state;

RequestState &VSVRequestState() { return state; }

void VSVResetRequest() {
  state.current = nullptr;
  state.batchedReply = 0;
  state.parameterMode = 0;
  state.replyExpected = 1;
}

char *VSVGrowText(char **text, int32_t *capacity, int32_t n) {
  // With no buffer yet, a length of 0 or less takes the out-of-memory path.
  if (*text && *capacity >= n) return *text;
  void *grown = n > 0 ? std::realloc(*text, size_t(n)) : nullptr;
  // A failed realloc frees nothing, so the old text and capacity stay valid.
  if (!grown) {
    NETLog(NET_LOG_ERROR, NET_ARG_INT32, "No more memory to (re)allocate buffer. Length=%d.\n", &n);
    return nullptr;
  }
  *text = static_cast<char *>(grown);
  *capacity = n;
  return *text;
}

bool VSVIsReplyExpected() { return state.replyExpected != 0; }
bool VSVIsParameterMode() { return state.parameterMode != 0; }
bool VSVIsBatchedReply() { return state.batchedReply != 0; }
int32_t VSVParamTextLength() { return state.paramTextLength; }
