// The window-system test fixture (see window_fixture.h).
#include "window_fixture.h"

#include "window_state.h"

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
static int recReadKey() { return WindowTest::current->pendingInput; }
static int recColumns() { return 80; }
static int recRows() { return 24; }
static void recordBox(const char *text, const char *caption) { WindowTest::current->boxes.push_back({text, caption}); }

static bool fakeIsLanguage(WND *w) { return WindowTest::current->fake.numbers.count(w) != 0; }
static bool fakeIsUser(WND *w) {
  auto it = WindowTest::current->fake.numbers.find(w);
  return it != WindowTest::current->fake.numbers.end() && it->second != 0;
}
static int fakeWindowOf(WND *w) {
  auto it = WindowTest::current->fake.numbers.find(w);
  return it == WindowTest::current->fake.numbers.end() ? -1 : it->second;
}
static bool fakeSlotShown(int n) { return WindowTest::current->fake.shownSlots.count(n) != 0; }
static WND *fakePlatform(int n) {
  FakeLanguageWindows &f = WindowTest::current->fake;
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
  terminal = TRMNullTable();
  terminal.setCursorMode = recSetCursorMode;
  terminal.syncCursor = recSyncCursor;
  terminal.setTimeout = recSetTimeout;
  terminal.readKey = recReadKey;
  terminal.columns = recColumns;
  terminal.rows = recRows;
  startScreen(80, 25);
}

void WindowTest::startScreen(int width, int height) {
  WSResetForTests();
  WSSetTerminal(&terminal);
  WSSetScreenSize(width, height);
  WSSetMessageBoxObserver(recordBox);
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
  current = nullptr;
}

long WindowTest::recordingProc(WND *window, int message, long wparam, long lparam) {
  WindowTest *t = current;
  t->records.push_back({window, message, wparam, lparam});
  auto it = t->answers.find({window, message});
  if (it != t->answers.end()) return it->second;
  return WSCallWindowClassProc(window, message, wparam, lparam);
}

void DesktopTest::SetUp() {
  WindowTest::SetUp();
  desktop = makeDesktop();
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

void WindowTest::makeLanguage(WND *w, int number, bool shown, bool framed) {
  fake.numbers[w] = number;
  if (shown) fake.shownSlots.insert(number);
  if (framed) fake.framed.insert(number);
}

std::vector<RecordedMessage> WindowTest::messagesOf(WND *w, int message) const {
  std::vector<RecordedMessage> out;
  for (const RecordedMessage &r : records) {
    if ((!w || r.window == w) && (message < 0 || r.message == message)) out.push_back(r);
  }
  return out;
}

void WindowTest::clearRecords() {
  records.clear();
  termCalls.clear();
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
    const MSG &m = s.post[(s.postRead + i) % kPostRingSlots];
    if (!m.removed && m.message == message && (!window || m.window == window)) ++n;
  }
  return n;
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
