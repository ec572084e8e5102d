// Menus of a window: attaching a hand-built menu (the bar below the caption,
// the title layout and table), detaching and freeing it, and the item
// operations check, enable and rename.
#include <cstring>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "window_fixture.h"
#include "windows/menus/window_menus.h"
#include "windows/window_state.h"

namespace {

// Every pop-up with the items One (enabled) and Two (grey).
Menu *makeMenu(const std::vector<const char *> &titles) {
  std::vector<PopupSpec> popups;
  for (size_t i = 0; i < titles.size(); ++i) {
    // Item ids follow the pop-up's position: 11 and 12 in the first, 21 and 22 in the second. They
    // stay clear of the pop-up ids, which MakeMenu counts from 100.
    long base = long(10 * (i + 1));
    popups.push_back({titles[i],
                      {{"&One", base + 1, 0, "Ctrl+X", "help"}, {"&Two", base + 2, MF_GRAYED, "Ctrl+X", "help"}}});
  }
  // MakeMenu duplicates the titles and item strings into allocated memory, so the local specs may
  // go out of scope here.
  return MakeMenu(popups);
}

// Each test attaches its menu with SetMenu and ends by detaching it with a null menu, which frees
// the records; the menu pointer must not be used after that.
class Menus : public DesktopTest {
 protected:
  WND *framed(int width = 40) {
    return make(CLS_NORMAL, 2, 3, 10, width, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION, "Window");
  }
  // The visible characters of the bar text.
  static std::string visible(const WND *bar) {
    std::string out;
    for (const char *p = bar->barText; *p; ++p) {
      // Where char is signed, bytes above 127 would be negative and never equal 174 or 175, hence
      // the cast.
      uint8_t c = uint8_t(*p);
      if (c == 174) {
        // Two colour bytes follow 174; these two steps and the loop's own increment pass all
        // three. So 174, pen, background, F, 175, i, l, e comes out as "File".
        p += 2;
        continue;
      }
      if (c == 175) continue;
      out += char(c);
    }
    return out;
  }
};

TEST_F(Menus, AttachingPutsTheBarBelowTheCaptionAndLaysOutTheTitles) {
  WND *w = framed();
  Menu *menu = makeMenu({"&File", "&Edit"});
  EXPECT_EQ(SetMenu(w, menu), 1);
  EXPECT_EQ(GetMenu(w), menu);
  WND *bar = GetMenuWindow(menu);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(w->menuBarWindow, bar);
  EXPECT_EQ(bar->windowClass, CLS_MENUBAR);
  EXPECT_EQ(bar->parent, w);
  EXPECT_NE(w->style & WS_MENUBAR, 0u);
  EXPECT_EQ(std::vector<int>({bar->left, bar->top, bar->right, bar->bottom}),
            std::vector<int>({w->left + 1, w->top + 1, w->right - 1, w->top + 1}));
  // Titles: at offsets 3 and 13, visible at columns 3..6 and 9..12.
  EXPECT_EQ(menu->titles[0].start, 3);
  // Offsets count bytes of barText, escapes included: "File" takes 4 letters and 4 escape bytes,
  // so it runs from 3 up to but not including 11. Two blanks later the next title starts at 13.
  EXPECT_EQ(menu->titles[0].end, 11);
  EXPECT_EQ(menu->titles[0].mnemonic, 'f');
  EXPECT_EQ(menu->titles[1].start, 13);
  EXPECT_EQ(menu->titles[1].end, 21);
  EXPECT_EQ(menu->titles[1].mnemonic, 'e');
  std::string shown = visible(bar);
  // The bar text is padded to the full bar width, here 38 columns, once the escapes are left out.
  EXPECT_EQ(shown.size(), size_t(bar->right - bar->left + 1));
  EXPECT_EQ(shown.substr(0, 13), "   File  Edit");
  // The mnemonic escape of the first title: pen and background with 0x80.
  const uint8_t *t = reinterpret_cast<const uint8_t *>(bar->barText);
  EXPECT_EQ(t[3], 174);
  EXPECT_EQ(t[6], 'F');
  EXPECT_EQ(t[7], 175);
  EXPECT_EQ(t[5], uint8_t(bar->colours[COLOUR_TEXT_BG] | 0x80));
  // Giving the same menu again changes nothing.
  EXPECT_EQ(SetMenu(w, menu), 1);
  EXPECT_EQ(w->menuBarWindow, bar);
  DrawMenuBar(w);
  EXPECT_NE(bar->style & WS_VISIBLE, 0u);
  SetMenu(w, nullptr);
}

TEST_F(Menus, ATitleThatNoLongerFitsIsNotShownNorAnyAfterIt) {
  WND *w = framed(18);  // a bar of 16 columns
  Menu *menu = makeMenu({"&File", "&Options", "&X"});
  SetMenu(w, menu);
  WND *bar = GetMenuWindow(menu);
  // "Options" would take columns 9 to 15, the very last of the bar, and is still left out, so a
  // title needs room beyond its own letters. "X" is short enough for the gap but is not tried
  // after it.
  EXPECT_EQ(visible(bar), std::string("   File") + std::string(9, ' '));
  // A start of 0 means not shown, as the first title already begins at 3.
  EXPECT_EQ(menu->titles[1].start, 0);
  EXPECT_EQ(menu->titles[2].start, 0);
  SetMenu(w, nullptr);
}

TEST_F(Menus, DetachingFreesTheMenuAndItsBar) {
  WND *w = framed();
  Menu *menu = makeMenu({"&File", "&Edit"});
  // A sub-menu: freed with its item.
  menu->popups[0].items[0].subMenu = MakeSubMenu({{"&Deep", 77}});
  // MakeMenuItems sets this flag only for a sub-menu given in the ItemSpec; one hung in afterwards
  // needs it set by hand.
  menu->popups[0].items[0].flags |= MF_POPUP;
  SetMenu(w, menu);
  // Kept because detaching clears the window's field, and the liveness check needs the old
  // pointer.
  WND *bar = w->menuBarWindow;
  EXPECT_EQ(SetMenu(w, nullptr), 1);
  EXPECT_FALSE(WSIsLive(bar));
  EXPECT_EQ(w->menuBarWindow, nullptr);
  EXPECT_EQ(GetMenu(w), nullptr);
  EXPECT_EQ(w->style & WS_MENUBAR, 0u);
  // The sanitizer build reports anything left unfreed.
}

TEST_F(Menus, CheckAndEnableItems) {
  WND *w = framed();
  Menu *menu = makeMenu({"&File"});
  SetMenu(w, menu);
  // The result is the state before the call: 0 for unchecked, then 1 when the mark is taken off
  // again.
  EXPECT_EQ(CheckMenuItem(menu, 11, 1), 0);
  EXPECT_NE(menu->popups[0].items[0].flags & MF_CHECKED, 0u);
  EXPECT_EQ(CheckMenuItem(menu, 11, 0), 1);
  EXPECT_EQ(menu->popups[0].items[0].flags & MF_CHECKED, 0u);
  // An unknown id also gives 0, so the result alone does not tell it from an unchecked item.
  EXPECT_EQ(CheckMenuItem(menu, 999, 1), 0);
  boxes.clear();
  EXPECT_EQ(CheckMenuItem(nullptr, 11, 1), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Internal Error");
  EXPECT_EQ(boxes[0].caption, "Improper menuitem checking");

  EXPECT_EQ(EnableMenuItem(menu, 11, 1), 1);  // enabled before
  EXPECT_NE(menu->popups[0].items[0].flags & MF_GRAYED, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 11, 0), 0);  // grey before
  EXPECT_EQ(menu->popups[0].items[0].flags & MF_GRAYED, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 12, 2), 0);  // bit 0 clear: enables the grey item
  EXPECT_EQ(menu->popups[0].items[1].flags & MF_GRAYED, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 999, 1), 0);
  EXPECT_EQ(EnableMenuItem(nullptr, 11, 1), 0);
  SetMenu(w, nullptr);
}

TEST_F(Menus, RenamingATitleOrAnItem) {
  WND *w = framed();
  Menu *menu = makeMenu({"&File", "&Edit"});
  SetMenu(w, menu);
  // Ids from 100 name a pop-up's title. A text without an ampersand gets one in front; one that
  // has its own, as "E&xtra" below, is kept as given.
  EXPECT_EQ(SetMenuItemText(menu, 100, "Data"), 1);
  EXPECT_STREQ(menu->popups[0].title, "&Data");
  EXPECT_EQ(visible(w->menuBarWindow).substr(0, 13), "   Data  Edit");
  EXPECT_EQ(SetMenuItemText(menu, 101, "E&xtra"), 1);
  EXPECT_STREQ(menu->popups[1].title, "E&xtra");
  EXPECT_EQ(menu->titles[1].mnemonic, 'x');

  // Static, so that the lambda can use it without a capture; it outlives the test body, hence the
  // clear.
  static std::vector<std::string> given;
  given.clear();
  WSHooks().MNUSetItemText = [](MenuItem *item, const char *text) {
    given.push_back(text);
    item->text = UTStrDup(text);
  };
  EXPECT_EQ(SetMenuItemText(menu, 21, "&Renamed"), 1);
  EXPECT_EQ(given, std::vector<std::string>({"&Renamed"}));
  EXPECT_STREQ(menu->popups[1].items[0].text, "&Renamed");
  // The hook sets only the text, so the old shortcut and help are gone after a rename.
  EXPECT_EQ(menu->popups[1].items[0].shortcut, nullptr);
  EXPECT_EQ(menu->popups[1].items[0].help, nullptr);
  WSHooks().MNUSetItemText = nullptr;
  EXPECT_EQ(SetMenuItemText(menu, 999, "x"), 0);
  EXPECT_EQ(SetMenuItemText(nullptr, 21, "x"), 0);
  SetMenu(w, nullptr);
}

}  // namespace
