// The controls of a framed window's fields: the constructor of each control
// kind, geometry from cells and twips, colours, label and mnemonic,
// protection, values both ways (check boxes, lists, scroll bars, numeric
// edit boxes), a failed constructor, the tree destroyed with the form, the
// list fill and the answers to the window system.
#include <gtest/gtest.h>

#include "field_controls_fixture.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_attributes.h"
#include "forms/fields/twip_settings.h"
#include "forms/masks/display_masks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/screen/window_device.h"
#include "windows/window_hooks.h"
#include "windows/window_state.h"

namespace {

// Adds nothing to its base; it gives the tests below their suite name. A test takes definitions
// from def(), changes them before layout() builds the controls from them, and then reads the
// instances through field(n), counted in layout order. The references from def() stay good while
// more definitions are added, because defs_ is a deque that grows only at its end. Tests that loop
// over cases lay out a new form per round, so field(0) has to be fetched again after each
// layout().
class FieldControlsTest : public FieldControlsTestBase {};

// The kind alone does not settle the control: kind 3 gives a check box with style 1 and a radio
// button with style 2, kind 7 a list box or a combo box, and kind 11 a graphic with style 1 but
// nothing with styles 3 and 5. A field without a control is a normal result, so the error code
// must be 0 in those rounds too.
TEST_F(FieldControlsTest, EachControlKindGetsItsConstructor) {
  struct Case {
    int16_t kind;
    uint8_t style;
    int cls;  // 0: no control
  } cases[] = {
      {1, 1, CLS_TEXT},      {2, 1, CLS_EDITBOX},       {3, 1, CLS_VAKCHECKBOX}, {3, 2, CLS_VAKRADIOBUTTON},
      {4, 1, CLS_BUTTON},    {6, 1, CLS_FRAME},         {9, 1, CLS_FRAME},       {7, 1, CLS_LISTBOX},
      {7, 2, CLS_COMBOBOX},  {8, 1, CLS_COMBOBOX},      {10, 1, CLS_BUTTON},     {11, 1, CLS_GRAPHIC},
      {11, 3, 0},            {11, 5, 0},                {12, 1, 0},              {13, 1, CLS_SCROLLBAR},
      {14, 1, 0},
  };
  for (const Case &c : cases) {
    FieldDefinition &d = def(c.kind, 3, 5, 10, 1, 10);
    d.control.style = c.style;
    // The error code lives in the context and not in the form, so it is cleared per round;
    // otherwise an error of an earlier case could be taken for one of this layout.
    TRCurrentContext()->errorCode = 0;
    layout({{&d, ""}});
    FieldInstance *f = field(0);
    EXPECT_EQ(TRCurrentContext()->errorCode, 0) << c.kind << "/" << int(c.style);
    if (c.cls == 0) {
      EXPECT_EQ(windowOf(f), nullptr) << c.kind << "/" << int(c.style);
      // Without a control there is no window to read, and the checks below would go through a null
      // pointer.
      continue;
    }
    ASSERT_NE(windowOf(f), nullptr) << c.kind << "/" << int(c.style);
    EXPECT_EQ(windowOf(f)->windowClass, c.cls) << c.kind << "/" << int(c.style);
    const DialogItem *item = windowOf(f)->formItem;
    ASSERT_NE(item, nullptr);
    // The link runs both ways: the field holds its window in controlWindow, and the window's
    // dialog item points back to the field.
    EXPECT_EQ(item->field, f);
    // Placed at the field's cells, 0-based in the window's client area.
    EXPECT_EQ(item->x, 4) << c.kind;
    EXPECT_EQ(item->y, 2) << c.kind;
  }
}

// In the table a row of 500 twips gives y 2 and 630 gives y 3; a column of 1000 gives x 10 and
// 1060 gives x 11. The two error cases still end with a usable place: a missing position becomes
// 1, 1 and a missing size becomes 8 by 1, with FM_ERR_NO_CELLS raised beside it.
TEST_F(FieldControlsTest, ThePlaceComesFromTheCellsOrTheTwips) {
  struct Case {
    const char *name;
    int row, column, width, height;
    int32_t twipRow, twipColumn, twipHeight, twipWidth;
    int x, y, w, h, raised;
  } cases[] = {
      {"cells", 3, 5, 10, 1, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, 4, 2, 10, 1, 0},
      {"twips without cells", 0, 0, 0, 0, 500, 1000, 250, 800, 10, 2, 9, 1, 0},
      {"more than half a cell counts", 0, 0, 0, 0, 630, 1060, 250, 800, 11, 3, 9, 1, 0},
      {"neither cells nor twips", 0, 0, 10, 1, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, 1, 1, 10, 1,
       FM_ERR_NO_CELLS},
      {"no width", 3, 5, 0, 0, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, FD_NOT_GIVEN, 4, 2, 8, 1, FM_ERR_NO_CELLS},
  };
  for (const Case &c : cases) {
    FieldDefinition &d = def(CTL_KIND_EDIT, c.row, c.column, c.width, c.height, 10);
    // The order differs from that of the cells: the twips go row, column, height, width, while the
    // cells go row, column, width, height. Swapping the last two would exchange the sizes without
    // any error.
    const int32_t twips[4] = {c.twipRow, c.twipColumn, c.twipHeight, c.twipWidth};
    // Overwrites the four FD_NOT_GIVEN entries that def() stored, 4 bytes apart from CFR_PLACE1.
    // It has to happen before layout(), which works the place out.
    for (int i = 0; i < 4; ++i) BYTPut32LE(d.record + CFR_PLACE1 + 4 * i, uint32_t(twips[i]));
    TRCurrentContext()->errorCode = 0;
    layout({{&d, ""}});
    const FMControlState &s = field(0)->ctl;
    EXPECT_EQ(std::vector<int>({s.x, s.y, s.width, s.height}), std::vector<int>({c.x, c.y, c.w, c.h})) << c.name;
    EXPECT_EQ(TRCurrentContext()->errorCode, c.raised) << c.name;
  }
}

// Three fields cover the three sources of a colour: the button falls back to its system slots, the
// first edit box has none of its own and inherits both, and the last one has its own foreground
// but inherits its background.
TEST_F(FieldControlsTest, APushButtonWithoutColoursTakesItsSlotsAndOthersInherit) {
  FieldDefinition &button = def(CTL_KIND_BUTTON, 1, 1, 8, 1, 8);
  FieldDefinition &edit = def(CTL_KIND_EDIT, 2, 1, 8, 1, 8);
  FieldDefinition &red = def(CTL_KIND_EDIT, 3, 1, 8, 1, 8);
  red.record[CFR_FOREGROUND] = 4;
  red.record[CFR_BACKGROUND] = 127;
  layout({{&button, ""}, {&edit, ""}, {&red, ""}});
  FieldInstance *b = field(0), *e = field(1), *r = field(2);
  EXPECT_EQ(b->attributes.foreground, GetSysColor(FM_BUTTON_FOREGROUND_SLOT));
  EXPECT_EQ(b->attributes.background, GetSysColor(FM_BUTTON_BACKGROUND_SLOT));
  // The slot colours count as the button's own, so neither inherit flag may be set.
  EXPECT_EQ(b->ctl.flags & (CTL_FLAG_INHERIT_FOREGROUND | CTL_FLAG_INHERIT_BACKGROUND), 0);
  EXPECT_EQ(CTLFieldColour(b, windowOf(b), 1), GetSysColor(FM_BUTTON_FOREGROUND_SLOT));
  EXPECT_NE(e->ctl.flags & CTL_FLAG_INHERIT_FOREGROUND, 0);
  EXPECT_NE(e->ctl.flags & CTL_FLAG_INHERIT_BACKGROUND, 0);
  // The number in the record is an index for GetSysColor, not a colour itself: 4 is stored as
  // GetSysColor(4).
  EXPECT_EQ(r->attributes.foreground, GetSysColor(4));
  EXPECT_EQ(CTLFieldColour(r, windowOf(r), 1), GetSysColor(4));
  EXPECT_NE(r->ctl.flags & CTL_FLAG_INHERIT_BACKGROUND, 0) << "127 is none: inherited";
  // An inherited colour is repainted with its parent; an own one is not.
  EXPECT_EQ(CTLRepaintIfFlagged(r, windowOf(r), 0), 1);
  // The last argument picks the colour, 1 for the foreground and 0 for the background. The same
  // field therefore answers 1 for its inherited background and 0 for its own foreground.
  EXPECT_EQ(CTLRepaintIfFlagged(r, windowOf(r), 1), 0);
  // Without a field: 16 and 1; other questions 0.
  EXPECT_EQ(CTLFieldColour(nullptr, nullptr, 1), 16);
  EXPECT_EQ(CTLFieldColour(nullptr, nullptr, 0), 1);
  EXPECT_EQ(CTLFieldColour(b, windowOf(b), 2), 0);
}

// The letter after a single & becomes the mnemonic, while the stored label keeps the & as written.
// A doubled && stands for the character itself, so "Fish && chips" has no mnemonic and gives 0.
TEST_F(FieldControlsTest, TheLabelGivesTheCaptionAndTheMnemonic) {
  FieldDefinition &d = def(CTL_KIND_CHECK, 1, 1, 12, 1, 1);
  text(d.label, "&Married");
  FieldDefinition &plain = def(CTL_KIND_TEXT, 2, 1, 12, 1, 12);
  text(plain.label, "Fish && chips");
  layout({{&d, ""}, {&plain, ""}});
  EXPECT_EQ(field(0)->attributes.mnemonic, 'M');
  EXPECT_EQ(field(0)->attributes.label, "&Married");
  EXPECT_EQ(field(1)->attributes.mnemonic, 0);
}

// Taking the value back normalises it: "y" matches the on-value "Y" and returns as "Y". An empty
// value returns as "?" when the third state is allowed, and as the off-value "N" when it is not.
TEST_F(FieldControlsTest, ACheckBoxShowsItsOnValueInAnyCaseAndTheThirdStateWhenEmpty) {
  struct Case {
    const char *value;
    bool thirdState;
    int state;
    const char *back;  // the value taken back from the control
  } cases[] = {
      {"Y", false, 1, "Y"}, {"y", false, 1, "Y"}, {"N", false, 0, "N"},
      {"", true, 2, "?"},   {"", false, 0, "N"},
  };
  for (const Case &c : cases) {
    FieldDefinition &d = def(CTL_KIND_CHECK, 1, 1, 6, 1, 1);
    // text4 holds the on-value and text5 the off-value; the state is found by comparing the
    // field's value with them.
    text(d.text4, "Y");
    text(d.text5, "N");
    d.control.thirdState = c.thirdState;
    d.control.thirdValue = "?";
    layout({{&d, c.value}});
    FieldInstance *f = field(0);
    EXPECT_EQ(f->attributes.checkState, c.state) << c.value;
    // The state is held twice, in the field's attributes and in the window, and the two must
    // agree.
    EXPECT_EQ(SendMessage(windowOf(f), BM_GETCHECK, 0, 0), c.state) << c.value;
    ASSERT_EQ(CTLGetValue(f), 1);
    EXPECT_EQ(valueOf(f), c.back) << c.value;
  }
}

TEST_F(FieldControlsTest, AnEscapedSemicolonStaysInItsItem) {
  // The backslash is dropped once it has protected its semicolon, and blanks around an item are
  // trimmed, so " Paris " becomes "Paris". An empty string gives no items, not one empty item.
  EXPECT_EQ(CTLSplitItems("Rome\\;Milan; Paris ;Oslo"), (std::vector<std::string>{"Rome;Milan", "Paris", "Oslo"}));
  EXPECT_EQ(CTLSplitItems(""), std::vector<std::string>{});
  FieldDefinition &d = def(CTL_KIND_LIST, 1, 1, 12, 4, 12);
  d.control.items = "first\\;part;second";
  text(d.defaultText, "SECOND");
  layout({{&d, "second"}});  // as the load gives it: the default, in any case
  FieldInstance *f = field(0);
  ASSERT_NE(windowOf(f), nullptr);
  EXPECT_EQ(f->ctl.itemCount, 2);
  char item[256] = {};
  SendMessage(windowOf(f), LB_GETTEXT, reinterpret_cast<long>(item), 0);
  EXPECT_STREQ(item, "first;part");
  EXPECT_EQ(f->attributes.currentItem, 1) << "the value's item is current";
  // The value selects its item; taking it back gives the item's text.
  std::memcpy(f->value, "first;part  ", 12);
  // The field is 12 characters long, so "first;part" is filled with two blanks; the match with the
  // 10-character item must ignore them.
  CTLPutValue(f);
  EXPECT_EQ(f->attributes.currentItem, 0);
  // The buffer is blanked first so that the text compared below can only have come from the
  // control.
  std::memset(f->value, ' ', 12);
  ASSERT_EQ(CTLGetValue(f), 1);
  EXPECT_EQ(valueOf(f), "first;part  ");
}

TEST_F(FieldControlsTest, AListOfFileOrDirectoryNamesFillsFromTheFileLists) {
  TempDir dir;
  // Declared after dir, so it is destroyed before it. The pattern "*.txt" has no path, so the list
  // is filled from whatever directory is current.
  ScopedChdir here(dir.path());
  dir.write("a.txt", "");
  dir.write("b.txt", "");
  dir.write("c.doc", "");
  struct Case {
    uint8_t style;
    const char *value;
    std::vector<std::string> items;
  } cases[] = {{5, "*.txt", {"a.txt", "b.txt"}}, {4, "", {".."}}};
  // Style 5 lists files and takes the field's value as the pattern, which leaves c.doc out. Style
  // 4 lists directories: with an empty value only ".." appears, and none of the three files.
  for (const Case &c : cases) {
    FieldDefinition &d = def(CTL_KIND_LIST, 1, 1, 20, 6, 20);
    d.control.style = c.style;
    layout({{&d, c.value}});
    FieldInstance *f = field(0);
    ASSERT_NE(windowOf(f), nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < windowOf(f)->lineCount; ++i) {
      char item[256] = {};
      SendMessage(windowOf(f), LB_GETTEXT, reinterpret_cast<long>(item), i);
      items.push_back(item);
    }
    EXPECT_EQ(items, c.items) << int(c.style);
  }
}

// The value 500 lies above the maximum, so the bar stands at 100, and reading it back replaces the
// field's 500 with "100   ". The number comes back left-aligned and blank-filled, unlike that of a
// numeric edit box.
TEST_F(FieldControlsTest, AScrollBarKeepsItsValueInItsRange) {
  FieldDefinition &d = def(CTL_KIND_SCROLL_BAR, 1, 1, 20, 1, 6);
  d.control.scrollMinimum = 0;
  d.control.scrollMaximum = 100;
  layout({{&d, "500"}});
  FieldInstance *f = field(0);
  ASSERT_NE(windowOf(f), nullptr);
  EXPECT_EQ(windowOf(f)->sbPos, 100);
  EXPECT_EQ(f->ctl.height, 1) << "a horizontal bar is one row high";
  ASSERT_EQ(CTLGetValue(f), 1);
  EXPECT_EQ(valueOf(f), "100   ");
}

TEST_F(FieldControlsTest, EditBoxesShowTheirValueAndGiveItBack) {
  FieldDefinition &name = def(CTL_KIND_EDIT, 1, 1, 10, 1, 10);
  FieldDefinition &amount = def(CTL_KIND_EDIT, 2, 1, 8, 1, 8);
  // Replaces the kind 1 set by def(). This makes the box right-aligned and makes its value come
  // back right-aligned in the 8 characters.
  amount.record[CFR_KIND] = 2;  // numeric
  layout({{&name, "Ann"}, {&amount, "      42"}});
  FieldInstance *n = field(0), *a = field(1);
  EXPECT_EQ(controlText(n), "Ann");
  EXPECT_NE(windowOf(a)->style & WS_RIGHTALIGN, 0u) << "numbers are right-aligned";
  // A number shows the right-aligned part of its buffer: the last
  // value-length characters.
  a->valueLength = 2;
  CTLPutValue(a);
  EXPECT_EQ(controlText(a), "42");
  // WM_SETTEXT changes the window only; the field's buffer keeps the old value until CTLGetValue
  // copies the text over.
  SendMessage(windowOf(n), WM_SETTEXT, reinterpret_cast<long>("Bob"), 0);
  SendMessage(windowOf(a), WM_SETTEXT, reinterpret_cast<long>("17"), 0);
  ASSERT_EQ(CTLGetValue(n), 1);
  ASSERT_EQ(CTLGetValue(a), 1);
  EXPECT_EQ(valueOf(n), "Bob       ");
  EXPECT_EQ(valueOf(a), "      17");
  EXPECT_EQ(a->valueLength, 2);
  // A value not from the control stays.
  n->ctl.flags |= CTL_FLAG_NOT_FROM_CONTROL;
  // The 0 says that nothing was taken over, as opposed to the 1 of a real transfer.
  EXPECT_EQ(CTLGetValue(n), 0);
}

// An editable box with a display mask shows the mask and takes its value
// from the input positions; a protected one shows its plain value.
TEST_F(FieldControlsTest, AnEditBoxWithADisplayMaskKeepsItsCaretOnThePlaceholders) {
  // The box is 14 wide for a value of 10: the mask has 10 placeholders and four fixed characters,
  // the two brackets, the blank and the hyphen.
  FieldDefinition &phone = def(CTL_KIND_EDIT, 1, 1, 14, 1, 10);
  phone.record[CFR_FLAGS2] |= FM_DEF_PLACEHOLDER_ONLY;
  text(phone.displayMask, "(\?\?\?) \?\?\?-\?\?\?\?");
  FieldDefinition &shown = def(CTL_KIND_EDIT, 2, 1, 14, 1, 10);
  shown.record[CFR_FLAGS2] |= FM_DEF_PLACEHOLDER_ONLY;
  text(shown.displayMask, "(\?\?\?) \?\?\?-\?\?\?\?");
  layout({{&phone, "555"}, {&shown, "555"}});
  CTLPutValues();  // as the load after the open
  FieldInstance *p = field(0), *q = field(1);
  // Protection is set after the layout, so the value has to be put again before the control
  // changes from the mask to the plain text.
  FMSetOwnLevel(q, FM_LEVEL_PROTECTED);
  CTLPutValue(q);
  EXPECT_EQ(controlText(p), "(555) \?\?\?-\?\?\?\?") << "the mask is longer than the value";
  EXPECT_EQ(controlText(q), "555");
  EXPECT_EQ(q->show.control, nullptr) << "no mask for a protected box";
  EXPECT_EQ(p->show.control, windowOf(p));
  // "555" fills positions 1 to 3; position 4 is the bracket and 5 the blank, so the first free
  // placeholder is 6.
  EXPECT_EQ(WSGetKeptCaret(p), 6);
  // The seven digits go in as single keys. After the third one the caret has to step over the
  // hyphen at position 9, or "4" would not land at 10.
  for (char c : std::string("1234567")) SendMessage(windowOf(p), WM_KEYDOWN, uint8_t(c), 0);
  EXPECT_EQ(controlText(p), "(555) 123-4567");
  SendMessage(windowOf(p), WM_KEYDOWN, KEY_DELETE, 0);
  EXPECT_EQ(controlText(p), "(555) 123-4567") << "the mask refuses the delete key";
  ASSERT_EQ(CTLGetValue(p), 1);
  // Only the placeholders are collected: the 14 characters shown give the 10 of the value.
  EXPECT_EQ(valueOf(p), "5551234567");
  // The box goes with the form, and the mask with it.
  CTLDestroyTree(&FMLive()->instances[0]);
  EXPECT_EQ(p->show.control, nullptr);
  EXPECT_FALSE(FMMaskState(*p) & MSK_STATE_MASK_BUILT);
}

// Disabled and inactive are different things. Level 3 sets WS_DISABLED and makes the field
// inactive though it is still shown; an invisible field is inactive without WS_DISABLED, and its
// window exists all the same. Secret changes only the password style.
TEST_F(FieldControlsTest, ProtectionSecretAndInvisibleReachTheControl) {
  struct Case {
    const char *name;
    uint8_t flags1, attributes;
    bool disabled, password, shown, inactive;
  } cases[] = {
      {"plain", 0, 0, false, false, true, false},
      {"disabled (level 3)", 0x40, 0, true, false, true, true},
      {"secret", 0, FM_SHOW_SECRET, false, true, true, false},
      {"invisible", 0, FM_SHOW_INVISIBLE, false, false, false, true},
  };
  for (const Case &c : cases) {
    FieldDefinition &d = def(CTL_KIND_EDIT, 1, 1, 10, 1, 10);
    d.record[CFR_FLAGS1] = c.flags1;
    d.record[CFR_ATTRIBUTES] = c.attributes;
    layout({{&d, ""}});
    FieldInstance *f = field(0);
    ASSERT_NE(windowOf(f), nullptr) << c.name;
    EXPECT_EQ((windowOf(f)->style & WS_DISABLED) != 0, c.disabled) << c.name;
    EXPECT_EQ((windowOf(f)->style & WS_PASSWORD) != 0, c.password) << c.name;
    EXPECT_EQ(CTLShowWithParent(f), c.shown) << c.name;
    EXPECT_EQ(CTLFieldInactive(f), c.inactive) << c.name;
  }
}

TEST_F(FieldControlsTest, AFieldWhoseConstructorFailedStillTakesPart) {
  FieldDefinition &d = def(CTL_KIND_EDIT, 1, 1, 10, 1, 10);
  layout({{&d, "Ann"}});
  FieldInstance *f = field(0);
  // Kept because the failed creation below clears the field's controlWindow; after that the test
  // has no other way to reach the first window and destroy it.
  WND *first = windowOf(f);
  // A second creation finds no free slot in the form's item table.
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(CTLCreateForField(f), 0);
  EXPECT_EQ(TRCurrentContext()->errorCode, CTL_ERR_CONSTRUCTOR);
  EXPECT_EQ(windowOf(f), nullptr);
  // With no window both calls must do nothing: the put has no target, and the get returns 0 and
  // leaves "Ann" in the buffer.
  CTLPutValue(f);
  EXPECT_EQ(CTLGetValue(f), 0);
  EXPECT_EQ(valueOf(f), "Ann       ");
  DestroyWindow(first);
}

TEST_F(FieldControlsTest, TheTreeGoesWithTheForm) {
  // The group has tab index 10, and the members name that number as their group, which is how they
  // find their parent.
  FieldDefinition &group = def(CTL_KIND_RADIO_GROUP, 1, 1, 20, 4, 1, 10);
  FieldDefinition &one = def(CTL_KIND_CHECK, 2, 2, 8, 1, 1, 11, 10);
  FieldDefinition &two = def(CTL_KIND_CHECK, 3, 2, 8, 1, 1, 12, 10);
  // The group and its members share one variable, so the one value "B" is compared with the
  // on-values "A" and "B" and checks only the second button.
  one.variable = two.variable = group.variable;
  one.itemKind = two.itemKind = CTL_ITEM_CHECK;
  one.control.style = two.control.style = 2;
  text(one.text4, "A");
  text(two.text4, "B");
  layout({{&group, "B"}, {&one, "B"}, {&two, "B"}});
  FieldInstance *g = field(0), *a = field(1), *b = field(2);
  ASSERT_EQ(a->parent, g);
  ASSERT_NE(windowOf(a), nullptr);
  EXPECT_EQ(windowOf(a)->parent, windowOf(g)) << "a member lives in its group's control";
  // The group's value checks the member whose on-value it is.
  EXPECT_EQ(a->attributes.checkState, 0);
  EXPECT_EQ(b->attributes.checkState, 1);
  EXPECT_EQ(g->attributes.checkedMembers, std::vector<FieldInstance *>{b});
  b->attributes.label = "own";
  b->attributes.labelOwn = true;
  // The pointers are copied before the close, since the fields they are read from belong to the
  // form being closed.
  std::vector<WND *> windows = {windowOf(g), windowOf(a), windowOf(b)};
  FMCloseInstance(false);
  for (WND *w : windows) EXPECT_FALSE(WSIsLive(w));
}

TEST_F(FieldControlsTest, AListFillReplacesTheItemsOfListsAndCombosOnly) {
  FieldDefinition &list = def(CTL_KIND_LIST, 1, 1, 12, 4, 12);
  FieldDefinition &edit = def(CTL_KIND_EDIT, 6, 1, 12, 1, 12);
  list.control.items = "old";
  layout({{&list, ""}, {&edit, ""}});
  FieldInstance *f = field(0);
  // The list is addressed by its variable, not by its instance. The index -1 replaces the
  // contents: "old" is gone and the count is 3, not 4.
  EXPECT_EQ(CTLFillList(list.variable, {"Ann", "Bob", "Cid"}, -1), 0);
  EXPECT_EQ(f->ctl.itemCount, 3);
  char item[256] = {};
  SendMessage(windowOf(f), LB_GETTEXT, reinterpret_cast<long>(item), 0);
  EXPECT_STREQ(item, "Ann");
  EXPECT_EQ(CTLFillList(list.variable, {"Dan"}, 2), 0) << "from an index: appended";
  EXPECT_EQ(f->ctl.itemCount, 4);
  // An edit box refuses the fill with an error code as the return value.
  EXPECT_EQ(CTLFillList(edit.variable, {"x"}, -1), CTL_ERR_NOT_LIST);
  EXPECT_TRUE(CTLIsListFill(list.variable, 2)) << "filled from a list statement";
  EXPECT_FALSE(CTLIsListFill(edit.variable, 1));
}

// The flags do not map to the same bit positions: 1 gives 2, 2 gives 1, 4 gives 8 and 0x10 gives 4
// and also sets the list mark. Combined, 0x17 gives 2 + 1 + 8 + 4 = 15 with the mark set.
TEST_F(FieldControlsTest, TheStyleBitsOfACellAndTheKeptCaret) {
  struct Case {
    int flags, bits, list;
  } fromFlags[] = {{0, 0, 0}, {4, 8, 0}, {0x10, 4, 1}, {2, 1, 0}, {1, 2, 0}, {0x17, 15, 1}};
  for (const Case &c : fromFlags) {
    // Both start at -1, a value no case expects, so an output that is not written shows up.
    int bits = -1, list = -1;
    CTLStyleBitsFromFlags(c.flags, &bits, &list);
    EXPECT_EQ(bits, c.bits) << c.flags;
    EXPECT_EQ(list, c.list) << c.flags;
  }
  FieldDefinition &d = def(CTL_KIND_EDIT, 1, 1, 10, 1, 10);
  d.record[CFR_ATTRIBUTES] = FM_SHOW_REVERSE | FM_SHOW_UNDERLINE;
  layout({{&d, "abc"}});
  FieldInstance *f = field(0);
  int bits = 0, list = 0;
  CTLFieldStyleBits(f, &bits, &list);
  EXPECT_EQ(bits, 4 | 8);
  EXPECT_EQ(list, 1);
  EXPECT_EQ(CTLRestoreCaret(f), 0) << "no caret kept";
  // The control mask keeps the caret; the restore puts it into the control.
  FMSetMaskState(*f, MSK_STATE_MASK_BUILT);
  // This field has no display mask, so the mask state is set by hand above to have a kept caret at
  // all.
  WSSetKeptCaret(f, 2);
  EXPECT_EQ(WSGetKeptCaret(f), 2);
  EXPECT_EQ(WSRestoreCaret(f), 1);
  const long selection = SendMessage(static_cast<WND *>(f->attributes.controlWindow), EM_GETSEL, 0, 0);
  // EM_GETSEL packs the start into the low 16 bits and the end into the high ones. A caret kept at
  // 2 comes back as the selection 2 to 3, the one character under it.
  EXPECT_EQ(selection & 0xffff, 2);
  EXPECT_EQ(selection >> 16, 3);
  // A null field is a valid question and counts as not being a list.
  EXPECT_TRUE(WSIsListField(nullptr) == false);
}

}  // namespace
