// The menus of the language: item texts with their mnemonic mark and
// shortcut, the descriptors of bars and pop-ups, a menu definition built
// into the bar of the output window (check items, separators, sub-menus,
// greyed items, a hidden pop-up), items hidden, shown and greyed again, the
// bar removed with the menu, a chosen item's command, and the exit command
// answered through injected keys.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "field_controls_fixture.h"
#include "provided_keys.h"
#include "forms/fields/field_attributes.h"
#include "forms/fields/field_groups.h"
#include "forms/menus/language_menus.h"
#include "forms/windows/window_input.h"
#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

namespace {

std::string textOf(const char *t) { return t ? t : "(null)"; }

TEST(MenuItemTexts, AnAmpersandIsKeptAndATabStartsTheShortcut) {
  struct Case {
    const char *given, *text, *shortcut;
  } cases[] = {
      {"E&xit", "E&xit", nullptr},
      {"Open\tCtrl+O", "&Open", "Ctrl+O"},
      {"Save\bF2", "&Save", "F2"},
      {"Pr&int\tCtrl+P", "Pr&int", "Ctrl+P"},
      {"", "&", nullptr},
  };
  for (const Case &c : cases) {
    MenuItem item{};
    MNUSetItemText(&item, c.given);
    EXPECT_EQ(textOf(item.text), c.text) << c.given;
    EXPECT_EQ(textOf(item.shortcut), textOf(c.shortcut)) << c.given;
    MEMFree(item.text);
    MEMFree(item.shortcut);
  }
}

TEST(MenuDescriptors, BarsPopUpsAndItemsAsTheyAreAddedAndRemoved) {
  Menu *bar = MNUNewMenuBar(1);
  EXPECT_EQ(bar->selected, -1);
  EXPECT_EQ(bar->count, 0);
  EXPECT_EQ(bar->popups[0].title, nullptr) << "an empty slot has no title";
  MenuPopup *slot = nullptr;
  MNUAddItem(bar, MNU_ON_BAR, &slot, "File", 7, 2, nullptr);
  ASSERT_EQ(slot, &bar->popups[0]);
  EXPECT_EQ(textOf(slot->title), "&File");
  EXPECT_EQ(slot->id, 7);
  MNUAddItem(slot, 0, nullptr, "Open", 8, 0, "Opens");
  MNUAddItem(slot, MNU_SEPARATOR, nullptr, nullptr, 0, 0, nullptr);
  MNUInsertItem(slot, 0, MNU_GREY, 9, nullptr, "New", nullptr);
  ASSERT_EQ(slot->itemCount, 3);
  EXPECT_EQ(textOf(slot->items[0].text), "&New");
  EXPECT_EQ(slot->items[0].flags, MNU_GREY);
  EXPECT_EQ(textOf(slot->items[1].text), "&Open");
  EXPECT_EQ(textOf(slot->items[1].help), "Opens");
  EXPECT_EQ(slot->items[2].text[0], MNU_SEPARATOR_TEXT);
  EXPECT_EQ(slot->items[2].flags, MNU_SEPARATOR);
  EXPECT_EQ(slot->items[3].text, nullptr) << "the item after the last has no text";
  MNURemovePopupItem(slot, 0);
  EXPECT_EQ(textOf(slot->items[0].text), "&Open");
  EXPECT_EQ(slot->itemCount, 2);
  // Removing the only pop-up leaves a bar whose first slot is empty.
  MNURemoveBarItem(bar, 0, nullptr);
  EXPECT_EQ(bar->count, 0);
  EXPECT_EQ(bar->popups[0].title, nullptr);
  WSFreeMenu(bar);
}

// A menu definition: File (Open, a checked Auto, a separator, a greyed
// Grey, the sub-menu More with Deep), a hidden pop-up Hidden (Inner) and
// Edit (Cu&t).
class LanguageMenusTest : public FieldControlsTestBase {
 protected:
  void SetUp() override {
    FieldControlsTestBase::SetUp();
    state_->menu = true;
  }
  FieldDefinition &item(const char *label, int16_t group, int16_t itemKind = CTL_ITEM_PLAIN) {
    FieldDefinition &d = def(CTL_KIND_MENU_ITEM, int(defs_.size()) + 1, 1, 10, 1, 1, 0, group);
    text(d.label, label);
    d.itemKind = itemKind;
    return d;
  }
  FieldDefinition &popup(const char *label, int16_t tab, int16_t group = 0) {
    FieldDefinition &d = def(FM_CONTROL_RADIO_HOLDER, int(defs_.size()) + 1, 1, 10, 1, 1, tab, group);
    text(d.label, label);
    return d;
  }
  void build() {
    FieldDefinition &file = popup("&File", 100);
    FieldDefinition &open = item("Open\tCtrl+O", 100);
    FieldDefinition &automatic = item("Auto", 100, CTL_ITEM_CHECK);
    text(automatic.text4, "Y");
    text(automatic.text5, "N");
    FieldDefinition &separator = item("-", 100, CTL_ITEM_SEPARATOR);
    FieldDefinition &grey = item("Grey", 100);
    grey.record[CFR_FLAGS1] = 0x40;
    FieldDefinition &more = popup("More", 110, 100);
    more.variable = file.variable;  // a group hangs under a field bound as it is
    FieldDefinition &deep = item("Deep", 110);
    FieldDefinition &hidden = popup("&Hidden", 120);
    hidden.record[CFR_ATTRIBUTES] = FM_SHOW_SECRET;
    FieldDefinition &inner = item("Inner", 120);
    FieldDefinition &edit = popup("&Edit", 130);
    FieldDefinition &cut = item("Cu&t", 130);
    layout({{&file, ""}, {&open, ""}, {&automatic, "Y"}, {&separator, ""}, {&grey, ""}, {&more, ""},
            {&deep, ""}, {&hidden, ""}, {&inner, ""}, {&edit, ""}, {&cut, ""}});
  }
  enum { FILE_, OPEN, AUTO, SEPARATOR, GREY, MORE, DEEP, HIDDEN, INNER, EDIT, CUT };
  WND *platform() {
    WND *w = nullptr;
    WMGetPlatformWindow(window_, &w);
    return w;
  }
  Menu *bar() { return FMLive()->instances[0].ctl.bar; }
  static std::vector<std::string> texts(const MenuPopup *p) {
    std::vector<std::string> t;
    for (const MenuItem *i = p->items; i && i->text; ++i) t.push_back(i->text);
    return t;
  }
};

TEST_F(LanguageMenusTest, AMenuDefinitionBecomesTheBarOfTheOutputWindow) {
  build();
  ASSERT_NE(bar(), nullptr);
  EXPECT_EQ(GetMenu(platform()), bar());
  EXPECT_TRUE(FMLive()->menuBar);
  // The hidden pop-up is not on the bar.
  ASSERT_EQ(bar()->count, 2);
  EXPECT_EQ(textOf(bar()->popups[0].title), "&File");
  EXPECT_EQ(bar()->popups[0].id, 100);
  EXPECT_EQ(textOf(bar()->popups[1].title), "&Edit");
  const MenuPopup &file = bar()->popups[0];
  EXPECT_EQ(texts(&file), (std::vector<std::string>{"&Open", "&Auto", "\3", "&Grey", "&More"}));
  const MenuItem *items = file.items;
  EXPECT_EQ(textOf(items[0].shortcut), "Ctrl+O");
  EXPECT_EQ(items[0].id, field(OPEN)->definition->tabIndex) << "an item's id is its tab index";
  EXPECT_EQ(items[0].flags, 0u);
  EXPECT_EQ(items[1].flags, MNU_CHECK_ITEM | MNU_CHECKED) << "its value is the on-value";
  EXPECT_EQ(items[2].flags, MNU_SEPARATOR);
  EXPECT_EQ(items[3].flags, MNU_GREY);
  EXPECT_EQ(items[4].flags, MNU_ON_BAR | MNU_SUBMENU);
  ASSERT_NE(items[4].subMenu, nullptr);
  EXPECT_EQ(texts(items[4].subMenu), std::vector<std::string>{"&Deep"});
  EXPECT_EQ(texts(&bar()->popups[1]), std::vector<std::string>{"Cu&t"});
  // The hidden pop-up's items are built all the same.
  ASSERT_NE(field(HIDDEN)->ctl.popup, nullptr);
  EXPECT_EQ(texts(field(HIDDEN)->ctl.popup), std::vector<std::string>{"&Inner"});
  EXPECT_EQ(MNUBuildMnemonics(&FMLive()->instances[0]), "FHE");
  EXPECT_EQ(MNUItemPosition(field(GREY)), 3);
  EXPECT_EQ(MNUItemPosition(field(FILE_)), -1) << "a pop-up group is no menu item";
  // The bar stands on the window's top row below the caption.
  DispatchAll();
  const std::vector<std::string> grid = ScreenGrid();
  WND *p = platform();
  EXPECT_NE(grid[size_t(p->top + 1)].find("File"), std::string::npos) << grid[size_t(p->top + 1)];
}

TEST_F(LanguageMenusTest, ItemsAreHiddenShownAndGreyedAndTheBarGoesWithTheMenu) {
  build();
  FieldInstance *open = field(OPEN), *automatic = field(AUTO), *edit = field(EDIT);
  open->display |= FM_SHOW_SECRET;
  FMSetOwnLevel(automatic, FM_LEVEL_DISABLED);
  edit->display |= FM_SHOW_SECRET;
  MNUSetItemStates();
  EXPECT_EQ(texts(&bar()->popups[0]), (std::vector<std::string>{"&Auto", "\3", "&Grey", "&More"}));
  EXPECT_NE(bar()->popups[0].items[0].flags & MNU_GREY, 0u);
  EXPECT_EQ(bar()->count, 1) << "a hidden pop-up leaves the bar";
  // Shown again at their visible places, put back.
  open->display &= uint8_t(~FM_SHOW_SECRET);
  edit->display &= uint8_t(~FM_SHOW_SECRET);
  MNUSetItemStates();
  ASSERT_EQ(texts(&bar()->popups[0]), (std::vector<std::string>{"&Open", "&Auto", "\3", "&Grey", "&More"}));
  EXPECT_NE(bar()->popups[0].items[0].flags & MNU_PUT_BACK, 0u);
  ASSERT_EQ(bar()->count, 2);
  EXPECT_EQ(texts(&bar()->popups[1]), std::vector<std::string>{"Cu&t"}) << "its items come back with it";
  // The window's open form takes the menu-bar state of the open menu.
  auto formState = FMNewRuntimeState(false, false);
  FormBuffer form;
  form.state = formState.get();
  MNUShareMenuBarState(&buffer_, &form);
  EXPECT_FALSE(formState->menuBar) << "a form not open takes nothing";
  form.open = 1;
  MNUShareMenuBarState(&buffer_, &form);
  EXPECT_FALSE(formState->menuBar) << "nor from a menu not open";
  buffer_.open = 1;
  MNUShareMenuBarState(&buffer_, &form);
  EXPECT_TRUE(formState->menuBar);
  // The menu's close removes the bar from the window, and the form's.
  FMCloseInstance(false);
  EXPECT_EQ(GetMenu(platform()), nullptr);
  EXPECT_FALSE(FMLive()->menuBar);
  MNUShareMenuBarState(&buffer_, &form);
  EXPECT_FALSE(formState->menuBar);
  MNUShareMenuBarState(nullptr, &form);
  EXPECT_FALSE(formState->menuBar);
  buffer_.open = 0;
}

TEST_F(LanguageMenusTest, AChosenItemComesBackAsTheMenuCommandWithItsTabIndex) {
  build();
  const long id = field(CUT)->definition->tabIndex;
  MSG m{};
  m.window = platform();
  m.message = WM_COMMAND;
  m.wparam = id;
  WMInputRecord r;
  EXPECT_EQ(WMMapPlatformMessage(&r, m, 0, 2, 0), WMI_WINDOW);
  EXPECT_EQ(r.key, WMK_MENUCOMMAND);
  EXPECT_EQ(r.character, id);
}

// The exit command asks in a Yes/No box answered by injected keys.
class ExitCommandTest : public FieldControlsTestBase {
 protected:
  static std::deque<int> &keys() { return ProvidedKeys::keys(); }
  void SetUp() override {
    FieldControlsTestBase::SetUp();
    WSResetMessageBoxSetting();
    ProvidedKeys::start({});
    RTSetHangupPending(0);
    WSSetMessageBoxObserver(observe);
    seen().clear();
  }
  void TearDown() override {
    RTSetHangupPending(0);
    WSSetMessageBoxObserver(nullptr);
    ProvidedKeys::stop();
    FieldControlsTestBase::TearDown();
  }
  static std::vector<std::string> &seen() {
    static std::vector<std::string> s;
    return s;
  }
  static void observe(const char *text, const char *caption) {
    seen().push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
  }
};

TEST_F(ExitCommandTest, YesHandsTheHangUpToTheSignalHandlerAndNoChangesNothing) {
  keys() = {KEY_TAB, KEY_ACCEPT};  // No
  MNUCmdExit();
  EXPECT_EQ(RTHangupPending(), 0);
  EXPECT_EQ(seen(), std::vector<std::string>{"Exit application?: Exit application?"});
  keys() = {KEY_ACCEPT};  // Yes, the default
  MNUCmdExit();
  EXPECT_EQ(RTHangupPending(), 1);
}

TEST_F(ExitCommandTest, TheErrorBoxsExitButtonRunsIt) {
  ASSERT_EQ(WSHooks().MNUCmdExit, &MNUCmdExit);
  keys() = {KEY_TAB, KEY_ACCEPT, KEY_ACCEPT};  // E&xit Vak, then Yes
  EXPECT_EQ(MessageBox("Failed", "Error", MB_OKEXIT, 1), MB_RESULT_OK);
  EXPECT_EQ(RTHangupPending(), 1);
  EXPECT_EQ(seen(), (std::vector<std::string>{"Error: Failed", "Exit application?: Exit application?"}));
}

}  // namespace
