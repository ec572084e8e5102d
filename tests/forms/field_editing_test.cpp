// The editing engine of the current field on the recording terminal: typed
// characters by kind and case, insert and overtype, fresh entry, masked
// numbers and dates, multi-line and scrolling fields, the editing keys and
// the movement keys with the search key of a field left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_harness.h"
#include "forms/attributes/field_statements.h"
#include "forms/editing/field_editing.h"
#include "runtime/values/collate.h"

namespace {

// The fields of the standard test form, in definition order.
enum : int { NAME, AMOUNT, BORN, PHONE, NOTES, REMARK, CODE, PRICE, FIXED, HIDDEN, FULL };

// A phone number's picture, and its display after 555 was typed.
const std::string kPhonePicture = "(\?\?\?) \?\?\?-\?\?\?\?";
// The question marks are escaped because a pair of them followed by a closing parenthesis or a
// hyphen forms a trigraph, which a compiler may replace by another character.
const std::string kPhoneTyped = "(555) \?\?\?-\?\?\?\?";

// The enumerators index this vector, so a new field needs its enumerator before FULL or the size
// has to change with it. Each call returns a fresh copy, which a test may alter and pass to
// openForm() without affecting other tests.
std::vector<HarnessField> standardForm() {
  std::vector<HarnessField> f(FULL + 1);
  f[NAME] = FieldAt(2, 12, 10);
  f[NAME].value = "Ann";
  f[AMOUNT] = FieldAt(3, 12, 8);
  f[AMOUNT].kind = MSK_KIND_NUMERIC;
  f[BORN] = FieldAt(4, 12, 10);
  f[BORN].kind = MSK_KIND_DATE;
  f[BORN].picture = "MM/DD/YYYY";
  f[PHONE] = FieldAt(5, 12, 14);
  f[PHONE].picture = kPhonePicture;
  f[NOTES] = FieldAt(6, 12, 20, 3);
  // Thirty characters are held in ten cells, which makes this the scrolling field of the form. Its
  // largest scroll offset is 30 - 10 = 20.
  f[REMARK] = FieldAt(10, 12, 10, 1, 30);
  f[REMARK].fill = '_';
  f[CODE] = FieldAt(11, 12, 5);
  f[CODE].flags1 = FM_DEF_AUTOSKIP;
  f[PRICE] = FieldAt(12, 12, 10);
  f[PRICE].kind = MSK_KIND_NUMERIC;
  f[PRICE].picture = "ZZZ,ZZ9.99";
  f[FIXED] = FieldAt(13, 12, 10);
  f[FIXED].value = "fixed";
  // Read-only and protected are different states here: the cursor can enter a read-only field,
  // which then refuses changes, while a protected one is passed over by the search and takes no
  // key at all.
  f[FIXED].flags2 = FM_DEF_READ_ONLY;
  f[HIDDEN] = FieldAt(14, 12, 10);
  f[HIDDEN].value = "hidden";
  f[HIDDEN].flags1 = FM_DEF_PROTECTED;
  f[FULL] = FieldAt(15, 12, 5);
  // Five characters in five cells leave no room, which is the state the insert test needs.
  f[FULL].value = "abcde";
  return f;
}

// Tests follow one pattern: enter() makes a field current, press() or type() sends keys, and the
// returned EditStep holds the outcome of the last key: the code, the key as rewritten, the text,
// the cursor and the scroll offset. A null result in it means that the field was left.
class FieldEditing : public FormHarness {
 protected:
  void SetUp() override {
    FormHarness::SetUp();
    openForm(standardForm());
  }
  // This is a reference to the engine's own state, so a test that assigns to it really moves the
  // cursor or changes the entry before the next key.
  FieldEditState &edit() { return FMEditState(); }
  void insertMode() { FMLive()->insertMode = FM_MODE_INSERT; }
};

TEST_F(FieldEditing, AFullFieldRefusesACharacterInInsertMode) {
  insertMode();
  enter(FULL);
  const EditStep s = press('x');
  // A refusal for lack of room is not told by the return code. The key counts as handled with code
  // 0, and only insertRefused tells it from a character that was stored.
  EXPECT_EQ(s.code, 0) << "taken, though there was no room";
  EXPECT_EQ(edit().insertRefused, 1);
  EXPECT_EQ(s.display, "abcde");
  EXPECT_EQ(s.column, 12);
  EXPECT_FALSE(FMHasInput(current_, FM_INPUT_EMPTY));
  EXPECT_TRUE(FMHasOption(current_, FM_OPTION_IN_STEP)) << "nothing changed";
  expectGolden("full_field");
}

TEST_F(FieldEditing, ANumberStandsRightAlignedAndRuboutDeletesItsLastDigit) {
  enter(AMOUNT);
  EXPECT_EQ(press('1').display, "1");
  const EditStep twelve = press('2');
  EXPECT_EQ(twelve.display, "12");
  // The two literals meet at the field's left edge: eleven blanks before column 12, then the eight
  // cells with six blanks and the number.
  EXPECT_EQ(terminalGrid()[2], "           " "      12");
  EXPECT_EQ(twelve.column, 19) << "the cursor of a number stays on its last cell";
  const EditStep rubout = press(KC_RUBOUT);
  EXPECT_EQ(rubout.key, KC_DELETE) << "a number's rubout is the delete key";
  EXPECT_EQ(rubout.display, "1");
  // After the rubout the remaining digit moves one cell right, so the blank count in front grows
  // from 17 to 18.
  EXPECT_EQ(terminalGrid()[2], "                  1");
  expectGolden("numeric_rubout");
}

TEST_F(FieldEditing, TypingOnTheNinthCellOfAScrollingFieldScrollsTheText) {
  enter(REMARK);
  type("abcdefgh");
  // Eight characters fill cells 0 to 7 and the cursor stands on cell 8, the second to last. From
  // here on each character scrolls the text by one instead of moving the cursor.
  EXPECT_EQ(edit().position, 8);
  const EditStep s = press('i');
  EXPECT_EQ(s.scroll, 1);
  EXPECT_EQ(s.column, 12 + 8) << "the cursor stays";
  EXPECT_EQ(s.display, "abcdefghi");
  // At offset 1 the cells would show "bcdefghi" and two fill characters; the mark then takes the
  // cell of the b.
  EXPECT_EQ(terminalGrid()[9], "           <cdefghi__") << "scrolled: the mark on the first cell";
  const EditStep more = press('j');
  EXPECT_EQ(more.scroll, 2);
  EXPECT_EQ(more.display, "abcdefghij");
  expectGolden("scrolling_field");
}

TEST_F(FieldEditing, CtrlYEmptiesTheTextAndCtrlOBringsTheLoadedValueBack) {
  enter(NAME);
  EditStep s = press(FM_KEY_DELETE_TO_END);
  EXPECT_EQ(s.display, "");
  EXPECT_TRUE(FMHasInput(current_, FM_INPUT_EMPTY));
  EXPECT_FALSE(FMHasOption(current_, FM_OPTION_IN_STEP));
  EXPECT_EQ(terminalGrid()[1], "");
  // The flag is cleared by hand so that the 1 expected after the restore can only come from the
  // restore itself.
  edit().freshEntry = 0;
  s = press(FM_KEY_RESTORE);
  EXPECT_EQ(s.display, "Ann");
  EXPECT_FALSE(FMHasInput(current_, FM_INPUT_EMPTY));
  // Emptying the text took the in-step option away, and restoring the loaded value sets it again,
  // so the option follows the text and does not just record that a key was pressed.
  EXPECT_TRUE(FMHasOption(current_, FM_OPTION_IN_STEP));
  EXPECT_EQ(edit().freshEntry, 1);
  EXPECT_EQ(s.column, 12);
  EXPECT_EQ(terminalGrid()[1], "           Ann");
  expectGolden("clear_restore");
}

TEST_F(FieldEditing, TheDeleteKeyInsideAMaskedTextsPictureChangesNothing) {
  enter(PHONE);
  // Cell 0 holds the opening parenthesis of the picture, a literal, so entry begins on cell 1.
  EXPECT_EQ(edit().position, 1) << "the first placeholder";
  EditStep s = type("555");
  EXPECT_EQ(s.display, kPhoneTyped);
  // The digits go to cells 1 to 3. Cells 4 and 5 hold the closing parenthesis and a blank, so the
  // cursor goes straight on to cell 6.
  EXPECT_EQ(s.column, 12 + 6) << "the literals are passed over";
  // Column 13 is cell 1, on the first typed digit. The delete key thus has a real character under
  // it, and the text must still stay whole.
  edit().cursorColumn = 13;
  s = press(KC_DELETE);
  EXPECT_EQ(s.display, kPhoneTyped);
  s = press(KC_RUBOUT);
  EXPECT_EQ(s.display, kPhoneTyped);
  expectGolden("masked_delete");
}

TEST_F(FieldEditing, AutoskipLeavesAFullOneLineFieldWithTheKeyRewritten) {
  enter(CODE);
  EditStep s = type("abcd");
  EXPECT_EQ(s.key, 'd');
  // Four characters leave one of the five cells free, so nothing is skipped yet; the fifth fills
  // the field and triggers the skip.
  EXPECT_EQ(edit().autoskipResult, 0);
  s = press('e');
  EXPECT_EQ(s.code, 0);
  // The character itself is stored, but the key handed back is a forward tab. The caller can then
  // look for the next field just as if the user had pressed that key.
  EXPECT_EQ(s.key, KC_TABFORWARD);
  EXPECT_EQ(edit().finalKey, KC_TABFORWARD);
  EXPECT_EQ(edit().autoskipResult, 1);
  EXPECT_EQ(s.display, "abcde");
  expectGolden("autoskip");
}

TEST_F(FieldEditing, EachKindAcceptsItsCharacters) {
  // A text takes the codes 1 to 255, so 0 and 256 probe just outside both ends. A number takes
  // digits, the point and the signs, but not the comma, and a date takes digits only, as its
  // separators belong to the picture.
  struct Case {
    int field;
    int code;
    bool accepted;
  } cases[] = {
      {NAME, 'a', true},    {NAME, '7', true},    {NAME, 255, true},     {NAME, 0, false},
      {NAME, 256, false},   {AMOUNT, '7', true},  {AMOUNT, '.', true},   {AMOUNT, '-', true},
      {AMOUNT, '+', true},  {AMOUNT, ',', false}, {AMOUNT, 'a', false},  {BORN, '7', true},
      {BORN, '/', false},   {BORN, '-', false},
  };
  for (const Case &c : cases) {
    // The question is put without entering the field: the answer depends on the field's kind and
    // the code, not on the text or the cursor.
    EXPECT_EQ(FMAcceptsChar(field(c.field), c.code), c.accepted) << c.field << " " << c.code;
  }
  // A title, box or line field takes everything but the digits.
  field(NAME).definition->record[CFR_KIND] = MSK_KIND_TITLE | 0x10;
  // The kind and the case code share one byte of the definition record, which was just overwritten
  // in place. The instance reads its kind from there, so the change takes effect at once.
  EXPECT_TRUE(FMAcceptsChar(field(NAME), 'x'));
  EXPECT_FALSE(FMAcceptsChar(field(NAME), '0'));
  EXPECT_FALSE(FMAcceptsChar(field(NAME), '9'));
}

TEST_F(FieldEditing, TheNumericPointIsTheMaskTablesDecimalCharacter) {
  // The accepted point is taken from the mask table here rather than written as a constant, so
  // that entry and display cannot disagree about the decimal character.
  EXPECT_EQ(FMAcceptsChar(field(AMOUNT), MSKChar(MSK_POINT)), true);
  EXPECT_EQ(MSKChar(MSK_POINT), '.');
}

TEST_F(FieldEditing, TypedCharactersAreMappedByTheCaseCode) {
  // A collating table whose maps also know a-umlaut (0xe4 / 0xc4).
  std::vector<uint8_t> table(COLLATING_TABLE_SIZE);
  // The table is laid out as three maps of 256 bytes: the characters themselves at 0, the
  // lower-case map at 256 and the upper-case map at 512.
  for (int c = 0; c < 256; ++c) {
    table[size_t(c)] = uint8_t(c);
    table[size_t(256 + c)] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    table[size_t(512 + c)] = uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  table[256 + 0xc4] = 0xe4;
  table[512 + 0xe4] = 0xc4;
  // Code 0x10 keeps the character as typed, 0x30 maps to upper case, and both 0x20 and 0x00 map to
  // lower case. Without a collating table only the plain letters are mapped, so 0xe4 stays 0xe4
  // under 0x30; with the table it becomes 0xc4.
  struct Case {
    uint8_t caseCode;
    bool collating;
    uint8_t typed, stored;
  } cases[] = {
      {0x10, false, 'a', 'a'},  {0x10, true, 0xe4, 0xe4}, {0x30, false, 'a', 'A'},  {0x30, false, 0xe4, 0xe4},
      {0x30, true, 0xe4, 0xc4}, {0x20, false, 'Q', 'q'},  {0x00, false, 'Q', 'q'},  {0x00, true, 0xc4, 0xe4},
      {0x20, true, '1', '1'},
  };
  FieldInstance &f = field(NAME);
  for (const Case &c : cases) {
    // The collating table is global and stays loaded from one case to the next, so each case loads
    // or clears it explicitly.
    if (c.collating) ASSERT_EQ(VALLoadCollatingTable(table.data(), table.size()), 0);
    else VALClearCollatingTable();
    f.definition->record[CFR_KIND] = uint8_t(MSK_KIND_TEXT | c.caseCode);
    EXPECT_EQ(FMTypedCase(f, c.typed), c.stored) << int(c.caseCode) << " " << int(c.typed);
  }
  // Clearing it at the end keeps the table from reaching the checks below and the tests that run
  // later.
  VALClearCollatingTable();
  // A number is never mapped.
  EXPECT_EQ(FMTypedCase(field(AMOUNT), 'a'), 'a');
  // Typing goes through the map.
  f.definition->record[CFR_KIND] = uint8_t(MSK_KIND_TEXT | 0x30);
  enter(NAME);
  // The typed z becomes Z before it is stored and then overtypes the A of "Ann".
  EXPECT_EQ(press('z').display, "Znn");
  f.definition->record[CFR_KIND] = uint8_t(MSK_KIND_TEXT | 0x10);
}

TEST_F(FieldEditing, OvertypeReplacesAndInsertShiftsTheText) {
  struct Case {
    uint8_t mode;
    std::string text;
    int column;
  } cases[] = {{FM_MODE_OVERTYPE, "Bnn", 13}, {FM_MODE_INSERT, "BAnn", 13}};
  for (const Case &c : cases) {
    // The form is opened again for each mode so that both start from "Ann" and not from the text
    // that the case before left.
    openForm(standardForm());
    FMLive()->insertMode = c.mode;
    enter(NAME);
    const EditStep s = press('B');
    EXPECT_EQ(s.display, c.text);
    EXPECT_EQ(s.length, int(c.text.size()));
    EXPECT_EQ(s.column, c.column);
    EXPECT_EQ(edit().changed, 1);
  }
  // Typing past the end of the text fills the gap with blanks.
  enter(NAME);
  // The form of the last case is still open, in insert mode and with "BAnn" in cells 0 to 3. The
  // cursor is put on cell 5, and column and position are set together because they must name the
  // same cell. Cell 4 becomes a blank, giving "BAnn x".
  edit().cursorColumn = 17;
  edit().position = 5;
  EXPECT_EQ(press('x').display, "BAnn x");
}

TEST_F(FieldEditing, TheFirstCharacterOfAFreshEntryEmptiesANumberAndAClearOnTypeText) {
  std::vector<HarnessField> form = standardForm();
  form[AMOUNT].value = "99";
  form[NAME].flags1 = FM_DEF_CLEAR_ON_TYPE;
  // Taking the read-only flag away turns this into a plain text, the counterpart to the
  // clear-on-type field: the x replaces only the f.
  form[FIXED].flags2 = 0;  // an editable text without clear-on-type
  openForm(form);
  enter(AMOUNT);
  EXPECT_EQ(press('5').display, "5");
  EXPECT_EQ(press('6').display, "56") << "only the first character empties";
  enter(NAME);
  EXPECT_EQ(press('x').display, "x");
  EXPECT_EQ(terminalGrid()[1], "           x");
  enter(FIXED);
  EXPECT_EQ(press('x').display, "xixed");
  // The first character ends the fresh entry even in a field that it did not empty.
  EXPECT_EQ(edit().freshEntry, 0);
}

TEST_F(FieldEditing, AMaskedNumberTakesItsDigitsInNormalAndCalculatorEntry) {
  // In normal entry the digits push in from the right through the two decimals, so 1234 reads
  // 12.34. In calculator entry digits count as whole units until a point is typed, so 1234 reads
  // 1,234.00, and 12.5 is completed to 12.50.
  struct Case {
    bool calculator;
    std::string digits, shown;
  } cases[] = {{false, "1234", "12.34"}, {true, "1234", "1,234.00"}, {true, "12.5", "12.50"}, {false, "", "0.00"}};
  for (const Case &c : cases) {
    std::vector<HarnessField> form = standardForm();
    form[PRICE].flags2 = c.calculator ? FM_DEF_CALCULATOR : 0;
    openForm(form);
    enter(PRICE);
    EXPECT_EQ(shown(), "0.00") << "the empty picture";
    EditStep s;
    // The step starts out with the empty picture, since the case without digits never presses a
    // key and would otherwise compare an empty string.
    s.display = shown();
    for (char d : c.digits) {
      s = press(uint8_t(d));
      EXPECT_EQ(s.code, 0);
    }
    EXPECT_EQ(s.display, c.shown) << c.calculator << " " << c.digits;
    const std::string row = terminalGrid()[11];
    // The number is aligned to the right edge of its ten cells: 12.34 takes five and leaves five
    // blanks before it.
    EXPECT_EQ(row.substr(11), std::string(10 - c.shown.size(), ' ') + c.shown) << c.calculator << " " << c.digits;
    // The last cell is column 21, which is 12 + 10 - 1.
    EXPECT_EQ(edit().cursorColumn, 21) << "the cursor of a number stays";
  }
}

TEST_F(FieldEditing, AMaskedNumbersDeleteKeyTakesItsLastDigitUnlessAnEntryIsFresh) {
  enter(PRICE);
  type("1234");
  EXPECT_EQ(shown(), "12.34");
  // Deleting undoes normal entry. The digits 1234 lose their last one and the rest move right
  // through the point: 12.34, then 1.23, then 0.12.
  EXPECT_EQ(press(KC_DELETE).display, "1.23");
  EXPECT_EQ(press(KC_RUBOUT).display, "0.12") << "rubout is the delete key";
  // Marking the entry as fresh again is what makes the next delete key do nothing.
  edit().freshEntry = 1;
  EXPECT_EQ(press(KC_DELETE).display, "0.12");
  // Clearing goes back to the empty picture.
  edit().freshEntry = 0;
  EXPECT_EQ(press(FM_KEY_DELETE_LINE).display, "0.00");
  EXPECT_TRUE(FMHasInput(current_, FM_INPUT_EMPTY));
}

TEST_F(FieldEditing, ADatesPartsAreCheckedAsTheyAreComplete) {
  // A part is checked when its last digit is typed. A valid month 12 moves the entry past the
  // slash to cell 3. Month 13 stays visible but sends the entry back to cell 0, and day 32 sends
  // it back to cell 3, the start of the day. After a full date the entry rests on the last cell,
  // 9.
  struct Case {
    std::string typed, shown;
    int position;  // where the entry stands afterwards
  } cases[] = {
      {"12", "12/DD/YYYY", 3},   {"1231", "12/31/YYYY", 6}, {"13", "13/DD/YYYY", 0},
      {"0132", "01/32/YYYY", 3}, {"12311999", "12/31/1999", 9},
  };
  for (const Case &c : cases) {
    openForm(standardForm());
    enter(BORN);
    EXPECT_EQ(edit().position, 0);
    EditStep s = type(c.typed);
    EXPECT_EQ(s.display, c.shown) << c.typed;
    EXPECT_EQ(edit().position, c.position) << c.typed;
  }
  // Letters and separators are refused; the delete keys do nothing.
  enter(BORN);
  EXPECT_EQ(press('/').code, 1);
  // The form is not opened again after the loop, so the date of its last case still stands and
  // must survive the delete key.
  EXPECT_EQ(press(KC_DELETE).display, "12/31/1999");
}

TEST_F(FieldEditing, AMultiLineFieldGoesOnOnTheNextRowAndEndOfTextRewrapsIt) {
  enter(NOTES);
  EditStep s = type("aaaaaaaaaaaaaaaaaaaa");
  // Twenty characters fill row 6 exactly, and the cursor goes on to the first cell of row 7
  // without waiting for another character.
  EXPECT_EQ(s.row, 7) << "the end of the first line";
  EXPECT_EQ(s.column, 12);
  s = type("bbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(s.row, 7);
  // Nineteen characters from column 12 bring the cursor to column 31, the last cell of the row;
  // the twentieth moves it to row 8.
  EXPECT_EQ(s.column, 31);
  s = press('b');
  EXPECT_EQ(s.row, 8);
  EXPECT_EQ(s.column, 12);
  s = type("bbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(s.row, 8) << "the last line's end: no autoskip, the cursor stays";
  // All 60 characters are taken and there is no fourth line, so the cursor remains on the last
  // cell.
  EXPECT_EQ(s.column, 31);
  // A word cut at a line end is moved down by the end-of-text key.
  std::vector<HarnessField> form = standardForm();
  // The words up to "four" and the blank after it take 19 characters, so only the f of the last
  // word still fits on the first line.
  form[NOTES].value = "one two three four fiveseven";
  openForm(form);
  enter(NOTES);
  EXPECT_EQ(terminalGrid()[5], "           one two three four f");
  s = press(FM_KEY_END_OF_TEXT);
  EXPECT_EQ(terminalGrid()[5], "           one two three four");
  EXPECT_EQ(terminalGrid()[6], "           fiveseven");
  // The text grows from 28 to 29 characters: the first line, "one two three four", is padded from
  // 18 to the full 20, and the nine characters of "fiveseven" follow. Line breaks are kept as
  // blanks in the text, not as separate marks.
  EXPECT_EQ(s.length, 29);
  EXPECT_EQ(s.row, 7);
  EXPECT_EQ(s.column, 21) << "after the last character";
  // The second of the two end-of-text keys finds the text already wrapped and must leave it alone.
  EXPECT_EQ(press(FM_KEY_F_END_OF_TEXT).display, s.display);
  expectGolden("multi_line");
}

TEST_F(FieldEditing, EndOfTextScrollsAScrollingFieldToItsEnd) {
  // Twenty characters with the cursor on cell 8 need an offset of 20 - 8 = 12. Thirty characters
  // fill the field, so there is no place after the text; the offset stops at 30 - 10 = 20 and the
  // cursor takes the last cell.
  struct Case {
    std::string value;
    int scroll, column;
  } cases[] = {
      {"abc", 0, 15},                            // the text fits
      {"abcdefghijklmnopqrst", 12, 20},          // room after it: the cursor on the second-to-last cell
      {"abcdefghijklmnopqrstuvwxyz0123", 20, 21},  // full: the last cell
  };
  for (const Case &c : cases) {
    std::vector<HarnessField> form = standardForm();
    form[REMARK].value = c.value;
    openForm(form);
    enter(REMARK);
    const EditStep s = press(FM_KEY_END_OF_TEXT);
    EXPECT_EQ(s.scroll, c.scroll) << c.value;
    EXPECT_EQ(s.column, c.column) << c.value;
  }
  // A number has no end-of-text key.
  enter(AMOUNT);
  // The cursor of the number stays on its last cell, 12 + 8 - 1 = 19.
  EXPECT_EQ(press(FM_KEY_END_OF_TEXT).column, 19);
}

TEST_F(FieldEditing, TheDeletionKeysOfAText) {
  // "Bob Ray" stands in columns 12 to 18. Delete removes the character under the cursor and rubout
  // the one before it, so at 19 rubout still takes the y while delete finds nothing. At 21 the
  // cell before the cursor is past the text as well, and at 12 there is no cell before it; rubout
  // changes nothing in either case.
  struct Case {
    int key, column;
    std::string text;
    int columnAfter;
  } cases[] = {
      {KC_DELETE, 13, "Bb Ray", 13},       {FM_KEY_DELETE_CHAR, 18, "Bob Ra", 18},
      {KC_DELETE, 19, "Bob Ray", 19},      // past the text: nothing
      {KC_RUBOUT, 13, "ob Ray", 12},       {KC_RUBOUT, 12, "Bob Ray", 12},
      {KC_RUBOUT, 19, "Bob Ra", 18},       {KC_RUBOUT, 21, "Bob Ray", 21},
      {FM_KEY_DELETE_TO_END, 15, "Bob", 15}, {FM_KEY_F_DELETE_TO_END, 18, "Bob Ra", 18},
      {FM_KEY_F_DELETE_TO_END, 19, "Bob Ray", 19}, {FM_KEY_DELETE_LINE, 15, "", 12},
  };
  for (const Case &c : cases) {
    std::vector<HarnessField> form = standardForm();
    form[NAME].value = "Bob Ray";
    openForm(form);
    enter(NAME);
    edit().cursorColumn = int16_t(c.column);
    // The cursor was moved by assignment, so the offset into the text has to be worked out again
    // from the cell; otherwise the key would act where enter() had left the entry.
    FMFieldCursorOffset(*current_);
    const EditStep s = press(c.key);
    EXPECT_EQ(s.display, c.text) << c.key << " at " << c.column;
    EXPECT_EQ(s.column, c.columnAfter) << c.key << " at " << c.column;
    EXPECT_EQ(terminalGrid()[1], c.text.empty() ? "" : "           " + c.text) << c.key << " at " << c.column;
  }
}

TEST_F(FieldEditing, DeletingALineOfAMultiLineFieldKeepsTheOthers) {
  std::vector<HarnessField> form = standardForm();
  // The a's fill row 6 and the b's row 7, and "cc" begins row 8, so each line of the field can be
  // told by its letter.
  form[NOTES].value = std::string(20, 'a') + std::string(20, 'b') + "cc";
  openForm(form);
  enter(NOTES);
  edit().cursorRow = 7;
  FMFieldCursorOffset(*current_);
  EditStep s = press(FM_KEY_F_DELETE_LINE);
  // Removing the twenty b's closes the text up, and "cc" now begins row 7. That leaves row 8
  // without text for the next key.
  EXPECT_EQ(s.display, std::string(20, 'a') + "cc");
  EXPECT_EQ(s.row, 7);
  edit().cursorRow = 8;
  FMFieldCursorOffset(*current_);
  s = press(FM_KEY_DELETE_LINE);
  EXPECT_EQ(s.display, std::string(20, 'a') + "cc") << "no text on the cursor's line";
  edit().cursorRow = 7;
  FMFieldCursorOffset(*current_);
  s = press(FM_KEY_DELETE_LINE);
  EXPECT_EQ(s.display, std::string(20, 'a'));
  // The remaining twenty characters end in the last cell of row 6, so the cursor leaves the
  // emptied row 7.
  EXPECT_EQ(s.row, 6) << "the row of the last character";
}

TEST_F(FieldEditing, RuboutOnTheFirstCellsOfAScrolledFieldScrollsItBack) {
  std::vector<HarnessField> form = standardForm();
  form[REMARK].value = "abcdefghijklmnop";
  openForm(form);
  enter(REMARK);
  // With offset 5 and the cursor on cell 1, the character under the cursor is number 6 counted
  // from 0, the g, and the f stands before it, hidden under the left scroll mark.
  current_->scroll = 5;
  edit().cursorColumn = 13;
  FMFieldCursorOffset(*current_);
  const EditStep s = press(KC_RUBOUT);
  EXPECT_EQ(s.display, "abcdeghijklmnop") << "the f before the cursor";
  // The text loses a character before the cursor and the offset drops by one with it, so the
  // cursor stays on the same cell and still on the g.
  EXPECT_EQ(s.scroll, 4);
  EXPECT_EQ(s.column, 13) << "the cursor stays";
  EXPECT_EQ(terminalGrid()[9], "           <ghijklmn>") << "both scroll marks";
}

TEST_F(FieldEditing, AReadOnlyFieldRefusesCharactersAndEditingKeysButTheCursorMoves) {
  enter(FIXED);
  // Code 1 means that the character was refused, in contrast to the full field in insert mode,
  // which answers 0.
  EXPECT_EQ(press('x').code, 1);
  for (int key : std::vector<int>{KC_DELETE, FM_KEY_DELETE_TO_END, FM_KEY_DELETE_LINE, KC_RUBOUT, FM_KEY_RESTORE}) {
    const EditStep s = press(key);
    EXPECT_EQ(s.display, "fixed") << key;
  }
  EXPECT_EQ(edit().changed, 0);
  const EditStep s = press(KC_RIGHT);
  EXPECT_EQ(s.column, 13) << "the cursor moved";
  EXPECT_EQ(s.result, nullptr) << "and the read-only field is left";
  EXPECT_EQ(s.key, KC_TABFORWARD);
  // A protected field takes nothing either.
  int key = 'x';
  // FMFieldInputKey() is called directly because the field is not entered first. It answers with
  // the refusal code both for the protected field and for a null field, so a caller without a
  // current field gets a refusal too.
  EXPECT_EQ(FMFieldInputKey(&key, &field(HIDDEN)), 1);
  EXPECT_EQ(FMFieldInputKey(&key, nullptr), 1);
}

TEST_F(FieldEditing, MovementKeysAndTheSearchKeyOfAFieldLeft) {
  // The cursor after a key that leaves a field is the starting point for the search, not yet the
  // next field: down from row 8 of the notes gives row 9, which belongs to no field. The jump keys
  // move by four cells or rows, as 18 to 14 and row 8 to 4 show. Paging stays within the notes in
  // mode 0, but leaves for row 1 or 24 in mode 1.
  struct Case {
    uint8_t positioning;
    int field, key, row, column;  // the cursor before
    bool stays;
    int keyAfter, rowAfter, columnAfter;
  } cases[] = {
      {0, NAME, KC_TABFORWARD, 2, 14, false, KC_TABFORWARD, 2, 14},
      {0, NAME, KC_TABBACK, 2, 14, true, KC_TABBACK, 2, 12},
      {0, NAME, KC_TABBACK, 2, 12, false, KC_TABBACK, 2, 12},
      {0, FIXED, KC_TABBACK, 13, 15, false, 0, 13, 12},
      {0, AMOUNT, KC_TABBACK, 3, 19, false, KC_TABBACK, 3, 19},
      {2, NAME, KC_HOME, 2, 14, false, KC_TABBACK, 1, 1},
      {2, NAME, KC_END, 2, 14, false, KC_TABFORWARD, 24, 80},
      {0, NAME, KC_HOME, 2, 14, false, KC_TABBACK, 0, 21},
      {0, NAME, KC_LEFT, 2, 14, true, KC_LEFT, 2, 13},
      {0, NAME, KC_LEFT, 2, 12, false, FM_KEY_BACK_TO_END, 1, 21},
      {0, NAME, KC_JUMPLEFT, 2, 18, true, KC_JUMPLEFT, 2, 14},
      {0, NAME, KC_RIGHT, 2, 21, false, KC_TABFORWARD, 3, 12},
      {0, NAME, KC_JUMPRIGHT, 2, 12, true, KC_JUMPRIGHT, 2, 16},
      {0, AMOUNT, KC_LEFT, 3, 19, false, FM_KEY_BACK_TO_END, 3, 18},
      {0, NOTES, KC_DOWN, 6, 14, true, KC_DOWN, 7, 14},
      {0, NOTES, KC_DOWN, 8, 14, false, KC_TABFORWARD, 9, 14},
      {0, NOTES, KC_UP, 7, 14, true, KC_UP, 6, 14},
      {0, NOTES, KC_JUMPUP, 8, 14, false, KC_TABBACK, 4, 14},
      {0, NOTES, KC_JUMPDOWN, 6, 14, false, KC_TABFORWARD, 10, 14},
      {0, NAME, KC_END, 2, 14, false, KC_TABFORWARD, 25, 12},
      {0, NOTES, KC_PAGEUP, 7, 14, true, KC_PAGEUP, 6, 14},
      {0, NOTES, KC_PAGEDOWN, 7, 14, true, KC_PAGEDOWN, 8, 14},
      {1, NOTES, KC_PAGEUP, 7, 14, false, KC_TABBACK, 1, 14},
      {1, NOTES, KC_PAGEDOWN, 7, 14, false, KC_TABFORWARD, 24, 14},
  };
  for (const Case &c : cases) {
    openForm(standardForm());
    FMLive()->positioning = c.positioning;
    enter(c.field);
    edit().cursorRow = int16_t(c.row);
    edit().cursorColumn = int16_t(c.column);
    // Row and column were assigned directly, so the text offset is brought into line with them
    // before the key is pressed.
    FMFieldCursorOffset(*current_);
    const EditStep s = press(c.key);
    const std::string what = std::to_string(c.key) + " in " + std::to_string(c.field);
    // The key after the step matters most when the field is left, because it tells the search
    // which way to go: a left arrow on the first cell becomes the key that goes back to the end of
    // a field.
    EXPECT_EQ(s.result != nullptr, c.stays) << what;
    if (s.result) {
      EXPECT_EQ(s.result, current_) << what;
    }
    EXPECT_EQ(s.key, c.keyAfter) << what;
    EXPECT_EQ(s.row, c.rowAfter) << what;
    EXPECT_EQ(s.column, c.columnAfter) << what;
  }
}

TEST_F(FieldEditing, LeftAndRightScrollAScrolledFieldBackAndOn) {
  std::vector<HarnessField> form = standardForm();
  form[REMARK].value = "abcdefghijklmnopqrstuvwxyz";
  openForm(form);
  enter(REMARK);
  // The largest offset is 30 - 10 = 20, set by the field's maximum length and not by the 26
  // characters in it. A jump of four from 18 would give 22, so it stops at 20 with the cursor on
  // the last cell. A jump back from 2 stops at 0, where no left mark is shown and the cursor can
  // take the first cell.
  struct Case {
    int scroll, column, key;
    int scrollAfter, columnAfter;
  } cases[] = {
      {5, 13, KC_LEFT, 4, 13},       // on the second cell: back one, the cursor on the second cell
      {2, 13, KC_JUMPLEFT, 0, 12},   // less than the step: to the start
      {8, 14, KC_JUMPLEFT, 4, 13},
      {0, 20, KC_RIGHT, 1, 20},      // the second-to-last cell: on one
      {18, 20, KC_JUMPRIGHT, 20, 21},  // past the end: the last possible offset
      {0, 15, KC_RIGHT, 0, 16},
  };
  for (const Case &c : cases) {
    current_->scroll = int16_t(c.scroll);
    edit().cursorRow = 10;
    edit().cursorColumn = int16_t(c.column);
    FMFieldCursorOffset(*current_);
    // Column and position are written once more after the offset call, so each case starts from
    // precisely its own cell whatever that call did to them.
    edit().cursorColumn = int16_t(c.column);
    edit().position = int16_t(c.column - 12);
    const EditStep s = press(c.key);
    EXPECT_EQ(s.result, current_) << c.key << " " << c.scroll;
    EXPECT_EQ(s.scroll, c.scrollAfter) << c.key << " " << c.scroll;
    EXPECT_EQ(s.column, c.columnAfter) << c.key << " " << c.scroll;
  }
  expectGolden("left_right_scroll");
}

TEST_F(FieldEditing, UpOntoTheFirstCellOfAScrolledFieldGoesToItsSecondCell) {
  std::vector<HarnessField> form = standardForm();
  // Two rows of ten cells hold up to forty characters, so this field both has several lines and
  // can scroll.
  form[NOTES] = FieldAt(6, 12, 10, 2, 40);
  form[NOTES].value = std::string(30, 'n');
  openForm(form);
  enter(NOTES);
  current_->scroll = 10;
  edit().cursorRow = 7;
  edit().cursorColumn = 12;
  FMFieldCursorOffset(*current_);
  const EditStep s = press(KC_UP);
  EXPECT_EQ(s.result, current_);
  EXPECT_EQ(s.row, 6);
  // Straight up from column 12 would be the field's first cell, which shows the scroll mark while
  // the offset is 10, so the cursor goes one cell further.
  EXPECT_EQ(s.column, 13);
}

TEST_F(FieldEditing, PositioningModeOneWrapsAndPicksTheFieldUnderTheCursor) {
  FMLive()->positioning = FM_POSITION_ROAM;
  // In this mode the arrows move the cursor over the whole 24 by 80 screen, and a field is picked
  // only when the new cell lies in one that can be entered. Left from column 12 gives column 11,
  // just outside the name field, so none is found.
  struct Case {
    int field, key, row, column;
    int found;  // -1 none
    int rowAfter, columnAfter;
  } cases[] = {
      {NAME, KC_UP, 2, 14, -1, 1, 14},
      {NAME, KC_DOWN, 2, 14, AMOUNT, 3, 14},
      {NAME, KC_LEFT, 2, 12, -1, 2, 11},
      {NAME, KC_HOME, 2, 14, -1, 1, 1},
      {FULL, KC_DOWN, 15, 14, -1, 16, 14},
      {FULL, KC_DOWN, 24, 14, -1, 1, 14},          // past the last row to the first
      {NAME, KC_UP, 1, 14, -1, 24, 14},            // row 0 to the last
      {NAME, KC_LEFT, 3, 1, NAME, 2, 80},          // column 0 to the last column of the row above
      {NAME, KC_RIGHT, 1, 80, NAME, 2, 1},         // past the width to column 1 of the next row
      {AMOUNT, KC_UP, 3, 14, NAME, 2, 14},
      {FIXED, KC_DOWN, 13, 14, -1, 14, 14},        // a protected field is never picked
  };
  // The two cases that wrap across a side edge arrive at column 80 or column 1 of row 2. The name
  // field is widened to the whole row for them, so that a field lies under either cell.
  std::vector<HarnessField> form = standardForm();
  form[NAME].width = 80;
  form[NAME].column = 1;
  form[NAME].length = 80;
  for (const Case &c : cases) {
    openForm(c.key == KC_LEFT && c.column == 1 ? form : c.key == KC_RIGHT ? form : standardForm());
    FMLive()->positioning = FM_POSITION_ROAM;
    enter(c.field);
    edit().cursorRow = int16_t(c.row);
    // The text offset is not worked out here, unlike in the other movement tests: several cases
    // start on a cell outside the entered field, such as row 24 for the field on row 15.
    edit().cursorColumn = int16_t(c.column);
    const EditStep s = press(c.key);
    const std::string what = std::to_string(c.key) + " from " + std::to_string(c.row) + "," + std::to_string(c.column);
    EXPECT_EQ(s.result, c.found < 0 ? nullptr : &field(c.found)) << what;
    EXPECT_EQ(s.row, c.rowAfter) << what;
    EXPECT_EQ(s.column, c.columnAfter) << what;
  }
}

TEST_F(FieldEditing, NormalisingRedrawsOnlyWhenTheTextChanged) {
  enter(NAME);
  // Entering the field may draw it, so the record is emptied to leave only what the normalising
  // itself puts out.
  runs.clear();
  FMNormaliseField(*current_);
  EXPECT_TRUE(runs.empty()) << "nothing to do";
  // A word-wrapped field is re-flowed into its lines.
  std::vector<HarnessField> form = standardForm();
  form[NOTES].value = "one two three four fiveseven";
  openForm(form);
  // The wrap setting is written into the definition record of the open form before the field is
  // entered, so the normalising already finds it.
  field(NOTES).definition->record[CFR_JUSTIFY] = FM_JUSTIFY_WRAP;
  enter(NOTES);
  runs.clear();
  FMNormaliseField(*current_);
  EXPECT_FALSE(runs.empty());
  EXPECT_EQ(terminalGrid()[6], "           fiveseven");
  // One full line of 20 and the nine characters of "fiveseven" make 29, the same length that the
  // end-of-text key reaches.
  EXPECT_EQ(current_->displayLength, 29);
}

}  // namespace

namespace {

const std::string kRangeRule = "1-10";

TEST_F(FieldEditing, LeavingValidatesAndAFailureKeepsTheFieldCurrentOrEmptiesIt) {
  // The value 15 breaks the rule 1-10 in three modes. Two of them keep the field current, with the
  // value and an error line shown; the third empties it and lets it be left without a message. The
  // value 5 passes and is left as typed.
  struct Case {
    int mode;
    std::string typed;
    bool stays;
    std::string shownAfter, lastRow;
  } cases[] = {
      {FM_CHECK_SHOW, "15", true, "15", "*** Error *** Data fails validation requirements."},
      {FM_CHECK_MODIFIED, "15", true, "15", "*** Error *** Data fails validation requirements."},
      {FM_CHECK_LAST, "15", false, "", ""},  // emptied instead
      {FM_CHECK_SHOW, "5", false, "5", ""},
  };
  std::vector<HarnessField> ruled = standardForm();
  ruled[AMOUNT].rules = kRangeRule;
  for (const Case &c : cases) {
    openForm(ruled);
    // The key is set to 0 beforehand so that the forward tab expected after leaving can only come
    // from FMLeaveField().
    FMLive()->movementKey = 0;
    enter(AMOUNT);
    type(c.typed);
    FieldInstance *left = FMLeaveField(current_, c.mode);
    const std::string what = std::to_string(c.mode) + " " + c.typed;
    EXPECT_EQ(left, c.stays ? current_ : nullptr) << what;
    EXPECT_EQ(shown(), c.shownAfter) << what;
    EXPECT_EQ(terminalGrid()[23], c.lastRow) << what;
    // The invalid mark is set even in the mode that empties the field, so an empty display does
    // not mean that the check succeeded.
    EXPECT_EQ(FMHasInput(current_, FM_INPUT_INVALID), c.typed == "15") << what;
    EXPECT_EQ(FMLive()->movementKey, c.stays ? 0 : KC_TABFORWARD) << what;
  }
  // A text shorter than its minimum length shows the other failure text.
  openForm(standardForm());
  // Two characters against a minimum of three fail on length alone, as this field has no rule.
  field(NOTES).attributes.minimumLength = 3;
  enter(NOTES);
  type("ab");
  EXPECT_EQ(FMLeaveField(current_, FM_CHECK_SHOW), current_);
  EXPECT_EQ(terminalGrid()[23], "*** Error *** Data length less than minimum required.");
}

TEST_F(FieldEditing, LeavingShowsTheEditTextAgainWithItsProtectionAndScrollOffset) {
  std::vector<HarnessField> form = standardForm();
  form[REMARK].value = "abcdefghijklmnopqrstu";
  openForm(form);
  enter(REMARK);
  // The input loop shows the stored value: read-only, from its start.
  FMSetOption(current_, FM_OPTION_EDIT_SHOWN, false);
  // These three settings put the field by hand into the state in which its stored value is shown.
  // Leaving has to undo all of them: the edit text comes back, the field can be edited again and
  // the saved offset 6 is restored.
  FMSetOwnLevel(current_, FM_LEVEL_READ_ONLY);
  current_->show.savedScroll = 6;
  EXPECT_EQ(FMLeaveField(current_, FM_CHECK_SHOW), nullptr);
  EXPECT_TRUE(FMHasOption(current_, FM_OPTION_EDIT_SHOWN));
  EXPECT_TRUE(FMIsEditable(current_));
  EXPECT_EQ(current_->scroll, 6);
  EXPECT_EQ(FMLive()->movementKey, KC_TABFORWARD);
}

}  // namespace

namespace {

TEST_F(FieldEditing, AShorterNumberRedrawnLeavesNoDigitsOfTheLongerOne) {
  FieldInstance *f = &field(AMOUNT);
  // The shorter value comes second, because the danger lies in cells that the first drawing
  // filled. The 5 covers only the cell of the 4, so the cells of 1, 2 and 3 must be blanked by the
  // redraw.
  for (const char *value : {"1234", "5"}) {
    // The value is padded with blanks to its full length before the new digits are copied in, and
    // its length is set apart from it; otherwise the tail of "1234" would remain in the buffer.
    std::memset(f->value, ' ', size_t(f->maxLength));
    std::memcpy(f->value, value, std::strlen(value));
    f->valueLength = int16_t(std::strlen(value));
    // The display text must be built from the value before the redraw, since assigning the value
    // does not change what is shown.
    FMBuildDisplay(*f);
    FMRedisplayField(f);
  }
  EXPECT_EQ(terminalGrid()[2], "                  5");
}

// A field made current by a statement (the interactive program takes it at
// once) is edited from its first cell, not from the old field's position.
TEST_F(FieldEditing, AFieldRequestedByAStatementIsEditedFromItsFirstCell) {
  enter(NAME);
  press(KC_RIGHT);
  press(KC_RIGHT);
  // The position of 2 left over from the name field is the trap: if it were carried over, the x
  // would land on the third cell of the new field.
  ASSERT_EQ(edit().position, 2);
  FormRuntimeState *s = FMLive();
  FieldInstance *code = &field(CODE);
  // The index is looked up in the filled part of the table, because the place of a field in the
  // table follows the tab order and need not match its place in the definition.
  const int index = int(std::find(s->table.begin(), s->table.begin() + s->nextInstance, code) - s->table.begin());
  FMRequestField(code, index);
  ASSERT_EQ(s->current, index);
  // The request changes the current field inside the engine only; the harness keeps its own
  // pointer, which has to follow before press() is used.
  current_ = code;
  const EditStep step = press('x');
  EXPECT_EQ(step.display, "x");
  EXPECT_EQ(step.row, code->row);
  // One character from the first cell leaves the cursor on the second, which confirms that the
  // entry began at position 0.
  EXPECT_EQ(step.column, code->column + 1);
}

}  // namespace
