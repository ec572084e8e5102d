// Switching standard input between its normal settings and raw mode, and the
// screen-buffer clear of the window system.
#include "runtime/os/term_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "runtime/io/null_terminal.h"
#include "runtime/start/runtime_hooks.h"

static int currentMode = 0;
static bool haveSettings = false;
static struct termios normalSettings;
static struct termios rawSettings;
static OSTerminalTexts terminalTexts;

static void writeText(const char *text) {
  if (text && *text) std::fputs(text, stdout);
}

static void keepSettings() {
  if (tcgetattr(STDIN_FILENO, &normalSettings) != 0) return;
  rawSettings = normalSettings;
  rawSettings.c_oflag &= ~tcflag_t(OPOST);
  rawSettings.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHONL);
  rawSettings.c_iflag &= ~tcflag_t(ICRNL | INLCR);
  if ((rawSettings.c_cflag & CSIZE) == CS8) rawSettings.c_iflag &= ~tcflag_t(ISTRIP);
  rawSettings.c_cc[VMIN] = 1;
  rawSettings.c_cc[VTIME] = 1;
  haveSettings = true;
}

static void normalMode() {
  if (haveSettings) tcsetattr(STDIN_FILENO, TCSADRAIN, &normalSettings);
  TRMNullSetCursorMode(1);
  RuntimeHooks &hooks = RTHooks();
  if (hooks.sendMessage) hooks.sendMessage(nullptr, 46, 0, 0);
  TRMNullPlaceCursor();
  writeText(terminalTexts.screenModeOff);
  if (terminalTexts.coloursInUse) {
    writeText(terminalTexts.colourReset);
    writeText(terminalTexts.background1);
  }
  std::fflush(stdout);
  if (hooks.mousePointerShown && hooks.mousePointerShown() && hooks.hideMousePointer) hooks.hideMousePointer();
  currentMode = 1;
}

static void rawMode() {
  if (haveSettings) tcsetattr(STDIN_FILENO, TCSADRAIN, &rawSettings);
  writeText(terminalTexts.screenModeOn);
  std::fflush(stdout);
  currentMode = 2;
}

void OSSetTermMode(int mode) {
  // Mode 0 is the first switch: it keeps the settings found at start. Once a
  // switch has been made the settings in force may be the raw ones, so a
  // later 0 only returns to normal mode.
  if (mode == 0) {
    if (currentMode == 0) keepSettings();
    if (currentMode != 1) normalMode();
    return;
  }
  if (mode == currentMode) return;
  switch (mode) {
    case 1:
      normalMode();
      break;
    case 2:
    case 3:
      rawMode();
      break;
    default:
      break;
  }
}

int OSTermMode() { return currentMode; }

void OSClearScreenCells() {
  if (!RTHooks().screenCells) return;
  int count = 0;
  uint32_t *cells = RTHooks().screenCells(&count);
  if (!cells) return;
  for (int i = 0; i < count; ++i) cells[i] = 0xff000020u;
}

void OSSetTerminalTexts(const OSTerminalTexts &texts) { terminalTexts = texts; }

void OSTermModeResetForTests() {
  currentMode = 0;
  haveSettings = false;
}
