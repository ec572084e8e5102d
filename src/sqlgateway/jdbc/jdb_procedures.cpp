// Server procedures of the JDBC back end: the procedure area is a name
// prefix and a counter kept in the agent; a statement becomes a procedure
// through a CREATE OR REPLACE PROCEDURE text (opcode 18: int16 cursor,
// text; status reply), and its call text "{CALL <name> (?, ...)}" goes into
// the result block (int16 length with the NUL, the text, NUL) at the arena's
// used offset, which the descriptor's procedure text then names.
#include <cstdio>
#include <cstring>
#include <string>

#include "sqlgateway/calllevel/cpi_internal.h"
#include "sqlgateway/jdbc/jdb_internal.h"
#include "runtime/io/message_socket.h"

namespace {

constexpr int kLongestParameter = 256;
constexpr int kPrefixMax = 63;
#define JDB_PARAMETER_NAME "SPPARM"

// The declaration of input i by the class of its type code.
std::string declaration(int i, int32_t variable) {
  char b[96];
  int16_t length = CPIGet16(variable + CPI_V_LENGTH);
  switch (CPITypeClass(CPIGet16(variable + CPI_V_TYPE))) {
    case 5:
    case 6: std::snprintf(b, sizeof b, "%s %s%03d INTEGER(10)", "IN", JDB_PARAMETER_NAME, i); break;
    case 7: std::snprintf(b, sizeof b, "%s %s%03d DOUBLE(15)", "IN", JDB_PARAMETER_NAME, i); break;
    case 8: std::snprintf(b, sizeof b, "%s %s%03d DATE", "IN", JDB_PARAMETER_NAME, i); break;
    // Texts, and types without a class, go as texts of their length.
    default: std::snprintf(b, sizeof b, "%s %s%03d VARCHAR(%d)", "IN", JDB_PARAMETER_NAME, i, int(length)); break;
  }
  return b;
}

// The statement with each "?" outside single quotes named SPPARMnnn.
std::string namedMarkers(const char *text) {
  std::string out;
  bool quoted = false;
  int n = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == '\'') quoted = !quoted;
    if (*p == '?' && !quoted) {
      char b[32];
      std::snprintf(b, sizeof b, "%s%03d", JDB_PARAMETER_NAME, n++);
      out += b;
    } else {
      out += *p;
    }
  }
  return out;
}

// Writes the result block at the used offset and names it in the descriptor.
bool putResult(int32_t d, const std::string &text) {
  CPIState &s = CPI();
  int32_t at = CPIUsedOffset();
  int32_t length = int32_t(text.size()) + 1;
  uint8_t *p = length <= INT16_MAX ? CPIAt(at, length + 2) : nullptr;
  if (!p) {
    CPISetFailure(CPI_ERR_ARENA_FULL);
    return false;
  }
  CPIPut16(at, int16_t(length));
  std::memcpy(p + 2, text.c_str(), size_t(length));
  CPIPut32(d + CPI_D_PROC, at + 2);
  CPIPut16(d + CPI_D_PROC_LENGTH, int16_t(length));
  s.used = (at + 2 + length + 7) / 8 * 8;
  CPIPut32(CPI_ARENA_USED_AT, s.used);
  return true;
}

}  // namespace

void JDBOpenProcedureArea(const CPICall &k) {
  JDBState &st = JDB();
  st.procedurePrefix = std::string(CPIInputText(k.descriptor, 0)).substr(0, kPrefixMax);
  st.procedureCounter = 1;
}

void JDBCloseProcedureArea(const CPICall &) {}

void JDBCreateProcedure(const CPICall &k) {
  JDBState &st = JDB();
  int32_t d = k.descriptor;
  std::string text = CPITextAt(CPIGet32(d + CPI_D_SQL));
  int16_t inputs = CPIGet16(d + CPI_D_INPUT_COUNT);
  bool stays = CPIGet8(d + CPI_D_SELECT) != 0 || CPIHasProcedure(d);
  for (int i = 0; i < inputs && !stays; ++i)
    if (int32_t v = CPIVariableAt(d, i, false)) stays = CPIGet16(v + CPI_V_LENGTH) > kLongestParameter;
  if (stays) {
    if (putResult(d, text)) ++st.procedureCounter;
    return;
  }
  std::string name = st.procedurePrefix + std::to_string(st.procedureCounter);
  std::string create = "CREATE OR REPLACE PROCEDURE " + name + " ( ";
  std::string call = "{CALL " + name + " (";
  for (int i = 0; i < inputs; ++i) {
    int32_t v = CPIVariableAt(d, i, false);
    if (i) create += ", ";
    create += declaration(i, v);
    call += i + 1 < inputs ? "?, " : "?";
  }
  create += " ) BEGIN\n" + namedMarkers(text.c_str()) + ";\nEND;\n";
  call += ")}";

  CLIConnection *c = st.connection[size_t(k.connection)];
  int slot = CPIGet16(d + CPI_D_CURSOR) - 1;
  if (!c || slot < 0 || slot >= CPI_CURSOR_SLOTS) return (void)CPISetFailure(CPI_ERR_NOT_OPEN);
  JDBFreeCursor(slot);
  CLIStatement *record = CLINewStatement(c, create.c_str(), nullptr, 0);
  if (!record) return (void)CPISetFailure(CPI_ERR_NOT_OPEN);
  st.cursor[size_t(slot)] = record;
  MessageBuffer m;
  bool built = MsgPutInt16(m, CPI_OP_CREATE_PROCEDURE) && MsgPutInt16(m, int16_t(slot + 1)) &&
               create.size() <= size_t(INT16_MAX) && MsgPutString(m, create.data(), int16_t(create.size()));
  bool done = false;
  if (!built) {
    c->statusCode = CLI_MESSAGE_FAILED;
    CPISetFailure(CPI_ERR_NOT_OPEN);
  } else if (MsgSend(c->socket, m) < 0) {
    c->statusCode = CLI_WRITE_FAILED;
    CPISetFailure(CPI_ERR_NOT_OPEN);
  } else {
    int16_t code = 0, flag = 1;
    done = JDBReceiveStatus(&code, &flag, c->socket, nullptr) >= 0;
    st.lastCode = code;
    st.lastFlag = flag;
    if (done) JDBFreeKeptReply();
  }
  JDBFreeCursor(slot);
  if (done && putResult(d, call)) ++st.procedureCounter;
}
