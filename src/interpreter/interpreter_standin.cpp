// STAND-IN for the parts of the interpreter that later issues build (see
// interpreter_standin.h).
#include "interpreter_standin.h"

#include "output/output_list.h"

#include <cstdio>
#include <cstdlib>

#include "bytes.h"
#include "compiler_hooks.h"
#include "control/control_flow.h"
#include "dispatcher/dispatcher.h"
#include "errors.h"
#include "nodes/compiler_flags.h"
#include "nodes/expr_nodes.h"
#include "nodes/node_access.h"
#include "nodes/session_nodes.h"
#include "nodes/stmt_codes.h"
#include "tree_pool.h"

static int16_t endOfSessionMark = 0;
static char inputName[257];
static char terminalName[19];
static int16_t productCode = 0;

void RTSetEndOfSessionMark(int16_t mark) {
  endOfSessionMark = mark;
  CMPFlags().endOfSession = mark != 0;
}
int16_t RTEndOfSessionMark() { return endOfSessionMark; }
char *RTCurrentInputName() { return inputName; }
char *RTTerminalName() { return terminalName; }
void XSInitSessionSwitches() {}
void EVSetProductCode(int16_t code) { productCode = code; }
int16_t EVProductCode() { return productCode; }

void RTTestNoteStatement(const char *runTime, int16_t code) {
  const char *path = std::getenv("VAK_TEST_STATEMENTS");
  if (path == nullptr || *path == 0) return;
  if (std::FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %d\n", runTime, int(code));
    std::fclose(f);
  }
}

void RTInstallCompilerServices() {
  CompilerHooks &h = CMPHooks();
  h.outputNode = RTOutputNode;
  h.runAssignNode = RTRunAssignNode;
  h.setArguments = RTSetArguments;
  h.argRefNode = RTArgRefNode;
  RTInstallControlFlow();
}
