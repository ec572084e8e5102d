// The status replies of the JDBC module: the reply read or parsed, the kept
// reply, and the process-wide state of the back end (see jdb_backend.h).
#include <algorithm>
#include <string>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/io/message_socket.h"

JDBState &JDB() {
  static JDBState state = [] {
    JDBState s;
    s.javaPid.fill(-1);
    return s;
  }();
  return state;
}

MessageBuffer &JDBKeptReply() { return JDB().kept; }
void JDBFreeKeptReply() { MsgFree(JDB().kept); }
pid_t JDBJavaProcess(int connection) {
  return connection >= 0 && connection < CPI_CONNECTIONS ? JDB().javaPid[size_t(connection)] : -1;
}
pid_t JDBLastJavaProcess() { return JDB().lastPid; }
int16_t JDBLastCode() { return JDB().lastCode; }
int16_t JDBLastFlag() { return JDB().lastFlag; }

namespace {

constexpr int16_t kMessageCutAbove = 232;

// A counted text of the reply, "" when it is missing.
std::string text(MessageBuffer &m) {
  int16_t n = 0;
  const uint8_t *bytes = nullptr;
  if (!MsgGetInt16(m, &n) || n < 0 || !MsgGetpChar(m, n, &bytes)) return "";
  return std::string(reinterpret_cast<const char *>(bytes), size_t(n));
}

}  // namespace

// The fields after the row count of an error reply: the state and the
// message into the status block.
void JDBReadErrorFields(MessageBuffer &m, int16_t code) {
  std::string state = text(m), message = text(m);
  if (message.size() > size_t(kMessageCutAbove)) message.resize(JDB_MESSAGE_KEPT);
  CPISetStatusState(state.c_str());
  CPISetStatusMessage(message.c_str());
  CPISetFailure(state.empty() ? int32_t(code) : int32_t(CPI_ERR_STATE));
}

int32_t JDBReceiveStatus(int16_t *code, int16_t *flag, int socket, MessageBuffer *reply) {
  *flag = 1;
  MessageBuffer &m = reply ? *reply : JDB().kept;
  if (reply) {
    m.position = 4;
  } else if (MsgRecv(socket, m) <= 1) {
    *code = CLI_READ_FAILED;
    if (CPIStatusMessage()[0] == '\0') CPISetStatusMessage(JDB_NO_REPLY_MESSAGE);
    CPISetFailure(CLI_READ_FAILED);
    MsgFree(m);
    return -1;
  }
  int32_t rows = 0;
  if (!MsgGetInt16(m, code) || !MsgGetInt32(m, &rows)) {
    *code = CLI_MESSAGE_FAILED;
    CPISetFailure(CLI_MESSAGE_FAILED);
    MsgFree(m);
    return -1;
  }
  CPISetStatusRows(rows);
  if (*code == 0) {
    if (reply && reply != &JDB().kept) std::swap(JDB().kept, *reply);
    return JDB().kept.position;
  }
  JDBReadErrorFields(m, *code);
  MsgFree(m);
  return -1;
}
