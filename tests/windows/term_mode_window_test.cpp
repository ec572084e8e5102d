// The window-system calls of a return to normal terminal mode, through the
// recording stand-in installed in the run-time hooks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime_hooks.h"
#include "term_mode.h"
#include "window_services_standin.h"

namespace {

class TermModeWindow : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = RTHooks();
    // Standard input without a terminal, as in the agent.
    savedStdin_ = dup(STDIN_FILENO);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    close(null);
    OSTermModeResetForTests();
    WINInstallRuntimeHooks();
    WINClearRecordedCalls();
  }
  void TearDown() override {
    OSTermModeResetForTests();
    dup2(savedStdin_, STDIN_FILENO);
    close(savedStdin_);
    RTHooks() = saved_;
  }
  RuntimeHooks saved_;
  int savedStdin_ = -1;
};

}  // namespace

TEST_F(TermModeWindow, InstallFillsTheHooks) {
  EXPECT_EQ(RTHooks().sendMessage, &SendMessage);
  EXPECT_EQ(RTHooks().mousePointerShown, &MousePointerShown);
  EXPECT_EQ(RTHooks().hideMousePointer, &HideMousePointer);
}

TEST_F(TermModeWindow, NormalModeSendsMessage46ThenHidesAShownPointer) {
  OSSetTermMode(0);
  OSSetTermMode(2);
  WINShowMousePointer();
  WINClearRecordedCalls();
  OSSetTermMode(1);
  const auto &calls = WINRecordedCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, WINRecordedCall::SEND_MESSAGE);
  EXPECT_EQ(calls[0].window, nullptr);
  EXPECT_EQ(calls[0].message, 46);
  EXPECT_EQ(calls[0].p1, 0);
  EXPECT_EQ(calls[0].p2, 0);
  EXPECT_EQ(calls[1].kind, WINRecordedCall::HIDE_MOUSE_POINTER);
  EXPECT_FALSE(MousePointerShown());
}

TEST_F(TermModeWindow, HiddenPointerIsNotHiddenAgainAndSameModeDoesNothing) {
  OSSetTermMode(0);  // the first switch goes to normal mode: one message
  ASSERT_EQ(WINRecordedCalls().size(), 1u);
  EXPECT_EQ(WINRecordedCalls()[0].message, 46);
  OSSetTermMode(1);  // already normal
  EXPECT_EQ(WINRecordedCalls().size(), 1u);
  OSSetTermMode(2);  // raw mode tells the window system nothing
  EXPECT_EQ(WINRecordedCalls().size(), 1u);
  OSSetTermMode(1);
  ASSERT_EQ(WINRecordedCalls().size(), 2u);
  EXPECT_EQ(WINRecordedCalls()[1].kind, WINRecordedCall::SEND_MESSAGE);
}
