// The window system behind the run-time hooks: a return to normal terminal
// mode sends request 46 (the caret is shown) and hides a shown pointer; the
// screen buffer for OSClearScreenCells.
#include <fcntl.h>
#include <unistd.h>

#include "runtime/start/runtime_hooks.h"
#include "runtime/os/term_mode.h"
#include "window_fixture.h"
#include "windows/window_services.h"

namespace {

class TermModeWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    saved_ = RTHooks();
    // Standard input without a terminal, as in the agent.
    savedStdin_ = dup(STDIN_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    OSTermModeResetForTests();
    WINInstallRuntimeHooks();
  }
  void TearDown() override {
    OSTermModeResetForTests();
    dup2(savedStdin_, STDIN_FILENO);
    close(savedStdin_);
    RTHooks() = saved_;
    WindowTest::TearDown();
  }
  RuntimeHooks saved_;
  int savedStdin_ = -1;
};

}  // namespace

TEST_F(TermModeWindow, InstallFillsTheHooks) {
  EXPECT_NE(RTHooks().sendMessage, nullptr);
  EXPECT_EQ(RTHooks().mousePointerShown, &MousePointerShown);
  EXPECT_EQ(RTHooks().hideMousePointer, &HideMousePointer);
  EXPECT_NE(RTHooks().screenCells, nullptr);
  EXPECT_NE(RTHooks().initColors, nullptr);
  // The hook is the real SendMessage: a request to the window system itself.
  EXPECT_EQ(RTHooks().sendMessage(nullptr, SR_TIMEOUTON, 0, 0), 1);
  EXPECT_EQ(timeout, 100000);
}

TEST_F(TermModeWindow, NormalModeShowsTheCaretThenHidesAShownPointer) {
  OSSetTermMode(0);
  OSSetTermMode(2);
  HideCaret();
  ShowMousePointer();
  clearRecords();
  OSSetTermMode(1);
  EXPECT_TRUE(WSCaretShown());
  EXPECT_EQ(termCalls, (std::vector<TermCall>{{TermCall::CURSOR_MODE, 1}}));
  EXPECT_FALSE(MousePointerShown());
}

TEST_F(TermModeWindow, RawModeTellsTheWindowSystemNothing) {
  OSSetTermMode(0);
  ASSERT_TRUE(WSCaretShown());
  HideCaret();
  OSSetTermMode(1);  // already normal
  OSSetTermMode(2);
  EXPECT_FALSE(WSCaretShown());
}

TEST_F(TermModeWindow, ClearScreenCellsBlanksTheWindowSystemsScreen) {
  int count = 0;
  uint32_t *cells = WSScreenCells(&count);
  ASSERT_EQ(count, 80 * 25);
  cells[0] = 0x41;
  cells[count - 1] = 0x42;
  OSClearScreenCells();
  EXPECT_EQ(cells[0], kBlankCell);
  EXPECT_EQ(cells[count - 1], kBlankCell);
}

TEST_F(TermModeWindow, PurgingTheCaretOwnerHidesTheCaretInNormalMode) {
  WND *d = makeDesktop();
  WND *w = make(CLS_NORMAL, 1, 1, 3, 10, d);
  SendMessage(w, WM_SETFOCUS, 1, 0);
  SendMessage(nullptr, SR_SHOWCARET, 0, 0);
  SendMessage(w, SR_PLACECARET, 0, 0);
  ASSERT_EQ(WSCaretOwner(), w);
  OSSetTermMode(0);
  OSSetTermMode(2);  // raw: the caret stays
  PurgeWindowMessages(w);
  EXPECT_TRUE(WSCaretShown());
  OSSetTermMode(1);
  SendMessage(w, SR_PLACECARET, 0, 0);
  PurgeWindowMessages(w);
  EXPECT_FALSE(WSCaretShown());
}
