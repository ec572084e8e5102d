// The painter's checks, one status letter at a time: the settings and form
// size checks, the placement of a written field in its form with its undo,
// the size check in its order, the pattern and picture checks, and the
// namesake search.
#include <gtest/gtest.h>

#include "painter_fixture.h"
#include "stderr_capture.h"
#include "vakrun/mob_checks.h"
#include "vakrun/mob_command.h"
#include "vakrun/mob_validate.h"

namespace {

class PainterValidation : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    ASSERT_EQ(command('I'), 0);
  }
  // Form 1 at row 5, column 5 and a field of it at the canvas position.
  int formWithField(int down = 1, int across = 1) {
    add("9998 ", formImage(1, 5, 5, down, across));
    return addAt("A", 5, 5);
  }
  // A field of form 1 placed at the canvas position (status '1' through
  // an update, so that its place within the form is worked out).
  int addAt(const std::string &second, int row, int column, int width = 5, int height = 1) {
    const int slot = add("9999 ", fieldImage(second, 1, row, column, width, height));
    EXPECT_EQ(update("9999 ", slot, fieldImage(second, 1, row, column, width, height, '1')), 0);
    EXPECT_EQ(status(slot), 'N') << second;
    return slot;
  }
  static std::string settings(int row, int column, int width, int height) {
    std::string m = blank(MOB_SETTINGS_IMAGE);
    setNumber(m, MOB_SET_ROW, 3, row);
    setNumber(m, MOB_SET_COLUMN, 3, column);
    setNumber(m, MOB_SET_WIDTH, 3, width);
    setNumber(m, MOB_SET_HEIGHT, 3, height);
    put(m, MOB_SET_ATTRIBUTES, 6, "RIX");
    setNumber(m, MOB_SET_COLOUR1, 2, 3);
    setNumber(m, MOB_SET_COLOUR2, 2, 4);
    put(m, MOB_SET_FILL, 1, "*");
    put(m, MOB_SET_OPTION, 3, "Yes");
    put(m, MOB_SET_STATUS_ATTRIBUTES, 6, "N");
    setNumber(m, MOB_SET_STATUS_COLOUR1, 2, 5);
    setNumber(m, MOB_SET_STATUS_COLOUR2, 2, 6);
    put(m, MOB_SET_USER, 8, "mine");
    return m;
  }
  static MOBFieldImage image(const std::string &m) {
    MOBFieldImage i;
    EXPECT_EQ(MOBReadFieldImage(bytes(m), int(m.size()), &i), 0);
    return i;
  }
};

TEST_F(PainterValidation, SettingsMustFitTheScreenAndTheForms) {
  formWithField();  // form 1 reaches row 5 and column 9
  const PainterState &s = MOBData().state;
  EXPECT_EQ(update("9996 ", 0, settings(1, 1, 81, 24)), 0);
  EXPECT_EQ(s.status, '2');
  EXPECT_EQ(update("9996 ", 0, settings(2, 1, 80, 24)), 0);
  EXPECT_EQ(s.status, '2');
  EXPECT_EQ(update("9996 ", 0, settings(1, 1, 80, 4)), 0);
  EXPECT_EQ(s.status, '1');
  EXPECT_EQ(update("9996 ", 0, settings(1, 1, 8, 20)), 0);
  EXPECT_EQ(s.status, '1');
  EXPECT_EQ(s.canvasWidth, 80);
  EXPECT_EQ(s.canvasHeight, 24);
  EXPECT_EQ(update("9996 ", 0, settings(2, 3, 60, 20)), 0);
  EXPECT_EQ(s.status, 'N');
  EXPECT_EQ(s.canvasRow, 2);
  EXPECT_EQ(s.canvasColumn, 3);
  EXPECT_EQ(s.canvasWidth, 60);
  EXPECT_EQ(s.canvasHeight, 20);
  EXPECT_EQ(s.canvasAttributes, 0x10 | 4);
  EXPECT_EQ(s.colour1, 3);
  EXPECT_EQ(s.fill, '*');
  EXPECT_TRUE(s.option);
  EXPECT_EQ(s.statusColour2, 6);
  EXPECT_EQ(std::string(s.userText, 8), "mine    ");
}

TEST_F(PainterValidation, AFormWrittenWithStateOneIsSizeChecked) {
  formWithField();
  PainterForm &form = *MOBForm(0);
  // Row 22 with five repetitions down would end at row 26.
  EXPECT_EQ(update("9998 ", 0, formImage(1, 22, 5, 5, 1, '1')), 0);
  EXPECT_EQ(form.state, '1');
  EXPECT_EQ(form.row, 5);
  EXPECT_EQ(form.repeatDown, 1);
  EXPECT_EQ(update("9998 ", 0, formImage(1, 3, 6, 5, 1, '1')), 0);
  EXPECT_EQ(form.row, 3);
  EXPECT_EQ(form.column, 6);
  EXPECT_EQ(form.repeatDown, 5);
  // Without the letter no check is made.
  EXPECT_EQ(update("9998 ", 0, formImage(1, 22, 5, 5, 1, 'I')), 0);
  EXPECT_EQ(form.row, 22);
}

TEST_F(PainterValidation, AVariableFieldNeedsASecondName) {
  const int a = formWithField();
  std::string m = fieldImage("", 1, 6, 5, 5, 1, '2');
  put(m, MOB_FLD_NAME1, 18, "Other");
  EXPECT_EQ(update("9999 ", a, m), 0);
  EXPECT_EQ(status(a), '4');
  EXPECT_EQ(std::string(MOBField(a)->names[0], 3), "Emp");  // nothing else taken
  // Without the name test a blank name is no fault.
  EXPECT_EQ(update("9999 ", a, fieldImage("", 1, 6, 5, 5, 1, '1')), 0);
  EXPECT_EQ(status(a), 'N');
}

TEST_F(PainterValidation, AFieldNeedsItsForm) {
  const int a = formWithField();
  EXPECT_EQ(update("9999 ", a, fieldImage("A", 42, 6, 5, 5, 1, '1')), 0);
  EXPECT_EQ(status(a), '0');
  EXPECT_EQ(MOBField(a)->numbers[MOB_N_FORM], 1);
}

TEST_F(PainterValidation, AnOverlapUnlessABoxEnclosesTheOther) {
  formWithField();  // A: row 5, columns 5 to 9
  const int b = addAt("B", 10, 5);
  EXPECT_EQ(update("9999 ", b, fieldImage("B", 1, 5, 7, 5, 1, '1')), 0);
  EXPECT_EQ(status(b), '3');
  EXPECT_EQ(MOBField(b)->numbers[MOB_N_CANVAS_ROW], 10);  // not taken
  // Status '8' places over an overlap.
  EXPECT_EQ(update("9999 ", b, fieldImage("B", 1, 5, 7, 5, 1, '8')), 0);
  EXPECT_EQ(status(b), 'N');
  EXPECT_EQ(MOBField(b)->numbers[MOB_N_CANVAS_ROW], 5);
  // A box around a field, and a field put inside a box.
  std::string frame = fieldImage("Frame", 1, 12, 5, 12, 5);
  put(frame, MOB_FLD_TYPE, 1, "B");
  const int box = add("9999 ", frame);
  put(frame, MOB_FLD_LETTERS + 2 * MOB_L_STATUS, 1, "1");
  ASSERT_EQ(update("9999 ", box, frame), 0);
  EXPECT_EQ(status(box), 'N');
  const int c = addAt("C", 20, 5);
  EXPECT_EQ(update("9999 ", c, fieldImage("C", 1, 13, 6, 3, 1, '1')), 0);
  EXPECT_EQ(status(c), 'N');
  // Across the box's border it overlaps.
  EXPECT_EQ(update("9999 ", c, fieldImage("C", 1, 13, 15, 5, 1, '1')), 0);
  EXPECT_EQ(status(c), '3');
}

TEST_F(PainterValidation, TwoVariableFieldsOfOneNameInAForm) {
  formWithField();
  const int b = addAt("B", 7, 5);
  EXPECT_EQ(update("9999 ", b, fieldImage("a", 1, 7, 5, 5, 1, '2')), 0);
  EXPECT_EQ(status(b), '9');
  EXPECT_EQ(update("9999 ", b, fieldImage("a", 1, 7, 5, 5, 1, '1')), 0);  // no name test
  EXPECT_EQ(status(b), 'N');
}

TEST_F(PainterValidation, AFieldOutsideTheCanvasUndoesTheMoves) {
  const int a = formWithField(3, 1);
  const int b = addAt("B", 6, 5);
  PainterForm &form = *MOBForm(0);
  const char state = form.state;  // 'R': B made the repeated form's fields reach further
  // Above the origin and far too tall: the origin would move up to row 2,
  // A and the other fields down by 3, the repetitions to 1; it still does not fit.
  EXPECT_EQ(update("9999 ", b, fieldImage("B", 1, 2, 5, 5, 30, '1')), 0);
  EXPECT_EQ(status(b), '1');
  EXPECT_EQ(form.row, 5);
  EXPECT_EQ(form.repeatDown, 3);
  EXPECT_EQ(form.state, state);
  EXPECT_EQ(MOBField(a)->row, 1);
  // Above the origin and fitting: the origin moves, A moves down, the form is changed.
  EXPECT_EQ(update("9999 ", b, fieldImage("B", 1, 2, 5, 5, 1, '1')), 0);
  EXPECT_EQ(status(b), 'N');
  EXPECT_EQ(form.row, 2);
  EXPECT_EQ(MOBField(a)->row, 4);
  EXPECT_EQ(MOBField(b)->row, 1);
  EXPECT_EQ(MOBField(b)->numbers[MOB_N_FORM_ROW], 1);
  EXPECT_EQ(form.state, 'E');
}

TEST_F(PainterValidation, TheSizeCheckInItsOrder) {
  struct Case {
    const char *what;
    char classLetter, type, letter1421, base;
    int width, height, display;
    const char *picture, *pattern;
    char expected;
  } cases[] = {
      {"above the size limit", 'V', 'D', 'P', 'D', 200, 200, 0, "", "", '2'},
      {"a date of 7 cells", 'V', 'D', 'P', 'D', 7, 1, 0, "", "", '8'},
      {"a box of 2 x 3", 'V', 'B', 'P', 'B', 2, 3, 0, "", "", 'Z'},
      {"a line of 2 x 2", 'V', 'L', 'P', 'L', 2, 2, 0, "", "", 'Z'},
      {"a line of 1 x 3", 'V', 'L', 'P', 'L', 1, 3, 0, "", "", 'N'},
      {"a prompt with U", 'P', 'A', 'U', 'A', 5, 1, 0, "", "", '5'},
      {"a prompt with G", 'P', 'A', 'G', 'A', 5, 1, 0, "", "", '5'},
      {"a numeric prompt", 'P', 'N', 'P', 'N', 5, 1, 0, "", "", 'W'},
      {"a text prompt", 'P', 'A', 'P', 'A', 5, 1, 0, "", "", 'N'},
      {"a variable box with U", 'V', 'B', 'U', 'B', 3, 3, 0, "", "", 'V'},
      {"a bad pattern", 'V', 'A', 'P', 'A', 5, 1, 0, "", "[a-", '6'},
      {"a bad picture", 'V', 'N', 'P', 'N', 2, 1, 0, "9Z", "", '7'},
      {"too few cells", 'V', 'A', 'P', 'A', 2, 1, 5, "", "", 'X'},
      {"too few cells with a picture", 'V', 'A', 'P', 'A', 5, 1, 8, "???", "", 'X'},
      {"free text", 'V', 'A', 'P', 'A', 5, 1, 9, "", "", 'N'},
      {"a date of the painter's picture", 'V', 'D', 'P', 'D', 8, 1, 8, "", "", 'N'},
  };
  for (const Case &c : cases) {
    std::string m = fieldImage("F", 1, 1, 1, c.width, c.height, '6');
    put(m, MOB_FLD_CLASS, 1, std::string(1, c.classLetter));
    put(m, MOB_FLD_TYPE, 1, std::string(1, c.type));
    put(m, MOB_FLD_LETTERS + 2 * MOB_L_1421, 1, std::string(1, c.letter1421));
    put(m, MOB_FLD_BASE_TYPE, 1, std::string(1, c.base));
    setNumber(m, MOB_FLD_DISPLAY, 5, c.display);
    put(m, MOB_FLD_TEXTS, 256, c.picture);
    put(m, MOB_FLD_TEXTS + 257, 256, c.pattern);
    MOBFieldImage i = image(m);
    MOBCheckFieldSize(i);
    EXPECT_EQ(i.status(), c.expected) << c.what;
  }
  // The date field took the painter's picture.
  MOBFieldImage d = image(fieldImage("D", 1, 1, 1, 8, 1, '6'));
  d.typeLetter = 'D';
  MOBCheckFieldSize(d);
  EXPECT_EQ(std::string(d.texts[MOB_PICTURE], size_t(d.textLength[MOB_PICTURE])), "MM/DD/YY");
  // A calculator without picture becomes numeric.
  MOBFieldImage calc = image(fieldImage("C", 1, 1, 1, 5, 1, '6'));
  calc.typeLetter = calc.baseType = 'C';
  MOBCheckFieldSize(calc);
  EXPECT_EQ(calc.typeLetter, 'N');
  EXPECT_EQ(calc.baseType, 'N');
}

TEST_F(PainterValidation, ValidationPatterns) {
  for (const char *bad : {"[a-", "\\", "a|", "(:alpha)", "[abc", "x(:digit"})
    EXPECT_FALSE(MOBCheckPattern(bad, int(std::strlen(bad)))) << bad;
  for (const char *good : {"[a-z]*", "(:digit:)", "a|b", "\\|", "[a-z0-9_]x", "(abc)", "", "ab   "})
    EXPECT_TRUE(MOBCheckPattern(good, int(std::strlen(good)))) << good;
}

TEST_F(PainterValidation, PicturesAgainstTheirTypes) {
  struct Case {
    char type;
    int cells;
    const char *picture;
    bool ok;
    const char *stored;
    char typeAfter;
  } cases[] = {
      {'N', 12, "$ZZ,ZZ9.99CR", true, "$ZZ,ZZ9.99CR", 'N'},
      {'N', 6, "zz9.99", true, "ZZ9.99", 'N'},
      {'N', 2, "9Z", false, "9Z", 'N'},
      {'N', 5, "ZZ9", false, "ZZ9", 'N'},     // not as long as the field
      {'N', 4, ".999", false, ".999", 'N'},   // the point first
      {'N', 4, "999.", false, "999.", 'N'},   // the point last
      {'N', 5, "9CR99", false, "9CR99", 'N'}, // CR not at the end
      {'N', 4, "$9$9", false, "$9$9", 'N'},   // '$' after a digit
      {'C', 3, "ZZ9", true, "ZZ9", 'N'},      // no point: numeric
      {'C', 4, ".999", true, ".999", 'C'},
      {'A', 5, "???????", false, "???????", 'A'},  // longer than the field
      {'A', 5, "xxxxx", false, "xxxxx", 'A'},
      {'A', 5, "x?xxx", true, "x?xxx", 'A'},
      {'A', 5, "xx", true, "xx", 'A'},
      {'D', 8, "MM/DD/YY", true, "MM/DD/YY", 'D'},
      {'D', 10, "yyyy-dd-mm", true, "YYYY-DD-MM", 'D'},
      {'D', 8, "dd.mm.yy", true, "DD.MM.YY", 'D'},
      {'D', 8, "MM/DD-YY", false, "MM/DD-YY", 'D'},
      {'D', 9, "/MM/DD/YY", false, "/MM/DD/YY", 'D'},
      {'D', 10, "MM/DD/YYY", false, "MM/DD/YYY", 'D'},
      {'D', 10, "MM/DD/YYYY", true, "MM/DD/YYYY", 'D'},
      {'D', 10, "MM-DD-YYYY", true, "MM-DD-YYYY", 'D'},
      {'D', 8, "M/D/YYYY", false, "M/D/YYYY", 'D'},  // 8 characters need YY
      {'D', 8, "MM/MM/YY", false, "MM/MM/YY", 'D'},
  };
  for (const Case &c : cases) {
    MOBFieldImage i = image(fieldImage("P", 1, 1, 1, c.cells, 1));
    i.typeLetter = i.baseType = c.type;
    std::strcpy(i.texts[MOB_PICTURE], c.picture);
    i.textLength[MOB_PICTURE] = int16_t(std::strlen(c.picture));
    EXPECT_EQ(MOBCheckValue(i), c.ok) << c.type << " " << c.picture;
    EXPECT_EQ(std::string(i.texts[MOB_PICTURE], size_t(i.textLength[MOB_PICTURE])), c.stored) << c.picture;
    EXPECT_EQ(i.typeLetter, c.typeAfter) << c.picture;
  }
}

TEST_F(PainterValidation, TheNamesakeSearchEndsAtAnEmptySlot) {
  add("9998 ", formImage(1, 5, 5));
  add("9998 ", formImage(2, 10, 5));
  const int a = add("9999 ", fieldImage("A", 1, 5, 5));
  const int gone = add("9999 ", fieldImage("B", 1, 7, 5));
  std::string dept = fieldImage("C", 2, 10, 5);
  put(dept, MOB_FLD_NAME1, 18, "Dept");
  put(dept, MOB_FLD_NUMBER, 3, "  4");
  add("9999 ", dept);
  ESFILE f = openSet("9999 ");
  RecordAddress at;
  at.TblockNum = 1;
  at.TOffset = int16_t(gone);
  ASSERT_EQ(EIODelete(&f, at), 0);
  // A renamed to Dept looks for a namesake; slot 1 is empty.
  std::string renamed = fieldImage("D", 1, 5, 5, 5, 1, '4');
  put(renamed, MOB_FLD_NAME1, 18, "dept");
  StderrCapture err(work.file("stderr"));
  EXPECT_EQ(update("9999 ", a, renamed), 0);
  EXPECT_EQ(err.text(), "Attempt to read deleted ent.\n");
  EXPECT_EQ(status(a), '0');
  // With the slot filled again the namesake is found: A moves into its
  // form with the next field number.
  add("9999 ", fieldImage("B", 1, 7, 5));
  renamed = fieldImage("D", 1, 10, 12, 5, 1, '4');
  put(renamed, MOB_FLD_NAME1, 18, "dept");
  EXPECT_EQ(update("9999 ", a, renamed), 0);
  EXPECT_EQ(status(a), 'N');
  EXPECT_EQ(MOBField(a)->numbers[MOB_N_FORM], 2);
  EXPECT_EQ(MOBField(a)->number, 5);
  EXPECT_EQ(MOBField(a)->column, 8);
}

}  // namespace
