// Editing a painter field's data value on the canvas with scripted keys:
// the answers of the one-key edit by key and place, the field growing as
// it is typed past its right edge (and then by rows at the canvas edge),
// command 7 putting the old value back on ESCAPE, command 3 marking the
// field gone, clipping it to the cursor or narrowing it with its picture,
// the value laid out again after a growth, and the stretch's one
// highlighted segment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "forms/values/key_lists.h"
#include "painter_canvas_fixture.h"
#include "runtime/terminal/key_names.h"
#include "vakrun/mob_edit.h"

namespace {

constexpr int kF3 = KCFunctionKey(3), kF6 = KCFunctionKey(6);

class PainterEdit : public PainterReadKey {
 protected:
  void SetUp() override {
    PainterReadKey::SetUp();
    addForm(5, 2, 1);
    // On the canvas at row 2, columns 3 to 6.
    field = addField(5, 1, 1, 3, 4, 1, "ab");
  }
  // Commands 3 and 7 on field 1 of form 5.
  int16_t edit(char letter, const std::vector<int> &keys) {
    PainterState &s = MOBData().state;
    s.formNumber = 5;
    s.fieldNumber = 1;
    scriptKeys(keys);
    return run(letter);
  }
  PainterField *field = nullptr;
};

TEST_F(PainterEdit, TheAnswerOfEachKey) {
  struct Case {
    const char *what;
    std::vector<int> keys;  // the last gives the answer
    int row, column;        // the cursor before
    char answer;
    int width, height, rowAfter, columnAfter;
    uint8_t kind;
  } cases[] = {
      {"F6", {kF6}, 2, 4, '1', 4, 1, 2, 4, 0},
      {"ENTER", {KC_ENTER}, 2, 4, '1', 4, 1, 2, 4, 0},
      {"RETURN", {KC_RETURN}, 2, 4, '1', 4, 1, 2, 4, 0},
      {"F3", {kF3}, 2, 4, '0', 4, 1, 2, 4, 0},
      {"ESCAPE", {KC_ESCAPE}, 2, 4, '0', 4, 1, 2, 4, 0},
      {"RIGHT at the right edge widens", {KC_RIGHT}, 2, 6, '2', 5, 1, 2, 7, 0},
      {"DOWN at the bottom edge adds a row", {KC_DOWN}, 2, 4, '3', 4, 2, 3, 4, 0},
      {"DOWN: not for a numeric field", {KC_DOWN, KC_RETURN}, 2, 4, '1', 4, 1, 3, 4, MOB_KIND_NUMERIC},
      {"LEFT inside the field", {KC_LEFT}, 2, 5, '4', 4, 1, 2, 4, 0},
      {"LEFT at its left edge moves on", {KC_LEFT, KC_RETURN}, 2, 3, '1', 4, 1, 2, 2, 0},
      {"RIGHT inside moves on", {KC_RIGHT, KC_RETURN}, 2, 4, '1', 4, 1, 2, 5, 0},
      {"a key outside goes to the top left corner", {'x', KC_RETURN}, 5, 9, '1', 4, 1, 2, 3, 0},
  };
  PainterState &s = MOBData().state;
  for (const Case &c : cases) {
    field->width = 4;
    field->height = 1;
    field->displayLength = 4;
    field->kind = c.kind;
    s.cursorRow = int16_t(c.row);
    s.cursorColumn = int16_t(c.column);
    scriptKeys(c.keys);
    char answer = '?';
    ASSERT_EQ(MOBShowForm(&answer, slotOf(field)), 0) << c.what;
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(field->width, c.width) << c.what;
    EXPECT_EQ(field->height, c.height) << c.what;
    EXPECT_EQ(field->displayLength, c.width * c.height) << c.what;
    EXPECT_EQ(s.cursorRow, c.rowAfter) << c.what;
    EXPECT_EQ(s.cursorColumn, c.columnAfter) << c.what;
    EXPECT_TRUE(scriptedKeys().empty()) << c.what;
    EXPECT_EQ(value(field), "ab") << c.what;
  }
}

// The canvas is 10 wide: the field widens by one column per character
// typed at its right edge up to column 10, then takes a row, the last
// column of each row kept blank.
TEST_F(PainterEdit, TypingPastTheRightEdgeWidensThenAddsRows) {
  PainterState &s = MOBData().state;
  s.canvasWidth = 10;
  s.canvasHeight = 5;
  field->column = 7;
  field->width = 2;
  field->displayLength = 2;
  ASSERT_EQ(MOBSetText(&field->texts[MOB_VALUE], nullptr, 0), 0);
  struct Step {
    int key;
    int width, height, row, column;
    const char *value;
  } steps[] = {
      {'a', 2, 1, 2, 8, "a"},      {'b', 3, 1, 2, 9, "ab"},      {'c', 4, 1, 2, 10, "abc"},
      {'d', 4, 2, 3, 8, "abc d"},  {'e', 4, 2, 3, 9, "abc de"},  {'f', 4, 2, 3, 10, "abc def"},
      {'g', 4, 3, 4, 8, "abc def g"},
  };
  s.cursorRow = 2;
  s.cursorColumn = 7;
  for (const Step &st : steps) {
    scriptKeys({st.key, KC_RETURN});
    char answer = '?';
    ASSERT_EQ(MOBShowForm(&answer, slotOf(field)), 0);
    if (!scriptedKeys().empty()) {  // a growth answered before RETURN
      EXPECT_EQ(answer, '2') << char(st.key);
      scriptedKeys().clear();
    }
    EXPECT_EQ(field->width, st.width) << char(st.key);
    EXPECT_EQ(field->height, st.height) << char(st.key);
    EXPECT_EQ(s.cursorRow, st.row) << char(st.key);
    EXPECT_EQ(s.cursorColumn, st.column) << char(st.key);
    EXPECT_EQ(value(field), st.value) << char(st.key);
  }
  // The canvas shows the field's two rows.
  scriptKeys({KC_RETURN});
  char answer = '?';
  ASSERT_EQ(MOBShowForm(&answer, slotOf(field)), 0);
  const std::vector<std::string> rows = terminalRows();
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[1], "      abc");
  EXPECT_EQ(rows[2], "      def");
  EXPECT_EQ(rows[3], "      g");
}

TEST_F(PainterEdit, CommandSevenPutsTheValueBackOnEscape) {
  PainterState &s = MOBData().state;
  struct Case {
    int end;
    const char *value;
  } cases[] = {{KC_ESCAPE, "abcd"}, {kF3, "abcd"}, {KC_RETURN, "XYcd"}, {kF6, "XYcd"}};
  const TreePoolHandle front = TRGetFront(1);
  for (const Case &c : cases) {
    ASSERT_EQ(MOBSetText(&field->texts[MOB_VALUE], "abcd", 4), 0);
    field->letters[MOB_L_STATUS] = 'E';
    s.cursorRow = s.cursorColumn = 9;
    // The cursor starts at the field's canvas position: X and Y go to its
    // first two cells.
    ASSERT_EQ(edit('7', {'X', 'Y', c.end}), 0);
    EXPECT_EQ(value(field), c.value) << c.end;
    EXPECT_EQ(field->letters[MOB_L_STATUS], 'N') << c.end;
    EXPECT_EQ(s.cursorRow, 2) << c.end;
    EXPECT_EQ(s.cursorColumn, 3) << c.end;
    EXPECT_TRUE(scriptedKeys().empty());
    EXPECT_EQ(s.command, '0');
    EXPECT_EQ(TRGetFront(1), front);  // the builders gave back what they took
  }
}

// Command 3 starts at the field's bottom right corner.
TEST_F(PainterEdit, CommandThreeMarksClipsOrNarrowsTheField) {
  PainterState &s = MOBData().state;
  // ESCAPE: the field is gone.
  ASSERT_EQ(edit('3', {KC_ESCAPE}), 0);
  EXPECT_EQ(field->letters[MOB_L_PRESENCE], '0');
  EXPECT_EQ(s.cursorRow, 2);
  EXPECT_EQ(s.cursorColumn, 6);
  // RETURN: the field ends at the cursor (here one row up from its bottom
  // right corner), each row keeping what still fits.
  field->letters[MOB_L_PRESENCE] = '1';
  field->height = 2;
  field->displayLength = 8;
  ASSERT_EQ(MOBSetText(&field->texts[MOB_VALUE], "abcdefgh", 8), 0);
  ASSERT_EQ(edit('3', {KC_UP, KC_RETURN}), 0);
  EXPECT_EQ(field->width, 4);
  EXPECT_EQ(field->height, 1);
  EXPECT_EQ(value(field), "abcd");
  EXPECT_EQ(s.cursorRow, 2);
  EXPECT_EQ(s.cursorColumn, 6);
  // Typed on: the field grows with the value.
  ASSERT_EQ(edit('3', {'e', 'f', KC_RETURN}), 0);
  EXPECT_EQ(value(field), "abcef");
  EXPECT_EQ(field->width, 6);
  EXPECT_EQ(s.cursorColumn, 8);
}

// LEFT inside the field narrows it by a column and fits its picture: one
// with fewer than two digit positions goes, another is shortened.
TEST_F(PainterEdit, LeftInCommandThreeNarrowsAndFitsThePicture) {
  struct Case {
    const char *picture, *pictureAfter, *valueAfter;
  } cases[] = {{"ZZ9", "Z9", "23"}, {"?9?", "", "23"}};
  for (const Case &c : cases) {
    field->width = 3;
    field->displayLength = 3;
    field->letters[MOB_L_PRESENCE] = '1';
    ASSERT_EQ(MOBSetText(&field->texts[MOB_PICTURE], c.picture, 3), 0);
    ASSERT_EQ(MOBSetText(&field->texts[MOB_VALUE], "123", 3), 0);
    ASSERT_EQ(edit('3', {KC_LEFT, KC_RETURN}), 0);
    EXPECT_EQ(field->width, 2) << c.picture;
    const MOBText &p = field->texts[MOB_PICTURE];
    EXPECT_EQ(std::string(p.bytes ? p.bytes : "", size_t(p.length)), c.pictureAfter) << c.picture;
    EXPECT_EQ(value(field), c.valueAfter) << c.picture;
  }
}

// After a growth a numeric field's picture widens with it and its value
// is blank-filled to the new size.
TEST_F(PainterEdit, AGrowthLaysTheValueOutAgain) {
  field->kind = MOB_KIND_NUMERIC;
  field->justification = 3;
  field->width = 3;
  field->displayLength = 3;
  ASSERT_EQ(MOBSetText(&field->texts[MOB_PICTURE], "ZZ9", 3), 0);
  ASSERT_EQ(MOBSetText(&field->texts[MOB_VALUE], "12", 2), 0);
  // From the canvas position (column 3) to the right edge (column 5), then
  // one column more.
  ASSERT_EQ(edit('7', {KC_RIGHT, KC_RIGHT, KC_RIGHT, KC_RETURN}), 0);
  EXPECT_EQ(field->width, 4);
  const MOBText &p = field->texts[MOB_PICTURE];
  EXPECT_EQ(std::string(p.bytes, size_t(p.length)), "ZZZ9");
  EXPECT_EQ(value(field), "12  ");
}

// During a stretch (command 6) the stretched field is one segment over
// its cells, highlighted (attribute 16) and blank-filled; a box is drawn
// as eight otherwise.
TEST_F(PainterEdit, TheStretchedFieldIsOneHighlightedBlankSegment) {
  field->letters[MOB_L_PRESENCE] = '0';
  PainterField *box = addField(5, 2, 3, 3, 3, 3, "++++-=|!", MOB_SHAPE_BOX);
  box->fill = '.';
  PainterState &s = MOBData().state;
  s.cursorRow = 6;  // the box's bottom right corner
  s.cursorColumn = 5;
  const int16_t exitKey = int16_t(KCFunctionKey(10));
  auto instances = [] {
    std::vector<const FieldDefinition *> defs;
    FormRuntimeState *live = FMLive();
    for (int i = 0; i < live->nextInstance; ++i) defs.push_back(live->table[size_t(i)]->definition);
    return defs;
  };
  ASSERT_EQ(run('1'), 0);
  EXPECT_EQ(instances().size(), 8u);
  ASSERT_EQ(FMChangeKeyList(&FMLive()->exitKeys, 1, &exitKey, 1), 0);
  scriptKeys({KC_RIGHT, exitKey});
  ASSERT_EQ(run('6'), 0);
  EXPECT_EQ(box->width, 4);
  const std::vector<const FieldDefinition *> defs = instances();
  ASSERT_EQ(defs.size(), 1u);
  const uint8_t *r = defs[0]->record;
  EXPECT_EQ(r[CFR_ROW], 3);
  EXPECT_EQ(r[CFR_COLUMN], 3);
  EXPECT_EQ(r[CFR_WIDTH], 4);  // as far as the cursor
  EXPECT_EQ(r[CFR_HEIGHT], 3);
  EXPECT_EQ(r[CFR_ATTRIBUTES], 16);
  EXPECT_EQ(r[CFR_FILL], ' ');
  EXPECT_EQ(std::string(defs[0]->defaultText.text, size_t(defs[0]->defaultText.length)), std::string(12, ' '));
}

}  // namespace
