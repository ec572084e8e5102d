// Pass-through texts, the repositioning of a server set and the load of a
// server set (see pass_through.h).
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/set_option.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/statement_exec.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/sys_vars.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "sqlgateway/passthrough/pass_through.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_gateway.h"
#include "sqlgateway/sql_text.h"

namespace {

// Sends texts to a database server as they stand and has a server fill a set from a planned
// SELECT. The pass-through statement evaluates its server and text, keeps the two update-mode
// switches for itself and gives other texts to SQLPassThroughText, which the sequence update uses
// too. The set load writes the input values into the SELECT, passes that text as a variable and
// takes a member count back. Both routes need a started interface and a connection, and run their
// descriptor between SQLBeginWork and SQLEndWork.
enum : int { ARG_SERVER = 2, SWITCH_TEXT_MAX = 18 };
// Load node words: 0 code 96 | 2 next | 4 the planned server statement |
// 6 the set's name (a NUL-terminated text, 511 none) | 8 counter selector.
enum : int { LOAD_STATEMENT = 4, LOAD_NAME = 6, LOAD_SELECTOR = 8, LOAD_SIZE = 10 };
constexpr char kForUpdateOn[] = "set for update on";
constexpr char kForUpdateOff[] = "set for update off";

// The counted bit survives this mask, so comparing the result with VAL_CHAR matches plain char
// values alone; isText clears that bit too and accepts both forms.
constexpr uint8_t kBaseMask = uint8_t(~(VAL_NOCOLLATE_BIT | VAL_NOCASE_BIT));

bool isText(const ValueDescriptor &v) {
  uint8_t base = v.type & kBaseMask & uint8_t(~VAL_COUNTED_BIT);
  return base == VAL_CHAR;
}

// The value's text (char in place, counted past its count, else converted).
std::string textOf(const ValueDescriptor &v) {
  // The bytes are copied into a string because the text may lie in scratch, which ends with this
  // call. A missing text or a length of zero or less gives an empty string.
  int16_t length = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t scratch[64];
  EVTextOf(&v, &length, &text, scratch);
  return text && length > 0 ? std::string(reinterpret_cast<const char *>(text), size_t(length)) : std::string();
}

// A server number beyond the connection table reads as not connected, so no caller has to check
// the range first.
int connectionOf(uint8_t server) {
  const SQLGatewayState &g = SQLState();
  return server < g.connection.size() ? int(g.connection[server]) : int(SQL_NOT_CONNECTED);
}

int16_t notConnected(uint8_t server) {
  const char *alias = SRVAliasName(server);
  ERRPushText(ARG_SERVER, alias ? alias : "");
  ERRRaise(SQL_ERR_NOT_CONNECTED);
  return SQL_ERR_NOT_CONNECTED;
}

// Ends the work the caller has begun, so a caller returns straight after it and must not end the
// work again.
int16_t noRoom(int16_t kind) {
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
  SQLEndWork();
  return error;
}

// Runs the descriptor with execute immediate inside the work begun.
int16_t execute(uint8_t server, int32_t descriptor) {
  int16_t kind = SRVServerKind(server);
  CPIExecImmediate(connectionOf(server), descriptor);
  int16_t error = 0;
  SQLMapStatus(SQL_MAP_GENERAL, &error, kind);
  return error;
}

bool beginsWith(const std::string &lower, const char *word, size_t n) {
  return lower.size() >= n && lower.compare(0, n, word, n) == 0;
}

}  // namespace

// What the server reports for the text is mapped inside execute but not returned: once the
// descriptor has run, the result is 0. A missing connection or a descriptor that could not be
// built is what yields another code.
int16_t SQLPassThroughText(uint8_t server, const char *text, int32_t length) {
  if (!SQLState().cpiStarted) return 0;
  if (connectionOf(server) < 0) return notConnected(server);
  if (SQLBeginWork() != 0) return 0;
  int32_t d = SQLHandBuiltDescriptor(SRVServerKind(server), text, length, nullptr);
  if (d == 0) return noRoom(SRVServerKind(server));
  execute(server, d);
  SQLEndWork();
  return 0;
}

int16_t SQLPassThrough(TreePoolHandle handle) {
  if (!SQLState().cpiStarted) return 0;
  RemoteExecNode node;
  if (int16_t rc = NDLoad(handle, node)) return rc;
  ValueDescriptor v{};
  if (EVEvalOperand(node.server, &v) != 0) return 0;
  if (v.state != VAL_STATE_VALUE) {
    // A server expression without value names no server: said, not ignored.
    ERRRaise(SQL_ERR_NO_SERVER_VALUE);
    return 0;
  }
  std::string alias = textOf(v);
  while (!alias.empty() && alias.back() == ' ') alias.pop_back();
  uint8_t server = 1;
  if (int16_t rc = SRVFindAlias(0, alias.c_str(), nullptr, &server)) {
    // An alias that names no server is reported, not passed over.
    ERRRaise(rc);
    return 0;
  }
  // Server 1 is the local one, so there is nowhere to pass the text to.
  if (server == 1) return 0;
  if (EVEvalOperand(node.text, &v) != 0 || v.state != VAL_STATE_VALUE) return 0;
  std::string text = textOf(v);
  // The longer switch, "set for update off", has exactly 18 characters, so a longer value cannot
  // be one and skips the lower-casing. Only the beginning is compared, which lets the 17
  // characters of "set for update on" match in an 18-byte field padded with a blank. A counted
  // text is not examined here and goes to the server.
  if ((v.type & kBaseMask) == VAL_CHAR && v.length <= SWITCH_TEXT_MAX) {
    std::string lower = text;
    for (char &c : lower) c = char(std::tolower(uint8_t(c)));
    if (beginsWith(lower, kForUpdateOn, sizeof kForUpdateOn - 1)) {
      XSSessionOptions().forUpdate = true;
      return 0;
    }
    if (beginsWith(lower, kForUpdateOff, sizeof kForUpdateOff - 1)) {
      XSSessionOptions().forUpdate = false;
      return 0;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return SQLPassThroughText(server, text.c_str(), int32_t(text.size()));
}

// Moves the set's current sequence number relative to its first: with FirstSeqNum 100 and position
// 5, CurrSeqNum becomes 105. Nothing is sent when the sequence server's alias is not found or
// means the local server.
int16_t SQLSetSequence(int32_t position, const char *name) {
  uint8_t server = 1;
  if (SRVFindAlias(0, SQL_SEQUENCE_SERVER, nullptr, &server) != 0 || server == 1) return 0;
  std::string literal;
  const char *n = name ? name : "";
  // The name becomes part of the statement's text, so it has to be turned into a quoted literal; a
  // null name counts as an empty one.
  if (int16_t rc = SQLQuotedLiteral(server, n, int(std::strlen(n)), &literal)) {
    ERRRaise(rc);
    return 0;
  }
  std::string text = "UPDATE #ServerSetD SET CurrSeqNum = FirstSeqNum + " + std::to_string(position) +
                     " WHERE SetName = " + literal;
  return SQLPassThroughText(server, text.c_str(), int32_t(text.size()));
}

// Replaces each mark outside quotes with the next value's literal. With the value 7, "a = ? AND b
// = '?'" becomes "a = 7 AND b = '?'". Marks left over when the values run out stay as they are,
// and a question mark inside an inserted value is not looked at again.
int16_t SQLInlineValues(int server, const std::string &text, const std::vector<ValueDescriptor> &values,
                        std::string *out) {
  out->clear();
  size_t next = 0;
  bool quoted = false;
  for (char c : text) {
    // A doubled quote inside a literal flips the flag twice and so leaves it unchanged for the
    // characters that follow.
    if (c == '\'') quoted = !quoted;
    if (c != '?' || quoted || next >= values.size()) {
      out->push_back(c);
      continue;
    }
    const ValueDescriptor &v = values[next++];
    if (v.state != VAL_STATE_VALUE) {
      out->append("NULL");
      continue;
    }
    uint8_t base = v.type & kBaseMask;
    if (isText(v)) {
      std::string value = textOf(v);
      // Blanks at the end of a plain char value are padding and are dropped; a counted value keeps
      // its own.
      if (!(base & VAL_COUNTED_BIT))
        while (!value.empty() && value.back() == ' ') value.pop_back();
      std::string literal;
      if (int16_t rc = SQLQuotedLiteral(server, value.data(), int(value.size()), &literal)) return rc;
      out->append(literal);
    } else if (base == VAL_DATE) {
      double date = 0;
      std::memcpy(&date, v.data, sizeof date);
      char digits[16] = {};
      // The fraction is removed by floor because the format alone would round: 19991231.7 must
      // give 19991231, not 19991232. JDBDateLiteral then works on the buffer in place.
      std::snprintf(digits, sizeof digits, "%08.0f", std::floor(date));
      JDBDateLiteral(digits, false);
      out->append(digits);
    } else {
      std::string value = textOf(v);
      // Leading blanks of the converted number are skipped; a text of nothing but blanks is
      // appended unchanged.
      size_t first = value.find_first_not_of(' ');
      out->append(first == std::string::npos ? value : value.substr(first));
    }
  }
  return 0;
}

// A non-zero code means that the load could not be set up. Errors raised while inlining and errors
// from the server itself end with 0, and then no set is registered and no counter changes.
int16_t SQLLoadServerSet(TreePoolHandle node) {
  SQLGatewayState &g = SQLState();
  if (!g.cpiStarted) return SQL_ERR_NOT_CONNECTED;
  const uint8_t *p = NDPeek(node, LOAD_SIZE);
  if (!p) return NDReportBad(node);
  TreePoolHandle statement = TreePoolHandle(NDWord(node, LOAD_STATEMENT));
  TreePoolHandle nameHandle = TreePoolHandle(NDWord(node, LOAD_NAME));
  int16_t selector = NDWord(node, LOAD_SELECTOR);
  std::string name;
  if (nameHandle != TR_NULL_HANDLE) {
    int room = NDRoom(nameHandle);
    const uint8_t *n = room > 0 ? NDPeek(nameHandle, room) : nullptr;
    // The search for the terminating NUL stops at the end of the node's room, so an unterminated
    // name cannot read past it.
    if (n) name.assign(reinterpret_cast<const char *>(n), strnlen(reinterpret_cast<const char *>(n), size_t(room)));
  }
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) return rc;
  std::string select;
  if (s.text != TR_NULL_HANDLE && !SQLReadChunks(s.text, s.textLength, &select)) return NDReportBad(s.text);
  if (connectionOf(s.server) < 0) return notConnected(s.server);
  // The input columns' values, in the order of their marks.
  std::vector<ValueDescriptor> values;
  // The descriptors in values point into these buffers. Growing the outer vector moves the inner
  // ones without moving their bytes, so earlier pointers stay valid.
  std::vector<std::vector<uint8_t>> kept;
  // The limit of 4096 values also ends a chain that loops back on itself.
  for (TreePoolHandle h = s.inputs; h != TR_NULL_HANDLE && values.size() < 4096;) {
    ServerColumn c;
    if (int16_t rc = NDLoad(h, c)) return rc;
    ValueDescriptor v{};
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    SQLEvalValue(c.expression, &v, scratch);
    // The evaluator's scratch is reused: each value keeps its own bytes.
    int size = (v.type & VAL_COUNTED_BIT) ? v.length + 2 : v.length;
    // A counted value has a two-byte length in front of its text, hence the extra 2 in size. At
    // least 8 zeroed bytes are kept, so reading a date as a double stays inside the buffer.
    kept.emplace_back(size_t(size > 8 ? size : 8), uint8_t(0));
    if (v.data && size > 0) std::memcpy(kept.back().data(), v.data, size_t(size));
    v.data = kept.back().data();
    values.push_back(v);
    h = c.next;
  }
  std::string inlined;
  if (int16_t rc = SQLInlineValues(s.server, select, values, &inlined)) {
    ERRRaise(rc);
    return 0;
  }
  if (SQLBeginWork() != 0) return 0;
  int32_t d = SQLHandBuiltDescriptor(s.kind, SQL_LOAD_TEXT, int32_t(sizeof SQL_LOAD_TEXT - 1), nullptr);
  // Each variable is made only if the step before it succeeded, so testing countVar alone covers
  // the descriptor and all three variables.
  int32_t nameVar = d ? SQLHandBuiltVariable(d, false, SQL_PT_VARYING, int16_t(name.size())) : 0;
  int32_t textVar = nameVar ? SQLHandBuiltVariable(d, false, 1, int16_t(inlined.size())) : 0;
  int32_t countVar = textVar ? SQLHandBuiltVariable(d, true, SQL_PT_INT32, 4) : 0;
  int32_t count = 0, nameData = 0, textData = 0;
  if (countVar == 0 || !SQLHandBuiltData(countVar, SQL_PT_INT32, 4, 0, &count) ||
      !SQLHandBuiltData(nameVar, SQL_PT_VARYING, int16_t(name.size()), name.empty() ? -1 : 0, &nameData) ||
      !SQLHandBuiltData(textVar, 1, int16_t(inlined.size()), 0, &textData))
    return noRoom(s.kind);
  // The name is stored as a length word followed by its characters: for "ABC", 3 at nameData and
  // the letters from nameData + 2.
  CPIPut16(nameData, int16_t(name.size()));
  if (!name.empty()) std::memcpy(CPIAt(nameData + 2, int32_t(name.size())), name.data(), name.size());
  if (!inlined.empty()) std::memcpy(CPIAt(textData, int32_t(inlined.size())), inlined.data(), inlined.size());
  int16_t error = execute(s.server, d);
  int32_t loaded = CPIGet32(count);
  SQLEndWork();
  if (error != 0) return 0;
  // The selector decides which counters receive the result: selectors from 1 up to
  // SQL_COUNT_SELECTED set the member count, and SQL_COUNT_SELECTED itself also the set count.
  // SQL_COUNT_LOCATED touches SV_LOCATED alone, and other selectors change no counter, though the
  // set is still registered.
  if (selector >= 1 && selector <= SQL_COUNT_SELECTED) {
    XSMemberCounter() = loaded;
    EVSetCellInt32(SV_MEMBER_COUNT, loaded);
    if (selector == SQL_COUNT_SELECTED) EVSetCellInt32(SV_SET_COUNT, loaded);
  } else if (selector == SQL_COUNT_LOCATED) {
    EVSetCellInt32(SV_LOCATED, loaded);
  }
  XSRegisterServerSet(name.empty() ? nullptr : name.c_str(), loaded);
  return 0;
}

namespace {

int16_t storedProcedureCall(TreePoolHandle statement) { return XSStoredProcCall(statement); }

}  // namespace

// The two statement hooks treat results differently: the pass-through hook drops the code and goes
// on with XS_GROUP1, while the load hook hands a non-zero code to the interpreter.
void SQLInstallPassThroughHooks() {
  InterpreterHooks &h = XSHooks();
  h.sqlPassThrough = [](uint16_t node) -> int16_t {
    SQLPassThrough(node);
    return XS_GROUP1;
  };
  h.sqlLoadServerSet = [](uint16_t node) -> int16_t {
    int16_t rc = SQLLoadServerSet(node);
    return rc != 0 ? rc : XS_GROUP1;
  };
  h.sqlSetSequence = SQLSetSequence;
  XSStatementHook().storedProcedureCall = storedProcedureCall;
}
