// The agent's wiring: after VSVInstallHooks every hook of every hook table
// that the agent needs is filled. The tables hold function pointers only;
// each slot is checked, so a hook added later and left empty fails here
// until it is filled or listed below as one the agent leaves empty.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "vakdbagent/agent_hooks.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/start/runtime_hooks.h"
#include "interpreter/statement_exec.h"
#include "storage/multiuser/transaction.h"
#include "windows/window_hooks.h"

namespace {

using Slot = void (*)();

// The offsets of the empty slots of a table.
template <typename Table>
std::vector<size_t> emptySlots(const Table &table) {
  static_assert(sizeof(Table) % sizeof(Slot) == 0, "a hook table holds function pointers only");
  std::vector<size_t> empty;
  for (size_t at = 0; at < sizeof(Table); at += sizeof(Slot)) {
    Slot s;
    std::memcpy(&s, reinterpret_cast<const char *>(&table) + at, sizeof s);
    if (!s) empty.push_back(at);
  }
  return empty;
}

template <typename Table>
void expectFilled(const char *name, const Table &table, const std::set<size_t> &leftEmpty) {
  for (size_t at : emptySlots(table))
    EXPECT_TRUE(leftEmpty.count(at)) << name << ": the hook at offset " << at << " (slot "
                                     << at / sizeof(Slot) << ") is empty after the agent's wiring";
}

// Every table starts empty, is wired, and is given back afterwards.
class AgentWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RTHooks() = RuntimeHooks{};
    CMPHooks() = CompilerHooks{};
    DDHooks() = DictionaryHooks{};
    XSHooks() = InterpreterHooks{};
    XSStatementHook() = XSStatementHooks{};
    MUExecutor() = MUExecutorHooks{};
    WSHooks() = WindowHooks{};
    VSVInstallHooks();
  }
  void TearDown() override {
    RTHooks() = runtime;
    CMPHooks() = compiler;
    DDHooks() = dictionary;
    XSHooks() = interpreter;
    XSStatementHook() = statements;
    MUExecutor() = executor;
    WSHooks() = windows;
  }
  RuntimeHooks runtime = RTHooks();
  CompilerHooks compiler = CMPHooks();
  DictionaryHooks dictionary = DDHooks();
  InterpreterHooks interpreter = XSHooks();
  XSStatementHooks statements = XSStatementHook();
  MUExecutorHooks executor = MUExecutor();
  WindowHooks windows = WSHooks();
};

#define SLOT(Table, field) offsetof(Table, field)

// Hooks the agent's wiring leaves empty, each for its reason. A hook that
// the agent needs and nobody fills is not listed here: the test fails on it.
//
// Filled by their own layer when it starts or works (not by the wiring):
// the lock path and area paths (storage start), closing the least
// recently used database file (the slot table's start), the prompt and the
// compiler's parse, expression and directory-error services (the lexer's
// start), the dictionary lock and change log (the dictionary lock), the
// program dependencies (while a program compiles).
// Answered by the parts of the form run time not built yet: the cache
// release and capture file, the twip settings, the console window; of the
// window system's own table, the controls bound to fields and the menus.
// Answered by gateway services not built yet: the server-set resolution
// and field registration of the compiler, CONNECT and DISCONNECT, the
// stored-procedure call of code 95, and the reset of scan positions.
// Not wired yet, no layer fills them: the unpinned work-block read, the definition compiler's
// system override and the broken set file. Whoever fills one takes it off this list.
// vakrun's own: the console pager and the editor statement, which the agent
// has not (it passes PAUSE and the editor codes over).
const std::set<size_t> kRuntimeLeftEmpty = {
    SLOT(RuntimeHooks, eioSetLockPath),     SLOT(RuntimeHooks, dirPath),
    SLOT(RuntimeHooks, currentPrompt),
    SLOT(RuntimeHooks, consoleWindowShown), SLOT(RuntimeHooks, consoleOutputSuppressed),
    SLOT(RuntimeHooks, consoleWrite),       SLOT(RuntimeHooks, consoleReadLine),
    SLOT(RuntimeHooks, closeLruFile),       SLOT(RuntimeHooks, workBlockRead),
    SLOT(RuntimeHooks, workBlockRelease),
};
const std::set<size_t> kCompilerLeftEmpty = {
    SLOT(CompilerHooks, sqlResolveServerSets),
};
const std::set<size_t> kDictionaryLeftEmpty = {
    SLOT(DictionaryHooks, lockExclusive),   SLOT(DictionaryHooks, changeLogOn),
    SLOT(DictionaryHooks, logChange),       SLOT(DictionaryHooks, parseCommand),
    SLOT(DictionaryHooks, storeExpression), SLOT(DictionaryHooks, directoryError),
    SLOT(DictionaryHooks, depBeginProgram), SLOT(DictionaryHooks, depNoteId),
    SLOT(DictionaryHooks, depFlush),        SLOT(DictionaryHooks, takeSystemOverride),
    SLOT(DictionaryHooks, setFileBroken),
};
const std::set<size_t> kInterpreterLeftEmpty = {
    SLOT(InterpreterHooks, sqlConnection),   SLOT(InterpreterHooks, consolePause),
    SLOT(InterpreterHooks, runEditor),
};
const std::set<size_t> kWindowsLeftEmpty = {
    SLOT(WindowHooks, CTLFieldInactive),      SLOT(WindowHooks, CTLFieldStyleBits),
    SLOT(WindowHooks, CTLStyleBitsFromFlags), SLOT(WindowHooks, CTLKeepsCaret),
    SLOT(WindowHooks, CTLRestoreCaret),       SLOT(WindowHooks, CTLGetKeptCaret),
    SLOT(WindowHooks, CTLSetKeptCaret),       SLOT(WindowHooks, CTLIsListField),
    SLOT(WindowHooks, CTLFieldEditOption),    SLOT(WindowHooks, CTLFieldColour),
    SLOT(WindowHooks, MNUCmdExit),            SLOT(WindowHooks, MNUSetItemText),
    SLOT(WindowHooks, CTLShowWithParent),
};
const std::set<size_t> kStatementLeftEmpty = {
    SLOT(XSStatementHooks, resetScanPosition),
    SLOT(XSStatementHooks, storedProcedureCall),
};

TEST_F(AgentWiringTest, EveryHookTheAgentNeedsIsFilled) {
  expectFilled("runtime", RTHooks(), kRuntimeLeftEmpty);
  expectFilled("compiler", CMPHooks(), kCompilerLeftEmpty);
  expectFilled("dictionary", DDHooks(), kDictionaryLeftEmpty);
  expectFilled("interpreter", XSHooks(), kInterpreterLeftEmpty);
  expectFilled("statements", XSStatementHook(), kStatementLeftEmpty);
  expectFilled("windows", WSHooks(), kWindowsLeftEmpty);
  expectFilled("multi-user executor", MUExecutor(), {});
}

// The statement handlers are no hooks: the executor's table holds them
// without any wiring, for the codes the agent runs.
TEST(AgentWiring, TheExecutorsHandlersNeedNoWiring) {
  for (int code : {XS_LIST, XS_ADD, XS_CHANGE, XS_DELETE, XS_FIND, XS_REPORT, XS_LET, XS_OUTPUT, XS_IF,
                   XS_SET_EVAL, XS_SCAN_STEP, XS_SET, XS_SYSTEM, XS_LOGIN, XS_CREATE_MEMORY_SET})
    EXPECT_NE(XSDispatchRowOf(code).handler, nullptr) << "code " << code;
}

}  // namespace
