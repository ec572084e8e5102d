// STAND-IN for the forms run time (see forms_standin.h).
#include "forms/forms_standin.h"

#include "runtime/values/bytes.h"
#include "interpreter/statement_trace.h"
#include "runtime/memory/tree_pool.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"

static bool started = false;

void FMStartup() { started = true; }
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
  if (code != XS_FORM_STARTUP) return 0;
  uint8_t *p = NDFetch(statement, StartupNode::kNameSize);
  if (p == nullptr) return EC_NODE_OUTSIDE_PAGE;
  constexpr int16_t kRows = 24, kColumns = 80;
  BYTPut16LE(p + StartupNode::kRows, kRows);
  BYTPut16LE(p + StartupNode::kColumns, kColumns);
  return 0;
}
