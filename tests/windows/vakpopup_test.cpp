// The VAKPOPUP form window: the close request and the close command, the
// menu bar from its creation data and the status bar it makes (and their
// end with it), the status texts, its keys and Alt; and the form windows'
// mouse filter.
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "windows/formwin/window_formwin.h"

namespace {

class VakPopup : public DesktopTest {
 protected:
  WND *popup(Menu *menu = nullptr, uint32_t extra = WS_STATUSROW) {
    return CreateWindow(CLS_VAKPOPUP, "Popup", 5, 3, 12, 40, menu, nullptr, recordingProc,
                        WS_VISIBLE | WS_BORDER | extra);
  }
};

TEST_F(VakPopup, ItMakesItsMenuBarAndStatusBarAndTheyEndWithIt) {
  Menu *menu = MakeMenu({{"&File", {{"&Open", 11}}}});
  WND *w = popup(menu);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->parent, desktop);
  EXPECT_EQ(w->createData, nullptr);  // the bar took the menu
  WND *bar = w->menuBarWindow;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->windowClass, CLS_MENUBAR);
  EXPECT_EQ(GetMenu(w), menu);
  EXPECT_NE(bar->style & WS_VISIBLE, 0u);
  EXPECT_EQ(std::vector<int>({bar->left, bar->top, bar->right}), std::vector<int>({6, 4, 43}));
  WND *status = w->statusBarWindow;
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->windowClass, CLS_STATUSBAR);
  EXPECT_NE(status->style & WS_VISIBLE, 0u);
  EXPECT_EQ(std::vector<int>({status->left, status->top, status->right}), std::vector<int>({6, 14, 43}));
  // The status texts: set, then cleared by an empty or null text.
  SendMessage(w, WM_NOTIFYPARENT, reinterpret_cast<long>("Ready"), 0);
  ASSERT_NE(status->text, nullptr);
  EXPECT_EQ(std::string(status->text).substr(0, 5), "Ready");
  for (const char *empty : {"", static_cast<const char *>(nullptr)}) {
    SendMessage(w, WM_NOTIFYPARENT, reinterpret_cast<long>("x"), 0);
    SendMessage(w, WM_NOTIFYPARENT, reinterpret_cast<long>(empty), 0);
    EXPECT_TRUE(status->text == nullptr || status->text[0] == 0);
  }
  // Destroyed with it; the desktop's bar gets the desktop's menu back.
  Menu *desktopMenu = MakeMenu({{"&Desk", {{"&Item", 1}}}});
  SetMenu(desktop, desktopMenu);
  desktop->menuBarWindow->menu = nullptr;
  w->menu = nullptr;  // the forms run time owns the popup's menu record
  DestroyWindow(w);
  EXPECT_FALSE(WSIsLive(bar));
  EXPECT_FALSE(WSIsLive(status));
  EXPECT_EQ(desktop->menuBarWindow->menu, desktopMenu);
  SetMenu(desktop, nullptr);
  WSFreeMenu(menu);
}

TEST_F(VakPopup, CommandsKeysAndAlt) {
  Menu *menu = MakeMenu({{"&File", {{"&Open", 11}}}});
  WND *w = popup(menu, 0);
  WND *bar = w->menuBarWindow;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(w->statusBarWindow, nullptr);
  SendMessage(w, WM_COMMAND, SC_CLOSE, 0);
  std::vector<MSG> close = QueuedMessages(WM_SYSCOMMAND, w);
  ASSERT_EQ(close.size(), 1u);
  EXPECT_EQ(close[0].wparam, 61536);
  EXPECT_TRUE(WSIsLive(w));
  SendMessage(w, WM_COMMAND, 53, 0);
  EXPECT_EQ(QueuedMessages(WM_DESTROY, w).size(), 1u);
  WSDropQueuedMessages(w);
  SendMessage(w, WM_KEYDOWN, 785, 0);
  EXPECT_EQ(QueuedMessages(WM_DESTROY, w).size(), 1u);
  WSDropQueuedMessages(w);
  SendMessage(w, WM_KEYDOWN, KEY_COMMAND, 0);  // F1: nothing
  EXPECT_EQ(QueuedMessages(WM_KEYDOWN, bar).size(), 0u);
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN), 0);
  // A key with shift state 8 goes back into the input ring, others to the bar.
  SendMessage(w, WM_KEYDOWN, 'k', KEY_SHIFT_POPUP);
  EXPECT_EQ(WS().inputCount, 1);
  EXPECT_EQ(WS().input[WS().inputRead].x, 'k');
  SendMessage(w, WM_KEYDOWN, 'z', 0);
  EXPECT_EQ(QueuedMessages(WM_KEYDOWN, bar).size(), 1u);
  WSDropQueuedMessages(bar);
  // Alt: the menu mode is asked for and the bar gets F10.
  SendMessage(w, WM_KEY2, 'a', KEY_SHIFT_POPUP);
  EXPECT_EQ(QueuedMessages(MM_ENTERMENU, w).size(), 1u);
  EXPECT_EQ(GetFocus(), bar);
  SendMessage(w, WM_KEYDOWN, 836, 0);
  ASSERT_NE(WSOpenSystemMenu(), nullptr);
  DestroyWindow(WSOpenSystemMenu());
  w->menu = nullptr;
  DestroyWindow(w);
  WSFreeMenu(menu);
}

TEST_F(VakPopup, ItsCreationResetsTheColoursOfItsDescendantsAndClearsTheirTexts) {
  WND *w = popup(nullptr, 0);
  WND *text = make(CLS_TEXT, 2, 2, 1, 10, w);
  WND *inner = make(CLS_NORMAL, 2, 4, 3, 10, w);
  WND *deep = make(CLS_TEXT, 1, 1, 1, 5, inner);
  SendMessage(text, WM_SETTEXT, reinterpret_cast<long>("Hello"), 0);
  SendMessage(deep, WM_SETTEXT, reinterpret_cast<long>("Deep"), 0);
  ASSERT_TRUE(text->text && deep->text);
  std::vector<std::vector<int8_t>> before;
  for (WND *c : {text, inner, deep}) {
    before.emplace_back(c->colours, c->colours + COLOUR_BYTES);
    for (int8_t &b : c->colours) b = 9;
  }
  SendMessage(w, WM_CREATE, 0, 0);
  int i = 0;
  for (WND *c : {text, inner, deep}) {
    EXPECT_EQ(std::vector<int8_t>(c->colours, c->colours + COLOUR_BYTES), before[size_t(i)]) << i;
    ++i;
  }
  for (WND *t : {text, deep}) EXPECT_TRUE(t->text == nullptr || t->text[0] == 0);
}

TEST_F(VakPopup, TheMouseFilterTakesCaptionPressesAndReleasesOfAMovableWindow) {
  WND *w = popup(nullptr, WS_MOVABLE | WS_CAPTION);
  clearRecords();
  EXPECT_EQ(FormWindowMouseFilter(w, WM_LBUTTONDOWN, w->left + 5, w->top + 2), 0);
  EXPECT_EQ(FormWindowMouseFilter(w, WM_LBUTTONDOWN, w->left + 5, w->top), 1);
  EXPECT_EQ(FormWindowMouseFilter(w, WM_BUTTONUP, w->left + 5, w->top + 2), 1);
  std::vector<RecordedMessage> got = messagesOf(w);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
  EXPECT_EQ(got[0].lparam, PackPos(w->left + 5, w->top));
  WND *fixed = popup(nullptr, WS_CAPTION);
  EXPECT_EQ(FormWindowMouseFilter(fixed, WM_LBUTTONDOWN, fixed->left + 5, fixed->top), 0);
}

}  // namespace
