// The CONNECT and DISCONNECT statements: their compiled nodes (code 92 with
// a server statement whose inputs are the six connect texts, code 93) and
// their run through transaction control, which evaluates the alias and the
// texts and hands them to SQLConnectAlias and SQLDisconnectAlias.
//
// The connect texts hold the password: they live only in locals of
// SQLConnect, which wipes them once the connect has run, and the connect
// descriptor is cleared from the arena behind the front.
#include <cstring>
#include <string>

#include "compiler/compiler_hooks.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_gateway.h"

namespace {

enum : int { ARG_SERVER = 2 };

// In any other mode both compile functions give the null handle without raising an error.
bool serverStatementsOn() {
  int mode = SQLServerStatementMode();
  return mode == 2 || mode == 3;
}

// The three flag bits are masked off first, so a char value that carries any of them still counts
// as text.
bool isText(const ValueDescriptor &v) {
  return (v.type & ~(VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT | VAL_NOCASE_BIT)) == VAL_CHAR;
}

// Evaluates an expression that must be a present text: 0 and the text, or
// 8271 (not raised).
int16_t evalText(TreePoolHandle expression, std::string *out) {
  out->clear();
  ValueDescriptor v{};
  // A failed evaluation, a value that is not present and a value of another type all give the same
  // code, and out stays empty.
  if (EVEvalOperand(expression, &v) != 0 || v.state != VAL_STATE_VALUE || !isText(v)) return SQL_ERR_NOT_TEXT;
  int16_t length = 0;
  const uint8_t *text = nullptr;
  uint8_t scratch[32];
  EVTextOf(&v, &length, &text, scratch);
  if (text && length > 0) out->assign(reinterpret_cast<const char *>(text), size_t(length));
  return 0;
}

// The result is 0 because the error is already raised; to the caller 0 does not mean that the
// connect or disconnect was done.
int16_t fail(int16_t error, const char *server) {
  SQLState().front = SQL_ARENA_FRONT;
  ERRPushText(ARG_SERVER, server ? server : "");
  ERRRaise(error);
  return 0;
}

void wipe(std::string &s) {
  // Writing through a volatile pointer keeps the compiler from dropping stores to a string that is
  // about to die. The loop must run before clear(), which sets the size it depends on to 0.
  volatile char *p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

void runConnection(int16_t code, uint16_t statement) {
  ConnectNode node;
  if (NDLoad(statement, node) != 0) return;
  if (code == XS_CONNECT) SQLConnect(statement);
  else SQLDisconnect(node.alias);
}

}  // namespace

TreePoolHandle SQLCompileConnect(TreePoolHandle alias, TreePoolHandle texts) {
  if (!serverStatementsOn()) return TR_NULL_HANDLE;
  NaryNode list;
  const uint8_t *p = NDPeek(texts, 2);
  // The kind in the first two bytes is checked before the load, so a node of another kind is not
  // read as a list.
  bool isList = p && BYTGet16LE(p) == EK_BLOCK_LIST && NDLoad(texts, list) == 0;
  if (!isList || list.args.size() != SQL_CONNECT_TEXTS) {
    ERRRaise(SQL_ERR_CONNECT_LIST);
    return TR_NULL_HANDLE;
  }
  TreePoolHandle h = SQLNewServerStatement(0, -1);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  ServerStatement s;
  if (NDLoad(h, s) != 0) return TR_NULL_HANDLE;
  s.planned = ServerStatement::kPlannedMark;
  SQLColumnType text;
  SQLServerColumnType(SQL_TYPE_OF_VALUE, VAL_CHAR, 1, 0, &text);
  SQLRecordList inputs;
  // The columns are appended in list order, and SQLCheckConnectArgs later fills texts[0] and up in
  // the order of that chain.
  for (TreePoolHandle arg : list.args) {
    if (SQLAppendColumn(&inputs, arg, text, 0, 1, 0) != 0) return TR_NULL_HANDLE;
  }
  s.inputs = inputs.first;
  if (NDStore(h, s) != 0) return TR_NULL_HANDLE;
  ConnectNode node;
  node.code = XS_CONNECT;
  node.alias = alias;
  node.statement = h;
  return NDNew(node);
}

TreePoolHandle SQLCompileDisconnect(TreePoolHandle alias) {
  if (!serverStatementsOn()) return TR_NULL_HANDLE;
  ConnectNode node;
  node.code = XS_DISCONNECT;
  node.alias = alias;
  return NDNew(node);
}

// Trailing blanks go before the length test, so a blank-padded alias passes when the part before
// the padding has at most SRV_NAME_MAX characters.
int16_t SQLEvalServerName(TreePoolHandle expression, std::string *alias) {
  if (int16_t rc = evalText(expression, alias)) return rc;
  while (!alias->empty() && alias->back() == ' ') alias->pop_back();
  if (alias->size() > SRV_NAME_MAX) return SQL_ERR_ALIAS_LONG;
  return 0;
}

// The texts are filled while the chain is walked, so after an error some may already hold values;
// SQLConnect therefore wipes them whatever this returns.
int16_t SQLCheckConnectArgs(TreePoolHandle statement, std::string texts[SQL_CONNECT_TEXTS]) {
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) return rc;
  int n = 0;
  for (TreePoolHandle h = s.inputs; h != TR_NULL_HANDLE; ++n) {
    ServerColumn c;
    if (int16_t rc = NDLoad(h, c)) return rc;
    // Tested before texts[n] is written, so a longer chain cannot run past the array; a shorter
    // one is caught by the count after the loop.
    if (n >= SQL_CONNECT_TEXTS) return SQL_ERR_CONNECT_LIST;
    if (int16_t rc = evalText(c.expression, &texts[n])) return rc;
    // evalText has just shown that a value is present, so the column is marked as not nullable and
    // stored back only when that changes it.
    if (c.nullable != 0) {
      c.nullable = 0;
      NDStore(h, c);
    }
    h = c.next;
  }
  return n == SQL_CONNECT_TEXTS ? 0 : SQL_ERR_CONNECT_LIST;
}

int16_t SQLConnect(TreePoolHandle statement) {
  ConnectNode node;
  if (int16_t rc = NDLoad(statement, node)) return rc;
  std::string alias;
  char server[SRV_NAME_MAX + 1] = {};
  uint8_t number = 0;
  if (int16_t rc = SQLEvalServerName(node.alias, &alias)) return fail(rc, server);
  if (int16_t rc = SRVFindAlias(0, alias.c_str(), server, &number)) return fail(rc, server);
  std::string texts[SQL_CONNECT_TEXTS];
  int16_t rc = SQLCheckConnectArgs(node.statement, texts);
  if (rc == 0) {
    ServerStatement s;
    if (NDLoad(node.statement, s) == 0) {
      s.server = number;
      NDStore(node.statement, s);
    }
    const char *pointers[SQL_CONNECT_TEXTS];
    // The pointers lead into the strings' own buffers, so texts must stay unchanged until
    // SQLConnectAlias has returned.
    for (int i = 0; i < SQL_CONNECT_TEXTS; ++i) pointers[i] = texts[i].c_str();
    rc = SQLConnectAlias(alias.c_str(), pointers);
  } else {
    // There is no early return here, because the wiping loop below must run on this path too.
    fail(rc, server);
    rc = 0;
  }
  for (std::string &t : texts) wipe(t);
  return rc;
}

int16_t SQLDisconnect(TreePoolHandle aliasExpression) {
  std::string alias;
  if (int16_t rc = SQLEvalServerName(aliasExpression, &alias)) return fail(rc, "");
  return SQLDisconnectAlias(alias.c_str());
}

void SQLInstallConnectHooks() {
  CompilerHooks &c = CMPHooks();
  c.sqlCompileConnect = SQLCompileConnect;
  c.sqlCompileDisconnect = SQLCompileDisconnect;
  XSHooks().sqlConnection = runConnection;
}
