// The EDITBOX class's text: the capacity at creation and clear, the texts
// handed in (80, 84) and out (90), the limit, typing in insert and overwrite
// mode with word wrap, case forcing, and the commands undo, reformat and
// the two deletions of the selection.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/collate.h"
#include "editbox_fixture.h"

namespace {

using EditText = EditBoxTest;

TEST_F(EditText, CapacityAtCreationAndAfterClear) {
  WND *single = edit(0, 0, 1, 10);
  WND *multiLine = multi(3, 10);
  struct Case {
    WND *w;
    uint32_t size;
  } cases[] = {{single, 256}, {multiLine, 1024}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.w->textSize, c.size);
    EXPECT_EQ(c.w->textLimit, 65001);
    EXPECT_EQ(c.w->insertMode, 1);
    ASSERT_NE(c.w->text, nullptr);
    EXPECT_EQ(c.w->text[0], 0);
    EXPECT_EQ(c.w->lineCount, 0);
    type(c.w, "hello");
    EXPECT_EQ(c.w->modified, 1);
    c.w->firstColumn = 2;
    SendMessage(c.w, TM_CLEAR, 0, 0);
    EXPECT_EQ(c.w->textSize, c.size);
    EXPECT_EQ(raw(c.w), "");
    EXPECT_EQ(c.w->modified, 0);
    EXPECT_EQ(c.w->caretColumn, 0);
    EXPECT_EQ(c.w->firstColumn, 0);
    EXPECT_EQ(c.w->longestLine, 0);
  }
}

TEST_F(EditText, AddLineSelectsTheWholeTextAndTypingReplacesIt) {
  WND *w = edit(2, 1, 1, 10);
  EXPECT_EQ(addLine(w, "abc"), 1);
  EXPECT_EQ(w->caretColumn, 3);
  EXPECT_EQ(w->selStartColumn, 0);
  EXPECT_EQ(w->selEndColumn, 3);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(0, 3));
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(row(w, 0), "abc.......");
  type(w, "x");
  EXPECT_EQ(text(w), "x");
  EXPECT_EQ(w->caretColumn, 1);
  EXPECT_FALSE(w->selStartColumn || w->selEndColumn);
  EXPECT_EQ(row(w, 0), "x.........");
  // The selection starts at the given column.
  SendMessage(w, TM_CLEAR, 0, 0);
  addLine(w, "hello", 2);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(2, 5));
}

TEST_F(EditText, AddLineBeyondTheLimitIsRefused) {
  WND *w = edit(0, 0, 1, 10);
  ASSERT_EQ(SendMessage(w, EM_LIMITTEXT, 5, 0), 1);
  EXPECT_EQ(w->textSize, 6u);
  EXPECT_EQ(addLine(w, "a"), 0);
  EXPECT_EQ(raw(w), "");
}

TEST_F(EditText, AddLineScrollsALongTextIntoView) {
  WND *w = edit(0, 0, 1, 6);
  addLine(w, "abcdefghij");
  EXPECT_EQ(w->caretColumn, 10);
  EXPECT_EQ(w->firstColumn, 5);
  // A drop-down combo keeps its last column for the arrow.
  WND *combo = make(CLS_COMBOBOX, 0, 3, 1, 6, parent, WS_VISIBLE);
  addLine(combo, "abcdefghij");
  EXPECT_EQ(combo->firstColumn, 6);
}

TEST_F(EditText, OverwriteModeMovesNothingAfterTheCaret) {
  WND *w = edit(0, 0, 1, 10);
  setText(w, "abcdef\n");
  caretAt(w, 0, 2);
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  EXPECT_EQ(w->insertMode, 0);
  type(w, "XY");
  EXPECT_EQ(raw(w), "abXYef\n");
  EXPECT_EQ(w->caretColumn, 4);
  // Insert mode moves the rest right.
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  type(w, "-");
  EXPECT_EQ(raw(w), "abXY-ef\n");
}

TEST_F(EditText, WordWrapMovesTheLastWordToTheNextLine) {
  WND *w = multi(3, 10, true);
  type(w, "hello wor");
  EXPECT_EQ(w->caretColumn, 9);
  type(w, "ld");
  EXPECT_EQ(raw(w), "hello\nworld\n");
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 5);
  EXPECT_EQ(row(w, 0), "hello.....");
  EXPECT_EQ(row(w, 1), "world.....");
  EXPECT_EQ(text(w), "hello world");
}

TEST_F(EditText, AWordAtTheEdgeWithoutWrapGetsASoftBreak) {
  WND *w = multi(3, 10);
  type(w, "abcdefghij");
  // The control posts itself a soft break.
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, w), 1);
  DispatchMessages();
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 0);
  type(w, "kl");
  EXPECT_EQ(raw(w), "abcdefghij\nkl\n");
  EXPECT_EQ(row(w, 1), "kl........");
  // The soft break after a full line stands for nothing.
  EXPECT_EQ(text(w), "abcdefghijkl");
}

TEST_F(EditText, TypedBreaksAndTheTextHandedOut) {
  WND *w = multi(4, 10);
  type(w, "ab");
  key(w, KEY_ACCEPT);
  type(w, "cd");
  EXPECT_EQ(raw(w), "ab\rcd\n");
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(text(w), "ab\r\ncd");
  struct Case {
    const char *in;
    std::string out;
  } cases[] = {
      {"ab\r\ncd", "ab\r\ncd"},
      {"one\ntwo\n", "one two"},
      {"abcdefghij\nk", "abcdefghijk"},
      {"x\r\n\r\ny\r", "x\r\n\r\ny"},
  };
  for (const Case &c : cases) {
    setText(w, c.in);
    EXPECT_EQ(text(w), c.out) << c.in;
  }
  // A buffer too small for the text gets its first size - 1 characters.
  setText(w, "ab\r\ncd");
  EXPECT_EQ(text(w, 4), "ab");
  WND *single = edit(0, 5, 1, 10);
  setText(single, "abcdef");
  EXPECT_EQ(text(single, 4), "abc");
  SendMessage(single, TM_CLEAR, 0, 0);
  char buffer[4] = "zz";
  EXPECT_EQ(SendMessage(single, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");
}

TEST_F(EditText, TextHandedInIsConvertedInACopy) {
  WND *w = multi(4, 10);
  SendMessage(w, EM_LIMITTEXT, 5, 0);
  std::string given = "a\r\nb\r\ncdef";
  const std::string kept = given;
  setText(w, given.c_str());
  EXPECT_EQ(given, kept);
  EXPECT_EQ(raw(w), "a\rb\rcd");
  SendMessage(w, EM_LIMITTEXT, 2000, 0);
  SendMessage(w, TM_CLEAR, 0, 0);
  addLine(w, given.c_str());
  EXPECT_EQ(given, kept);
  EXPECT_EQ(raw(w), "a\rb\rcdef\n");
}

TEST_F(EditText, LimitText) {
  WND *w = edit(0, 0, 1, 10);
  EXPECT_EQ(SendMessage(w, EM_LIMITTEXT, 64998, 0), 1);
  EXPECT_EQ(w->textLimit, 64999);
  EXPECT_EQ(SendMessage(w, EM_LIMITTEXT, 64999, 0), 0);
  EXPECT_EQ(w->textLimit, 64999);
  EXPECT_EQ(SendMessage(w, EM_LIMITTEXT, -1, 0), 0);
  // A limit below the capacity shrinks the buffer and cuts the text.
  setText(w, "abcdefgh");
  SendMessage(w, EM_LIMITTEXT, 3, 0);
  EXPECT_EQ(w->textSize, 4u);
  EXPECT_EQ(raw(w), "abcd");
  // Typing holds at most the limit: the caret stays on the last position.
  SendMessage(w, TM_CLEAR, 0, 0);
  SendMessage(w, EM_LIMITTEXT, 3, 0);
  type(w, "abc");
  EXPECT_EQ(text(w), "abc");
  EXPECT_EQ(w->caretColumn, 2);
  EXPECT_EQ(bells, 0);
  type(w, "d");
  EXPECT_EQ(text(w), "abc");
  EXPECT_EQ(bells, 1);
}

TEST_F(EditText, TypingGrowsTheCapacityUpToTheLimit) {
  WND *w = edit(0, 0, 1, 24);
  setText(w, "ab");
  EXPECT_EQ(w->textSize, 3u);
  caretAt(w, 0, 2);
  type(w, std::string(70, 'x'));
  EXPECT_EQ(text(w), "ab" + std::string(70, 'x'));
  EXPECT_GE(w->textSize, 73u);
  EXPECT_LE(w->textSize, 3u + 2 * 64);
  EXPECT_EQ(bells, 0);
}

TEST_F(EditText, RefusedTypingRingsTheBellAndChangesNothing) {
  WND *readOnly = edit(0, 0, 1, 10, WS_READONLY);
  setText(readOnly, "abc\n");
  for (long k : {long('x'), long(KEY_BACKSPACE), long(KEY_DELETE), 794L}) {
    bells = 0;
    EXPECT_EQ(key(readOnly, k), 1) << k;
    EXPECT_EQ(bells, 1) << k;
    EXPECT_EQ(raw(readOnly), "abc\n") << k;
  }
  // Movement still works in a read-only control.
  EXPECT_EQ(key(readOnly, KEY_END), 1);
  EXPECT_EQ(readOnly->caretColumn, 3);
  // Typing at offset textLimit.
  WND *w = edit(0, 2, 1, 10);
  SendMessage(w, EM_LIMITTEXT, 2, 0);
  setText(w, "ab\n");
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  caretAt(w, 0, 3);
  bells = 0;
  type(w, "z");
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(raw(w), "ab\n");
}

TEST_F(EditText, CaseForcing) {
  WND *upper = edit(0, 0, 1, 10, WS_UPPERCASE);
  WND *lower = edit(0, 2, 1, 10, WS_LOWERCASE);
  type(upper, "aZ1\xe4");
  type(lower, "aZ1\xc4");
  // Without a collating table only a to z change.
  EXPECT_EQ(text(upper), "AZ1\xe4");
  EXPECT_EQ(text(lower), "az1\xc4");
  // A loaded table's maps decide.
  std::vector<uint8_t> table(768);
  for (int c = 0; c < 256; ++c) {
    table[size_t(c)] = uint8_t(c);
    table[size_t(256 + c)] = uint8_t(std::tolower(c));
    table[size_t(512 + c)] = uint8_t(std::toupper(c));
  }
  table[512 + 0xe4] = 0xc4;
  table[256 + 0xc4] = 0xe4;
  ASSERT_EQ(VALLoadCollatingTable(table.data(), table.size()), 0);
  SendMessage(upper, TM_CLEAR, 0, 0);
  SendMessage(lower, TM_CLEAR, 0, 0);
  type(upper, "a\xe4");
  type(lower, "A\xc4");
  VALClearCollatingTable();
  EXPECT_EQ(text(upper), "A\xc4");
  EXPECT_EQ(text(lower), "a\xe4");
}

TEST_F(EditText, UndoReinsertsTheLastDeletedSelection) {
  WND *w = edit(0, 0, 1, 12);
  setText(w, "hello world\n");
  SendMessage(w, EM_SETSEL, 1, sel(0, 6));
  SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
  EXPECT_EQ(raw(w), "world\n");
  EXPECT_STREQ(w->undoText, "hello ");
  EXPECT_EQ(w->caretColumn, 0);
  EXPECT_EQ(w->modified, 1);
  caretAt(w, 0, 5);
  SendMessage(w, WM_COMMAND, TC_UNDO, 0);
  EXPECT_EQ(raw(w), "worldhello \n");
  EXPECT_EQ(w->undoText, nullptr);
  // Without an undo text nothing happens.
  SendMessage(w, WM_COMMAND, TC_UNDO, 0);
  EXPECT_EQ(raw(w), "worldhello \n");
}

TEST_F(EditText, DeletingTheSelectionKeepingTheBreaks) {
  WND *w = multi(4, 10);
  setText(w, "abc\rdef\rghi\n");
  w->selStartLine = 0, w->selStartColumn = 1;
  w->selEndLine = 2, w->selEndColumn = 2;
  SendMessage(w, WM_COMMAND, TC_CLEAR, 0);
  EXPECT_EQ(raw(w), "a\r\ri\n");
  EXPECT_STREQ(w->undoText, "bc\rdef\rgh");
  EXPECT_EQ(w->lineCount, 3);
  // 61 takes the breaks too; a selection given backwards is put in order.
  setText(w, "abc\rdef\rghi\n");
  w->selStartLine = 2, w->selStartColumn = 2;
  w->selEndLine = 0, w->selEndColumn = 1;
  SendMessage(w, WM_COMMAND, TC_DELETESEL, 0);
  EXPECT_EQ(raw(w), "ai\n");
  EXPECT_EQ(w->caretLine, 0);
  EXPECT_EQ(w->caretColumn, 1);
}

TEST_F(EditText, ReformatWrapsTheParagraphAtTheCaret) {
  WND *w = multi(5, 10);
  struct Case {
    const char *in;
    int caretLine, caretColumn;
    std::string out;
    int outLine, outColumn;
  } cases[] = {
      // Soft breaks become blanks, then each line is broken at its last blank.
      {"one two\nthree four five\n", 0, 2, "one two\nthree four\nfive\n", 0, 2},
      // A word longer than the width breaks at the next blank after it.
      {"abcdefghijkl mn\n", 0, 0, "abcdefghijkl\nmn\n", 0, 0},
      // A blank line ends the paragraph; hard breaks stay.
      {"aa bb\rcc dd ee ff\r\rgg hh ii jj\n", 0, 0, "aa bb\rcc dd ee\nff\r\rgg hh ii jj\n", 0, 0},
      // Lines before the caret line are not touched.
      {"aaaa bbbb cccc\ndd ee\n", 1, 3, "aaaa bbbb cccc\ndd ee\n", 1, 3},
      // A caret column at or past the width becomes 0.
      {"abcdefghijkl\n", 0, 11, "abcdefghijkl\n", 0, 0},
  };
  for (const Case &c : cases) {
    setText(w, c.in);
    caretAt(w, c.caretLine, c.caretColumn);
    SendMessage(w, WM_COMMAND, TC_REFORMAT, 0);
    EXPECT_EQ(raw(w), c.out) << c.in;
    EXPECT_EQ(w->caretLine, c.outLine) << c.in;
    EXPECT_EQ(w->caretColumn, c.outColumn) << c.in;
    EXPECT_EQ(w->modified, 1);
  }
  // On a line of blanks the caret only moves down.
  setText(w, "ab\r  \rcd\n");
  caretAt(w, 1, 0);
  SendMessage(w, WM_COMMAND, TC_REFORMAT, 0);
  EXPECT_EQ(w->caretLine, 2);
  EXPECT_EQ(raw(w), "ab\r  \rcd\n");
}

}  // namespace
