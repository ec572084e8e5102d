// The wait for input of the language windows: WMscrmap over the terminal
// and over the window system's messages, the message pump, the mapping of
// messages and the key translation, the focus switch and the double click.
#include "forms/windows/window_input.h"
#include "forms_window_fixture.h"
#include "runtime/os/break_flag.h"
#include "windows/window_state.h"

namespace {

// Drives the wait with scripted keys and a clock of its own, so that no test depends on real time
// or a real terminal. Cursor display and keyboard time-out start switched off, and a test turns on
// what it needs.
class WindowInputTest : public FormsWindowTest {
 protected:
  static std::deque<int> &keys() { return scriptedKeys(); }
  static bool &activeSeen() {
    static bool seen = false;
    return seen;
  }
  // The clock read by the wait. It stands still until a test moves it, and it is static because
  // the tick source is a lambda without captures.
  static long &ticks() {
    static long t = 0;
    return t;
  }
  void SetUp() override {
    FormsWindowTest::SetUp();
    // Both values are static and would otherwise carry over from the test before.
    activeSeen() = false;
    ticks() = 1000;
    scriptKeys({});
    // Joins the flag over all reads with or, so one read made while the flag was on is enough to
    // be remembered.
    onKeyRead() = [] { activeSeen() = activeSeen() || WMInputActive(); };
    WMSetTickSource([] { return ticks(); });
    startRuntime();
    WMSetCursorSwitch(false);
    WMSetKeyboardTimeout(-1);
  }
  void TearDown() override {
    RTSetBreakFlag(0);
    // Takes the test's clock away, so that later tests do not run on it.
    WMSetTickSource(nullptr);
    FormsWindowTest::TearDown();
  }
  // A framed window with a status line, current and shown; its number.
  int framed(const char *name, uint32_t id, int row, int column) {
    WindowRecord r = record(name, id, row, column, 6, 30, true);
    r.flags = kRecordStatusLine;
    int n = -1;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_EQ(WSNewWindow(r, &n, 0), 0);
    EXPECT_EQ(WMShowWindow(n, kPlaceTop), 0);
    // Without this bit, and without a menu, a focus request to the window is ignored; the focus
    // tests rely on it.
    WMWindowAt(n)->outputBits |= kWMOutputStatusLine;
    return n;
  }
  static WND *platform(int n) { return WMWindowAt(n)->platform; }
  // Keeps just the cursor calls in their order, 1 for shown and 0 for hidden, so other terminal
  // calls do not disturb the comparison.
  std::vector<int> cursorModes() const {
    std::vector<int> modes;
    for (const TermCall &c : termCalls)
      if (c.kind == TermCall::CURSOR_MODE) modes.push_back(c.arg);
    return modes;
  }
};

TEST_F(WindowInputTest, TheCurrentWindowWithoutOneRaises3802AndGivesPanic) {
  WMState().current = -1;
  WMInputRecord r;
  // Window -1 stands for the current window, and there is none now, so the wait ends with an error
  // before it reads.
  EXPECT_EQ(WMscrmap(2, -1, &r, 0), WMK_PANIC);
  EXPECT_EQ(ERRLastErrorRaised(), kWMErrNoCurrent);
}

TEST_F(WindowInputTest, APendingBreakGivesTheBreakKeyWithoutReading) {
  const int w = open("W", 101, 2, 2, 5, 20);
  keys() = {'a'};
  RTSetBreakFlag(1);
  WMInputRecord r;
  EXPECT_EQ(WMscrmap(2, w, &r, 0), WMK_BREAK);
  EXPECT_EQ(r.kind, WMI_KEY);
  EXPECT_EQ(r.key, WMK_BREAK);
  // The a is still in the script: the break is answered before a key is taken, yet the record is
  // filled as for a real key.
  EXPECT_EQ(keys().size(), 1u);
}

TEST_F(WindowInputTest, TheInputActiveFlagIsSetOnlyWhileItWaits) {
  const int w = open("W", 101, 2, 2, 5, 20);
  keys() = {'x'};
  EXPECT_FALSE(WMInputActive());
  WMInputRecord r;
  EXPECT_EQ(WMscrmap(2, w, &r, 0), 'x');
  // The hook saw the flag during the read, while the checks before and after the call find it off.
  EXPECT_TRUE(activeSeen());
  EXPECT_FALSE(WMInputActive());
  EXPECT_EQ(r.kind, WMI_KEY);
}

TEST_F(WindowInputTest, AnActivationFailureRaisesItsCodeAndGivesPanic) {
  WMInputRecord r;
  // Number 7 was never opened, so the window cannot be activated and no input is read.
  EXPECT_EQ(WMscrmap(2, 7, &r, 0), WMK_PANIC);
  EXPECT_EQ(ERRLastErrorRaised(), kWMErrNotOpen);
}

TEST_F(WindowInputTest, TheCursorIsShownWhileWaitingOnlyWhenSwitchedOnOrInConsoleMode) {
  const int w = open("W", 101, 2, 2, 5, 20);
  // With the switch off and no console mode the cursor is merely hidden. In the other two cases it
  // is shown for the wait and hidden again after it. The console case waits in window 0.
  struct Case {
    bool switchOn;
    int console;
    std::vector<int> modes;
  } cases[] = {{false, 0, {0}}, {true, 0, {1, 0}}, {false, 1, {1, 0}}};
  for (const Case &c : cases) {
    termCalls.clear();
    WMSetCursorSwitch(c.switchOn);
    keys() = {'k'};
    WMInputRecord r;
    EXPECT_EQ(WMscrmap(2, c.console ? 0 : w, &r, c.console), 'k');
    EXPECT_EQ(cursorModes(), c.modes) << c.switchOn << c.console;
  }
}

TEST_F(WindowInputTest, AKeyboardTimeOutIsArmedForAFramedWindowAndOnlyThenAccepted) {
  const int f = framed("F", 120, 3, 5);
  // Not armed: a time-out message means that no input can come.
  PushInputEvent(WM_TIMEOUT, 0, 0);
  WMInputRecord r;
  // Running out of input gives the panic key but raises no error, so the last error has to stay as
  // it was.
  const int raisedBefore = ERRLastErrorRaised();
  EXPECT_EQ(WMscrmap(2, f, &r, 0), WMK_PANIC);
  EXPECT_TRUE(WMInputExhausted());
  EXPECT_EQ(ERRLastErrorRaised(), raisedBefore);
  termCalls.clear();
  WMSetKeyboardTimeout(5);
  PushInputEvent(WM_TIMEOUT, 0, 0);
  EXPECT_EQ(WMscrmap(2, f, &r, 0), WMK_TIMEOUT);
  EXPECT_EQ(r.character, 4);
  // The flag tells about the last wait alone: a wait that gets its time-out key clears what the
  // one before it had set.
  EXPECT_FALSE(WMInputExhausted());
  ASSERT_FALSE(termCalls.empty());
  // The calls were cleared before this wait, so the first one is its own: the time-out is set
  // before anything else is done to the terminal, with the value unchanged.
  EXPECT_EQ(termCalls.front(), (TermCall{TermCall::SET_TIMEOUT, 5}));
}

TEST_F(WindowInputTest, WindowEventsOfAFramedWindowAreAccepted) {
  const int f = framed("F", 120, 3, 5);
  // The window opened last is the output window, so a focus request to G activates it and one to F
  // asks for a switch.
  const int g = framed("G", 121, 12, 40);
  WMInputRecord r;
  // The system close.
  PostMessage(platform(g), WM_SYSCOMMAND, kWMCloseCommand, 0);
  EXPECT_EQ(WMscrmap(2, g, &r, 0), WMK_SYSTEMCLOSE);
  EXPECT_TRUE(r.systemFlag);
  EXPECT_EQ(r.kind, WMI_WINDOW);
  // Another system command is read past; the key after it is returned.
  PostMessage(platform(g), WM_SYSCOMMAND, 5, 0);
  PushInputEvent(WM_KEYDOWN, 'z', 0);
  // A system command other than close does not end the wait, so the key pushed after it is what
  // comes back.
  EXPECT_EQ(WMscrmap(2, g, &r, 0), 'z');
  // The output window's focus request: activated.
  PostMessage(platform(g), kWMFocusRequest, g, reinterpret_cast<long>(platform(g)));
  EXPECT_EQ(WMscrmap(2, g, &r, 0), WMK_ACTIVATED);
  // Another window's: the switch, with the window asked for.
  PostMessage(platform(f), kWMFocusRequest, f, reinterpret_cast<long>(platform(f)));
  EXPECT_EQ(WMscrmap(2, g, &r, 0), WMK_SWITCHWINDOW);
  EXPECT_EQ(r.character, f);
  // G does not ask for the leave notice, so the switch key is given at once and the state is
  // already 2.
  EXPECT_EQ(WMFocusSwitchState(), 2);
  // Cancels the switch still pending, which would otherwise outlive this test.
  WMTakeBreak();
}

TEST_F(WindowInputTest, MouseEventsAreIgnoredInConsoleModeAndTheNextKeyIsReturned) {
  // In console mode the button is read past and the a returned. Below, the same button outside
  // console mode ends the wait as a mouse event.
  keys() = {WMK_BUTTON1, 'a'};
  WMInputRecord r;
  EXPECT_EQ(WMscrmap(2, 0, &r, 1), 'a');
  keys() = {WMK_BUTTON1};
  const int w = open("W", 101, 2, 2, 5, 20);
  EXPECT_EQ(WMscrmap(2, w, &r, 0), WMK_BUTTON1);
  EXPECT_EQ(r.kind, WMI_MOUSE);
}

TEST_F(WindowInputTest, NoTerminalKeyEndsTheWaitInsteadOfTypingTheCode) {
  const int w = open("W", 101, 2, 2, 5, 20);
  WMInputRecord r;
  // With an empty script a window's wait ends with the panic key and a console wait with the break
  // key; the exhausted flag tells both from keys really pressed.
  EXPECT_EQ(WMscrmap(2, w, &r, 0), WMK_PANIC);
  EXPECT_TRUE(WMInputExhausted());
  EXPECT_EQ(WMscrmap(2, 0, &r, 1), WMK_BREAK);
  EXPECT_TRUE(WMInputExhausted());
}

// The focus switch.

TEST_F(WindowInputTest, TheFocusSwitchGoesThroughItsThreeStates) {
  const int a = open("A", 101, 2, 2, 5, 20), b = open("B", 102, 10, 2, 5, 20);
  // The keys are 477 for leaving, 466 for the switch itself and 478 for entering. With both bits
  // set the calls give 477, 466 and 478; without the leave bit the first call gives 466 at once,
  // and without the enter bit the last call gives none.
  struct Case {
    int bits;
    std::vector<int> keys;  // the keys of the calls that give one (0: none)
  } cases[] = {{0, {466, 0}}, {kWMNotifyLeave, {477, 466, 0}}, {kWMNotifyEnter, {466, 478}},
               {kWMNotifyLeave | kWMNotifyEnter, {477, 466, 478}}};
  for (const Case &c : cases) {
    WMWindowAt(a)->notificationBits = int16_t(c.bits);
    std::vector<int> got;
    WMInputRecord r;
    r.key = WMK_SWITCHWINDOW;
    r.character = b;
    got.push_back(WMFocusSwitch(a, &r, WMK_SWITCHWINDOW) ? r.key : 0);
    while (WMFocusSwitchState() != 0) {
      WMInputRecord next;
      // Read before the call, because the call moves the state on.
      const int state = WMFocusSwitchState();
      const int produced = WMFocusSwitch(a, &next, 0);
      got.push_back(produced ? next.key : 0);
      // State 1 means that the leave key came first and the switch was held back. The call now
      // gives it, with the target kept from the first record and marked as a system event.
      if (state == 1) {
        EXPECT_EQ(next.character, b);
        EXPECT_TRUE(next.systemFlag);
        EXPECT_EQ(next.kind, WMI_WINDOW);
      }
      // The enter key names no target: its character is -1.
      if (produced && next.key == WMK_ENTERWINDOW) {
        EXPECT_EQ(next.character, -1);
      }
    }
    EXPECT_EQ(got, c.keys) << c.bits;
  }
}

TEST_F(WindowInputTest, TakeBreakCancelsAPendingSwitchAndSaysWhetherOneWasPending) {
  const int a = open("A", 101, 2, 2, 5, 20);
  EXPECT_FALSE(WMTakeBreak());
  WMInputRecord r;
  r.character = 0;
  // Window A has no leave bit, so the switch skips state 1 and waits in state 2 for its last step.
  WMFocusSwitch(a, &r, WMK_SWITCHWINDOW);
  EXPECT_EQ(WMFocusSwitchState(), 2);
  EXPECT_TRUE(WMTakeBreak());
  EXPECT_EQ(WMFocusSwitchState(), 0);
  EXPECT_FALSE(WMTakeBreak());
}

TEST_F(WindowInputTest, APendingSwitchIsCancelledInConsoleModeAndRunsFirstOtherwise) {
  const int a = open("A", 101, 2, 2, 5, 20);
  // The leave bit makes the first call stop in state 1, with the switch key still to be given.
  WMWindowAt(a)->notificationBits = kWMNotifyLeave;
  WMInputRecord r;
  r.character = 0;
  WMFocusSwitch(a, &r, WMK_SWITCHWINDOW);
  ASSERT_EQ(WMFocusSwitchState(), 1);
  keys() = {'q'};
  EXPECT_EQ(WMscrmap(2, a, &r, 0), WMK_SWITCHWINDOW);
  // The q is unread: a pending switch is served before new input.
  EXPECT_EQ(keys().size(), 1u);
  EXPECT_EQ(WMFocusSwitchState(), 2);
  // Console mode drops the switch, which still had its last step to go, and reads the key straight
  // away.
  EXPECT_EQ(WMscrmap(2, a, &r, 1), 'q');
  EXPECT_EQ(WMFocusSwitchState(), 0);
}

// The double click.

TEST_F(WindowInputTest, TwoClicksOnOneCellWithinTheIntervalAreADoubleClick) {
  const int a = open("A", 101, 2, 2, 5, 20);
  // Lies over screen rows 10 to 14, so that the click at row 11 falls into another window than A.
  open("B", 102, 10, 2, 5, 20);
  WS().mousePresent = true;
  // The whole-number division gives 5 ticks. A second click 4 ticks later still makes a pair, and
  // one 5 ticks later does not.
  ASSERT_EQ(WMState().doubleClick, 300 / 55);
  // Moves the clock, places the pointer and waits for one button key. Rows and columns are given
  // from 1, while the pointer's position counts from 0.
  auto click = [&](int key, int row, int column, long later) {
    ticks() += later;
    WS().mouseX = column - 1;
    WS().mouseY = row - 1;
    keys() = {key};
    WMInputRecord r;
    return WMscrmap(2, a, &r, 0);
  };
  // The time counts from the step before, so the steps build on each other and their order
  // matters. A finished pair is forgotten: the third click, one tick after the second, is single
  // again. A gap of 9 ticks cuts a step off from earlier clicks.
  struct Step {
    int key, row, column;
    long later;
    int expected;
  } steps[] = {
      {WMK_BUTTON1, 3, 4, 0, WMK_BUTTON1},  {WMK_BUTTON1, 3, 4, 2, WMK_BUTTON4},   // a pair
      {WMK_BUTTON1, 3, 4, 1, WMK_BUTTON1},                                         // a third starts anew
      {WMK_BUTTON2, 3, 4, 9, WMK_BUTTON2},  {WMK_BUTTON2, 3, 4, 4, WMK_BUTTON5},
      {WMK_BUTTON3, 3, 4, 0, WMK_BUTTON3},  {WMK_BUTTON3, 3, 4, 0, WMK_BUTTON6},
      {WMK_BUTTON1, 3, 4, 0, WMK_BUTTON1},  {WMK_BUTTON1, 3, 5, 0, WMK_BUTTON1},   // another cell
      {WMK_BUTTON1, 3, 4, 9, WMK_BUTTON1},  {WMK_BUTTON1, 11, 4, 0, WMK_BUTTON1},  // another window
      {WMK_BUTTON1, 3, 4, 9, WMK_BUTTON1},  {WMK_BUTTON1, 3, 4, 5, WMK_BUTTON1},   // after the interval
  };
  int i = 0;
  for (const Step &s : steps) {
    // Clears the double-click bit of the step before, so that the check below sees what this click
    // alone set.
    WS().mouseButtons = 0;
    EXPECT_EQ(click(s.key, s.row, s.column, s.later), s.expected) << "step " << i;
    EXPECT_EQ((WS().mouseButtons & kWMMouseDoubleClick) != 0, s.expected != s.key) << "step " << i;
    ++i;
  }
}

// The message pump.

TEST_F(WindowInputTest, ThePumpSendsCommandsAtOnceAndSetsTheShiftState) {
  WND *target = make(CLS_BUTTON, 0, 0, 1, 1);
  PostMessage(target, WM_COMMAND, 77, 0);
  MSG m{};
  int shift = -1;
  // The command goes straight to its window and is not returned. The pump then goes on, finds no
  // more input and comes back with the time-out message.
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_TIMEOUT);
  ASSERT_EQ(countOf(target, WM_COMMAND), 1);
  EXPECT_EQ(messagesOf(target, WM_COMMAND)[0].wparam, 77);
  // Bits 1 and 2 both count as shift, 4 is control and 8 is alt, and several bits add up.
  const struct {
    long bits;
    int shift;
  } cases[] = {{0, 0}, {1, kWMShiftShift}, {2, kWMShiftShift}, {4, kWMShiftControl}, {8, kWMShiftAlt},
               {1 | 4 | 8, kWMShiftShift | kWMShiftControl | kWMShiftAlt}};
  for (const auto &c : cases) {
    PushInputEvent(WM_KEYDOWN, 'b', int(c.bits));
    WMPumpMessage(&m, &shift);
    EXPECT_EQ(m.message, WM_KEYDOWN);
    EXPECT_EQ(shift, c.shift) << c.bits;
  }
}

TEST_F(WindowInputTest, APendingBreakTurnsTheMessageIntoAKeyWithNoWindow) {
  const int f = framed("F", 120, 3, 5);
  // A close message is waiting, so the key message below is the work of the break.
  PostMessage(platform(f), WM_SYSCOMMAND, kWMCloseCommand, 0);
  RTSetBreakFlag(1);
  MSG m{};
  int shift = 0;
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.window, nullptr);
}

TEST_F(WindowInputTest, AClickOnAControlIsReturnedOnlyInTheOutputWindow) {
  const int other = framed("OTHER", 121, 12, 40);
  // Opened after the other window, which makes it the output window; the results below depend on
  // that order.
  const int out = framed("OUT", 120, 3, 5);
  ASSERT_EQ(WMState().output, out);
  WND *outside = make(CLS_BUTTON, 2, 1, 1, 5, platform(other));
  WND *inside = make(CLS_BUTTON, 2, 1, 1, 5, platform(out));
  WND *combo = make(CLS_COMBOBOX, 2, 3, 1, 10, platform(out));
  WND *list = make(CLS_LISTBOX, 20, 3, 2, 6, combo);
  for (WND *w : {outside, inside, combo, list}) answers[{w, WM_SETFOCUS}] = 1;
  WS().mouseEnabled = true;
  clearRecords();
  MSG m{};
  int shift = 0;
  // Another window's control: not returned, sent to the control.
  PushInputEvent(WM_LBUTTONDOWN, outside->left, outside->top);
  // The click on the outside control is not returned, so the pump needs a further event to come
  // back with.
  PushInputEvent(WM_KEYDOWN, 'k', 0);
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(countOf(outside, WM_LBUTTONDOWN), 1);
  // The output window's control: returned.
  PushInputEvent(WM_LBUTTONDOWN, inside->left + 1, inside->top);
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_EQ(m.window, inside);
  // The position stays the one on the screen; it is not made relative to the control.
  EXPECT_EQ(m.lparam, PackPos(inside->left + 1, inside->top));
  // A click in a combo box's list: as a click on the combo box.
  PushInputEvent(WM_LBUTTONDOWN, list->left + 1, list->top + 1);
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_LBUTTONDOWN);
  EXPECT_EQ(m.window, combo);
}

// The mapping of messages and the translation of keys.

TEST_F(WindowInputTest, EveryMessageOfThePlatformTableIsMapped) {
  const int f = framed("F", 120, 3, 5);
  const int g = framed("G", 121, 12, 40);
  WND *pf = platform(f), *pg = platform(g);
  // The two values differ so that the desktop focus is accepted for F and ignored for G.
  WMWindowAt(f)->stateNibbles = 0x22;
  WMWindowAt(g)->stateNibbles = 0x12;
  // The expected kind, key and character; a character of -1 is not compared. For the desktop focus
  // the window number sits above the low 16 bits of the last parameter.
  struct Case {
    const char *what;
    MSG message;
    int console;
    int kind, key, character;
    bool system;
  } cases[] = {
      {"command", {pg, WM_COMMAND, 4711, 0, 0}, 0, WMI_WINDOW, WMK_MENUCOMMAND, 4711, false},
      {"time-out", {nullptr, WM_TIMEOUT, 0, 0, 0}, 0, WMI_KEY, WMK_TIMEOUT, 4, false},
      {"key", {pg, WM_KEYDOWN, KEY_MNEMONIC_A + 16, 0, 0}, 0, WMI_KEY, 554, 'Q', false},
      {"close", {pg, WM_SYSCOMMAND, kWMCloseCommand, 0, 0}, 0, WMI_WINDOW, WMK_SYSTEMCLOSE, 0, true},
      {"other system command", {pg, WM_SYSCOMMAND, 3, 0, 0}, 0, WMI_IGNORED, -1, -1, false},
      {"desktop focus, selectable", {nullptr, kWMDesktopFocus, 0, long(f) << 16, 0}, 0, WMI_WINDOW, WMK_ACTIVATED, f,
       false},
      {"desktop focus, console", {nullptr, kWMDesktopFocus, 0, long(f) << 16, 0}, 1, WMI_IGNORED, -1, -1, false},
      {"desktop focus, not selectable", {nullptr, kWMDesktopFocus, 0, long(g) << 16, 0}, 0, WMI_IGNORED, -1, -1,
       false},
      {"focus request, output", {pg, kWMFocusRequest, g, reinterpret_cast<long>(pg), 0}, 0, WMI_WINDOW, WMK_ACTIVATED,
       g, false},
      {"focus request, other", {pf, kWMFocusRequest, f, reinterpret_cast<long>(pf), 0}, 0, WMI_WINDOW,
       WMK_SWITCHWINDOW, f, false},
      {"focus request, console", {pf, kWMFocusRequest, f, reinterpret_cast<long>(pf), 0}, 1, WMI_IGNORED, -1, -1,
       false},
      {"middle button", {pg, WM_MBUTTONDOWN, 0, PackPos(7, 9), 0}, 0, WMI_MOUSE, WMK_BUTTON4, -1, false},
      {"left button", {pg, WM_LBUTTONDOWN, 0, PackPos(7, 9), 0}, 0, WMI_MOUSE, WMK_LEFTDOWN, -1, false},
      {"button up", {pg, WM_BUTTONUP, 0, PackPos(7, 9), 0}, 0, WMI_MOUSE, WMK_BUTTONUP, -1, false},
      {"right button", {pg, WM_RBUTTONDOWN, 0, PackPos(7, 9), 0}, 0, WMI_MOUSE, WMK_RIGHTDOWN, -1, false},
      {"button up after the right", {pg, WM_BUTTONUP, 0, PackPos(7, 9), 0}, 0, WMI_IGNORED, -1, -1, false},
      {"button up again", {pg, WM_BUTTONUP, 0, PackPos(7, 9), 0}, 0, WMI_MOUSE, WMK_BUTTONUP, -1, false},
      {"mouse move", {pg, WM_MOUSEMOVE, 0, PackPos(7, 9), 0}, 0, WMI_IGNORED, -1, -1, false},
  };
  // Keep the order of the cases: the mapping remembers a right press, so the first button-up after
  // it is ignored and the next one is reported again.
  for (const Case &c : cases) {
    WMInputRecord r;
    EXPECT_EQ(WMMapPlatformMessage(&r, c.message, 0, 2, c.console), c.kind) << c.what;
    if (c.kind == WMI_IGNORED) continue;
    EXPECT_EQ(r.key, c.key) << c.what;
    if (c.character >= 0) {
      EXPECT_EQ(r.character, c.character) << c.what;
    }
    EXPECT_EQ(r.systemFlag, c.system) << c.what;
    if (c.kind == WMI_MOUSE) {
      // PackPos takes the column first, so PackPos(7, 9) is column 7 and row 9.
      EXPECT_EQ(r.mouseRow, 9) << c.what;
      EXPECT_EQ(r.mouseColumn, 7) << c.what;
    }
  }
  // The focus request is read past while the focus lies in a control of the window.
  WND *control = make(CLS_BUTTON, 7, 5, 1, 5, pf);
  // The window already holds the focus through its button, so the request has nothing to change.
  WS().focus = control;
  WMInputRecord r;
  EXPECT_EQ(WMMapPlatformMessage(&r, {pf, kWMFocusRequest, f, reinterpret_cast<long>(pf), 0}, 0, 2, 0), WMI_IGNORED);
  // And without status line and menu.
  WS().focus = nullptr;
  // Takes away the bit that framed() set; with no menu either, the window no longer accepts the
  // request.
  WMWindowAt(f)->outputBits &= uint8_t(~kWMOutputStatusLine);
  EXPECT_EQ(WMMapPlatformMessage(&r, {pf, kWMFocusRequest, f, reinterpret_cast<long>(pf), 0}, 0, 2, 0), WMI_IGNORED);
}

TEST_F(WindowInputTest, TheKeyTranslationTableInModeTwo) {
  const int A = kWMShiftAlt, C = kWMShiftControl, S = kWMShiftShift;
  // The codes 385 to 394 move to a block per shift key, from 512 for shift, 522 for control and
  // 532 for alt: 771 with control stands for 394 and gives 522 + 9 = 531. If several are held, alt
  // goes before control and control before shift. The character stays the plain code, 394 here.
  struct Case {
    int code, shift, key, character;
  } cases[] = {
      {6, 0, 262, 6},       {9, 0, 265, 9},       {11, 0, 267, 11},     {12, 0, 268, 12},     {15, 0, 271, 15},
      {24, 0, 280, 24},     {25, 0, 281, 25},     {27, 0, 283, 27},     {8, 0, 383, 8},       {10, 0, 286, 286},
      {13, 0, 286, 13},     {18, 0, 274, 274},    {20, 0, 276, 276},    {385, 0, 385, 385},   {394, 0, 394, 394},
      {385, S, 512, 385},   {762, S, 512, 385},   {771, C, 531, 394},   {772, C, 522, 385},   {782, A, 532, 385},
      {791, A, 541, 394},   {385, A | C | S, 532, 385},                 {386, C | S, 523, 386},
      {416, 0, 416, 416},   {417, 0, 417, 417},   {418, 0, 418, 418},   {420, 0, 420, 420},   {422, 0, 422, 422},
      {424, 0, 424, 424},   {425, 0, 425, 425},   {426, 0, 426, 426},   {427, 0, 427, 427},   {428, 0, 428, 428},
      {794, 0, 436, 436},   {796, 0, 438, 438},   {799, 0, 384, 799},   {826, 0, 542, '1'},   {834, 0, 550, '9'},
      {835, 0, 551, '0'},   {836, 0, 552, '-'},   {'a', 0, 'a', 'a'},   {300, 0, 300, 300},
  };
  for (const Case &c : cases) {
    WMInputRecord r;
    r.message.wparam = c.code;
    r.shift = c.shift;
    EXPECT_EQ(WMTranslateKey(&r, 2), c.key) << c.code << " shift " << c.shift;
    EXPECT_EQ(r.character, c.character) << c.code << " shift " << c.shift;
  }
  // The letters with alt follow the rows of the keyboard.
  const char *letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // The codes follow the alphabet but the keys follow the keyboard: Q gives 554 and M, the last,
  // 579. The code for A is the first of the codes, yet its key is 554 + 10 = 564.
  for (int i = 0; i < 26; ++i) {
    WMInputRecord r;
    r.message.wparam = KEY_MNEMONIC_A + (letters[i] - 'A');
    EXPECT_EQ(WMTranslateKey(&r, 2), 554 + i) << letters[i];
    EXPECT_EQ(r.character, letters[i]);
  }
  // Mode 1 passes the code with character 0.
  WMInputRecord r;
  r.message.wparam = 799;
  // Mode 2 turns the same code into 384 with character 799, as the table above shows.
  EXPECT_EQ(WMTranslateKey(&r, 1), 799);
  EXPECT_EQ(r.character, 0);
}

}  // namespace
