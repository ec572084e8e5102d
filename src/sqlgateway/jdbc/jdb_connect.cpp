// Connect and disconnect of the JDBC back end, its transaction words and
// session value, and its entries in the dispatcher's table (see
// jdb_backend.h).
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/client/cli_status.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/io/message_socket.h"

namespace {

// Must agree with the size of JDBState::words, which is filled and sent by this count.
constexpr int kConnectWords = 6;

void setReceiveSeconds(int socket, int seconds) {
  // Zero seconds means no time limit for this socket option, so a receive then waits as long as it
  // takes.
  timeval tv{seconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// A request that could not be built or sent: 9261 in the record, -100006.
void requestFailed(CLIConnection *c) {
  // The connection may be null; the interface's status is set in either case.
  if (c) c->statusCode = CLI_WRITE_FAILED;
  CPISetFailure(CPI_ERR_NOT_OPEN);
}

bool putWord(MessageBuffer &m, const char *word) {
  size_t n = std::strlen(word);
  // The length travels as an int16, so a word above 32767 bytes is refused and the request counts
  // as not built.
  return n <= size_t(INT16_MAX) && MsgPutString(m, word, int16_t(n));
}

// The connect after the module was accepted; false with the status set.
bool connectModule(int connection, int32_t descriptor) {
  JDBState &st = JDB();
  // The map is read before the connection record exists. When it is faulty the accepted socket
  // still belongs to the client library, and JDBConnect closes it there.
  if (JDBReadDateMap() != 0) {
    CPISetFailure(JDB_ERR_DATE_MAP);
    CPISetStatusMessage(JDB_DATE_MAP_MESSAGE);
    return false;
  }
  CLIConnection *c = CLIConnect("jdbc", "", "");
  if (!c) {
    CPISetFailure(JDB_ERR_RECORD);
    CPISetStatusMessage(JDB_CONNECT_MESSAGE);
    return false;
  }
  // Stored at once, so that JDBConnect finds the record and takes it down when any later step
  // fails.
  st.connection[size_t(connection)] = c;

  int16_t code = 0;
  int32_t rows = 0;
  char token[JDB_TOKEN_LENGTH + 1];
  JDBParseGreeting(st.greeting, &code, &rows, token);
  // The row count is set before the code is tested, so the status carries it for a refused
  // greeting too.
  CPISetStatusRows(rows);
  if (code != 0) {
    JDBReadErrorFields(st.greeting, code);
    return false;
  }

  MessageBuffer m;
  bool built = MsgPutInt16(m, int16_t(CPI_OP_CONNECT)) && MsgPutInt16(m, CPIGet16(descriptor + CPI_D_CURSOR));
  // The words are those JDBCheckConnectStrings left in the state, so it must have run for this
  // descriptor. The loop stops at the first word that does not fit.
  for (int i = 0; i < kConnectWords && built; ++i) built = putWord(m, st.words[size_t(i)].c_str());
  if (!built || MsgSend(c->socket, m) < 0) {
    requestFailed(c);
    return false;
  }
  // Bounds the wait for the connect reply, 65 seconds unless a test changes it. The limit is
  // lifted again on success; on failure the socket is closed anyway.
  setReceiveSeconds(c->socket, JDBTestWaits().replySeconds);
  ::sleep(1);
  int16_t flag = 1;
  int32_t at = JDBReceiveStatus(&code, &flag, c->socket, nullptr);
  // Kept before the failure test, so JDBLastCode and JDBLastFlag also show a refused connect.
  st.lastCode = code;
  st.lastFlag = flag;
  if (at < 0) return false;
  JDBFreeKeptReply();
  // A connect counts as successful only when the reply has code 0 and a row count of exactly 1.
  if (CPIStatusRows() != 1) {
    CPISetFailure(JDB_ERR_ROW_COUNT);
    return false;
  }
  setReceiveSeconds(c->socket, 0);
  return true;
}

// Sends opcode and one int16 field; false with the status set.
bool sendWord(int connection, int16_t opcode, int16_t field) {
  JDBState &st = JDB();
  CLIConnection *c = st.connection[size_t(connection)];
  if (c) {
    c->statusCode = 0;
    c->statusClass = CLI_CLASS_SUCCESS;
  }
  // The state a request without reply leaves behind: code 0 and flag 1. JDBCommit overwrites both
  // from its reply.
  st.lastCode = 0;
  st.lastFlag = 1;
  MessageBuffer m;
  // The null test comes first, so nothing is built for a connection that is not open;
  // requestFailed then sets only the status.
  if (!c || !MsgPutInt16(m, opcode) || !MsgPutInt16(m, field)) {
    if (c) c->statusClass = CLI_CLASS_FAILURE;
    requestFailed(c);
    return false;
  }
  if (MsgSend(c->socket, m) < 0) {
    requestFailed(c);
    return false;
  }
  return true;
}

// These wrappers take the plain arguments out of the call record, so the functions behind them can
// also be called directly.
void opConnect(const CPICall &c) { JDBConnect(c.connection, c.descriptor); }
void opDisconnect(const CPICall &c) { JDBDisconnect(c.connection); }
void opBegin(const CPICall &c) { JDBBegin(c.connection); }
void opCommit(const CPICall &c) { JDBCommit(c.connection); }
void opRollback(const CPICall &c) { JDBRollback(c.connection); }
void opSessionValue(const CPICall &c) { JDBSendSessionValue(c.connection, c.sessionValue); }

}  // namespace

bool JDBCheckConnectStrings(int32_t descriptor) {
  // Checked before anything is started: a wrong count or a missing variable ends the connect with
  // no Java process to clean up.
  if (CPIGet16(descriptor + CPI_D_INPUT_COUNT) != kConnectWords) {
    CPISetFailure(JDB_ERR_CONNECT_STRINGS);
    return false;
  }
  for (int i = 0; i < kConnectWords; ++i) {
    int32_t v = CPIVariableAt(descriptor, i, false);
    if (!v) {
      CPISetFailure(JDB_ERR_CONNECT_STRINGS);
      return false;
    }
    int32_t data = CPIGet32(v + CPI_V_DATA);
    int16_t type = CPIGet16(v + CPI_V_TYPE);
    int16_t length = CPIGet16(v + CPI_V_LENGTH);
    // Values of these types begin with an int16 count followed by the bytes; any other type is
    // read as text up to a zero byte or its declared length.
    bool counted = (type >= 4 && type <= 7) || type == 32 || type == 33;
    std::string value;
    if (counted) {
      const uint8_t *p = CPIAt(data + 2, std::max<int16_t>(0, CPIGet16(data)));
      if (p) value.assign(reinterpret_cast<const char *>(p), size_t(CPIGet16(data)));
    } else {
      const uint8_t *p = CPIAt(data, std::max<int16_t>(1, length));
      if (p) value.assign(reinterpret_cast<const char *>(p), strnlen(reinterpret_cast<const char *>(p), size_t(std::max<int16_t>(1, length))));
    }
    // Leading spaces go and the next space ends the word: "  abc def" becomes "abc", and a value
    // of spaces becomes empty. Only the space character separates.
    size_t b = value.find_first_not_of(' ');
    value = b == std::string::npos ? "" : value.substr(b);
    size_t e = value.find(' ');
    if (e != std::string::npos) value.resize(e);
    // The word replaces the value in the value's own form.
    JDB().words[size_t(i)] = value;
    if (counted) {
      // The word is never longer than the counted value it was cut from, so the new count and the
      // bytes fit in the old place.
      CPIPut16(data, int16_t(value.size()));
      if (uint8_t *out = CPIAt(data + 2, int32_t(value.size()))) std::memcpy(out, value.data(), value.size());
    } else if (uint8_t *out = CPIAt(data, int32_t(value.size()) + 1)) {
      std::memcpy(out, value.c_str(), value.size() + 1);
    }
  }
  return true;
}

// Checks the strings, starts the module, then connects through it. When the last step fails,
// everything made so far is undone here, and the status set by the failing step is what the caller
// sees.
void JDBConnect(int connection, int32_t descriptor) {
  if (!JDBCheckConnectStrings(descriptor)) return;
  JDBForgetCursors(nullptr);
  if (!JDBStartProcess(connection)) return;
  if (!connectModule(connection, descriptor)) {
    JDBState &st = JDB();
    if (CLIConnection *c = st.connection[size_t(connection)]) {
      ::close(c->socket);
      // The record no longer names the closed descriptor, whose number the system may give out
      // again.
      c->socket = -1;
      while (c->statements) CLIFreeStatement(c->statements);
      delete c;
      // With the entry null, later requests fail in sendWord and JDBDisconnect skips the deleted
      // record.
      st.connection[size_t(connection)] = nullptr;
    } else if (CLIAcceptedSocket() >= 0) {
      ::close(CLIAcceptedSocket());
      // Marks that the library holds no accepted socket; the test above takes a negative number as
      // none.
      CLISetAcceptedSocket(-1);
    }
    // No disconnect request was sent on this path, so the process is ended by force instead of
    // being waited for as in JDBDisconnect.
    JDBKillProcess(connection);
  }
}

void JDBDisconnect(int connection) {
  JDBState &st = JDB();
  CLIConnection *c = st.connection[size_t(connection)];
  // The entry is cleared before the record is taken down, so the state does not point to it
  // meanwhile.
  st.connection[size_t(connection)] = nullptr;
  if (c) {
    // Cursors are forgotten while the record still exists, before its statements are freed.
    JDBForgetCursors(c);
    while (c->statements) CLIFreeStatement(c->statements);
    CLIDisconnect(c);
  }
  // The wait comes after the disconnect and is also reached without a record, so a remaining
  // process is still waited for.
  JDBWaitProcess(connection);
}

// Nothing is read afterwards, as the module does not answer this request; waiting for a reply
// would block.
void JDBBegin(int connection) { sendWord(connection, CPI_OP_BEGIN, int16_t(connection)); }
void JDBRollback(int connection) { sendWord(connection, CPI_OP_ROLLBACK, int16_t(connection)); }
void JDBSendSessionValue(int connection, uint8_t value) { sendWord(connection, CPI_OP_SESSION_VALUE, value); }

// The one transaction word with a reply, which has to be read here or it would be taken for the
// answer to the next request.
void JDBCommit(int connection) {
  if (!sendWord(connection, CPI_OP_COMMIT, int16_t(connection))) return;
  JDBState &st = JDB();
  int16_t code = 0, flag = 1;
  // The record is not null here, since sendWord succeeds only with one. A good reply is freed at
  // once because nothing after its row count is needed.
  if (JDBReceiveStatus(&code, &flag, st.connection[size_t(connection)]->socket, nullptr) >= 0) JDBFreeKeptReply();
  st.lastCode = code;
  st.lastFlag = flag;
}

// The table is indexed by operation number. Operations with plain arguments go in through their
// wrappers, the others take the call record directly.
void JDBInstallBackEnd() {
  CPIBackEnd &t = CPIJdbcBackEnd();
  t.op[CPI_OP_CONNECT] = opConnect;
  t.op[CPI_OP_DISCONNECT] = opDisconnect;
  t.op[CPI_OP_BEGIN] = opBegin;
  t.op[CPI_OP_COMMIT] = opCommit;
  t.op[CPI_OP_ROLLBACK] = opRollback;
  t.op[CPI_OP_SESSION_VALUE] = opSessionValue;
  t.op[CPI_OP_PREPARE] = JDBPrepare;
  t.op[CPI_OP_OPEN] = JDBOpen;
  t.op[CPI_OP_FETCH] = JDBFetch;
  t.op[CPI_OP_CLOSE] = JDBClose;
  t.op[CPI_OP_RELEASE] = JDBRelease;
  t.op[CPI_OP_FETCH_KEY] = JDBFetchKey;
  t.op[CPI_OP_EXECUTE] = JDBExecute;
  t.op[CPI_OP_EXEC_IMMEDIATE] = JDBExecImmediate;
  t.op[CPI_OP_DESCRIBE] = JDBDescribe;
  t.op[CPI_OP_OPEN_AREA] = JDBOpenProcedureArea;
  t.op[CPI_OP_CREATE_PROCEDURE] = JDBCreateProcedure;
  t.op[CPI_OP_CLOSE_AREA] = JDBCloseProcedureArea;
}
