// Drawing an open display: every field with its prompt, its value through
// its mask, its fill character and colours (the agent's window cells and
// the interactive program's terminal, compared with goldens in
// tests/forms/golden/), the scroll marks, a multi-line field re-flowed, the
// check that every instance exists; the tab order in each navigation mode,
// the field search, the field at a position, the requested field and the
// current-field highlight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/display/field_display.h"
#include "forms/display/field_search.h"
#include "forms/statements/form_exec.h"
#include "open_display_fixture.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Field indexes passed to setValue() and field() count every entry handed to makeForm(), prompts
// included. A test therefore has to keep its list order and its indexes together: inserting a
// prompt at the front shifts all of them by one.
class FieldDisplayTest : public OpenDisplayTest {
 protected:
  // Prompts and fields of the three kinds, one coloured, one with a fill.
  FormRuntimeState *makeOrderForm() {
    // Each data field is passed right after its prompt, so the data fields take the odd indexes 1,
    // 3, 5 and 7 that are filled below.
    TestFormField name{.row = 1, .column = 8, .width = 10, .fill = '_'};
    TestFormField amount{.row = 2, .column = 8, .width = 10, .kind = MSK_KIND_NUMERIC, .picture = "ZZZ,ZZ9.99"};
    TestFormField date{.row = 3, .column = 8, .width = 10, .kind = MSK_KIND_DATE, .picture = "MM/DD/YYYY"};
    TestFormField city{.row = 4, .column = 8, .width = 8, .fill = '.', .foreground = 4, .background = 2};
    FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .prompt = "Name:"}, name,
                                    TestFormField{.row = 2, .column = 1, .prompt = "Amount:"}, amount,
                                    TestFormField{.row = 3, .column = 1, .prompt = "Date:"}, date,
                                    TestFormField{.row = 4, .column = 1, .prompt = "City:"}, city});
    // Values are given in stored form and not as they appear on the screen. The number comes
    // without separators and the date as year, month, day digits; turning "20261218" into
    // MM/DD/YYYY order is left to the masks when the form is displayed.
    setValue(1, "Ann");
    setValue(3, "1234.5");
    setValue(5, "20261218");
    setValue(7, "Oslo");
    return s;
  }
};

TEST_F(FieldDisplayTest, TheFormIsDrawnInItsWindowWithMasksFillAndColours) {
  makeOrderForm();
  ASSERT_EQ(display(), 0);
  expectGolden(windowRows(), "display_form.txt");
  // The coloured field's cells carry its colours, the fill too; a field
  // without colours takes the window's own (0 in its cells).
  for (int c = 8; c <= 15; ++c) {
    // The city field covers columns 8 to 15, but "Oslo" reaches only column 11. Columns 12 to 15
    // hold the '.' fill, so running to 15 is what proves that the fill is coloured as well.
    EXPECT_EQ(cell(4, c).foreground, 4) << c;
    EXPECT_EQ(cell(4, c).background, 2) << c;
  }
  EXPECT_EQ(cell(1, 8).foreground, 0);
  // Column 17 is the last cell of the name field (8 + 10 - 1), well past "Ann", so the fill has to
  // reach the end of the field and not just follow the text.
  EXPECT_EQ(cell(1, 17).character, '_');
  EXPECT_EQ(FMShown().displayed, true);
}

TEST_F(FieldDisplayTest, TheInteractiveProgramDrawsTheSameScreenOnTheTerminal) {
  WMSetProgram(WMProgram::Interactive);
  makeOrderForm();
  // Whatever was recorded while the form was being made is dropped, so that only the output of
  // display() counts.
  runs.clear();
  ASSERT_EQ(display(), 0);
  // This is the same golden file as in the window test. A change that affects only one of the two
  // drawing paths makes one of the tests fail, and regenerating the file for one path changes what
  // the other must produce.
  expectGolden(terminalRows(), "display_form.txt");
}

TEST_F(FieldDisplayTest, AScrolledFieldShowsItsScrollMarksWhileEditable) {
  const std::string text = "abcdefghijklmnopqrstuvwxy";  // 25 characters
  // With 25 characters in 10 cells, offset 5 exposes "fghijklmno"; the marks then take the place
  // of the first and last cells, giving "<ghijklmn>". Offset 15 is the furthest one (25 - 10): it
  // exposes "pqrstuvwxy", and only the p gives way to a mark.
  struct Case {
    uint8_t flags1;
    int16_t scroll;
    std::string shown;
  } cases[] = {
      {0, 5, "<ghijklmn>"},                       // scrolled by 5: both marks
      {0, 0, "abcdefghi>"},                       // not scrolled: the right mark only
      {FM_DEF_PROTECTED, 5, "fghijklmno"},        // not editable: no marks
      {0, 15, "<qrstuvwxy"},                      // at the end: nothing lies beyond
  };
  for (const Case &c : cases) {
    makeForm({TestFormField{.row = 2, .column = 3, .width = 10, .length = 25, .flags1 = c.flags1}});
    setValue(0, text);
    // The offset lives in the field instance, not in its definition, so it can only be set once
    // makeForm() has built the instance, and it must be set before the drawing.
    field(0).scroll = c.scroll;
    ASSERT_EQ(display(), 0);
    // Row 2 is element 1 of the list, and the two blanks in front are columns 1 and 2 before the
    // field.
    EXPECT_EQ(windowRows().at(1), "  " + c.shown) << c.scroll << " " << int(c.flags1);
    // The window outlives the form of one case, so it is emptied before the next one is drawn.
    WMClearWindow(window_, 1, 0);
  }
}

TEST_F(FieldDisplayTest, AMultiLineFieldIsReflowedIntoItsLines) {
  // The three lines hold ten characters each. "hello wonderful" and "wonderful world" both need
  // fifteen, so no two words can share a line and each takes a line of its own.
  makeForm({TestFormField{.row = 1, .column = 2, .width = 10, .height = 3, .fill = '.', .justify = FM_JUSTIFY_WRAP}});
  setValue(0, "hello wonderful world");
  ASSERT_EQ(display(), 0);
  expectGolden(windowRows(), "multi_line.txt");
}

TEST_F(FieldDisplayTest, InvisibleAndSecretFieldsShowBlanks) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 6, .fill = '_', .attributes = FM_SHOW_INVISIBLE},
            TestFormField{.row = 2, .column = 1, .width = 6, .fill = '_', .attributes = FM_SHOW_SECRET}});
  // Both fields get the same value and the same fill, so a difference between the two rows can
  // come only from their attributes.
  setValue(0, "abc");
  setValue(1, "abc");
  ASSERT_EQ(display(), 0);
  // Invisible: blanks over the whole field; secret: blanks for the text,
  // the fill after it.
  EXPECT_EQ(windowRows(), (std::vector<std::string>{"", "   ___"}));
}

TEST_F(FieldDisplayTest, ADisplayFieldIsJustifiedInItsCells) {
  // The text takes 5 of the 10 cells. Right justification puts all 5 spare cells in front, while
  // code 4 puts 2 there, which is half of 5 rounded down.
  struct Case {
    uint8_t justify;
    std::string row;
  } cases[] = {{0, "Total"}, {FM_JUSTIFY_RIGHT, "     Total"}, {4, "  Total"}};
  for (const Case &c : cases) {
    makeForm({TestFormField{.length = 10, .prompt = "Total", .justify = c.justify}});
    ASSERT_EQ(display(), 0);
    EXPECT_EQ(windowRows().at(0), c.row) << int(c.justify);
    WMClearWindow(window_, 1, 0);
    // The next pass builds another form, so the one just checked is evicted from the cache in
    // addition to clearing the window.
    FMCacheEvict(buffer_, 0, FM_EVICT_OBJECT, 0, 0);
  }
}

TEST_F(FieldDisplayTest, AFramedFormShowsItsFieldsFromTheFormLevelInstanceDown) {
  // The flag has to be set before makeForm(), because the instance tree checked below is already
  // built when that call returns.
  FMLive()->windowed = true;
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .width = 5, .sequence = 1},
                                  TestFormField{.row = 2, .column = 1, .width = 5, .sequence = 2}});
  ASSERT_EQ(s->instances[0].children.size(), 2u) << "both hang under the form-level instance";
  setValue(0, "one");
  setValue(1, "two");
  ASSERT_EQ(display(), 0);
  EXPECT_EQ(windowRows(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(field(0).category, 1);
}

TEST_F(FieldDisplayTest, ADisplayWithoutAllItsInstancesIsRefused) {
  makeOrderForm();
  // The definition now claims one field more than there are instances, which is the mismatch that
  // the display has to notice.
  buffer_->fieldCount = int16_t(buffer_->fieldCount + 1);
  // The index starts at 0 so that the -1 expected below can only have been written by
  // FMDisplayForm().
  int index = 0;
  EXPECT_EQ(FMDisplayForm(buffer_, FMDisplayRequest{}, 0, &index), FM_ERR_FIELD_COUNT);
  EXPECT_EQ(index, -1);
  // An empty window shows that the count is checked before the first field is drawn; a check made
  // during the drawing would leave part of the form on the screen.
  EXPECT_TRUE(windowRows().empty()) << "nothing is drawn";
}

TEST_F(FieldDisplayTest, TheStatementsMessageStandsOnTheLastRow) {
  makeOrderForm();
  FMDisplayRequest request;
  request.message = "Saved.";
  int index = 0;
  ASSERT_EQ(FMDisplayForm(buffer_, request, 0, &index), 0);
  // The window has 24 rows, so its last one is element 23.
  EXPECT_EQ(windowRows().at(23), "Saved.");
}

// Tab order.

TEST_F(FieldDisplayTest, TheTableIsSortedByTabOrderKeyInEachNavigationMode) {
  // Four fields in a square, given in an order of their own; numbers and
  // tab indexes reversed.
  const std::vector<TestFormField> fields = {
      TestFormField{.row = 2, .column = 20, .width = 4, .number = 1, .sequence = 1},
      TestFormField{.row = 1, .column = 20, .width = 4, .number = 2, .sequence = 2},
      TestFormField{.row = 2, .column = 1, .width = 4, .number = 3, .sequence = 3},
      TestFormField{.row = 1, .column = 1, .width = 4, .number = 4, .sequence = 4},
  };
  // Rows mode compares the row first and the column second, columns mode the other way round.
  // Numbers 1 to 4 belong to (2,20), (1,20), (2,1) and (1,1), and the sequences run the same way,
  // so the last two modes expect the same list, the reverse of the one for rows mode.
  struct Case {
    int mode;
    std::vector<std::pair<int, int>> order;  // (row, column) in table order
  } cases[] = {
      {FM_NAV_ROWS, {{1, 1}, {1, 20}, {2, 1}, {2, 20}}},
      {FM_NAV_COLUMNS, {{1, 1}, {2, 1}, {1, 20}, {2, 20}}},
      {FM_NAV_NUMBERS, {{2, 20}, {1, 20}, {2, 1}, {1, 1}}},
      {FM_NAV_TAB_INDEX, {{2, 20}, {1, 20}, {2, 1}, {1, 1}}},
  };
  for (const Case &c : cases) {
    // The mode must be in place before makeForm(): nothing here sorts the table afterwards, so the
    // order read below is the one made while the form was built.
    FMLive()->navigation = uint8_t(c.mode);
    FormRuntimeState *s = makeForm(fields);
    std::vector<std::pair<int, int>> got;
    // Only the first nextInstance entries of the table are read, as these are the ones that stand
    // for instances of this form.
    for (int i = 0; i < s->nextInstance; ++i) got.emplace_back(s->table[size_t(i)]->row, s->table[size_t(i)]->column);
    EXPECT_EQ(got, c.order) << "mode " << c.mode;
    FMCacheEvict(buffer_, 0, FM_EVICT_OBJECT, 0, 0);
  }
}

TEST_F(FieldDisplayTest, EqualKeysAreOrderedByTheirCells) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 3, .column = 5, .width = 2}, TestFormField{.row = 1, .column = 9, .width = 2},
                                  TestFormField{.row = 1, .column = 2, .width = 2}});
  // Giving all three the same key after the form is built leaves the sort nothing but the cells to
  // go by: first the row, then the column, so (1,2), (1,9), (3,5).
  for (int i = 0; i < s->nextInstance; ++i) s->table[size_t(i)]->tabKey = 7;
  FMSortFields();
  EXPECT_EQ(s->table[0]->column, 2);
  EXPECT_EQ(s->table[1]->column, 9);
  EXPECT_EQ(s->table[2]->row, 3);
}

// The field search.

TEST_F(FieldDisplayTest, TabForwardOnTheLastEnterableFieldWrapsToTheFirst) {
  // Both positioning modes must agree here, although the search may reach the field by different
  // means.
  for (int positioning : {1, 2}) {
    FMLive()->positioning = uint8_t(positioning);
    FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .prompt = "A:"},
                                    TestFormField{.row = 1, .column = 4, .width = 5},
                                    TestFormField{.row = 2, .column = 4, .width = 5},
                                    TestFormField{.row = 3, .column = 4, .width = 5, .flags1 = FM_DEF_PROTECTED}});
    // Only table entries 1 and 2 can be entered: entry 0 is a prompt and entry 3 is protected.
    // Going forward from 2 must therefore pass over 3, wrap, and pass over 0 before it stops at 1.
    FMSetCurrentField(2);  // the field of row 2, the last enterable one
    ASSERT_EQ(s->table[2]->row, 2);
    FieldInstance *f = FMFindNextField(FM_KEY_TABFORWARD);
    ASSERT_NE(f, nullptr) << positioning;
    EXPECT_EQ(f->row, 1) << positioning;
    // The search does more than return the field. It also makes it current and moves the cursor to
    // its first cell, so a caller need not do either.
    EXPECT_EQ(s->current, 1);
    EXPECT_EQ(s->edit.cursorRow, 1);
    EXPECT_EQ(s->edit.cursorColumn, 4);
    // And back again.
    f = FMFindNextField(FM_KEY_TABBACK);
    ASSERT_NE(f, nullptr);
    // Backwards from entry 1 the same two entries are passed over in the other direction, ending
    // at 2 again.
    EXPECT_EQ(f->row, 2) << positioning;
    FMCacheEvict(buffer_, 0, FM_EVICT_OBJECT, 0, 0);
  }
}

TEST_F(FieldDisplayTest, WithNoEnterableFieldTheCursorGoesHome) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 5, .column = 1, .prompt = "Only:"},
                                  TestFormField{.row = 5, .column = 7, .width = 5, .flags1 = FM_DEF_PROTECTED}});
  // The cursor starts away from the home cell, so finding it at 1,1 proves that the failed search
  // moved it.
  s->edit.cursorRow = 5;
  s->edit.cursorColumn = 9;
  EXPECT_EQ(FMFindNextField(FM_KEY_TABFORWARD), nullptr);
  EXPECT_EQ(s->edit.cursorRow, 1);
  EXPECT_EQ(s->edit.cursorColumn, 1);
  EXPECT_EQ(s->current, -1);
  EXPECT_EQ(s->display.hit, -1);
}

TEST_F(FieldDisplayTest, TheGeometricSearchTakesTheNearestFieldToTheRightThenBelow) {
  FMLive()->positioning = 1;
  // The fields are listed out of screen order on purpose: column 30 comes before column 10 and
  // column 5 before column 2. A search that followed the list would give other answers than those
  // below.
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .width = 4}, TestFormField{.row = 1, .column = 30, .width = 4},
                                  TestFormField{.row = 1, .column = 10, .width = 4}, TestFormField{.row = 3, .column = 5, .width = 4},
                                  TestFormField{.row = 3, .column = 2, .width = 4}});
  struct Case {
    int row, column, key;
    int foundRow, foundColumn;
  } cases[] = {
      {1, 1, FM_KEY_TABFORWARD, 1, 10},  // right on the same row, the nearest
      {1, 10, FM_KEY_TABFORWARD, 1, 30},
      {1, 30, FM_KEY_TABFORWARD, 3, 2},  // none to the right: the nearest row below, leftmost
      {3, 5, FM_KEY_TABFORWARD, 1, 1},   // nothing after: the first in screen order
      {3, 2, FM_KEY_TABBACK, 1, 30},     // none to the left: the row above, rightmost
      {1, 1, FM_KEY_TABBACK, 3, 5},      // nothing before: the last in screen order
  };
  for (const Case &c : cases) {
    // Without a current field the search has only the cursor cell to start from, so each case is
    // independent of the field that the case before it found.
    s->current = -1;
    s->edit.cursorRow = c.row;
    s->edit.cursorColumn = c.column;
    FieldInstance *f = FMFindNextField(c.key);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::make_pair(int(f->row), int(f->column)), std::make_pair(c.foundRow, c.foundColumn))
        << c.row << "," << c.column << " key " << c.key;
  }
}

TEST_F(FieldDisplayTest, TheCursorLandsByKindAndScroll) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .width = 6},
                                  TestFormField{.row = 2, .column = 1, .width = 6, .kind = MSK_KIND_NUMERIC},
                                  TestFormField{.row = 3, .column = 1, .width = 6, .length = 20}});
  field(2).scroll = 4;
  // A text is entered on its first cell and a number on its last, column 6. The third field is
  // scrolled by 4, so its first cell holds the scroll mark and the cursor goes to column 2. Going
  // back to the end lands on the last cell even in a text.
  struct Case {
    int from, key, column;
  } cases[] = {{-1, 0, 1}, {0, 0, 6}, {1, 0, 2}, {1, FM_KEY_BACK_TO_END, 6}, {-1, FM_KEY_LAST_FIELD, 2}};
  for (const Case &c : cases) {
    s->current = c.from;
    FieldInstance *f = FMFindNextField(c.key);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(s->edit.cursorColumn, c.column) << c.from << " key " << c.key;
    // The position counts cells from 0 at the field's left edge and leaves the scroll offset out:
    // column 2 gives 1 even in the field scrolled by 4.
    EXPECT_EQ(s->edit.position, c.column - 1);
  }
}

TEST_F(FieldDisplayTest, TheFieldAtAPositionIsTheEnterableOneThatHoldsIt) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .prompt = "Name:"},
                                  TestFormField{.row = 1, .column = 7, .width = 10},
                                  TestFormField{.row = 3, .column = 7, .width = 10, .height = 2},
                                  TestFormField{.row = 6, .column = 7, .width = 10, .flags1 = FM_DEF_DISABLED}});
  // A field at column 7 with width 10 ends at column 16, so 17 already misses it. Row 4 is the
  // second line of the field that begins on row 3, and the hit is that field. Cell (1,2) lies on a
  // prompt and (6,8) on a disabled field, so both count as empty.
  struct Case {
    int row, column, result, hitRow;
  } cases[] = {{1, 7, FM_FOUND, 1}, {1, 16, FM_FOUND, 1}, {1, 17, FM_NOT_FOUND, 0}, {1, 2, FM_NOT_FOUND, 0},
               {4, 9, FM_FOUND, 3}, {6, 8, FM_NOT_FOUND, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(FMFindFieldAt(c.row, c.column), c.result) << c.row << "," << c.column;
    if (c.result == FM_FOUND) EXPECT_EQ(s->table[size_t(s->display.hit)]->row, c.hitRow);
    else EXPECT_EQ(s->display.hit, -1);
  }
}

TEST_F(FieldDisplayTest, ARequestedFieldBecomesCurrentWhenEnterable) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .width = 5, .number = 1},
                                  TestFormField{.row = 2, .column = 1, .width = 5, .number = 2},
                                  TestFormField{.row = 3, .column = 1, .width = 5, .flags1 = FM_DEF_PROTECTED}});
  // A request is stored as an index into the table and not as a pointer, hence the conversion.
  s->requested = FMInstanceIndex(&field(1));
  FieldInstance *f = FMGotoRequestedField();
  ASSERT_EQ(f, &field(1));
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(s->display.hit, 1);
  // The event reports the field's number, 2, and not its table index, which is 1 here.
  EXPECT_EQ(s->display.eventField, 2);
  EXPECT_EQ(s->display.eventOccurrence, 0);
  EXPECT_TRUE(s->edit.freshEntry);
  EXPECT_EQ(s->edit.cursorRow, 2);
  // A protected field is not made current; none requested gives none.
  s->requested = FMInstanceIndex(&field(2));
  // A refused request leaves the current field as it was, which the next check confirms.
  EXPECT_EQ(FMGotoRequestedField(), nullptr);
  EXPECT_EQ(s->current, 1);
  s->requested = -1;
  EXPECT_EQ(FMGotoRequestedField(), nullptr);
  // Clearing: no current field, no event numbers.
  EXPECT_EQ(FMSetCurrentField(-1), nullptr);
  EXPECT_EQ(s->display.eventField, -1);
  // The whole field state forgotten.
  s->requested = FMInstanceIndex(&field(0));
  s->current = 0;
  s->display.highlighted = s->display.messageShown = FMInstanceIndex(&field(0));
  FMClearFieldState();
  EXPECT_EQ(s->requested, -1);
  EXPECT_EQ(s->current, -1);
  // The cleared state has two kinds of resting value: -1 for the requested and the current field,
  // 0 for the highlighted field and the one with a message.
  EXPECT_EQ(s->display.highlighted, 0);
  EXPECT_EQ(s->display.messageShown, 0);
  EXPECT_EQ(s->insertMode, 2) << "not framed";
}

TEST_F(FieldDisplayTest, TheCurrentFieldCarriesTheHighlightAndGivesItBackWhenItLeaves) {
  FormRuntimeState *s = makeForm({TestFormField{.row = 1, .column = 1, .width = 4, .background = 3},
                                  TestFormField{.row = 2, .column = 1, .width = 4}});
  setValue(0, "ab");
  setValue(1, "cd");
  ASSERT_EQ(display(), 0);
  // The highlight is switched on only after the first drawing, so the form starts out with its
  // plain colours in the cells.
  s->display.highlightActive = true;
  s->display.highlightBackground = 6;
  s->display.highlightDisplay = 4;  // reverse
  FMShowCurrentField(&field(0));
  EXPECT_EQ(cell(1, 1).background, 6);
  EXPECT_EQ(cell(1, 1).attribute & 4, 4);
  // The second field has no background of its own, and it must stay at 0 while the highlight is on
  // the first.
  EXPECT_EQ(cell(2, 1).background, 0);
  FMShowCurrentField(&field(1));
  EXPECT_EQ(cell(1, 1).background, 3) << "its own colour back";
  EXPECT_EQ(cell(1, 1).attribute & 4, 0);
  EXPECT_EQ(cell(2, 1).background, 6);
  // The highlight must not remain in the instance. Once it has moved on, the field still holds its
  // own background 3, from which later drawings take their colour.
  EXPECT_EQ(field(0).background, 3);
  EXPECT_EQ(s->display.highlighted, FMInstanceIndex(&field(1)));
}

TEST_F(FieldDisplayTest, AScrolledFieldLeftByTheHighlightGoesBackToItsStart) {
  makeForm({TestFormField{.row = 1, .column = 1, .width = 4, .length = 10}, TestFormField{.row = 2, .column = 1, .width = 4}});
  setValue(0, "abcdefghij");
  FMShowCurrentField(&field(0));
  field(0).scroll = 3;
  FMShowCurrentField(&field(1));
  // Offset 3 would show the text from the d. Leaving the field sets it back to 0, and the row is
  // drawn again from the a, with a mark in the fourth cell because ten characters do not fit in
  // four.
  EXPECT_EQ(field(0).scroll, 0);
  EXPECT_EQ(windowRows().at(0), "abc>");
}

}  // namespace

namespace {

TEST_F(FieldDisplayTest, FormDisplayInTheInteractiveProgramShowsTheOpenForm) {
  WMSetProgram(WMProgram::Interactive);
  makeOrderForm();
  runs.clear();
  // The statement node is assembled byte by byte as the executor reads it, with 16-bit values low
  // byte first. It starts zeroed, so the bytes not written below are 0.
  uint8_t n[FormDisplayNode::kSize] = {};
  BYTPut16LE(n, XS_FORM_DISPLAY);
  BYTPut16LE(n + 2, TR_NULL_HANDLE);
  BYTPut16LE(n + FormDisplayNode::kInput, TR_NULL_HANDLE);
  BYTPut16LE(n + FormDisplayNode::kOperand, TR_NULL_HANDLE);  // no field list
  // The error code belongs to the context and outlives a statement, so it is cleared first; the
  // check afterwards then speaks for this statement alone.
  TRCurrentContext()->errorCode = 0;
  FMExecFormStatement(TRAllocCopy(n, FormDisplayNode::kSize));
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  // Running the statement must give the very screen that the direct display() call gives, hence
  // the same golden file.
  expectGolden(terminalRows(), "display_form.txt");
}

}  // namespace
