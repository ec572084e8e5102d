// SYSTEM, GRAPH, HELP and SLEEP (see os_command.h).
#include "interpreter/os_command.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "runtime/os/break_flag.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "storage/files/file_slots.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "runtime/os/os_services.h"
#include "interpreter/sets/set_table.h"
#include "runtime/os/shell_process.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/values/values.h"

namespace {

constexpr size_t kTextMax = 256;
constexpr int32_t kGraphicsId = 135;  // `$Graphics`, a varchar of 256
constexpr int kTextScratch = 32;

// Sleeps the seconds, again after a signal cut the pause short, unless a
// break was asked for.
void pause(int seconds) {
  timespec left{seconds, 0};
  while (nanosleep(&left, &left) != 0 && errno == EINTR)
    if (RTBreakFlag() != 0) return;
}

// The value as a 16-bit number of seconds (false: none).
bool seconds(const ValueDescriptor &v, int16_t *out) {
  alignas(8) uint8_t bytes[8] = {};
  ValueDescriptor target{VAL_INT, VAL_STATE_VALUE, 0, 2, bytes};
  VALConvert(&v, &target);
  if (target.state != VAL_STATE_VALUE) return false;
  *out = BYTGet16LE(bytes);
  return true;
}

}  // namespace

std::string XSCommandText(int kind, bool background, const std::string &text, const std::string *graphics) {
  std::string command = text.substr(0, kTextMax);
  if (kind == XS_SYSTEM_GRAPH) command = (graphics ? *graphics : std::string("vi")) + " " + command;
  if (!command.empty() && command[0] == '!') command.erase(0, 1);
  // The whole text runs in the background, also a list of commands (a bare
  // " &" would put only the last one there); the line end ends a comment.
  if (background && !command.empty()) command = "(" + command + "\n) &";
  return command;
}

int XSRunShell(const char *command) {
  std::fflush(stdout);
  std::fflush(stderr);
  struct sigaction ignore {}, saved[3];
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(OS_SHELL_SIGNALS[i], &ignore, &saved[i]);
  int status = -1;
  pid_t pid = OSStartShell(command, -1, -1);
  if (pid > 0) status = OSWaitChild(pid);
  for (int i = 0; i < 3; ++i) sigaction(OS_SHELL_SIGNALS[i], &saved[i], nullptr);
  if (status != -1 && OSExitCode(status) != 0) errno = OSExitCode(status);
  return status;
}

namespace {

// Runs a command text (nothing when empty); the statement's code becomes its
// exit code. Asked just before the shell starts: RESET and CLOSE have acted,
// and SLEEP and HELP start none.
void runCommand(const std::string &command, StmtContext *ctx) {
  if (command.empty()) return;
  if (!OSShellCommandAllowed()) {
    ERRRaise(XS_ERR_SHELL_COMMAND);
    return;
  }
  int status = XSRunShell(command.c_str());
  if (status == -1) {
    ERRRaise(XS_ERR_NO_CHILD);
    return;
  }
  ctx->errorCode = int16_t(OSExitCode(status));
}

// The window screen gives the terminal to the command: windows redrawn and
// the cursor home, unless the number 28 asked to keep the screen as it is.
void screenBeforeCommand(int16_t kind) {
  const InterpreterHooks &h = XSHooks();
  if (kind & XS_SYSTEM_KEEP_SCREEN) return;
  if (h.redrawWindows) h.redrawWindows();
  if (h.setCursor) h.setCursor(1, 1);
}

// And takes it back: the cursor on the last row (not for 28 or BACKGROUND),
// the display reset and the screen repainted.
void screenAfterCommand(int16_t kind) {
  const InterpreterHooks &h = XSHooks();
  if (!(kind & (XS_SYSTEM_KEEP_SCREEN | XS_SYSTEM_BACKGROUND)) && h.setCursor) {
    int16_t rows = 24, columns = 80;
    if (h.screenSize) h.screenSize(&rows, &columns);
    h.setCursor(rows, 1);
  }
  if (h.resetDisplay) h.resetDisplay();
  if (h.repaintScreen) h.repaintScreen();
}

}  // namespace

int16_t XSOSCommand(TreePoolHandle handle, TreePoolHandle *) {
  SystemNode node;
  if (NDLoad(handle, node) != 0) return XS_GROUP1;
  int kind = node.kind & 0xFF;
  bool background = (node.kind & XS_SYSTEM_BACKGROUND) != 0;
  if (kind == XS_SYSTEM_RESET) BIODiscardCache(0);
  if (kind == XS_SYSTEM_CLOSE) XFCloseUnused();
  alignas(8) uint8_t scratch[EV_SCRATCH + kTextScratch];
  ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
  int errorsBefore = ERRStatementErrorCount();
  ValueDescriptor bound{};
  EVBindNode(node.text, &bound, 0, nullptr, nullptr, 0);
  EVEvalNode(node.text, &v);
  if (ERRStatementErrorCount() != errorsBefore) return XS_GROUP1;
  if (kind == XS_SYSTEM_HELP || v.state != VAL_STATE_VALUE) return XS_GROUP1;
  StmtContext *ctx = TRCurrentContext();
  if (kind == XS_SYSTEM_SLEEP) {
    int16_t n = 0;
    if (seconds(v, &n) && n > 0) pause(n);
    ctx->errorCode = 0;
    return XS_GROUP1;
  }
  int16_t length = 0;
  const uint8_t *text = nullptr;
  EVTextOf(&v, &length, &text, scratch);
  std::string value(reinterpret_cast<const char *>(text), size_t(length > 0 ? length : 0));
  std::string graphics;
  bool haveGraphics = kind == XS_SYSTEM_GRAPH && XSVariableText(kGraphicsId, &graphics);
  std::string command = XSCommandText(kind, background, value, haveGraphics ? &graphics : nullptr);
  bool screen = XSWindowScreenActive();
  if (screen) screenBeforeCommand(node.kind);
  runCommand(command, ctx);
  if (screen) screenAfterCommand(node.kind);
  return XS_GROUP1;
}

