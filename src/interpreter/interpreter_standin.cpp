// STAND-IN for the parts of the interpreter that later issues build (see
// interpreter_standin.h).
#include "interpreter/interpreter_standin.h"

#include "interpreter/output/output_list.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "interpreter/control/control_flow.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

// Holds a few session values in file statics, notes statements for tests and connects the runner's
// statement builders to the compiler. The two name functions return the buffers themselves, so
// callers write into them directly and must stay within 257 and 19 bytes.
static int16_t endOfSessionMark = 0;
static char inputName[257];
static char terminalName[19];
static int16_t productCode = 0;

// Sets the mark and the compiler's flag together so that they agree. The flag keeps only whether
// the mark is non-zero: mark 2 is returned as 2 but gives true there.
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
  // Appending keeps the earlier lines, and a file that cannot be opened is passed over silently.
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
