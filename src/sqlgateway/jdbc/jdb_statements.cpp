// Statements of the JDBC back end: prepare, open, fetch, close, release,
// keyed fetch, execute, execute immediate and describe over the module's
// protocol (see jdb_backend.h for the messages).
//
//   5  prepare:  int16 cursor, text, int16 for-update switch, inputs and
//                outputs sections with types only, end      -> status reply
//   6  open:     int16 cursor, key-rows section (saved rows > 0) or inputs
//                section with values, end                   -> status reply
//   7  fetch:    int16 cursor -> int16 code; 0: int16 rows, int16 more, rows
//   9  release:  int16 cursor                               -> status reply
//   10 keyed fetch: int16 cursor -> int16 code; 0: one row per key row:
//                byte found, the values when found
//   11 execute:  int16 cursor, inputs with values, end      -> status reply
//   12 execute immediate: int16 cursor, text, inputs and outputs with
//                values, end -> status reply, then the outputs section
//   26 describe: int16 cursor, text (the procedure name) -> int16 code;
//                0: int16 n, n x int16 direction (1 input)
#include <algorithm>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "sqlgateway/jdbc/jdb_values.h"
#include "runtime/io/message_socket.h"

namespace {

enum : int16_t { MARK_OUTPUTS = 4, DIRECTION_INPUT = 1 };
constexpr int kDescribeSlot = CPI_CURSOR_SLOTS - 1;
constexpr int32_t kRowBufferStep = 2048;

CLIConnection *connectionOf(const CPICall &k) {
  return k.connection >= 0 && k.connection < CPI_CONNECTIONS ? JDB().connection[size_t(k.connection)] : nullptr;
}
int slotOf(int32_t d) {
  int c = CPIGet16(d + CPI_D_CURSOR);
  return c >= 1 && c <= CPI_CURSOR_SLOTS ? c - 1 : -1;
}
CLIStatement *cursorAt(int slot) { return slot >= 0 ? JDB().cursor[size_t(slot)] : nullptr; }

bool fail(CLIConnection *c, int16_t recordCode, int32_t status) {
  if (c && recordCode) c->statusCode = recordCode;
  CPISetFailure(status);
  return false;
}

// A new cursor record with the text in the slot (an earlier one is freed).
CLIStatement *newCursor(CLIConnection *c, int slot, const char *text) {
  if (!c || slot < 0) return fail(c, 0, CPI_ERR_NOT_OPEN), nullptr;
  JDBFreeCursor(slot);
  CLIStatement *st = CLINewStatement(c, text, nullptr, 0);
  if (!st || !st->text) {
    if (st) CLIFreeStatement(st);
    return fail(c, 0, CPI_ERR_NOT_OPEN), nullptr;
  }
  st->rows = 0;  // rows left in the buffer
  st->moreRows = 1;
  JDB().cursor[size_t(slot)] = st;
  return st;
}

// Sends the request; false with the record's 9261 and the status code.
bool send(CLIConnection *c, MessageBuffer &m, int32_t status = CPI_ERR_NOT_OPEN) {
  if (!c) return fail(c, 0, CPI_ERR_NOT_OPEN);
  if (MsgSend(c->socket, m) < 0) return fail(c, CLI_WRITE_FAILED, status);
  return true;
}

// Reads a status reply; true for code 0 (the kept reply freed).
bool receiveStatus(CLIConnection *c) {
  JDBState &st = JDB();
  int16_t code = 0, flag = 1;
  int32_t at = JDBReceiveStatus(&code, &flag, c->socket, nullptr);
  st.lastCode = code;
  st.lastFlag = flag;
  if (at < 0) {
    if (code == CLI_READ_FAILED || code == CLI_MESSAGE_FAILED) c->statusCode = code;
    return false;
  }
  JDBFreeKeptReply();
  return true;
}

// Receives a reply whose code 0 has a form of its own: the code read and
// the reply in m, or false with the status set (an error reply read as a
// status reply, no reply with noReply as the status code).
bool receiveOwn(CLIConnection *c, MessageBuffer &m, int32_t noReply) {
  if (MsgRecv(c->socket, m) <= 1) {
    MsgFree(m);
    if (CPIStatusMessage()[0] == '\0') CPISetStatusMessage(JDB_NO_REPLY_MESSAGE);
    return fail(c, CLI_READ_FAILED, noReply);
  }
  int16_t code = 0;
  int32_t start = m.position;
  if (!MsgGetInt16(m, &code)) {
    MsgFree(m);
    return fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  }
  if (code == 0) return true;
  m.position = start;
  int16_t flag = 1;
  JDBReceiveStatus(&code, &flag, c->socket, &m);
  JDB().lastCode = code;
  JDB().lastFlag = flag;
  MsgFree(m);
  return false;
}

// A reply that does not fit: 9264 in the record, -100006.
bool refused(CLIConnection *c) { return fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN); }

bool header(MessageBuffer &m, int16_t op, int32_t d) {
  return MsgPutInt16(m, op) && MsgPutInt16(m, CPIGet16(d + CPI_D_CURSOR));
}
bool putText(MessageBuffer &m, const char *text) {
  size_t n = std::strlen(text);
  return n <= size_t(INT16_MAX) && MsgPutString(m, text, int16_t(n));
}

// The statement text of a descriptor.
std::string sqlText(int32_t d) { return CPITextAt(CPIGet32(d + CPI_D_SQL)); }

// Keeps the rest of a reply (from its position) as the rows of the cursor
// in the slot.
bool keepRows(int slot, CLIStatement *st, MessageBuffer &m) {
  int32_t n = m.length - m.position;
  if (n > st->rowBufferSize) {
    int32_t size = (n + kRowBufferStep - 1) / kRowBufferStep * kRowBufferStep;
    auto *p = static_cast<uint8_t *>(std::realloc(st->rowBuffer, size_t(std::max(size, 1))));
    if (!p) return false;
    st->rowBuffer = p;
    st->rowBufferSize = size;
  }
  if (n > 0) std::memcpy(st->rowBuffer, m.base + m.position, size_t(n));
  st->rowReadPosition = 0;
  JDB().rowBytes[size_t(slot)] = n;
  return true;
}

// The cursor's buffered rows as a message to read from.
struct BufferedRows {
  MessageBuffer m;
  BufferedRows(CLIStatement *st, int32_t bytes) {
    m.base = st->rowBuffer;
    m.capacity = st->rowBufferSize;
    m.length = bytes;
    m.position = st->rowReadPosition;
  }
  ~BufferedRows() { m.base = nullptr; }
};

bool openRequest(CLIConnection *c, int32_t d) {
  MessageBuffer m;
  bool built = header(m, CPI_OP_OPEN, d) &&
               (CPIGet16(d + CPI_D_SAVED_ROWS) > 0 ? JDBPutKeyRows(m, d)
                                                   : JDBPutInputs(m, d, true, CPIGet16(d + CPI_D_ARRAY_SIZE) != 0)) &&
               JDBPutEnd(m);
  if (!built) return fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  return send(c, m, JDB_ERR_SEND_FETCH) && receiveStatus(c);
}

void notFound() {
  CPISetStatusCode(CPI_NOT_FOUND);
  CPISetStatusRows(0);
}

}  // namespace

void JDBFreeCursor(int slot) {
  if (slot < 0 || slot >= CPI_CURSOR_SLOTS) return;
  JDBState &st = JDB();
  if (CLIStatement *s = st.cursor[size_t(slot)]) CLIFreeStatement(s);
  st.cursor[size_t(slot)] = nullptr;
  st.rowBytes[size_t(slot)] = 0;
}

void JDBForgetCursors(CLIConnection *c) {
  JDBState &st = JDB();
  for (CLIStatement *&s : st.cursor) {
    if (!s) continue;
    bool open = std::find(st.connection.begin(), st.connection.end(), s->connection) != st.connection.end();
    if (s->connection == c || (!c && !open)) s = nullptr;
  }
}

void JDBPrepare(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  if (int16_t n = CPIGet16(d + CPI_D_PROC_LENGTH); n != 0) {
    CPIPut32(d + CPI_D_SQL, CPIGet32(d + CPI_D_PROC));
    CPIPut16(d + CPI_D_PROC_LENGTH, 0);
  }
  if (CPIGet16(d + CPI_D_OUTPUT_COUNT) > 0) CPIPut8(d + CPI_D_SELECT, 1);
  int slot = slotOf(d);
  CLIStatement *st = newCursor(c, slot, sqlText(d).c_str());
  if (!st) return;
  MessageBuffer m;
  bool built = header(m, CPI_OP_PREPARE, d) && putText(m, st->text) && MsgPutInt16(m, JDB_FOR_UPDATE_SWITCH) &&
               JDBPutInputs(m, d, false, false) && JDBPutOutputs(m, d, false) && JDBPutEnd(m);
  if (!built) {
    JDBFreeCursor(slot);
    fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
    return;
  }
  if (m.position > JDB_MAX_PREPARE) {
    JDBFreeCursor(slot);
    fail(c, CLI_WRITE_FAILED, JDB_ERR_PREPARE_LONG);
    return;
  }
  if (!send(c, m) || !receiveStatus(c)) JDBFreeCursor(slot);
}

void JDBOpen(const CPICall &k) { openRequest(connectionOf(k), k.descriptor); }

void JDBFetch(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  int slot = slotOf(d);
  CLIStatement *st = cursorAt(slot);
  if (!c || !st) return (void)fail(c, 0, CPI_ERR_NOT_OPEN);
  JDBState &s = JDB();
  if (st->rows <= 0) {
    if (!st->moreRows) return notFound();
    MessageBuffer m;
    if (!header(m, CPI_OP_FETCH, d)) return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
    if (!send(c, m, JDB_ERR_SEND_FETCH)) return;
    MessageBuffer reply;
    if (!receiveOwn(c, reply, JDB_ERR_NO_FETCH_REPLY)) return;
    int16_t rows = 0, more = 0;
    if (!MsgGetInt16(reply, &rows) || !MsgGetInt16(reply, &more) || rows < 0) return (void)refused(c);
    st->moreRows = more;
    if (rows == 0) {
      st->rows = 0;
      return notFound();
    }
    if (!keepRows(slot, st, reply)) return (void)refused(c);
    st->rows = rows;
  }
  BufferedRows rows(st, s.rowBytes[size_t(slot)]);
  if (!JDBReadOutputsChecked(rows.m, d)) {
    st->rows = 0;
    st->moreRows = 0;
    return (void)refused(c);
  }
  st->rowReadPosition = rows.m.position;
  --st->rows;
  CPISetStatusRows(1);
}

void JDBClose(const CPICall &k) {
  if (CLIStatement *st = cursorAt(slotOf(k.descriptor))) {
    st->rows = 0;
    st->moreRows = 1;
  }
}

void JDBRelease(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  MessageBuffer m;
  bool built = header(m, CPI_OP_RELEASE, d);
  JDBFreeCursor(slotOf(d));
  if (!built) return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  if (send(c, m)) receiveStatus(c);
}

void JDBFetchKey(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  int slot = slotOf(d);
  CLIStatement *st = cursorAt(slot);
  if (!c || !st) return (void)fail(c, 0, CPI_ERR_NOT_OPEN);
  JDBState &s = JDB();
  if (CPIGet16(d + CPI_D_FETCH_FLAG) != 0) {
    if (!openRequest(c, d)) return;
    MessageBuffer m;
    if (!header(m, CPI_OP_FETCH_KEY, d)) return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
    if (!send(c, m)) return;
    MessageBuffer reply;
    if (!receiveOwn(c, reply, CPI_ERR_NOT_OPEN)) return;
    if (!keepRows(slot, st, reply)) return (void)refused(c);
    st->rows = CPIGet16(d + CPI_D_SAVED_ROWS);
    CPIPut16(d + CPI_D_FETCH_FLAG, 0);
  }
  if (st->rows <= 0) return notFound();
  BufferedRows rows(st, s.rowBytes[size_t(slot)]);
  uint8_t found = 0;
  if (!MsgGetChar(rows.m, 1, &found)) {
    st->rows = 0;
    return (void)refused(c);
  }
  if (found == 0) {
    st->rowReadPosition = rows.m.position;
    --st->rows;
    return notFound();
  }
  if (!JDBReadOutputsChecked(rows.m, d)) {
    st->rows = 0;
    return (void)refused(c);
  }
  st->rowReadPosition = rows.m.position;
  --st->rows;
  CPISetStatusRows(1);
}

void JDBExecute(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  MessageBuffer m;
  if (!header(m, CPI_OP_EXECUTE, d) || !JDBPutInputs(m, d, true, true) || !JDBPutEnd(m))
    return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  if (send(c, m)) receiveStatus(c);
}

void JDBExecImmediate(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  int16_t outputs = CPIGet16(d + CPI_D_OUTPUT_COUNT);
  if (outputs > 0) CPIPut8(d + CPI_D_SELECT, 1);
  int slot = slotOf(d);
  CLIStatement *st = newCursor(c, slot, sqlText(d).c_str());
  if (!st) return;
  MessageBuffer m;
  if (!header(m, CPI_OP_EXEC_IMMEDIATE, d) || !putText(m, st->text) || !JDBPutInputs(m, d, true, true) ||
      !JDBPutOutputs(m, d, true) || !JDBPutEnd(m)) {
    JDBFreeCursor(slot);
    return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  }
  if (!send(c, m)) return JDBFreeCursor(slot);
  JDBState &s = JDB();
  int16_t code = 0, flag = 1;
  int32_t at = JDBReceiveStatus(&code, &flag, c->socket, nullptr);
  s.lastCode = code;
  s.lastFlag = flag;
  if (at < 0) {
    if (code == CLI_READ_FAILED) c->statusCode = code;
    return JDBFreeCursor(slot);
  }
  MessageBuffer &reply = JDBKeptReply();
  if (outputs > 0) {
    int16_t marker = 0, n = 0;
    bool ok = MsgGetInt16(reply, &marker) && MsgGetInt16(reply, &n) && marker == MARK_OUTPUTS && n == outputs;
    for (int i = 0; ok && i < n; ++i) {
      int16_t type = 0;
      ok = MsgGetInt16(reply, &type);
    }
    if (!ok) {
      JDBFreeKeptReply();
      JDBFreeCursor(slot);
      CPISetFailure(JDB_ERR_OUTPUTS);
      return;
    }
    if (!JDBReadOutputsChecked(reply, d)) refused(c);
  }
  JDBFreeKeptReply();
}

void JDBDescribe(const CPICall &k) {
  CLIConnection *c = connectionOf(k);
  int32_t d = k.descriptor;
  int16_t n = CPIGet16(d + CPI_D_PROC_LENGTH);
  const uint8_t *p = n > 0 ? CPIAt(CPIGet32(d + CPI_D_PROC), n) : nullptr;
  std::string name = p ? std::string(reinterpret_cast<const char *>(p), size_t(n)) : "";
  name.resize(std::strlen(name.c_str()));
  if (!newCursor(c, kDescribeSlot, name.c_str())) return;
  MessageBuffer m;
  bool built = MsgPutInt16(m, CPI_OP_DESCRIBE) && MsgPutInt16(m, CPIGet16(d + CPI_D_CURSOR)) && putText(m, name.c_str());
  if (!built) {
    JDBFreeCursor(kDescribeSlot);
    return (void)fail(c, CLI_MESSAGE_FAILED, CPI_ERR_NOT_OPEN);
  }
  if (!send(c, m)) return JDBFreeCursor(kDescribeSlot);
  MessageBuffer reply;
  if (MsgRecv(c->socket, reply) <= 1) {
    JDBFreeCursor(kDescribeSlot);
    if (CPIStatusMessage()[0] == '\0') CPISetStatusMessage(JDB_NO_REPLY_MESSAGE);
    return (void)fail(c, CLI_READ_FAILED, CPI_ERR_NOT_OPEN);
  }
  JDBFreeCursor(kDescribeSlot);
  int16_t code = 0, count = 0;
  if (!MsgGetInt16(reply, &code)) return (void)refused(c);
  if (code != 0) {
    int32_t rows = 0;
    if (!MsgGetInt32(reply, &rows)) return (void)refused(c);
    // The state and message, but the status code and flag stay.
    int32_t status = CPIStatusCode();
    bool success = CPIStatusSuccess();
    JDBReadErrorFields(reply, code);
    CPISetStatusCode(status);
    CPISetStatusSuccess(success);
    CPISetStatusRows(rows);
    CPIPut16(d + CPI_D_INPUT_COUNT, -1);
    CPIPut16(d + CPI_D_OUTPUT_COUNT, code);
    return;
  }
  if (!MsgGetInt16(reply, &count) || count < 0 || count > CPI_DIRECTION_COUNT) return (void)refused(c);
  int16_t directions[CPI_DIRECTION_COUNT];
  for (int i = 0; i < count; ++i)
    if (!MsgGetInt16(reply, &directions[i])) return (void)refused(c);
  int16_t inputs = 0;
  for (int i = 0; i < count; ++i) {
    CPIPut16(d + CPI_D_DIRECTIONS + 2 * i, directions[i]);
    if (directions[i] == DIRECTION_INPUT) ++inputs;
  }
  CPIPut16(d + CPI_D_INPUT_COUNT, inputs);
  CPIPut16(d + CPI_D_OUTPUT_COUNT, int16_t(count - inputs));
}
