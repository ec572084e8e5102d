// The text channels' console hooks answered by the window manager: terminal
// output goes into window 0, or into the current window while console output
// in the current window (option 241) is on; terminal input is read in window
// 0, or in the current window while console input (option 240) is on.
#include "forms/windows/window_console.h"
#include "forms/windows/window_table.h"
#include "runtime/start/runtime_hooks.h"

namespace {

bool shown() {
  const WMManager &m = WMState();
  if (!m.started || !WMWindowAt(0)) return false;
  return m.storeBackscreen || ((m.consoleInput || m.consoleOutput) && m.current > 0);
}

int outputWindow() { return WMState().consoleOutput ? -1 : 0; }

int inputWindow() {
  const WMManager &m = WMState();
  return m.consoleInput && m.output != 0 ? -1 : 0;
}

// The interactive program's writer drops output bound for window 0.
bool suppressed() {
  return shown() && WMCurrentProgram() == WMProgram::Interactive &&
         (outputWindow() == 0 || WMState().current == 0);
}

void write(const char *text) { WMConsoleWrite(outputWindow(), text); }

char *readLine(char *buffer, int room) { return WMConsoleReadLine(inputWindow(), buffer, room) < 0 ? nullptr : buffer; }

}  // namespace

void WMInstallConsoleHooks() {
  RuntimeHooks &h = RTHooks();
  h.consoleWindowShown = shown;
  h.consoleOutputSuppressed = suppressed;
  h.consoleWrite = write;
  h.consoleReadLine = readLine;
}
