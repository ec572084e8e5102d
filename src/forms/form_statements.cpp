// FMRunCodeStatement: the form statement hook (see form_statements.h).
#include "forms/form_statements.h"

#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/fields/runtime_start.h"
#include "forms/statements/form_exec.h"
#include "forms/windows/window_start.h"
#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"
#include "interpreter/statement_trace.h"
#include "runtime/io/null_terminal.h"
#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/values/bytes.h"
#include "windows/messages/window_queue.h"

namespace {

constexpr int16_t kFirstWindowCode = 220, kLastWindowCode = 256;
// Only the last codes are kept: a long session must not grow the list.
constexpr size_t kKeptCodes = 64;

int16_t startRuntime(TreePoolHandle statement) {
  uint8_t *p = NDFetch(statement, StartupNode::kNameSize);
  if (p == nullptr) return EC_NODE_OUTSIDE_PAGE;
  int16_t rows = 24, columns = 80;
  FMInitRuntime(WMCurrentProgram() == WMProgram::Interactive);
  FMStartWindowRuntime(CNFNumber(OPT_MAXIMUM_OPEN_WINDOWS), &rows, &columns);
  BYTPut16LE(p + StartupNode::kRows, rows);
  BYTPut16LE(p + StartupNode::kColumns, columns);
  return 0;
}

bool started = false;

}  // namespace

// The forms start-up opens the installed terminal (the agent's null
// terminal; vakrun's driver loads the terminal description; its result is
// not looked at: a missing description leaves a screen of 1 by 1) and
// creates the buffer tables.
void FMStartup() {
  TRMTerminal().open();
  FMInitBuffers();
  MEMSetRuntimeReady(1);
  started = true;
}
bool FMIsStarted() { return started; }

std::vector<int16_t> &FMRunCodes() {
  static std::vector<int16_t> codes;
  return codes;
}

void FMDeliverWindowMessages() {
  if (WMState().started && WMCurrentProgram() == WMProgram::Agent) WSDeliverPostedMessages();
}

int16_t FMRunCodeStatement(TreePoolHandle statement) {
  const int16_t code = NDWord(statement, 0);
  std::vector<int16_t> &codes = FMRunCodes();
  if (codes.size() >= kKeptCodes) codes.erase(codes.begin());
  codes.push_back(code);
  RTTestNoteStatement("forms", code);
  if (code == XS_FORM_STARTUP) return startRuntime(statement);
  int16_t rc = 0;
  if (code >= kFirstWindowCode && code <= kLastWindowCode) {
    int window = -1;
    if (int result = WMExecStatement(statement, 0, &window)) ERRRaise(result);
  } else {
    rc = FMExecFormStatement(statement);
  }
  FMDeliverWindowMessages();
  return rc;
}
