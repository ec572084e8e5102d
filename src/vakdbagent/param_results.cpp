// The parameter results of a command run with parameters (see parameters.h).
#include "runtime/values/bytes.h"
#include "runtime/io/message_socket.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/param_records.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_state.h"
#include "interpreter/sys_vars.h"

namespace {

// Stands where the next entry's index would be; indexes start at 1, so the two cannot be confused.
constexpr int32_t kMessageContinues = -1;
constexpr int16_t kAnswerGoOn = 0;

// Sends the part written so far and waits for the client's word to go on;
// false when the results end here.
bool sendPart(MessageBuffer &m, int16_t *rc) {
  if (!MsgPutInt32(m, kMessageContinues)) {
    *rc = EC_NO_OUTPUT_MEMORY;
    return false;
  }
  if (MsgSend(kVSVClientSocket, m) < 0) {
    *rc = EC_SEND_FAILED;
    return false;
  }
  // The answer gets a buffer of its own, which leaves the results buffer to be reset and used
  // again.
  MessageBuffer answer;
  int16_t word = 0;
  if (MsgRecv(kVSVClientSocket, answer) < 0 || !MsgGetInt16(answer, &word)) {
    *rc = EC_RECEIVE_FAILED;
    return false;
  }
  // Any other word ends the results early with rc still 0, so VSVSendResults reports success.
  if (word != kAnswerGoOn) return false;
  MsgReset(m);
  return true;
}

// Looks the entry up by the key bindEntry used, with the same call kind. An entry no longer in the
// set table sends its index and kind 0, without a record.
bool putEntry(MessageBuffer &m, int index, const ParamEntry &e, int16_t callKind) {
  uint8_t key[XS_KEY_ROOM] = {};
  int length = 0;
  int kind = VSVParamKey(e, callKind, key, &length);
  int16_t rc = 0;
  const SetEntry *found = XSSetFind(kind, key, length, &rc);
  if (!MsgPutInt32(m, index) || !MsgPutInt16(m, found ? e.kind : int16_t(0))) return false;
  return !found || VSVPutValueRecord(m, e.kind, *found, e.kind == PAR_KIND_LIST ? e.value : e.number);
}

}  // namespace

int16_t VSVSendResults(int code, int cls) {
  ParamState &p = VSVParams();
  int32_t count = int32_t(p.entries.size());
  MessageBuffer m;
  bool ok = MsgPutInt16(m, int16_t(code)) && MsgPutInt16(m, int16_t(cls)) && MsgPutInt16(m, PAR_RESULTS_MARKER) &&
            MsgPutInt32(m, count) && MsgPutInt32(m, count) && MsgPutInt32(m, EVCellInt32(SV_MEMBER_COUNT)) &&
            MsgPutInt32(m, EVCellInt32(SV_SET_COUNT)) && MsgPutInt32(m, EVCellInt32(SV_LOCATED)) &&
            MsgPutInt32(m, EVCellInt32(SV_LAST_ERR_CODE)) && MsgPutInt16(m, EVCellInt16(SV_LAST_ERR_LEVEL));
  // A zero code leaves the earlier error code in place.
  if (code != 0) VSVRequestState().lastErrorCode = code;
  for (int32_t i = 0; i < count && ok; ++i) {
    // Tested before an entry is added, so a part may exceed the limit by the entry that crossed
    // it; entries are not split between parts.
    if (m.position > PAR_RESULTS_LIMIT) {
      int16_t rc = 0;
      if (!sendPart(m, &rc)) return rc;
    }
    ok = putEntry(m, i + 1, p.entries[size_t(i)], p.callKind);
  }
  if (!ok) return EC_NO_OUTPUT_MEMORY;
  return MsgSend(kVSVClientSocket, m) < 0 ? int16_t(EC_SEND_FAILED) : int16_t(0);
}

// Ends the capture and puts back the agent's settings, both set by commit for the call, before the
// results go out. The restore does nothing if the block brought no settings.
int16_t VSVSendParamResults(int code, int cls) {
  VSVCaptureTerminal(false);
  VSVRestoreOwnSettings();
  VSVFlushOutput();
  return VSVSendResults(code, cls);
}
