// The compiler's part of a session: the pool and the start-up statements
// (output file 55, form start-up 100, window start-up 120), the reset of
// the statement region before each statement, and the end-of-session
// statement.
#include <string>

#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_head.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Brings a session up and down by building small statement nodes and sending them through
// CMPDispatchStatement like parsed statements. Start-up first makes the pool and the persistent
// page, because the nodes need a pool to live in. It then dispatches the output file, form and
// window statements in that order, since the window node carries the screen size that the form
// statement reported. The first failing step ends start-up with its code.
int16_t screenRows = 0;
int16_t screenColumns = 0;

constexpr int kPersistentPage = TR_PAGES - 1;
constexpr int kPersistentFront = 2;

// A start-up statement with the terminal name, dispatched; 0 or its code.
int16_t dispatchStartup(int code, const std::string &name, int keep, TreePoolHandle *out) {
  StartupNode node;
  node.code = int16_t(code);
  node.name = name;
  TreePoolHandle h = NDNew(node);
  if (h == TR_NULL_HANDLE) return 5001;
  return CMPDispatchStatement(h, keep, out);
}

}  // namespace

void CMPResetStatementPool() {
  TRFreeUnusedPages();
  PTEndScope(PT_SCOPE_STATEMENT);
  TRCurrentContext()->paramChain = TR_NULL_HANDLE;
}

int16_t CMPStartup(int, const char *terminalName, int length) {
  int16_t rc = TRInitPool();
  if (rc != 0) return rc;
  StmtContext *ctx = TRCurrentContext();
  ctx->paramChain = TR_NULL_HANDLE;
  ctx->errorCode = 0;
  ctx->severity = 0;
  ctx->group = 255;
  ctx->user = 255;
  rc = TRAllocPage(kPersistentPage, TR_PAGE_SIZE, nullptr, kPersistentFront);
  if (rc != 0) return rc;
  // The length counts a closing NUL: "tty1" arrives with length 5 and keeps 4 characters. A null
  // name, or a length of 0 or less, gives an empty name.
  std::string name = terminalName ? std::string(terminalName, size_t(length > 0 ? length - 1 : 0)) : "";
  name = name.substr(0, name.find('\0'));
  // Leaves one byte of the node's name field for the NUL.
  if (name.size() > size_t(StartupNode::kNameField - 1)) name.resize(StartupNode::kNameField - 1);
  TreePoolHandle out = TR_NULL_HANDLE;
  rc = dispatchStartup(XS_OUTPUT_FILE, name, 0, &out);
  if (rc != 0) return rc;
  TRResetFronts();
  // Keep flag 1 makes the dispatcher hand back the statement, whose node holds the reported rows
  // and columns.
  rc = dispatchStartup(XS_FORM_STARTUP, name, 1, &out);
  if (rc != 0) return rc;
  // The handle is null when the dispatcher did not run the statement, as in parse-only mode; the
  // size then keeps its earlier values. It must be read before the fronts are reset below.
  if (out != TR_NULL_HANDLE) {
    screenRows = NDWord(out, StartupNode::kRows);
    screenColumns = NDWord(out, StartupNode::kColumns);
  }
  TRResetFronts();
  StartupNode window;
  window.code = XS_WINDOW_STARTUP;
  window.rows = screenRows;
  window.columns = screenColumns;
  TreePoolHandle h = NDNew(window);
  if (h == TR_NULL_HANDLE) return 5001;
  rc = CMPDispatchStatement(h, 0, &out);
  if (rc != 0) return rc;
  return OPTStartup();
}

int16_t CMPEndSession() {
  StmtNode node;
  node.code = XS_END_SESSION;
  TreePoolHandle h = NDNew(node);
  TreePoolHandle out = TR_NULL_HANDLE;
  int16_t rc = h == TR_NULL_HANDLE ? int16_t(5001) : CMPDispatchStatement(h, 0, &out);
  // Runs even when the node could not be made or its dispatch failed, so session entries are
  // released in each case.
  PTEndScope(PT_SCOPE_SESSION);
  return rc;
}

void CMPScreenSize(int16_t *rows, int16_t *columns) {
  *rows = screenRows;
  *columns = screenColumns;
}
