// STAND-IN for the interpreter and set execution (see interpreter_standin.h,
// which also documents the test hook VAK_TEST_RUNNER).
#include "interpreter_standin.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "break_flag.h"
#include "compiler_switches.h"
#include "dispatcher/dispatcher.h"
#include "bytes.h"
#include "compiler_hooks.h"
#include "errors.h"
#include "nodes/call_message.h"
#include "nodes/expr_nodes.h"
#include "nodes/session_nodes.h"
#include "nodes/node_access.h"
#include "nodes/compiler_flags.h"
#include "program_context.h"
#include "stmt_context.h"
#include "tree_pool.h"

static ProgramContextTable programContexts;
static int16_t endOfSessionMark = 0;
static int16_t outputState = 0;
static char inputName[257];
static char outputName[257];
static char terminalName[19];
static TextChannel outputChannel;
static int16_t productCode = 0;

ProgramContextTable *RTSessionProgramContexts() { return &programContexts; }
void RTResetCommandState() {
  programContexts.running = 0;
  endOfSessionMark = 0;
  CMPFlags().endOfSession = false;
  RunnerState &runner = RTRunner();
  runner.current = nullptr;
  runner.halt = false;
  CMPFlags().compileMode = false;
  CMPFlags().parseOnly = false;
  CMPSwitches().bareWordWarning = false;
}
void RTSetEndOfSessionMark(int16_t mark) {
  endOfSessionMark = mark;
  CMPFlags().endOfSession = mark != 0;
}
int16_t RTEndOfSessionMark() { return endOfSessionMark; }
void RTSetOutputState(int16_t state) { outputState = state; }
int16_t RTOutputState() { return outputState; }
char *RTCurrentInputName() { return inputName; }
char *RTCurrentOutputName() { return outputName; }
char *RTTerminalName() { return terminalName; }
TextChannel &RTOutputChannel() { return outputChannel; }
void XSInitSessionSwitches() {}
void EVSetProductCode(int16_t code) { productCode = code; }
int16_t EVProductCode() { return productCode; }

// The interrupt signals ask the running statement to stop.
static void onInterrupt(int) { RTSetBreakFlag(1); }

void RTIgnoreSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before[2] {};
  const int interrupts[2] = {SIGINT, SIGQUIT};
  for (int i = 0; i < 2; ++i) sigaction(interrupts[i], &ignore, &before[i]);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGURG, &ignore, nullptr);
  // SIGHUP keeps its disposition until the interpreter's hangup handling
  // (which ends a transaction first) exists.
  struct sigaction handler {};
  handler.sa_handler = onInterrupt;
  sigemptyset(&handler.sa_mask);
  for (int i = 0; i < 2; ++i)
    if (before[i].sa_handler != SIG_IGN) sigaction(interrupts[i], &handler, nullptr);
}

int16_t EVInitSysVars() { return 0; }
int16_t XSStartup() { return 0; }
int16_t XSInitFieldMasks() { return 0; }
int16_t RTInitCompiled(const char *, int) { return 0; }
int16_t RTCheckPendingTransfer() { return 0; }
int16_t RTCallMessage(RTCallMsg *message) {
  if (message) message->result = 0;
  return 0;
}
int16_t RTCallNode(int code, const char *programName, int directory, int fileNumber, uint16_t *out, int16_t value1,
                   int16_t value2, const char *callerText) {
  if (out) *out = TR_NULL_HANDLE;
  CallMessage node;
  node.code = int16_t(code);
  node.name = programName ? programName : "";
  node.directory = int16_t(directory);
  node.fileNumber = int16_t(fileNumber);
  node.parenthesised = value1;
  node.argCount = value2;
  node.path = callerText ? callerText : "";
  TreePoolHandle h = NDNew(node);
  if (h == TR_NULL_HANDLE) return 5001;
  TreePoolHandle kept = TR_NULL_HANDLE;
  return CMPDispatchStatement(h, 0, &kept);
}

// Only the last codes are kept: a long session must not grow the list.
constexpr size_t kKeptCodes = 64;

std::vector<int16_t> &RTExecutedCodes() {
  static std::vector<int16_t> codes;
  return codes;
}

void RTTestNoteStatement(const char *runTime, int16_t code) {
  const char *path = std::getenv("VAK_TEST_STATEMENTS");
  if (path == nullptr || *path == 0) return;
  if (std::FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %d\n", runTime, int(code));
    std::fclose(f);
  }
}

int16_t XSExecuteStatement(TreePoolHandle statement) {
  std::vector<int16_t> &codes = RTExecutedCodes();
  if (codes.size() >= kKeptCodes) codes.erase(codes.begin());
  codes.push_back(NDWord(statement, 0));
  RTTestNoteStatement("executor", codes.back());
  return 0;
}
int16_t XSCursorClose(int32_t) { return 9099; }

// Test hook: "$$test-output <lines> <width>" writes lines to the current
// output channel.
static void testOutput(const char *line) {
  long lines = 0, width = 0;
  if (std::sscanf(line, "$$test-output %ld %ld", &lines, &width) != 2 || lines < 0 || width < 0 || width > 100000)
    return;
  std::string text;
  for (long i = 0; i < lines && RTBreakFlag() == 0; ++i) {
    text.clear();
    for (long k = 0; k < width; ++k) text += char('a' + (i + k) % 26);
    text += '\n';
    CHNWriteLine(&outputChannel, text.c_str());
  }
}

int16_t RTRunProgram(const char *name, const char *path, int, int recordSize, ProgramContextTable *table) {
  (void)path;
  const char *testLog = std::getenv("VAK_TEST_RUNNER");
  if (testLog && !*testLog) testLog = nullptr;
  StmtContext *ctx = TRCurrentContext();
  ctx->errorCode = 0;
  ctx->severity = 0;
  if (table) ++table->running;
  std::FILE *log = testLog ? std::fopen(testLog, "a") : nullptr;
  if (name && *name) {
    if (log) std::fprintf(log, "%s\n", name);
  } else {
    TextChannel source;
    if (CHNOpen(inputName, CHN_READ, &source) == 0) {
      std::string buffer(size_t(recordSize > 0 ? recordSize : 256) + 1, '\0');
      while (CHNReadLine(&source, buffer.data(), int(buffer.size()))) {
        if (!log) continue;
        std::fprintf(log, "%s\n", buffer.c_str());
        std::fflush(log);
        if (std::strncmp(buffer.c_str(), "$$test-output ", 14) == 0) testOutput(buffer.c_str());
      }
      CHNClose(&source);
    }
  }
  if (log) std::fclose(log);
  if (table) --table->running;
  return 0;
}

TreePoolHandle RTOutputNode(TreePoolHandle, TreePoolHandle columns, int lineEnd, int) {
  OutputNode node;
  node.list = columns;
  node.lineEnd = int16_t(lineEnd);
  return NDNew(node);
}

// {code, 511, list}, dispatched at once.
static int16_t runListNode(int code, TreePoolHandle list) {
  constexpr int kSize = 6;
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, kSize, &pool->front1);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, kSize);
  if (!p) return 5001;
  BYTPut16LE(p, uint16_t(code));
  BYTPut16LE(p + 2, TR_NULL_HANDLE);
  BYTPut16LE(p + 4, list);
  TreePoolHandle kept = TR_NULL_HANDLE;
  return CMPDispatchStatement(h, 0, &kept);
}

int16_t RTRunAssignNode(int code, TreePoolHandle list, TreePoolHandle, int) { return runListNode(code, list); }

int16_t RTSetArguments(TreePoolHandle list) { return runListNode(XS_INPUT, list); }

TreePoolHandle RTArgRefNode(int n) {
  if (n < 1 || n > 9) {
    ERRPushInt16(2, int16_t(n));
    ERRRaise(4027);
    return TR_NULL_HANDLE;
  }
  if (CMPFlags().compileMode) {
    ERRRaise(4442);
    return TR_NULL_HANDLE;
  }
  ArgNumberNode node;
  node.argument = int16_t(n);
  return NDNew(node);
}

void RTInstallCompilerServices() {
  CompilerHooks &h = CMPHooks();
  h.outputNode = RTOutputNode;
  h.runAssignNode = RTRunAssignNode;
  h.setArguments = RTSetArguments;
  h.argRefNode = RTArgRefNode;
}
