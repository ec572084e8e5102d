// The painter's command interpreter: the capacities, initialising and
// freeing, the further flag, the hit test and the letters that do nothing
// yet; and the moves of tagged fields.
#include <gtest/gtest.h>

#include "painter_fixture.h"
#include "vakrun/mob_command.h"

namespace {

class PainterCommands : public PainterTest {};

TEST_F(PainterCommands, CommandDReportsTheCapacities) {
  ASSERT_EQ(command('I'), 0);
  ASSERT_EQ(command('d'), 0);
  std::string expected = commandImage();
  EXPECT_EQ(expected.substr(15, 4), std::string("\1" "201"));
  EXPECT_EQ(expected.substr(19, 4), std::string("\1  5"));
  EXPECT_EQ(expected.substr(0, 2), std::string("\1" "0"));
  // Other option values: (2 x 37 + 11 - 9) / 2 and (2 x 9 + 1 - 1) / 2.
  MOBConfigure("37", "9");
  ASSERT_EQ(command('I'), 0);
  ASSERT_EQ(command('d'), 0);
  EXPECT_EQ(MOBData().state.fieldNumber, 38);
  EXPECT_EQ(MOBData().state.formNumber, 9);
}

TEST_F(PainterCommands, EveryLetterButIWaitsForI) {
  for (char letter : {'F', 'S', 'R', 'b', 'd', 'e', 'f', '1', 'x'}) {
    ESFILE f = openSet("9997 ");
    std::string cmd = commandImage();
    put(cmd, MOB_CMD_LETTER, 1, std::string(1, letter));
    put(cmd, MOB_CMD_NAME, 10, "Changed");
    EXPECT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), EC_MOB_NOT_INITIALISED) << letter;
    const std::string now = commandImage();
    EXPECT_EQ(now[1], '0') << letter;
    EXPECT_EQ(now.substr(3, 7), std::string(7, ' ')) << letter;  // nothing taken
  }
  EXPECT_FALSE(MOBData().state.initialised);
}

TEST_F(PainterCommands, ILoadsTheDefaultsAndClearsTheFurtherFlag) {
  ASSERT_EQ(command('I'), 0);
  EXPECT_TRUE(MOBData().state.initialised);
  EXPECT_EQ(MOBData().state.status, 'P');  // no vakfddef.tab in the work folder
  ASSERT_EQ(command('e'), 0);
  EXPECT_TRUE(MOBData().state.further);
  ASSERT_EQ(command('f'), 0);
  EXPECT_FALSE(MOBData().state.further);
  ASSERT_EQ(command('e'), 0);
  const int slot = add("9999 ", fieldImage("Kept", 0, 1, 1));
  ASSERT_EQ(command('I'), 0);  // already initialised: the fields stay
  EXPECT_FALSE(MOBData().state.further);
  EXPECT_NE(MOBField(slot), nullptr);
  EXPECT_EQ(commandImage()[1], '0');
}

TEST_F(PainterCommands, FFreesEverythingItTook) {
  const int64_t before = MEMLiveBlocks();
  ASSERT_EQ(command('I'), 0);
  for (int i = 0; i < 5; ++i) {
    std::string m = fieldImage("F" + std::to_string(i), 0, 1, 1);
    put(m, MOB_FLD_TEXTS + 2 * 257, 256, "value");
    put(m, MOB_FLD_TEXTS + 4 * 257, 256, "fifth");
    add("9999 ", m);
    add("9998 ", formImage(i, 1, 1));
  }
  ESFILE f = openSet("9999 ");
  RecordAddress two;
  two.TblockNum = 1;
  two.TOffset = 2;
  ASSERT_EQ(EIODelete(&f, two), 0);
  ESFILE g = openSet("9998 ");
  ASSERT_EQ(EIODelete(&g, two), 0);
  EXPECT_GT(MEMLiveBlocks(), before);
  ASSERT_EQ(command('F'), 0);
  EXPECT_EQ(MEMLiveBlocks(), before);
  EXPECT_FALSE(MOBData().state.initialised);
  int16_t rc = 0;
  openSet("9999 ", &rc);
  EXPECT_EQ(rc, EC_MOB_NOT_INITIALISED);
  EXPECT_EQ(command('d'), EC_MOB_NOT_INITIALISED);
  // An open sub-file of a set is refused as well.
  RecordAddress at;
  uint8_t image[MOB_FIELD_IMAGE];
  int length = MOB_FIELD_IMAGE;
  EXPECT_EQ(EIONext(&f, &at, image, &length), EC_MOB_NOT_INITIALISED);
}

TEST_F(PainterCommands, BHitsAFieldInEveryRepetition) {
  ASSERT_EQ(command('I'), 0);
  // Form 7 at row 3, column 5, two repetitions down and two across; its
  // fields reach row 2 and column 10 of the form: repetitions every 2 rows
  // and 10 columns.
  add("9998 ", formImage(7, 3, 5, 2, 2));
  std::string name = fieldImage("Name", 7, 3, 5, 4, 1);
  put(name, MOB_FLD_ROW, 3, "  1");
  put(name, MOB_FLD_COLUMN, 3, "  1");
  put(name, MOB_FLD_NUMBER, 3, "  1");
  add("9999 ", name);
  std::string frame = fieldImage("Frame", 7, 3, 5, 3, 2);
  put(frame, MOB_FLD_TYPE, 1, "B");
  put(frame, MOB_FLD_ROW, 3, "  1");
  put(frame, MOB_FLD_COLUMN, 3, "  8");
  put(frame, MOB_FLD_NUMBER, 3, "  2");
  add("9999 ", frame);
  struct Case {
    int field, row, column;
    char status;
  } cases[] = {
      {1, 3, 5, 'N'},  {1, 3, 8, 'N'},  {1, 3, 9, 'F'},  {1, 5, 5, 'N'},  {1, 3, 15, 'N'}, {1, 5, 18, 'N'},
      {1, 4, 5, 'F'},  {1, 7, 5, 'F'},  {1, 3, 25, 'F'}, {2, 3, 12, 'N'}, {2, 4, 14, 'N'}, {2, 3, 13, 'N'},
      {2, 6, 23, 'N'}, {9, 3, 5, 'F'},
  };
  for (const Case &c : cases) {
    ESFILE f = openSet("9997 ");
    std::string cmd = commandImage();
    put(cmd, MOB_CMD_LETTER, 1, "b");
    setNumber(cmd, MOB_CMD_FIELD, 3, c.field);
    setNumber(cmd, MOB_CMD_FORM, 3, 7);
    setNumber(cmd, MOB_CMD_ROW, 3, c.row);
    setNumber(cmd, MOB_CMD_COLUMN, 3, c.column);
    ASSERT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), 0);
    EXPECT_EQ(MOBData().state.status, c.status) << c.field << " at " << c.row << ", " << c.column;
  }
  // The box's inside is no hit (its border is, above): row 4 of the
  // repetition's rows 3 to 4 is its bottom border; a 3 x 3 box has one
  // inner cell.
  std::string big = fieldImage("Big", 8, 10, 10, 3, 3);
  put(big, MOB_FLD_TYPE, 1, "B");
  put(big, MOB_FLD_NUMBER, 3, "  1");
  put(big, MOB_FLD_ROW, 3, "  1");
  put(big, MOB_FLD_COLUMN, 3, "  1");
  add("9998 ", formImage(8, 10, 10));
  add("9999 ", big);
  for (int column : {10, 11, 12}) {
    ESFILE f = openSet("9997 ");
    std::string cmd = commandImage();
    put(cmd, MOB_CMD_LETTER, 1, "b");
    setNumber(cmd, MOB_CMD_FIELD, 3, 1);
    setNumber(cmd, MOB_CMD_FORM, 3, 8);
    setNumber(cmd, MOB_CMD_ROW, 3, 11);
    setNumber(cmd, MOB_CMD_COLUMN, 3, column);
    ASSERT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), 0);
    EXPECT_EQ(MOBData().state.status, column == 11 ? 'F' : 'N') << column;
  }
}

// Commands 3 and 7 name their field by the form and field numbers: without
// that field the status is F and nothing else changes.
TEST_F(PainterCommands, EditingAFieldThatIsNotThereGivesStatusF) {
  ASSERT_EQ(command('I'), 0);
  add("9999 ", fieldImage("F", 0, 1, 1));
  const std::string field = read("9999 ", 0, MOB_FIELD_IMAGE);
  for (char letter : {'3', '7'}) {
    ESFILE f = openSet("9997 ");
    std::string cmd = commandImage();
    put(cmd, MOB_CMD_LETTER, 1, std::string(1, letter));
    put(cmd, MOB_CMD_STATUS, 1, "Q");
    setNumber(cmd, MOB_CMD_FIELD, 3, 1);
    setNumber(cmd, MOB_CMD_FORM, 3, 8);
    ASSERT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), 0) << letter;
    std::string expected = cmd;
    expected[1] = '0';
    expected[MOB_CMD_STATUS] = 'F';
    EXPECT_EQ(commandImage(), expected) << letter;
    EXPECT_EQ(read("9999 ", 0, MOB_FIELD_IMAGE), field) << letter;
  }
}

TEST_F(PainterCommands, ShiftingTaggedFieldsStopsAtTheCanvasEdge) {
  ASSERT_EQ(command('I'), 0);
  add("9998 ", formImage(1, 1, 1));
  const int a = add("9999 ", fieldImage("A", 1, 2, 3));
  const int b = add("9999 ", fieldImage("B", 1, 1, 9));
  const int slots[] = {a, b};
  MOBData().state.cursorRow = 5;
  MOBData().state.cursorColumn = 6;
  int dr = 0, dc = 0, ok = -1;
  // UP: B is on row 1, so neither moves and the cursor stays.
  for (int mode : {1, 0}) {
    MOBShiftFields(slots, 2, KC_UP, &dr, &dc, &ok, mode);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(dr, -1);
    EXPECT_EQ(MOBField(a)->row, 2);
    EXPECT_EQ(MOBField(a)->numbers[MOB_N_CANVAS_ROW], 2);
    EXPECT_EQ(MOBField(b)->row, 1);
    EXPECT_EQ(MOBData().state.cursorRow, 5);
  }
  // DOWN moves both and the cursor.
  MOBShiftFields(slots, 2, KC_DOWN, &dr, &dc, &ok, 1);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(MOBField(a)->row, 3);
  EXPECT_EQ(MOBField(b)->row, 2);
  EXPECT_EQ(MOBData().state.cursorRow, 6);
  // Mode 0 moves the canvas positions; RIGHT up to the last column.
  MOBShiftFields(slots, 2, KC_RIGHT, &dr, &dc, &ok, 0);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(MOBField(b)->numbers[MOB_N_CANVAS_COLUMN], 10);
  EXPECT_EQ(MOBField(b)->column, 9);
  EXPECT_EQ(MOBData().state.cursorColumn, 7);
  MOBField(b)->numbers[MOB_N_CANVAS_COLUMN] = 76;  // its last column 80
  MOBShiftFields(slots, 2, KC_RIGHT, &dr, &dc, &ok, 0);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(MOBField(a)->numbers[MOB_N_CANVAS_COLUMN], 4);
}

}  // namespace
