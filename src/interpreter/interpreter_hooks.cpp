// The interpreter's hook table (see interpreter_hooks.h).
#include "interpreter/interpreter_hooks.h"

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"

// Keeps one process-wide table of function pointers and the wrappers through which they are
// called. The first XSHooks call builds the table with its pointers null, and later calls return
// the same object by reference, so a pointer stored through that reference changes what the
// wrappers do from then on. Each wrapper tests its pointer on every call and, when it is null,
// answers a fixed default or does nothing.
InterpreterHooks &XSHooks() {
  static InterpreterHooks hooks;
  return hooks;
}

int16_t XSSqlBeginTransaction(int all) { return XSHooks().sqlBeginTransaction ? XSHooks().sqlBeginTransaction(all) : 0; }
int16_t XSSqlCommit(int all) { return XSHooks().sqlCommit ? XSHooks().sqlCommit(all) : 0; }
int16_t XSSqlRollback() { return XSHooks().sqlRollback ? XSHooks().sqlRollback() : 0; }
int16_t XSSqlEndWork() { return XSHooks().sqlEndWork ? XSHooks().sqlEndWork() : 0; }
int16_t XSSqlPendingDeadlock() { return XSHooks().sqlPendingDeadlock ? XSHooks().sqlPendingDeadlock() : 0; }
void XSSqlClearPendingDeadlock() {
  if (XSHooks().sqlClearPendingDeadlock) XSHooks().sqlClearPendingDeadlock();
}
int XSSqlIsConnected(const char *text, int length) {
  return XSHooks().sqlIsConnected ? XSHooks().sqlIsConnected(text, length) : 0;
}
int32_t XSSqlLastStatus(const char **message, int *length) {
  if (XSHooks().sqlLastStatus) return XSHooks().sqlLastStatus(message, length);
  // Either pointer may be null here; the empty literal stays valid after the return.
  if (message) *message = "";
  if (length) *length = 0;
  return 0;
}
int16_t XSJavaCallStatic(uint16_t node, ValueDescriptor *out) {
  if (XSHooks().javaCallStatic) return XSHooks().javaCallStatic(node, out);
  // The descriptor handed out points at these bytes, so they must outlive the call; every default
  // result shares them.
  static uint8_t zero[4];
  BYTPut32LE(zero, 0);
  *out = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, zero};
  constexpr int16_t kNoJavaVm = 5129;
  ERRRaise(kNoJavaVm);
  return kNoJavaVm;
}
bool XSWindowScreenActive() { return XSHooks().windowScreen ? XSHooks().windowScreen() : false; }
void XSScreenSize(int16_t *rows, int16_t *columns) {
  if (XSHooks().screenSize) {
    XSHooks().screenSize(rows, columns);
    return;
  }
  *rows = 24;
  *columns = 80;
}
WindowState XSWindowState() {
  WindowState w;
  // The constructor has already set the defaults, so a field the hook leaves alone keeps its
  // default.
  if (XSHooks().windowState) XSHooks().windowState(&w);
  return w;
}
bool XSPagerQuits() { return XSHooks().consolePause && XSHooks().consolePause(XS_PAUSE_OR_QUIT) == 1; }

bool XSIsWindowOpen(const char *text, int length) {
  return XSHooks().isWindowOpen ? XSHooks().isWindowOpen(text, length) : false;
}
const char *XSEditorName() { return XSHooks().editor ? XSHooks().editor() : "vi"; }
