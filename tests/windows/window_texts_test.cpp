// The title and the status text of a language window: the current window
// or 3802 with the window arguments pushed, the name as the message's
// second argument, the caption and the status line that decide, the cut to
// 64 and 256 characters, and the status text on the status bar of a framed
// form window.
#include <string>

#include "runtime/errors/errors.h"
#include "window_fixture.h"
#include "windows/formwin/window_formwin.h"

namespace {

struct FakeTexts {
  bool caption = true, statusLine = true;
  std::vector<int> pushes;
};
FakeTexts *texts = nullptr;

class WindowTexts : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    ERRResetArgs();
    texts = &state;
    // A framed form window with a caption and a status bar, window 2.
    platform = CreateWindow(CLS_VAKPOPUP, "Old", 5, 3, 12, 40, nullptr, nullptr, recordingProc,
                            WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_STATUSROW);
    makeLanguage(platform, 2);
    WindowHooks &h = WSHooks();
    h.WMCurrentWindow = [] { return WindowTest::current->fake.current; };
    h.WMWindowName = [](int) -> const char * { return "orders"; };
    h.WMHasCaption = [](int) { return texts->caption; };
    h.WMHasStatusLine = [](int) { return texts->statusLine; };
    // The window manager hands the text to the status bar pointer, the
    // framed window itself.
    h.WMSetStatusText = [](int number, const char *text) {
      SendMessage(WSGetPlatformWindow(number), WM_NOTIFYPARENT, reinterpret_cast<long>(text), 0);
    };
    h.WMPushWindowArgs = [](int number) { texts->pushes.push_back(number); };
  }
  void TearDown() override {
    texts = nullptr;
    ERRResetArgs();
    DesktopTest::TearDown();
  }
  std::string statusText() const {
    WND *bar = platform->statusBarWindow;
    return bar && bar->text ? std::string(bar->text) : std::string();
  }
  FakeTexts state;
  WND *platform = nullptr;
};

TEST_F(WindowTexts, WithoutACurrentWindowTheAnswerIs3802) {
  EXPECT_EQ(WSSetWindowTitle(-1, "x"), kErrorNoCurrentWindow);
  EXPECT_EQ(WSSetWindowStatus(-1, "x"), kErrorNoCurrentWindow);
  EXPECT_EQ(state.pushes, std::vector<int>({-1, -1}));
  EXPECT_STREQ(platform->title, "Old");
  EXPECT_EQ(statusText().find('x'), std::string::npos);
  EXPECT_EQ(PushedTextArgument(2), "");
}

TEST_F(WindowTexts, TheTitleIsCutTo64CharactersAndNeedsACaption) {
  fake.current = 2;
  const std::string sixtyFour = std::string(63, 't') + "e";
  EXPECT_EQ(WSSetWindowTitle(-1, sixtyFour.c_str()), 0);
  EXPECT_EQ(std::string(platform->title), sixtyFour);
  EXPECT_EQ(PushedTextArgument(2), "orders");
  EXPECT_TRUE(state.pushes.empty());
  EXPECT_EQ(WSSetWindowTitle(2, (std::string(64, 'u') + "more").c_str()), 0);
  EXPECT_EQ(std::string(platform->title), std::string(64, 'u'));
  state.caption = false;
  EXPECT_EQ(WSSetWindowTitle(2, "ignored"), 0);
  EXPECT_EQ(std::string(platform->title), std::string(64, 'u'));
}

TEST_F(WindowTexts, TheStatusTextReachesTheStatusBarOnlyWithAStatusLine) {
  ASSERT_NE(platform->statusBarWindow, nullptr);
  EXPECT_EQ(WSSetWindowStatus(2, "Ready"), 0);
  EXPECT_EQ(statusText().substr(0, 5), "Ready");
  EXPECT_EQ(PushedTextArgument(2), "orders");
  // Longer texts are cut to 256 characters on the way.
  WSHooks().WMSetStatusText = [](int, const char *text) { texts->pushes.push_back(int(std::string(text).size())); };
  EXPECT_EQ(WSSetWindowStatus(2, std::string(300, 's').c_str()), 0);
  EXPECT_EQ(state.pushes, std::vector<int>({256}));
  state.statusLine = false;
  EXPECT_EQ(WSSetWindowStatus(2, "ignored"), 0);
  EXPECT_EQ(state.pushes, std::vector<int>({256}));
}

}  // namespace
