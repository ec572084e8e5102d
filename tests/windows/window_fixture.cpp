// The window-system test fixture (see window_fixture.h).
#include "window_fixture.h"

#include "runtime/errors/errors.h"
#include "windows/window_state.h"

// Runs the window system against a recording terminal and fake language windows, so that tests can
// check what was sent, queued and drawn. Terminal entries and hooks are plain functions, so they
// find the running fixture through this static pointer, which SetUp sets first and TearDown clears
// last. Windows made here use recordingProc, which logs each message and then lets the class
// procedure act. The free helpers at the end read the message rings and the screen buffer
// directly.
WindowTest *WindowTest::current = nullptr;

static int recSetCursorMode(int mode) {
  WindowTest::current->termCalls.push_back({TermCall::CURSOR_MODE, mode});
  return mode;
}
static int recSyncCursor() {
  WindowTest::current->termCalls.push_back({TermCall::SYNC_CURSOR, 0});
  return 0;
}
static int recSetTimeout(int seconds) {
  WindowTest::current->termCalls.push_back({TermCall::SET_TIMEOUT, seconds});
  WindowTest::current->timeout = seconds;
  return seconds;
}
// The text comes with a length, so exactly that many bytes are copied, and the entry stays valid
// after the caller's buffer is gone.
static int recWriteText(int row, int column, const char *text, int length, int attributes, int colours, int count) {
  WindowTest::current->runs.push_back({row, column, std::string(text, size_t(length)), attributes, colours});
  return count;
}
static int recBell() {
  ++WindowTest::current->bells;
  return 0;
}
static int recReadKey() { return WindowTest::current->pendingInput; }
static int recColumns() { return 80; }
static int recRows() { return 24; }
static void recordBox(const char *text, const char *caption) { WindowTest::current->boxes.push_back({text, caption}); }

// Each window entered in the fake table is a language window, but number 0 is no user window.
static bool fakeIsLanguage(WND *w) { return WindowTest::current->fake.numbers.count(w) != 0; }
static bool fakeIsUser(WND *w) {
  auto it = WindowTest::current->fake.numbers.find(w);
  return it != WindowTest::current->fake.numbers.end() && it->second != 0;
}
// Returns -1 for a window that is not entered, because 0 is a number a window can have.
static int fakeWindowOf(WND *w) {
  auto it = WindowTest::current->fake.numbers.find(w);
  return it == WindowTest::current->fake.numbers.end() ? -1 : it->second;
}
static bool fakeSlotShown(int n) { return WindowTest::current->fake.shownSlots.count(n) != 0; }
static WND *fakePlatform(int n) {
  FakeLanguageWindows &f = WindowTest::current->fake;
  // -1 asks for the current language window. The table is keyed by window, so a number has to be
  // searched for.
  if (n == -1) n = f.current;
  for (auto &[w, number] : f.numbers) {
    if (number == n) return w;
  }
  return nullptr;
}
static bool fakeFramed(int n) { return WindowTest::current->fake.framed.count(n) != 0; }
static int fakeOutput() { return WindowTest::current->fake.output; }

void WindowTest::SetUp() {
  current = this;
  // Starts from the null table, so entries not replaced below keep its behaviour. The table is
  // complete before startScreen passes on its address.
  terminal = TRMNullTable();
  terminal.setCursorMode = recSetCursorMode;
  terminal.syncCursor = recSyncCursor;
  terminal.setTimeout = recSetTimeout;
  terminal.readKey = recReadKey;
  terminal.writeText = recWriteText;
  terminal.bell = recBell;
  terminal.columns = recColumns;
  terminal.rows = recRows;
  startScreen(80, 25);
}

void WindowTest::startScreen(int width, int height) {
  // The reset comes before everything else, so that it cannot undo the terminal, size and hooks
  // set after it.
  WSResetForTests();
  WSSetTerminal(&terminal);
  WSSetScreenSize(width, height);
  WSSetMessageBoxObserver(recordBox);
  // Assigns only the hooks named here; others a test has set are dropped by TearDown, which
  // assigns a fresh WindowHooks.
  WindowHooks &h = WSHooks();
  h.WMIsLanguageWindow = fakeIsLanguage;
  h.WMIsUserWindow = fakeIsUser;
  h.WMWindowOfPlatform = fakeWindowOf;
  h.WMIsSlotShown = fakeSlotShown;
  h.WMGetPlatformWindow = fakePlatform;
  h.WMIsFramed = fakeFramed;
  h.WMOutputWindow = fakeOutput;
  h.CTLFieldInactive = nullptr;
}

void WindowTest::TearDown() {
  WSResetForTests();
  WSHooks() = WindowHooks{};
  WSSetMessageBoxObserver(nullptr);
  // Last, because the recorders and fake hooks dereference it without a check.
  current = nullptr;
}

long WindowTest::recordingProc(WND *window, int message, long wparam, long lparam) {
  WindowTest *t = current;
  // Logged before it is handled, so messages sent during the handling come after the one that
  // caused them.
  t->records.push_back({window, message, wparam, lparam});
  if ((message == WM_PAINT || message == WM_NCPAINT) && wparam) {
    // For the paint messages wparam points to the sender's rectangle, which may be gone when the
    // test looks, so its contents are copied. This must happen before any nested message adds a
    // newer last record.
    t->records.back().rect = *reinterpret_cast<const Rect *>(wparam);
  }
  // A prepared answer ends the message here: the class procedure does not see it.
  auto it = t->answers.find({window, message});
  if (it != t->answers.end()) return it->second;
  return WSCallWindowClassProc(window, message, wparam, lparam);
}

void DesktopTest::SetUp() {
  WindowTest::SetUp();
  desktop = makeDesktop();
  // A derived fixture can clear start_ to get a desktop without the start of the window system.
  if (start_) InitWindowSystem();
}

WND *WindowTest::makeDesktop() {
  WND *d = CreateWindow(CLS_APPLICATION, nullptr, 0, 0, -1, -1, nullptr, nullptr, recordingProc, 0);
  EXPECT_EQ(GetDesktopWindow(), d);
  return d;
}

WND *WindowTest::make(int cls, int x, int y, int height, int width, WND *parent, uint32_t style, const char *title) {
  return CreateWindow(cls, title, x, y, height, width, nullptr, parent, recordingProc, style);
}

// Changes the fake tables only and sends nothing. False for shown or framed adds no entry but does
// not remove an earlier one.
void WindowTest::makeLanguage(WND *w, int number, bool shown, bool framed) {
  fake.numbers[w] = number;
  if (shown) fake.shownSlots.insert(number);
  if (framed) fake.framed.insert(number);
}

// A null window or a negative message number matches everything. The result holds copies, so it
// survives clearRecords.
std::vector<RecordedMessage> WindowTest::messagesOf(WND *w, int message) const {
  std::vector<RecordedMessage> out;
  for (const RecordedMessage &r : records) {
    if ((!w || r.window == w) && (message < 0 || r.message == message)) out.push_back(r);
  }
  return out;
}

// Leaves the message rings, the prepared answers and the screen alone; queued posts therefore keep
// adding up across calls.
void WindowTest::clearRecords() {
  records.clear();
  termCalls.clear();
  runs.clear();
  bells = 0;
  boxes.clear();
}

std::vector<WND *> WindowTest::childList(WND *parent) {
  std::vector<WND *> out;
  for (WND *c = parent->firstChild; c; c = c->nextSibling) out.push_back(c);
  return out;
}

int QueuedPosts(int message, WND *window) {
  WindowSystemState &s = WS();
  int n = 0;
  for (int i = 0; i < s.postCount; ++i) {
    // Entry i lies i slots after the read position and wraps round: with the read position on the
    // last slot, entry 1 is in slot 0. Entries marked removed still take up a slot and are
    // skipped.
    const MSG &m = s.post[(s.postRead + i) % kPostRingSlots];
    if (!m.removed && m.message == message && (!window || m.window == window)) ++n;
  }
  return n;
}

std::vector<MSG> QueuedMessages(int message, WND *window) {
  std::vector<MSG> out;
  WindowSystemState &s = WS();
  for (int i = 0; i < s.postCount; ++i) {
    const MSG &m = s.post[(s.postRead + i) % kPostRingSlots];
    // Unlike in QueuedPosts, a null window is no wildcard here: it finds only messages queued
    // without a window.
    if (!m.removed && m.message == message && m.window == window) out.push_back(m);
  }
  return out;
}

int QueuedPaints(WND *window) {
  WindowSystemState &s = WS();
  int n = 0;
  for (int i = 0; i < s.paintCount; ++i) {
    const MSG &m = s.paint[(s.paintRead + i) % kPaintRingSlots];
    if (!m.removed && (!window || m.window == window)) ++n;
  }
  return n;
}

// The legend of the line-drawing codes in golden screens.
char LegendChar(uint8_t c) {
  // Upper-case corners belong to an active frame, lower-case ones to an inactive frame. Printable
  // text stands for itself, so an 'r' in a grid can be a letter or a corner.
  switch (c) {
    case 5: return 'R';    // top-left, active
    case 187: return 'T';  // top-right, active
    case 20: return 'L';   // bottom-left, active
    case 188: return 'J';  // bottom-right, active
    case 6: return 'r';    // top-left, inactive
    case 191: return 't';  // top-right, inactive
    case 1: return 'l';    // bottom-left, inactive
    case 217: return 'j';  // bottom-right, inactive
    case 247: return '=';  // horizontal, active
    case 3: return '-';    // horizontal, inactive
    case 248: return 'H';  // vertical, active
    case 19: return '|';   // vertical, inactive
    case 240: return '@';  // system menu box
    case 24: return '^';   // maximise box
    case 25: return 'v';   // minimise box
    case 18: return '%';   // restore box
    case 30: return 'A';   // up arrow
    case 31: return 'V';   // down arrow
    case 11: return ':';   // track
    case 17: return '#';   // thumb
    case 238: return '>';  // right arrow
    case 239: return '<';  // left arrow
    default: return (c >= 32 && c < 127) ? char(c) : '?';
  }
}

std::string LegendText(const std::string &text) {
  std::string out;
  // The cast matters where char is signed: code 187 is held as -69 and would otherwise not reach
  // its case.
  for (char c : text) out += LegendChar(uint8_t(c));
  return out;
}

std::vector<std::string> ScreenGrid() {
  std::vector<std::string> out;
  for (int y = 0; y < WSScreenHeight(); ++y) {
    std::string row;
    // The low eight bits of a cell are its character. Rows come first, so column x of row y is
    // grid[y][x].
    for (int x = 0; x < WSScreenWidth(); ++x) row += LegendChar(uint8_t(GetScreenCell(x, y) & 0xff));
    out.push_back(row);
  }
  return out;
}

std::vector<std::string> ColourGrid(bool background) {
  static const char digits[] = "0123456789abcdef";
  std::vector<std::string> out;
  for (int y = 0; y < WSScreenHeight(); ++y) {
    std::string row;
    // Foreground is in bits 8 to 11, background in bits 12 to 15: with 0x13 in those eight bits
    // the digit is '3', or '1' for the background.
    for (int x = 0; x < WSScreenWidth(); ++x) row += digits[(GetScreenCell(x, y) >> (background ? 12 : 8)) & 0xf];
    out.push_back(row);
  }
  return out;
}

std::string PushedTextArgument(int code) {
  const ErrorArgBuffer &buffer = ERRArgBuffer();
  ErrArgRef args[ERR_MAX_ARGS];
  int last = 0;
  ERRParseArgs(args, &last, buffer.entries, buffer.used);
  for (int i = 0; i < last; ++i) {
    // The value is a pointer to text with a separate length. The first argument with the code
    // wins; a missing one gives the same empty string as an empty one.
    if (args[i].code == code) return std::string(reinterpret_cast<const char *>(args[i].value), size_t(args[i].length));
  }
  return std::string();
}
