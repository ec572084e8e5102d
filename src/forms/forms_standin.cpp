// STAND-IN for the forms run time (see forms_standin.h).
#include "forms/forms_standin.h"

#include "forms/buffers/buffer_tables.h"
#include "forms/statements/form_exec.h"

#include "runtime/io/null_terminal.h"
#include "runtime/values/bytes.h"
#include "interpreter/statement_trace.h"
#include "runtime/memory/tree_pool.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"

static bool started = false;

// The forms start-up opens the installed terminal (the agent's null
// terminal; vakrun's driver loads the terminal description). Its result
// is not looked at: a missing description leaves a screen of 1 by 1.
void FMStartup() {
  TRMTerminal().open();
  FMInitBuffers();
  started = true;
}
bool FMIsStarted() { return started; }

// Only the last codes are kept: a long session must not grow the list.
constexpr size_t kKeptCodes = 64;

std::vector<int16_t> &FMRunCodes() {
  static std::vector<int16_t> codes;
  return codes;
}

int16_t FMRunCodeStatement(TreePoolHandle statement) {
  int16_t code = NDWord(statement, 0);
  std::vector<int16_t> &codes = FMRunCodes();
  if (codes.size() >= kKeptCodes) codes.erase(codes.begin());
  codes.push_back(code);
  RTTestNoteStatement("forms", code);
  if (code != XS_FORM_STARTUP) return FMExecFormStatement(statement);
  uint8_t *p = NDFetch(statement, StartupNode::kNameSize);
  if (p == nullptr) return EC_NODE_OUTSIDE_PAGE;
  const TerminalOps &terminal = TRMTerminal();
  BYTPut16LE(p + StartupNode::kRows, uint16_t(terminal.rows()));
  BYTPut16LE(p + StartupNode::kColumns, uint16_t(terminal.columns()));
  return 0;
}
