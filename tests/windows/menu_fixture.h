// Menu records built by hand in allocated memory, as the forms run time
// builds them (SetMenu with a null menu frees them).
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"
#include "windows/tree/window_records.h"

struct ItemSpec {
  const char *text;
  long id;
  uint32_t flags = 0;
  const char *shortcut = nullptr;
  const char *help = nullptr;
  MenuPopup *subMenu = nullptr;
};

struct PopupSpec {
  const char *title;
  std::vector<ItemSpec> items;
  const char *help = nullptr;
};

inline const char *kSeparatorText = "\x03";

inline MenuItem *MakeMenuItems(const std::vector<ItemSpec> &specs) {
  auto *items = static_cast<MenuItem *>(MEMAlloc(sizeof(MenuItem) * (specs.size() + 1)));
  for (size_t i = 0; i < specs.size(); ++i) {
    const ItemSpec &s = specs[i];
    items[i] = MenuItem{};
    items[i].text = UTStrDup(s.text);
    items[i].shortcut = s.shortcut ? UTStrDup(s.shortcut) : nullptr;
    items[i].help = s.help ? UTStrDup(s.help) : nullptr;
    items[i].id = s.id;
    items[i].flags = s.flags | (s.subMenu ? uint32_t(MF_POPUP) : 0u);
    items[i].subMenu = s.subMenu;
  }
  items[specs.size()] = MenuItem{};
  return items;
}

// A sub-menu (a pop-up without a title).
inline MenuPopup *MakeSubMenu(const std::vector<ItemSpec> &specs) {
  auto *sub = static_cast<MenuPopup *>(MEMAlloc(sizeof(MenuPopup)));
  *sub = MenuPopup{};
  sub->items = MakeMenuItems(specs);
  sub->itemCount = long(specs.size());
  return sub;
}

inline Menu *MakeMenu(const std::vector<PopupSpec> &popups) {
  auto *menu = static_cast<Menu *>(MEMAlloc(sizeof(Menu)));
  *menu = Menu{};
  menu->selected = -1;
  menu->count = long(popups.size());
  menu->popups = static_cast<MenuPopup *>(MEMAlloc(sizeof(MenuPopup) * (popups.size() + 1)));
  for (size_t i = 0; i < popups.size(); ++i) {
    MenuPopup &p = menu->popups[i];
    p = MenuPopup{};
    p.title = UTStrDup(popups[i].title);
    p.help = const_cast<char *>(popups[i].help);  // a slot's help text is not the menu's to free
    p.id = long(100 + i);
    p.items = MakeMenuItems(popups[i].items);
    p.itemCount = long(popups[i].items.size());
  }
  menu->popups[popups.size()] = MenuPopup{};
  menu->popups[popups.size()].title = MenuEndTitle();
  return menu;
}

#include "window_fixture.h"
#include "windows/menus/window_menus.h"
#include "windows/window_state.h"

// A framed window with a system-menu box and the menu
//   File: Open (Ctrl+O, help "Opens"), Save (grey), a separator, Check
//         (checkable), More (a sub-menu: Deep, Other)
//   Edit: Cut, Paste
// attached; its bar runs from column 3 on row 4.
class MenuWindowTest : public DesktopTest {
 protected:
  enum { OPEN = 11, SAVE = 12, CHECK = 13, MORE = 14, DEEP = 21, OTHER = 22, CUT = 31, PASTE = 32 };
  enum { ROW_OPEN, ROW_SAVE, ROW_SEPARATOR, ROW_CHECK, ROW_MORE };

  void SetUp() override {
    DesktopTest::SetUp();
    attach(40);
  }
  void attach(int width) {
    window = make(CLS_NORMAL, 2, 3, 14, width, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU, "Window");
    sub = MakeSubMenu({{"&Deep", DEEP}, {"&Other", OTHER}});
    menu = MakeMenu({{"&File",
                      {{"&Open", OPEN, 0, "Ctrl+O", "Opens"},
                       {"&Save", SAVE, MF_GRAYED, nullptr, "Saves"},
                       {kSeparatorText, 0, MF_SEPARATOR},
                       {"&Check", CHECK, MF_TOGGLE},
                       {"&More", MORE, 0, nullptr, nullptr, sub}},
                      "File menu"},
                     {"&Edit", {{"&Cut", CUT}, {"&Paste", PASTE}}}});
    ASSERT_EQ(SetMenu(window, menu), 1);
    bar = window->menuBarWindow;
    ASSERT_NE(bar, nullptr);
    DrawMenuBar(window);
  }
  void TearDown() override {
    if (WSIsLive(window)) SetMenu(window, nullptr);
    DesktopTest::TearDown();
  }
  // Opens the pop-up of a title as a press on it does.
  WND *openTitle(int title) {
    SendMessage(bar, MB_OPENPOPUP, title, 0);
    return WSOpenPopDown();
  }
  long key(WND *w, long k, long shift = 0) { return SendMessage(w, WM_KEYDOWN, k, shift); }
  // The screen text of a window's client row (frame columns left out).
  static std::string clientRow(WND *w, int row) {
    std::vector<std::string> grid = ScreenGrid();
    return grid[size_t(w->top + 1 + row)].substr(size_t(w->left + 1), size_t(w->width - 2));
  }

  WND *window = nullptr;
  WND *bar = nullptr;
  Menu *menu = nullptr;
  MenuPopup *sub = nullptr;
};
