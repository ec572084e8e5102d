// The console in a language window: the writer with its wrap and scroll,
// the line editor with its keys and history, in the agent and in the
// interactive program.
#include <string>

#include "forms/windows/window_console.h"
#include "forms/windows/window_input.h"
#include "forms_window_fixture.h"
#include "runtime/os/break_flag.h"
#include "windows/window_state.h"

namespace {

constexpr int RET = WMK_RETURN;

// The fixture begins with an empty key script. The break flag and the hang-up state lie outside
// the window system, so they are put back in TearDown, which also covers a test that stops at a
// failed ASSERT.
class WindowConsoleTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    scriptKeys({});
    startRuntime();
  }
  void TearDown() override {
    RTSetBreakFlag(0);
    RTSetHangupPending(0);
    RTSetHangupAction(nullptr);
    FormsWindowTest::TearDown();
  }
  // The characters of a window's cell row (1-based, border included).
  static std::string cellRow(int n, int row) {
    // The window must be open: the pointer is not checked. Cells are stored row by row, so in a
    // window 6 wide row 2 starts at index 6.
    const WMWindow *w = WMWindowAt(n);
    std::string s;
    for (int c = 0; c < w->width; ++c) s += char(w->cells[(row - 1) * w->width + c].character);
    return s;
  }
  // Reads one line with the keys given.
  std::string readLine(int n, std::vector<int> keys, int room = 200, int *result = nullptr) {
    scriptKeys(std::move(keys));
    // The room passed in must not exceed these 9000 bytes; the longest test passes exactly 9000.
    // The buffer is returned as a C string, so the reader has to terminate it on every outcome,
    // the empty and the failed line included.
    char buffer[9000];
    const int got = WMConsoleReadLine(n, buffer, room);
    if (result) *result = got;
    return buffer;
  }
  static std::vector<int> text(const std::string &s) { return std::vector<int>(s.begin(), s.end()); }
  // Joins typed text and key codes into one script. A part such as {RET} is a vector of one
  // element, since braces choose the initializer list and not the size.
  static std::vector<int> keys(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  }
};

// The writer.

TEST_F(WindowConsoleTest, TheWriterMovesWrapsAndClearsAsTheControlCharactersSay) {
  const int n = open("W", 101, 3, 4, 4, 6);
  // The return goes back to column 1, so X replaces the a and the b stays. In row 2 the tab moves
  // from column 3 to column 4 and leaves one blank before ef.
  WMConsoleWrite(n, "ab\rX\ncd\tef");
  EXPECT_EQ(cellRow(n, 1), "Xb    ");
  EXPECT_EQ(cellRow(n, 2), "cd ef ");
  WMConsoleWrite(n, "ghij");  // wraps at the right edge
  EXPECT_EQ(cellRow(n, 2), "cd efg");
  EXPECT_EQ(cellRow(n, 3), "hij   ");
  WMConsoleWrite(n, "\a\a");
  EXPECT_EQ(bells, 2);
  // The virtual screen has every segment at once.
  EXPECT_EQ(screenText(4, 4, 6), "cd efg");
  EXPECT_EQ(screenText(5, 4, 6), "hij   ");
  // The form feed clears the window and puts the cursor at its first cell, so Z lands in row 1 and
  // the cursor ends in column 2.
  WMConsoleWrite(n, "\fZ");
  EXPECT_EQ(cellRow(n, 1), "Z     ");
  EXPECT_EQ(cellRow(n, 2), "      ");
  EXPECT_EQ(screenText(3, 4, 6), "Z     ");
  EXPECT_EQ(WMWindowAt(n)->cursorColumn, 2);
  EXPECT_TRUE(WMWindowAt(n)->outputBits & kWMOutputHad);
}

TEST_F(WindowConsoleTest, OutputPastTheLastCellScrollsTheTextAreaByOneRow) {
  const int n = open("W", 101, 3, 4, 5, 7, true);  // 3 rows of 5 inside the border
  WMConsoleWrite(n, "11111");
  WMConsoleWrite(n, "22222");
  WMConsoleWrite(n, "33333");
  // Three writes of five characters fill the text area exactly, and the third row still stands at
  // the bottom: filling the last cell does not scroll by itself. The counter runs on, so the test
  // compares differences.
  const long scrolled = WMConsoleScrollCount();
  EXPECT_EQ(cellRow(n, 4), "|33333|");
  // This character has no cell left, so the rows move up first: 11111 is lost and 4 opens the
  // emptied row. The border rows do not move.
  WMConsoleWrite(n, "4");
  EXPECT_EQ(WMConsoleScrollCount(), scrolled + 1);
  EXPECT_EQ(cellRow(n, 1), "+-----+");
  EXPECT_EQ(cellRow(n, 2), "|22222|");
  EXPECT_EQ(cellRow(n, 3), "|33333|");
  EXPECT_EQ(cellRow(n, 4), "|4    |");
  EXPECT_EQ(cellRow(n, 5), "+-----+");
  EXPECT_EQ(screenText(4, 4, 7), "|22222|");
  EXPECT_EQ(screenText(6, 4, 7), "|4    |");
  // A newline on the bottom row scrolls as well. The 4 goes to window row 3, which is screen row 5
  // because the window starts at screen row 3.
  WMConsoleWrite(n, "\n");
  EXPECT_EQ(cellRow(n, 4), "|     |");
  EXPECT_EQ(screenText(5, 4, 7), "|4    |");
}

TEST_F(WindowConsoleTest, AScrollKeepsTheLastRowsAttributesAndFillsIt) {
  const int n = open("W", 101, 3, 4, 3, 4);
  WMWindow *w = WMWindowAt(n);
  w->fillCharacter = '.';
  // The rows read aaaa, bbbb and cccc with the attributes 1, 2 and 3, so a moved cell can be told
  // by both.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) w->cells[r * 4 + c] = WMCell{int16_t(n), uint8_t('a' + r), uint8_t(r + 1), 2, 3};
  // Only columns 2 and 3 scroll; columns 1 and 4 keep their letters. The b moves up together with
  // its attribute 2, while the bottom row takes the fill character and keeps attribute 3.
  WMScrollWindow(n, 1, 2, 2, 3);
  EXPECT_EQ(cellRow(n, 1), "abba");
  EXPECT_EQ(cellRow(n, 2), "bccb");
  EXPECT_EQ(cellRow(n, 3), "c..c");
  EXPECT_EQ(w->cells[1].attribute, 2);
  EXPECT_EQ(w->cells[2 * 4 + 1].attribute, 3);
  EXPECT_EQ(screenText(5, 4, 4), "c..c");
}

TEST_F(WindowConsoleTest, TheInteractiveWriterIgnoresOutputToWindowZero) {
  const int n = open("W", 101, 3, 4, 3, 6);
  WMSetProgram(WMProgram::Interactive);
  const std::string before = cellRow(0, 1);
  WMConsoleWrite(0, "zero");
  EXPECT_EQ(cellRow(0, 1), before);
  WMConsoleWrite(n, "one");
  EXPECT_EQ(cellRow(n, 1), "one   ");
}

// The line editor.

TEST_F(WindowConsoleTest, TypingOvertypesEchoesAndPlacesTheCursorBack) {
  const int n = open("W", 101, 3, 4, 3, 6);
  ASSERT_EQ(WMSetCursor(1, 4, n), 0);
  std::vector<std::pair<int, int>> cursors;
  // The hook runs at each key read and so records where the cursor stood before that key took
  // effect. Eight keys give eight positions.
  onKeyRead() = [&] { cursors.push_back({WMWindowAt(n)->cursorRow, WMWindowAt(n)->cursorColumn}); };
  int result = 0;
  // Two steps left from offset 4 lead to offset 2, where X replaces the c instead of pushing it
  // along. The result is the length of the line.
  EXPECT_EQ(readLine(n, keys({text("abcd"), {WMK_LEFT, WMK_LEFT, 'X', RET}}), 200, &result), "abXd");
  EXPECT_EQ(result, 4);
  EXPECT_EQ(cellRow(n, 1), "   abX");
  EXPECT_EQ(cellRow(n, 2), "d     ");
  EXPECT_EQ(screenText(3, 4, 6), "   abX");
  // Row = start row + (start column + offset - 1) / columns, column = ... mod columns + 1.
  const std::vector<std::pair<int, int>> expected = {{1, 4}, {1, 5}, {1, 6}, {2, 1}, {2, 2}, {2, 1}, {1, 6}, {2, 1}};
  // With start column 4 and 6 columns, offset 3 gives row 1 + (4 + 3 - 1) / 6 = 2 and column 6 mod
  // 6 + 1 = 1, the fourth pair.
  EXPECT_EQ(cursors, expected);
  // The line ends with a newline: the cursor stands on the next row.
  EXPECT_EQ(WMWindowAt(n)->cursorRow, 3);
  EXPECT_EQ(WMWindowAt(n)->cursorColumn, 1);
}

TEST_F(WindowConsoleTest, TypingAtTheLimitRingsTheBellAndChangesNothing) {
  const int n = open("W", 101, 3, 4, 3, 6);
  // The room counts the terminator, so a room of 4 takes three characters and the d rings the
  // bell.
  EXPECT_EQ(readLine(n, keys({text("abcd"), {RET}}), 4), "abc");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(cellRow(n, 1), "abc   ");
  // The limit is also the cells left in the window.
  ASSERT_EQ(WMSetCursor(3, 4, n), 0);
  bells = 0;
  // From column 4 of the last row three cells are left, which is less than the room of 200, so the
  // z is refused.
  EXPECT_EQ(readLine(n, keys({text("wxyz"), {RET}})), "wxy");
  EXPECT_EQ(bells, 1);
}

TEST_F(WindowConsoleTest, EveryKeyOfTheEditor) {
  const int n = open("W", 101, 3, 4, 5, 20);
  // Typing replaces characters, so the X typed after a movement key shows where the cursor went:
  // home and a tab lead to offset 4, and X takes the place of the e.
  struct Case {
    const char *what;
    std::vector<int> keys;
    std::string line;
  } cases[] = {
      {"264 deletes left", keys({text("abc"), {264, RET}}), "ab"},
      {"383 deletes left", keys({text("abc"), {WMK_LEFT, 383, RET}}), "ac"},
      {"280 deletes under", keys({text("abc"), {WMK_LEFT, WMK_LEFT, 280, RET}}), "ac"},
      {"428 deletes under", keys({text("abc"), {WMK_HOME, 428, RET}}), "bc"},
      {"281 deletes to the end", keys({text("abcd"), {WMK_LEFT, WMK_LEFT, 281, RET}}), "ab"},
      {"386 deletes to the end", keys({text("abcd"), {WMK_HOME, WMK_RIGHT, 386, RET}}), "a"},
      {"268 deletes the line", keys({text("abc"), {268, 'z', RET}}), "z"},
      {"283 deletes the line", keys({text("abc"), {283, RET}}), ""},
      {"387 deletes the line", keys({text("abc"), {WMK_LEFT, 387, 'q', RET}}), "q"},
      {"tab forward by 4", keys({text("abcdefgh"), {WMK_HOME, WMK_TABFORWARD, 'X', RET}}), "abcdXfgh"},
      {"tab back by 4", keys({text("abcdefgh"), {WMK_TABBACK, 'X', RET}}), "abcdXfgh"},
      {"tab back stops at the start", keys({text("ab"), {WMK_TABBACK, 'X', RET}}), "Xb"},
      {"jump left", keys({text("ab cd ef"), {WMK_JUMPLEFT, 'X', RET}}), "ab cd Xf"},
      {"jump left twice", keys({text("ab cd ef"), {WMK_JUMPLEFT, WMK_JUMPLEFT, 'X', RET}}), "ab Xd ef"},
      {"jump right", keys({text("ab cd ef"), {WMK_HOME, WMK_JUMPRIGHT, 'X', RET}}), "ab Xd ef"},
      {"home", keys({text("abc"), {WMK_HOME, 'X', RET}}), "Xbc"},
      {"page up", keys({text("abc"), {WMK_PAGEUP, 'X', RET}}), "Xbc"},
      {"end", keys({text("abc"), {WMK_HOME, WMK_END, 'X', RET}}), "abcX"},
      {"page down", keys({text("abc"), {WMK_HOME, WMK_PAGEDOWN, 'X', RET}}), "abcX"},
      {"0 toggles the mode and types nothing", keys({text("a"), {0, 'b', 0, RET}}), "ab"},
      {"F1 repaints", keys({text("a"), {WMK_F1, 'b', RET}}), "ab"},
      {"274 repaints", keys({text("a"), {WMK_REPAINT, 'b', RET}}), "ab"},
      {"427 redisplays", keys({text("ab"), {WMK_REDISPLAY, RET}}), "ab"},
      {"266 ends the line", keys({text("ab"), {266, 'c'}}), "ab"},
      {"423 ends the line", keys({text("ab"), {423, 'c'}}), "ab"},
  };
  for (const Case &c : cases) {
    // Clearing puts the next line back at the first cell, so row 1 can be compared for every case.
    WMClearWindow(n, 1, 1);
    EXPECT_EQ(readLine(n, c.keys), c.line) << c.what;
    // The two cells after the line must be blank too, which shows that deleted characters also
    // vanish from the window and not just from the buffer.
    EXPECT_EQ(cellRow(n, 1).substr(0, c.line.size() + 2), c.line + "  ") << c.what;
  }
}

TEST_F(WindowConsoleTest, TheHistoryKeepsLinesAndBrowsesThemWithWrapping) {
  const int n = open("W", 101, 3, 4, 10, 20);
  EXPECT_EQ(readLine(n, keys({text("ab"), {WMK_UP, RET}})), "");  // the empty slot it started from
  // An empty line is not kept and does not use up a slot.
  EXPECT_EQ(WMHistoryNext(), 0);
  EXPECT_EQ(readLine(n, keys({text("one"), {RET}})), "one");
  EXPECT_EQ(readLine(n, keys({text("   "), {RET}})), "   ");  // blanks are not kept
  EXPECT_EQ(readLine(n, keys({text("two"), {RET}})), "two");
  EXPECT_EQ(WMHistoryNext(), 2);
  EXPECT_STREQ(WMHistorySlot(0), "one");
  EXPECT_STREQ(WMHistorySlot(1), "two");
  struct Case {
    std::vector<int> keys;
    std::string line;
  } cases[] = {
      {{WMK_UP, RET}, "two"},
      {{WMK_UP, WMK_UP, RET}, "one"},
      {{WMK_JUMPUP, WMK_UP, WMK_UP, RET}, "two"},  // from slot 0 back to 19 and round
      {{WMK_DOWN, RET}, "one"},                    // from slot 2 forward round to 0
      {{WMK_DOWN, WMK_JUMPDOWN, RET}, "two"},
      {{WMK_UP, WMK_UP, WMK_DOWN, RET}, "two"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(readLine(n, c.keys), c.line);
    // The cases depend on this: they all browse from slot 2, and a kept line would move the start
    // for the case after it.
    EXPECT_EQ(WMHistoryNext(), 2) << c.line;  // a browsed line is not kept again
  }
  // A longer browsed line is replaced by a shorter one, the rest filled.
  WMClearWindow(n, 1, 1);
  // The typed line is longer than the browsed one, so the last two letters of three have to be
  // blanked.
  EXPECT_EQ(readLine(n, keys({text("three"), {WMK_UP, RET}})), "two");
  EXPECT_EQ(cellRow(n, 1).substr(0, 6), "two   ");
  // A browsed line that was changed is kept.
  EXPECT_EQ(readLine(n, {WMK_UP, WMK_HOME, 'T', RET}), "Two");
  EXPECT_EQ(WMHistoryNext(), 3);
  EXPECT_STREQ(WMHistorySlot(2), "Two");
  // A history line is cut at the limit.
  EXPECT_EQ(readLine(n, {WMK_UP, RET}, 3), "Tw");
}

TEST_F(WindowConsoleTest, TheHistoryRingWrapsAfterTwentyLines) {
  const int n = open("W", 101, 3, 4, 10, 20);
  // One line more than the ring holds: L20 takes slot 0 from L0, and L1 is then the oldest line
  // left.
  for (int i = 0; i < kWMHistoryLines + 1; ++i) readLine(n, keys({text("L" + std::to_string(i)), {RET}}));
  EXPECT_EQ(WMHistoryNext(), 1);
  EXPECT_STREQ(WMHistorySlot(0), "L20");
  EXPECT_STREQ(WMHistorySlot(1), "L1");
}

TEST_F(WindowConsoleTest, ALineLongerThanASlotIsCutWhenKept) {
  const int n = open("W", 101, 1, 1, 20, 80);
  WMWindow *w = WMWindowAt(n);
  w->textRows = 100;  // a text area of more cells than a history slot holds
  w->textColumns = 100;
  // The line fits the 100 by 100 cells claimed above and the room of 9000, but not a history slot.
  const std::string line(8100, 'x');
  int result = 0;
  EXPECT_EQ(readLine(n, keys({text(line), {RET}}), 9000, &result), line);
  EXPECT_EQ(result, 8100);
  // The caller got all 8100 characters; just the kept copy is cut, with one byte of the slot left
  // for the terminator.
  EXPECT_EQ(std::string(WMHistorySlot(0)), std::string(size_t(kWMHistoryLineBytes - 1), 'x'));
}

TEST_F(WindowConsoleTest, ALineReachingTheLastCellScrollsTheWindow) {
  const int n = open("W", 101, 3, 4, 3, 5);
  ASSERT_EQ(WMSetCursor(3, 1, n), 0);
  const long scrolled = WMConsoleScrollCount();
  std::vector<std::string> rows;
  // Records window row 2 before each key. The line starts in row 3, so it shows up here once the
  // window has scrolled.
  onKeyRead() = [&] { rows.push_back(cellRow(n, 2)); };
  EXPECT_EQ(readLine(n, keys({text("abcde"), {WMK_HOME, 'X', RET}})), "Xbcde");
  // After the fifth character the line stands one row higher.
  EXPECT_EQ(rows.back(), "Xbcde");
  // Index 5 is the read of the home key, right after the e filled the last cell. The X then has to
  // land at the line's new place.
  EXPECT_EQ(rows[5], "abcde");
  EXPECT_EQ(WMConsoleScrollCount(), scrolled + 2);  // the line's and the final newline's
  EXPECT_EQ(cellRow(n, 1), "Xbcde");
  EXPECT_EQ(cellRow(n, 3), "     ");
}

TEST_F(WindowConsoleTest, NoRoomRaises3814AndClosesTheWindowButNeverWindowZero) {
  const int n = open("W", 101, 3, 4, 3, 5);
  // A room of 1 holds just the terminator, so no character could be typed.
  EXPECT_EQ(readLine(n, {'a', RET}, 1), "");
  EXPECT_EQ(ERRLastErrorRaised(), kWMErrNoConsoleRoom);
  EXPECT_EQ(WMWindowAt(n), nullptr);
  ERRResetArgs();
  EXPECT_EQ(readLine(0, {'a', RET}, 1), "");
  EXPECT_EQ(ERRLastErrorRaised(), kWMErrNoConsoleRoom);
  EXPECT_NE(WMWindowAt(0), nullptr);
}

TEST_F(WindowConsoleTest, PanicClosesTheWindowRaises3815AndGivesAnEmptyLine) {
  const int n = open("W", 101, 3, 4, 3, 5);
  // A start value that no outcome gives, so the 0 below must come from the read.
  int result = -5;
  EXPECT_EQ(readLine(n, {'a', WMK_PANIC, 'b', RET}, 200, &result), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ERRLastErrorRaised(), kWMErrConsolePanic);
  EXPECT_EQ(WMWindowAt(n), nullptr);
  EXPECT_EQ(readLine(0, {'a', WMK_PANIC, 'b', RET}), "");
  EXPECT_NE(WMWindowAt(0), nullptr);
  // 479 ends with an empty line in window 0.
  EXPECT_EQ(readLine(0, {'a', WMK_CONSOLEEND, 'b', RET}, 200, &result), "");
  EXPECT_EQ(result, 0);
  // The a and the ending key were taken; b and the return stay unread.
  EXPECT_EQ(scriptedKeys().size(), 2u);
}

TEST_F(WindowConsoleTest, ABreakEndsWithAnEmptyLineAndAPendingHangUpIsRaised) {
  const int n = open("W", 101, 3, 4, 3, 5);
  // The action is a lambda without captures, so it can reach the counter only if that is static.
  // It is set to 0 again because a static keeps its value when the test is repeated.
  static int hangups = 0;
  hangups = 0;
  RTSetHangupAction([] {
    ++hangups;
    RTSetHangupPending(0);
  });
  RTSetHangupPending(1);
  EXPECT_EQ(readLine(n, {'a', RET}), "a");
  EXPECT_EQ(hangups, 1);
  RTSetBreakFlag(1);
  int result = -5;
  EXPECT_EQ(readLine(n, {'a', RET}, 200, &result), "");
  EXPECT_EQ(result, 0);
  // With the flag still set the next read would end as a break with result 0, not with the -1 of
  // exhausted input.
  RTSetBreakFlag(0);
  // Without keys the line ends at once: no input can come.
  EXPECT_EQ(readLine(n, {}, 200, &result), "");
  EXPECT_EQ(result, -1);
}

TEST_F(WindowConsoleTest, TheInteractiveEditorUsesTheWindowLessItsBorderAndHasNo479) {
  const int n = open("W", 101, 3, 4, 4, 7, true);
  WMWindow *w = WMWindowAt(n);
  // The zeros show that the size comes from the window itself: 4 by 7 less the border leaves 2
  // rows of 5.
  w->textRows = w->textColumns = 0;  // not read by the interactive editor
  WMSetProgram(WMProgram::Interactive);
  // The ending key is read past here, and the b after it still joins the line.
  EXPECT_EQ(readLine(n, {'a', WMK_CONSOLEEND, 'b', RET}), "ab");
  EXPECT_EQ(cellRow(n, 2), "|ab   |");
  // Without room: nothing, no error, the window stays.
  const int small = open("S", 102, 10, 4, 2, 2, true);
  const int raised = ERRLastErrorRaised();
  scriptKeys({'a', RET});
  EXPECT_EQ(readLine(small, {'a', RET}), "");
  EXPECT_EQ(ERRLastErrorRaised(), raised);
  EXPECT_NE(WMWindowAt(small), nullptr);
  // Neither key was read, because the missing room is found before the first read.
  EXPECT_EQ(scriptedKeys().size(), 2u);
}

}  // namespace
