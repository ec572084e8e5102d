// The message pump of the language windows over the menu mode: message 182
// runs the menu's modal loop and its result comes back as the pump's message,
// a menu command as the key 458 with the command's id.
#include <deque>

#include "forms/windows/window_input.h"
#include "menu_fixture.h"
#include "provided_keys.h"
#include "windows/messages/window_queue.h"

namespace {

class PumpMenuTest : public MenuWindowTest {
 protected:
  static std::deque<int> &keys() { return ProvidedKeys::keys(); }
  static bool provide() { return ProvidedKeys::provide(); }
  void TearDown() override {
    ProvidedKeys::stop();
    MenuWindowTest::TearDown();
  }
};

TEST_F(PumpMenuTest, MenuActivationRunsTheModalLoopAndItsCommandIsReturned) {
  openTitle(0);
  PushInputEvent(WM_KEYDOWN, 'm', 0);  // More: opens the cascade
  MSG m{};
  int shift = 0;
  WND *w = bar;
  int message = 0;
  long wparam = 0, lparam = 0;
  ASSERT_EQ(MenuModalLoop(&w, &message, &wparam, &lparam), 0);
  PostMessage(bar, MM_ENTERMENU, 0, 0);
  keys() = {'d'};  // Deep, typed while the loop runs
  WSSetInputProvider(provide);
  WMPumpMessage(&m, &shift);
  EXPECT_EQ(m.message, WM_COMMAND);
  EXPECT_EQ(m.window, window);
  EXPECT_EQ(m.wparam, DEEP);
  WMInputRecord r;
  EXPECT_EQ(WMMapPlatformMessage(&r, m, shift, 2, 0), WMI_WINDOW);
  EXPECT_EQ(r.key, WMK_MENUCOMMAND);
  EXPECT_EQ(r.character, DEEP);
}

}  // namespace
