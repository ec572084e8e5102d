// WMInit and the run time's start (statement 100).
#include <cstring>
#include <new>

#include "forms/windows/window_start.h"
#include "forms/windows/window_table.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/memory/allocator.h"
#include "runtime/start/options.h"
#include "windows/formwin/window_formwin.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_device.h"
#include "windows/screen/window_geometry.h"
#include "windows/tree/window_records.h"
#include "windows/tree/window_tree.h"

namespace {

constexpr int kHistoryLines = 20, kHistoryLineBytes = 8000;
constexpr int kDoubleClickTick = 55;
constexpr char kBackgroundName[] = "BACKSCREEN";
constexpr int kBlankAttribute = 128, kBlankBackground = 1, kBlankForeground = 8;
constexpr int kStartAttribute = 4, kStartBackground = 1, kStartForeground = 8;

// Fields not set here stay zero from the initialiser. The name is padded with blanks to 18
// characters, while nameLength is 10 and leaves the padding out.
WindowRecord backgroundRecord(int rows, int columns, int fill, int attribute, int background, int foreground) {
  WindowRecord r{};
  r.definitionId = kBackgroundWindowId;
  std::memset(r.name, ' ', 18);
  std::memcpy(r.name, kBackgroundName, sizeof kBackgroundName - 1);
  r.name[18] = 0;
  r.nameLength = int(sizeof kBackgroundName - 1);
  r.height = rows;
  r.width = columns;
  r.row = r.column = 1;
  r.textAttribute = attribute;
  r.foregroundSlot = foreground;
  r.backgroundSlot = background;
  r.fillCharacter = fill;
  r.twipRow = r.twipColumn = r.twipHeight = r.twipWidth = kTwipNotGiven;
  return r;
}

}  // namespace

int WMInit(int maxWindows, int fillCharacter, int textAttribute, int backgroundColour, int foregroundColour) {
  // Any earlier table is released first, so a repeated start does not leak it. The error returns
  // below leave what was already allocated in the manager, where the next reset finds it.
  WMResetForTests();
  WMManager &m = WMState();
  m.storeBackscreen = CNFYes(OPT_STORE_BACKSCREEN);
  m.started = false;
  m.history = static_cast<char *>(MEMTryAlloc(size_t(kHistoryLines) * kHistoryLineBytes));
  if (!m.history) return kWMErrNoMemory;
  std::memset(m.history, 0, size_t(kHistoryLines) * kHistoryLineBytes);
  m.output = m.current = m.zHead = m.zTail = -1;
  m.backgroundPosition = 3;
  m.gap = 2;
  m.consoleInput = m.consoleOutput = false;
  m.raiseOnActivation = true;
  m.newline = "\n";
  m.fillCharacter = uint8_t(fillCharacter);
  m.textAttribute = uint8_t(textAttribute);
  m.backgroundColour = m.borderColour = uint8_t(backgroundColour);
  m.foregroundColour = uint8_t(foregroundColour);
  WMSetOutputWindow(-1);
  // The background window needs a slot of its own, so a request for 0 or fewer still gets one.
  if (maxWindows < 1) maxWindows = 1;
  m.slots = static_cast<WMWindowSlot *>(MEMTryAlloc(size_t(maxWindows) * sizeof(WMWindowSlot)));
  if (!m.slots) return kWMErrNoMemory;
  // The memory is raw until the constructors set the links to -1 and the child tables to null. The
  // size is recorded only afterwards, so if a child table cannot be allocated the reset can still
  // walk every slot.
  for (int i = 0; i < maxWindows; ++i) new (&m.slots[i]) WMWindowSlot();
  m.size = maxWindows;
  for (int i = 0; i < maxWindows; ++i) {
    // Each slot has room for every window as a child, so the memory grows with the square of
    // maxWindows: 50 slots take 2500 entries.
    m.slots[i].children = static_cast<WMChildEntry *>(MEMTryAlloc(size_t(maxWindows) * sizeof(WMChildEntry)));
    if (!m.slots[i].children) return kWMErrNoMemory;
    for (int k = 0; k < maxWindows; ++k) new (&m.slots[i].children[k]) WMChildEntry();
  }
  const WindowRecord r = backgroundRecord(WMScreenHeight(), WMScreenWidth(), fillCharacter, 0, backgroundColour,
                                          foregroundColour);
  int number = -1;
  // The agent creates the background through the window system, with -1 for no parent; the
  // interactive program opens a plain character window.
  int rc = WMCurrentProgram() == WMProgram::Agent ? WSNewWindow(r, &number, -1) : WMOpenWindow(r, &number);
  if (rc == 0 && number >= 0) rc = WMShowWindow(number, kPlaceBack);
  if (rc != 0) return rc;
  // The division drops the remainder: a setting of 500 gives 9.
  m.doubleClick = CNFNumber(OPT_MOUSE_DOUBLE_CLICK) / kDoubleClickTick;
  // Set last, so WMCheckWindowOpen accepts any number while the background window is still being
  // opened and shown.
  m.started = true;
  return 0;
}

int FMStartWindowRuntime(int maxWindows, int16_t *rows, int16_t *columns) {
  const TerminalOps &t = WMScreenTerminal();
  // A terminal layer that lacks either callback falls back to 24 rows or 80 columns. Both sizes
  // reach the caller before any step that can fail.
  const int height = t.rows ? t.rows() : 24, width = t.columns ? t.columns() : 80;
  *rows = int16_t(height);
  *columns = int16_t(width);
  WMInstallWindowHooks();
  WMInstallLowerHooks();
  // The order matters: the hooks are in place and the screen size is set before the window system
  // starts and the desktop window is created.
  if (WMCurrentProgram() == WMProgram::Agent) {
    WSSetScreenSize(width, height);
    InitWindowSystem();
    WND *desktop = CreateWindow(CLS_APPLICATION, nullptr, 0, 0, height, width, nullptr, nullptr, DesktopWindowProc, 0);
    if (desktop) SendMessage(desktop, WM_SETFOCUS, 1, 0);
  }
  // The virtual screen must exist before WMInit, which takes the background window's size from it.
  // WMInit only returns its error codes; they are raised here.
  if (int rc = WMInitScreen(height, width, ' ', kBlankAttribute, kBlankBackground, kBlankForeground)) {
    ERRRaise(rc);
    return rc;
  }
  if (int rc = WMInit(maxWindows, ' ', kStartAttribute, kStartBackground, kStartForeground)) {
    ERRRaise(rc);
    return rc;
  }
  return 0;
}
