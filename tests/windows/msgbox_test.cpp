// The message box: the buttons and results of each type with keys queued
// before the call, the layout on an 80 x 25 screen, the wrapping, the
// exit-on-error setting from the profile, the terminal mode, the stacks and
// the focus around the box, and the boxes that show nothing.
#include <deque>
#include <string>
#include <vector>

#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"
#include "runtime/os/term_mode.h"
#include "window_fixture.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/screen/window_profile.h"
#include "windows/window_state.h"

namespace {

// What a probe window saw while the box ran: the screen, the box and its
// buttons' texts and places.
struct Seen {
  std::vector<std::string> screen;
  WND *box = nullptr;
  WND *focus = nullptr;
  int boxClass = -1, rows = 0, columns = 0;
  uint32_t style = 0;
  std::string caption;
  int termMode = -1;
  bool stacksHeld = false;  // the box tops the capture and modal stacks
  std::vector<std::string> buttons;
  std::vector<std::pair<int, int>> buttonPlaces;  // client column, row
};
Seen seen;

// Keys queued before the call reach the box one at a time, as from the
// terminal: a feeder window hands the next one in on each round of the pump.
std::deque<std::pair<long, long>> pendingKeys;
constexpr long FEED = 998;

long feederProc(WND *w, int message, long wparam, long lparam) {
  if (message == WM_COMMAND && wparam == FEED) {
    if (!pendingKeys.empty()) {
      PushInputEvent(WM_KEYDOWN, int(pendingKeys.front().first), int(pendingKeys.front().second));
      pendingKeys.pop_front();
      PostMessage(w, WM_COMMAND, FEED, 0);
    }
    return 1;
  }
  return WindowTest::recordingProc(w, message, wparam, lparam);
}

long probeProc(WND *w, int message, long wparam, long lparam) {
  if (message == WM_COMMAND && wparam == 999) {
    FlushDeferredPaints();
    seen.screen = ScreenGrid();
    seen.focus = GetFocus();
    seen.box = seen.focus ? seen.focus->parent : nullptr;
    seen.termMode = OSTermMode();
    if (seen.box) {
      seen.boxClass = seen.box->windowClass;
      seen.rows = seen.box->bottom - seen.box->top + 1;
      seen.columns = seen.box->right - seen.box->left + 1;
      seen.style = seen.box->style;
      seen.caption = seen.box->text ? seen.box->text : "";
      seen.stacksHeld = WS().captureTop == seen.box && WS().modalTop == seen.box;
    }
    DialogTemplate *t = MsgBoxTemplate();
    for (int i = 1; i < 4 && t->items[i].itemClass == CLS_BUTTON; ++i) {
      seen.buttons.push_back(t->items[i].dataText);
      seen.buttonPlaces.push_back({t->items[i].x, t->items[i].y});
    }
    return 1;
  }
  return WindowTest::recordingProc(w, message, wparam, lparam);
}

class MessageBoxes : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    seen = Seen{};
    ProfileReset();
    WSResetMessageBoxSetting();
    CNFSetValue(OPT_WORK_PATH, work.path().c_str());
  }
  void TearDown() override {
    ProfileReset();
    WSResetMessageBoxSetting();
    CNFSetValue(OPT_WORK_PATH, "");
    DesktopTest::TearDown();
  }
  void keys(std::vector<std::pair<long, long>> list) {
    pendingKeys.assign(list.begin(), list.end());
    if (!feeder) feeder = CreateWindow(CLS_NORMAL, nullptr, 0, 0, 1, 1, nullptr, desktop, feederProc, 0);
    PostMessage(feeder, WM_COMMAND, FEED, 0);
  }
  WND *feeder = nullptr;
  // A probe window that records what shows while the box runs.
  void probe() {
    WND *p = CreateWindow(CLS_NORMAL, nullptr, 0, 0, 1, 1, nullptr, desktop, probeProc, 0);
    PostMessage(p, WM_COMMAND, 999, 0);
  }
  TempDir work;
};

constexpr long ALT_R = KEY_MNEMONIC_A + ('r' - 'a');
constexpr long ALT_N = KEY_MNEMONIC_A + ('n' - 'a');

TEST_F(MessageBoxes, TheButtonsOfEachTypeGiveTheirResults) {
  struct Case {
    int type, defaultButton;
    std::vector<std::pair<long, long>> keys;
    int expected;
  } cases[] = {
      {MB_OK, 1, {{KEY_ACCEPT, 0}}, 0},
      {MB_OK, 3, {{KEY_ACCEPT, 0}}, 0},  // the first button whatever is given
      {MB_OKCANCEL, 2, {{KEY_ACCEPT, 0}}, 1},
      {MB_OKCANCEL, 1, {{KEY_RIGHT, 0}, {KEY_ACCEPT, 0}}, 1},
      {MB_RETRYCANCEL, 1, {{KEY_ACCEPT, 0}}, 3},
      {MB_YESNO, 1, {{KEY_ACCEPT, 0}}, 5},
      {MB_YESNO, 1, {{KEY_TAB, 0}, {KEY_ACCEPT, 0}}, 6},
      {MB_YESNO, 1, {{KEY_CANCEL, 0}}, 1},  // Escape gives 1 in any box
      {MB_YESNO, 2, {{KEY_CLOSE, 0}}, 1},
      {MB_YESNO, 1, {{ALT_N, 0}}, 6},
      {MB_YESNOCANCEL, 1, {{KEY_DOWN, 0}, {KEY_DOWN, 0}, {KEY_ACCEPT, 0}}, 1},
      {MB_YESNOCANCEL, 3, {{KEY_UP, 0}, {KEY_ACCEPT, 0}}, 6},
      {MB_YESNOCANCEL, 3, {{KEY_LEFT, 0}, {KEY_BACKTAB, 0}, {KEY_ACCEPT, 0}}, 5},
      {MB_YESNOCANCEL, 1, {{KEY_MENU, 0}, {KEY_ACCEPT, 0}}, 6},
      {MB_YESNOCANCEL, 2, {{384, 0}, {KEY_ACCEPT, 0}}, 5},
      {MB_ABORTRETRYIGNORE, 3, {{KEY_ACCEPT, 0}}, 4},
      {MB_ABORTRETRYIGNORE, 1, {{ALT_R, 0}}, 3},
      {MB_ABORTRETRYIGNORE, 2, {}, 3},  // input runs out: the default's result
  };
  for (const Case &c : cases) {
    keys(c.keys);
    EXPECT_EQ(MessageBox("Text", "Caption", c.type, c.defaultButton), c.expected)
        << "type " << c.type << " default " << c.defaultButton;
  }
}

TEST_F(MessageBoxes, TypeNoneShowsNothing) {
  std::vector<WND *> before = childList(desktop);
  EXPECT_EQ(MessageBox("Text", "Caption", MB_NONE, 1), -1);
  EXPECT_EQ(MessageBox("Text", "Caption", 8, 1), -1);  // bits above 2 do not count
  EXPECT_EQ(childList(desktop), before);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MessageBoxes, AOneLineTextOnEightyByTwentyFive) {
  probe();
  keys({{KEY_ACCEPT, 0}});
  EXPECT_EQ(MessageBox("123456789012345678901234567890", "Note", MB_OK, 1), 0);
  ASSERT_NE(seen.box, nullptr);
  EXPECT_EQ(seen.boxClass, CLS_MESSAGEBOX);
  EXPECT_EQ(seen.rows, 7);
  EXPECT_EQ(seen.columns, 34);
  EXPECT_EQ(seen.style & WS_SYSMENU, 0u);
  ASSERT_EQ(seen.buttons, std::vector<std::string>({"      &OK      "}));
  EXPECT_EQ(seen.buttonPlaces[0], std::make_pair(9, 3));
  const std::vector<std::string> box = {
      "R              Note              T",
      "H                                H",
      "H 123456789012345678901234567890 H",
      "H                                H",
      "H               OK      ?        H",
      "H          ??????????????        H",
      "L================================J",
  };
  ASSERT_EQ(seen.screen.size(), 25u);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(seen.screen[size_t(9 + row)].substr(23, 34), box[size_t(row)]) << row;
}

TEST_F(MessageBoxes, TheButtonSetsOfTheTypes) {
  struct Case {
    int type;
    std::vector<std::string> buttons;
  } cases[] = {
      {MB_OKCANCEL, {"      &OK      ", "    &Cancel    "}},
      {MB_RETRYCANCEL, {"    &Retry     ", "    &Cancel    "}},
      {MB_YESNO, {"     &Yes      ", "      &No      "}},
      {MB_YESNOCANCEL, {"     &Yes      ", "      &No      ", "    &Cancel    "}},
      {MB_ABORTRETRYIGNORE, {"    &Abort     ", "    &Retry     ", "    &Ignore    "}},
      {MB_OKEXIT, {"      &OK      ", "   E&xit Vak   "}},
  };
  for (const Case &c : cases) {
    seen = Seen{};
    probe();
    keys({{KEY_CANCEL, 0}});
    MessageBox("Text", "Caption", c.type, 1);
    EXPECT_EQ(seen.buttons, c.buttons) << c.type;
  }
  // The list of the template ends after item 1 again.
  EXPECT_EQ(MsgBoxTemplate()->items[2].itemClass, 0);
}

TEST_F(MessageBoxes, ExitOnErrorFromTheProfile) {
  struct Case {
    const char *profile;  // null: no file
    bool exitOffered;
  } cases[] = {
      {nullptr, true},
      {"[VAK]\nExit On Error=1\n", true},
      {"[VAK]\nExit On Error=0\n", false},
      {"[vak]\nexit on error=2\n", false},
      {"[VAK]\nExit On Error=yes\n", true},
  };
  static int exits = 0;
  WSHooks().MNUCmdExit = [] { ++exits; };
  for (const Case &c : cases) {
    ProfileReset();
    WSResetMessageBoxSetting();
    std::remove(work.file("vak.inz").c_str());
    if (c.profile) work.write("vak.inz", c.profile);
    seen = Seen{};
    probe();
    exits = 0;
    keys({{KEY_TAB, 0}, {KEY_ACCEPT, 0}});
    EXPECT_EQ(MessageBox("Failed", "Error", MB_OKEXIT, 1), 0);
    EXPECT_EQ(seen.buttons.size(), c.exitOffered ? 2u : 1u) << (c.profile ? c.profile : "none");
    EXPECT_EQ(exits, c.exitOffered ? 1 : 0);
  }
  // The setting is read on the first box only.
  ProfileReset();
  WSResetMessageBoxSetting();
  work.write("vak.inz", "[VAK]\nExit On Error=0\n");
  keys({{KEY_ACCEPT, 0}});
  MessageBox("Failed", "Error", MB_OKEXIT, 1);
  work.write("vak.inz", "[VAK]\nExit On Error=1\n");
  ProfileReset();
  seen = Seen{};
  probe();
  keys({{KEY_ACCEPT, 0}});
  MessageBox("Failed", "Error", MB_OKEXIT, 1);
  EXPECT_EQ(seen.buttons.size(), 1u);
  WSHooks().MNUCmdExit = nullptr;
}

TEST_F(MessageBoxes, TheTextIsCopiedConvertedAndWrapped) {
  // Twenty lines on 25 rows show 15.
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "line" + std::to_string(i) + (i < 19 ? "\r" : "");
  const std::string original = twenty;
  probe();
  keys({{KEY_ACCEPT, 0}});
  MessageBox(twenty.c_str(), nullptr, MB_OK, 1);
  EXPECT_EQ(twenty, original);  // the caller's text is not written
  ASSERT_NE(seen.box, nullptr);
  EXPECT_EQ(seen.rows, 15 + 6);
  EXPECT_EQ(seen.caption, "");

  struct Case {
    const char *text;
    int width;
    const char *wrapped;
  } cases[] = {
      {"aaaa bbbb cccc", 20, "aaaa bbbb\ncccc"},     // the limit is index 9
      {"aaaaaaaaaaaa bb", 20, "aaaaaaaaaaaa\nbb"},   // no blank in the line: the next one
      {"aaaaaaaaaaaaa\nx y", 20, "aaaaaaaaaaaaa\nx\ny"},  // that one lies in a later line
      {"aaaaaaaaaaaaaaa", 20, "aaaaaaaaaaaaaaa"},
      {"short\ntext", 20, "short\ntext"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    WrapMessageText(text.data(), c.width);
    EXPECT_EQ(text, c.wrapped) << c.text;
  }
}

TEST_F(MessageBoxes, TheBoxTakesAndLeavesTheStacksTheModeAndTheFocus) {
  WND *field = make(CLS_NORMAL, 2, 2, 3, 10, desktop);
  makeLanguage(field, 1);
  SendMessage(field, WM_SETFOCUS, 1, 0);
  OSSetTermMode(1);
  const int before = OSTermMode();
  probe();
  clearRecords();
  keys({{KEY_ACCEPT, 0}});
  MessageBox("Text", "Caption", MB_OK, 1);
  EXPECT_EQ(seen.termMode, 2);
  EXPECT_TRUE(seen.stacksHeld);
  EXPECT_EQ(OSTermMode(), before);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(WS().captureTop, nullptr);
  EXPECT_EQ(WS().modalTop, nullptr);
  EXPECT_FALSE(WSIsLive(seen.box));
}

TEST_F(MessageBoxes, WithoutScreenCellsOrInsideABoxOnlyALineIsWritten) {
  static std::vector<std::string> lines;
  lines.clear();
  RTHooks().messageOutput = [](const char *text, int) { lines.push_back(text); };
  WS().cells.clear();
  EXPECT_EQ(MessageBox("Could not open window.", "Error", MB_YESNO, 2), 6);
  EXPECT_EQ(MessageBox("Failed", "Error", MB_OKEXIT, 2), 0);  // never the exit button
  EXPECT_EQ(MessageBox("Text", nullptr, MB_OK, 1), 0);
  EXPECT_EQ(lines, std::vector<std::string>({"Error: Could not open window.", "Error: Failed", ": Text"}));
  RTHooks().messageOutput = nullptr;
}

}  // namespace
