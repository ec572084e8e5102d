// The EDITBOX class's keys: movement in multi-line and single-line
// controls, the tab keys, RETURN, BACKSPACE and DELETE, word deletion, the
// keys left to the parent, and the keyboard selection.
#include <string>
#include <vector>

#include "editbox_fixture.h"

namespace {

using EditKeys = EditBoxTest;

// Four lines on three rows of ten columns: "one two", "three", "four five", "six".
constexpr const char *kFourLines = "one two\r\nthree\r\nfour five\r\nsix";

TEST_F(EditKeys, MovementInAMultiLineControl) {
  WND *w = multi(3, 10);
  struct Case {
    int line, column;
    long key;
    int wantLine, wantColumn, wantFirst;
  } cases[] = {
      {0, 3, KEY_HOME, 0, 0, 0},
      {0, 0, KEY_END, 0, 7, 0},
      {1, 0, KEY_LEFT, 0, 7, 0},
      {0, 0, KEY_LEFT, 0, 0, 0},
      {0, 2, KEY_RIGHT, 0, 3, 0},
      {0, 7, KEY_RIGHT, 1, 0, 0},  // from a break to the next line
      {1, 4, KEY_UP, 0, 4, 0},
      {0, 6, KEY_DOWN, 1, 5, 0},  // the column cut to the shorter line
      {2, 1, KEY_DOWN, 3, 1, 1},  // scrolls one line at the bottom edge
      {0, 0, KEY_UP, 0, 0, 0},
      {3, 2, KEY_DOWN, 3, 2, 0},
      {0, 0, 796, 0, 4, 0},  // the next word
      {0, 4, 796, 1, 0, 0},  // over the break to the next line's word
      {3, 2, 792, 0, 0, 0},  // the start of the text
      {0, 0, 797, 3, 3, 1},  // the end of the text on the last page
      {0, 1, KEY_PAGEDOWN, 1, 1, 1},
  };
  for (const Case &c : cases) {
    setText(w, kFourLines);
    w->firstLine = 0;
    if (c.line == 3 && c.key != KEY_DOWN) w->firstLine = 1;
    caretAt(w, c.line, c.column);
    EXPECT_EQ(key(w, c.key), 1) << c.key << " from " << c.line << "," << c.column;
    EXPECT_EQ(w->caretLine, c.wantLine) << c.key << " from " << c.line << "," << c.column;
    EXPECT_EQ(w->caretColumn, c.wantColumn) << c.key << " from " << c.line << "," << c.column;
    EXPECT_EQ(w->firstLine, c.wantFirst) << c.key << " from " << c.line << "," << c.column;
    EXPECT_EQ(w->caretRow, w->caretLine - w->firstLine);
  }
  // PAGEUP puts the caret line at firstLine + caretRow.
  setText(w, kFourLines);
  w->firstLine = 1;
  caretAt(w, 3, 1);
  key(w, KEY_PAGEUP);
  EXPECT_EQ(w->firstLine, 0);
  EXPECT_EQ(w->caretLine, 2);
}

TEST_F(EditKeys, UpAndDownScrollTheViewToTheColumn) {
  WND *w = multi(3, 6);
  setText(w, "abcdefghij\r\nabcdefg\r\nab");
  // Left of the view: firstColumn becomes column - 4, or 0 below column 4.
  w->firstColumn = 8;
  caretAt(w, 0, 9);
  key(w, KEY_DOWN);
  EXPECT_EQ(w->caretColumn, 7);
  EXPECT_EQ(w->firstColumn, 3);
  key(w, KEY_DOWN);
  EXPECT_EQ(w->caretColumn, 2);
  EXPECT_EQ(w->firstColumn, 0);
  // Right of the view: just far enough to show it.
  w->caretColumn = 9;
  caretAt(w, 1, 9);
  key(w, KEY_UP);
  EXPECT_EQ(w->caretColumn, 9);
  EXPECT_EQ(w->firstColumn, 4);
}

TEST_F(EditKeys, MovementInASingleLineControl) {
  WND *w = edit(0, 0, 1, 5);
  setText(w, "abcdefgh\n");
  caretAt(w, 0, 0);
  key(w, KEY_END);
  EXPECT_EQ(w->caretColumn, 8);
  EXPECT_EQ(w->firstColumn, 4);
  key(w, KEY_HOME);
  EXPECT_EQ(w->caretColumn, 0);
  EXPECT_EQ(w->firstColumn, 0);
  // RIGHT scrolls at the last visible column and stops before the NUL.
  for (int i = 0; i < 12; ++i) key(w, KEY_RIGHT);
  EXPECT_EQ(w->caretColumn, 8);
  EXPECT_EQ(w->firstColumn, 4);
  EXPECT_EQ(row(w, 0), "efgh.");
  // Not beyond textLimit - 2.
  SendMessage(w, EM_LIMITTEXT, 4, 0);
  setText(w, "abcd\n");
  caretAt(w, 0, 0);
  for (int i = 0; i < 6; ++i) key(w, KEY_RIGHT);
  EXPECT_EQ(w->caretColumn, 3);
  // 798 and 793 page right and left, the caret inside the visible columns.
  setText(w, "abcdefghijklmnop\n");
  caretAt(w, 0, 1);
  EXPECT_EQ(key(w, 798), 1);
  EXPECT_EQ(w->firstColumn, 5);
  EXPECT_EQ(w->caretColumn, 5);
  caretAt(w, 0, 9);
  EXPECT_EQ(key(w, 793), 1);
  EXPECT_EQ(w->firstColumn, 0);
  EXPECT_EQ(w->caretColumn, 4);
  // UP, DOWN and the page keys are left to the parent.
  for (long k : {long(KEY_UP), long(KEY_DOWN), long(KEY_PAGEUP), long(KEY_PAGEDOWN), 792L, 797L}) EXPECT_EQ(key(w, k), 0) << k;
}

TEST_F(EditKeys, LeftStopsAtColumnOneWhenRightAligned) {
  WND *w = edit(0, 0, 1, 8, WS_RIGHTALIGN);
  setText(w, "abc\n");
  caretAt(w, 0, 3);
  for (int i = 0; i < 5; ++i) key(w, KEY_LEFT);
  EXPECT_EQ(w->caretColumn, 1);
  // The caret shows on the cell of the character before it.
  SendMessage(w, WM_SETFOCUS, 1, 0);
  SendMessage(w, WM_PAINT, 0, 0);
  int column = -1, row0 = -1;
  GetCursorPosition(&column, &row0);
  EXPECT_EQ(column, 8 - 3 + 1 - 1);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), ".....abc");
}

TEST_F(EditKeys, TabKeys) {
  WND *w = multi(3, 12);
  setText(w, "ab\r\ncdefghij");
  caretAt(w, 0, 1);
  key(w, KEY_TAB);
  EXPECT_EQ(raw(w), "a   b\rcdefghij");
  EXPECT_EQ(w->caretColumn, 4);
  key(w, KEY_TAB);
  EXPECT_EQ(w->caretColumn, 8);
  EXPECT_EQ(raw(w), "a       b\rcdefghij");
  key(w, KEY_BACKTAB);
  EXPECT_EQ(w->caretColumn, 4);
  // In overwrite mode TAB only moves the caret.
  SendMessage(w, WM_COMMAND, TC_INSERTMODE, 0);
  caretAt(w, 1, 1);
  key(w, KEY_TAB);
  EXPECT_EQ(w->caretColumn, 4);
  EXPECT_EQ(raw(w), "a       b\rcdefghij");
  // Back from column 0 to the last tab stop of the line before.
  key(w, KEY_BACKTAB);
  EXPECT_EQ(w->caretColumn, 0);
  key(w, KEY_BACKTAB);
  EXPECT_EQ(w->caretLine, 0);
  EXPECT_EQ(w->caretColumn, 8);
  // A single-line control posts TAB, back tab and RETURN to its parent.
  WND *single = edit(0, 5, 1, 10);
  for (long k : {long(KEY_TAB), long(KEY_BACKTAB), long(KEY_ACCEPT)}) {
    EXPECT_EQ(key(single, k, 0), 1);
  }
  auto posted = std::vector<long>{};
  DispatchMessages();
  for (const RecordedMessage &m : messagesOf(parent, WM_KEYDOWN)) posted.push_back(m.wparam);
  EXPECT_EQ(posted, (std::vector<long>{KEY_TAB, KEY_BACKTAB, KEY_ACCEPT}));
  EXPECT_EQ(raw(single), "");
}

TEST_F(EditKeys, BackspaceAndDelete) {
  WND *w = edit(0, 0, 1, 10);
  // Nothing in an empty control.
  EXPECT_EQ(key(w, KEY_DELETE), 1);
  EXPECT_EQ(key(w, KEY_BACKSPACE), 1);
  EXPECT_EQ(raw(w), "");
  setText(w, "abcd\n");
  caretAt(w, 0, 1);
  key(w, KEY_DELETE);
  EXPECT_EQ(raw(w), "acd\n");
  EXPECT_EQ(w->modified, 1);
  caretAt(w, 0, 3);
  key(w, KEY_DELETE);  // the closing '\n' stays
  EXPECT_EQ(raw(w), "acd\n");
  key(w, KEY_BACKSPACE);
  EXPECT_EQ(raw(w), "ac\n");
  EXPECT_EQ(w->caretColumn, 2);
  caretAt(w, 0, 0);
  key(w, KEY_BACKSPACE);  // at the start of the text
  EXPECT_EQ(raw(w), "ac\n");
  // With a selection DELETE removes it.
  SendMessage(w, EM_SETSEL, 1, sel(0, 1));
  key(w, KEY_DELETE);
  EXPECT_EQ(raw(w), "c\n");
  EXPECT_STREQ(w->undoText, "a");
  // A right-aligned control deletes the character before the caret.
  WND *right = edit(0, 2, 1, 10, WS_RIGHTALIGN);
  setText(right, "abc\n");
  caretAt(right, 0, 3);
  key(right, KEY_DELETE);
  EXPECT_EQ(raw(right), "ab\n");
  EXPECT_EQ(right->caretColumn, 2);
  // Multi-line: a hard break inside the text joins its lines; the last break stays.
  WND *m = edit(0, 4, 3, 10, WS_MULTILINE);
  setText(m, "ab\rcd\r");
  caretAt(m, 0, 2);
  key(m, KEY_DELETE);
  EXPECT_EQ(raw(m), "abcd\r");
  caretAt(m, 0, 4);
  key(m, KEY_DELETE);
  EXPECT_EQ(raw(m), "abcd\r");
}

TEST_F(EditKeys, DeleteWordAndReturnInAMultiLineControl) {
  WND *w = multi(3, 20);
  setText(w, "hello big world\n");
  caretAt(w, 0, 15);
  key(w, 794);
  EXPECT_EQ(raw(w), "hello big \n");
  caretAt(w, 0, 10);
  key(w, 794);
  EXPECT_EQ(raw(w), "hello \n");
  // RETURN is typed as a hard break.
  caretAt(w, 0, 2);
  key(w, KEY_ACCEPT);
  EXPECT_EQ(raw(w), "he\rllo \n");
  EXPECT_EQ(w->caretLine, 1);
  EXPECT_EQ(w->caretColumn, 0);
  // Key 10 with the control bit counts as RETURN.
  key(w, '\n', 4);
  EXPECT_EQ(raw(w), "he\r\rllo \n");
}

TEST_F(EditKeys, KeysLeftToTheParent) {
  WND *w = edit(0, 0, 1, 10);
  setText(w, "abc\n");
  caretAt(w, 0, 1);
  struct Case {
    long key, shift;
  } cases[] = {
      {'x', 8}, {KEY_LEFT, 8}, {283, 0}, {385, 0}, {390, 0}, {394, 0}, {427, 0}, {759, 0}, {761, 0},
      {'x', 4}, {KEY_LEFT, 4}, {795, 4}, {395, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(key(w, c.key, c.shift), 0) << c.key << "/" << c.shift;
    EXPECT_EQ(raw(w), "abc\n") << c.key;
    EXPECT_EQ(w->caretColumn, 1) << c.key;
  }
  // With the control bit the word and page keys still work.
  EXPECT_EQ(key(w, 796, 4), 1);
  EXPECT_EQ(w->caretColumn, 3);
}

TEST_F(EditKeys, KeyboardSelection) {
  WND *w = multi(3, 10);
  setText(w, "abcdef\r\nghij");
  SendMessage(w, WM_SETFOCUS, 1, 0);
  caretAt(w, 0, 4);
  key(w, KEY_LEFT, 1);
  key(w, KEY_LEFT, 1);
  EXPECT_EQ(w->selStartColumn, 4);
  EXPECT_EQ(w->selEndColumn, 2);
  key(w, KEY_DOWN, 2);
  EXPECT_EQ(w->selEndLine, 1);
  EXPECT_EQ(w->selEndColumn, 2);
  // Still running while a shift bit is held; 49 without them ends it in order.
  SendMessage(w, WM_KEY2, 1, 0);
  key(w, KEY_UP, 1);
  EXPECT_EQ(w->selEndLine, 0);
  SendMessage(w, WM_KEY2, 0, 0);
  EXPECT_EQ(w->selStartLine, 0);
  EXPECT_EQ(w->selStartColumn, 2);
  EXPECT_EQ(w->selEndColumn, 4);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0), sel(2, 4));
  // The selection is drawn in the highlight colours.
  std::vector<std::string> bg = ColourGrid(true);
  char highlight = "0123456789abcdef"[w->colours[COLOUR_HIGHLIGHT_BG] & 0xf];
  char plain = "0123456789abcdef"[w->colours[COLOUR_TEXT_BG] & 0xf];
  ASSERT_NE(highlight, plain);
  const std::string want = {plain, plain, highlight, highlight, plain, plain};
  EXPECT_EQ(bg[0].substr(0, 6), want);
  // LEFT without shift then drops it.
  key(w, KEY_LEFT);
  EXPECT_EQ(SendMessage(w, EM_GETSEL, 0, 0) & 0xffff, w->caretColumn);
  EXPECT_FALSE(w->selStartColumn || w->selEndColumn || w->selEndLine);
}

}  // namespace
