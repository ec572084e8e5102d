// The TEXTBOX class: the text and its line index, appends and set text,
// drawing with alignment, password form and selection, thumbs, scrolling by
// keys and by clicks and drags on the control's own bars.
#include "window_fixture.h"

#include <cstring>
#include <string>

#include "windows/window_state.h"

namespace {

using Grid = std::vector<std::string>;

// Fixture for the text box tests: each one gets a 20 by 8 screen with a fresh desktop, and its
// boxes are driven by messages. Tests read the window's own fields (text, lineOffsets, firstLine,
// vThumb) and compare screen cells or the recorded messages.
class TextBox : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The screen is started before the desktop is made on it, and both follow the base class's
    // SetUp.
    startScreen(20, 8);
    desktop = makeDesktop();
  }
  WND *box(int x, int y, int height, int width, uint32_t style = WS_VISIBLE) {
    WND *w = make(CLS_TEXTBOX, x, y, height, width, desktop, style);
    // The dot marks cells a paint filled beyond the text, so they can be told from blanks that
    // were never painted.
    w->fillChar = '.';
    return w;
  }
  // The pointer travels in the long wparam, so long must be wide enough to hold one.
  static void setText(WND *w, const char *text) { SendMessage(w, WM_SETTEXT, reinterpret_cast<long>(text), 0); }
  // Returns 1 when the line was appended and 0 when it was refused.
  static long add(WND *w, const char *text) { return SendMessage(w, TM_ADDLINE, reinterpret_cast<long>(text), 0); }
  static void fillLines(WND *w, int n) {
    // The temporary string lives until the end of the full expression, so its pointer stays valid
    // during the send.
    for (int i = 0; i < n; ++i) add(w, ("line" + std::to_string(i)).c_str());
  }
  // Copies only the lineCount entries in use; an empty control gives an empty vector.
  static std::vector<int> offsets(const WND *w) { return std::vector<int>(w->lineOffsets, w->lineOffsets + w->lineCount); }
  WND *desktop = nullptr;
};

TEST_F(TextBox, AppendToAnEmptyControl) {
  WND *w = box(0, 0, 3, 10);
  EXPECT_EQ(w->vThumb, 1);
  EXPECT_EQ(w->hThumb, 1);
  EXPECT_EQ(add(w, "a"), 1);
  EXPECT_STREQ(w->text, "a\n");
  EXPECT_EQ(w->lineCount, 1);
  // The longest line counts its break: "a" and the newline make 2. After an append textSize is the
  // text's length without the final zero, here 2 and then 6.
  EXPECT_EQ(w->longestLine, 2);
  EXPECT_EQ(w->textSize, 2u);
  EXPECT_EQ(add(w, "bcd"), 1);
  EXPECT_STREQ(w->text, "a\nbcd\n");
  EXPECT_EQ(offsets(w), (std::vector<int>{0, 2}));
  EXPECT_EQ(w->longestLine, 4);
  EXPECT_EQ(w->textSize, 6u);
}

TEST_F(TextBox, LineIndexIsExactAfterEveryChange) {
  WND *w = box(0, 0, 3, 10);
  struct Case {
    const char *text;
    std::vector<int> offsets;
    int longest;
  } cases[] = {
      {"", {}, 0},
      {"x\r\ny", {0, 2, 3}, 2},
      {"ab\n", {0}, 3},
      {"ab\rcd\n\nlonger", {0, 3, 6, 7}, 7},
  };
  // CR and LF each end a line, so "x\r\ny" has an empty line at offset 2 and y at 3. A break at
  // the very end opens no further line. The longest line counts one more than its characters even
  // without a break: "longer" gives 7. After a set text, unlike after an append, textSize includes
  // the final zero.
  for (const Case &c : cases) {
    setText(w, c.text);
    EXPECT_EQ(offsets(w), c.offsets) << c.text;
    EXPECT_EQ(w->longestLine, c.longest) << c.text;
    EXPECT_EQ(w->textSize, std::strlen(c.text) + 1) << c.text;
  }
  // The index grows past 100 entries.
  SendMessage(w, TM_CLEAR, 0, 0);
  EXPECT_EQ(w->lineCount, 0);
  EXPECT_EQ(w->text, nullptr);
  fillLines(w, 150);
  ASSERT_EQ(w->lineCount, 150);
  EXPECT_EQ(w->lineOffsets[149], int(std::strstr(w->text, "line149") - w->text));
  // The copy belongs to the caller, who frees it with WSFree; an index past the last line gives
  // null.
  char *line = CopyTextLine(w, 149);
  EXPECT_STREQ(line, "line149");
  WSFree(line);
  EXPECT_EQ(CopyTextLine(w, 150), nullptr);
  EXPECT_EQ(LineOfTextPointer(w, w->text + w->lineOffsets[7]), 7);
  // A pointer into the middle of a line maps to the line that contains it.
  EXPECT_EQ(LineOfTextPointer(w, w->text + w->lineOffsets[7] + 3), 7);
  EXPECT_EQ(LineOfTextPointer(w, nullptr), -1);
}

TEST_F(TextBox, CopyTextLineStopsAtEitherBreak) {
  WND *w = box(0, 0, 3, 10);
  setText(w, "x\r\ny");
  const char *want[] = {"x", "", "y"};
  for (int i = 0; i < 3; ++i) {
    char *line = CopyTextLine(w, i);
    EXPECT_STREQ(line, want[i]);
    WSFree(line);
  }
}

// The bytes held plus the new text may reach 65520. With 65000 letters and their newline 65001 are
// held, so 520 more make 65521 and are refused, while 519 just fit. The newline of the new line is
// not part of this sum, and a refusal leaves text and index as they were.
TEST_F(TextBox, AppendsBeyondTheLimitAreRefused) {
  WND *w = box(0, 0, 3, 10);
  std::string big(65521, 'x');
  EXPECT_EQ(add(w, big.c_str()), 0);
  EXPECT_EQ(w->text, nullptr);
  std::string most(65000, 'y');
  ASSERT_EQ(add(w, most.c_str()), 1);
  uint32_t size = w->textSize;
  std::string rest(520, 'z');
  EXPECT_EQ(add(w, rest.c_str()), 0);
  EXPECT_EQ(w->textSize, size);
  EXPECT_EQ(std::strlen(w->text), 65001u);
  EXPECT_EQ(w->lineCount, 1);
  EXPECT_EQ(add(w, std::string(519, 'z').c_str()), 1);
}

// The rectangles of the paints a window received (a null one as {-1, ...}).
std::vector<Rect> paintRects;
// Stands in as the window procedure: it notes each paint's rectangle, then passes every message on
// to the class, so the control behaves as usual. The list is global because a plain function
// carries no state, so tests clear it before the step they measure.
long paintRecorder(WND *w, int message, long wparam, long lparam) {
  if (message == WM_PAINT) {
    const Rect *r = reinterpret_cast<const Rect *>(wparam);
    paintRects.push_back(r ? *r : kEmptyRect);
  }
  return WSCallWindowClassProc(w, message, wparam, lparam);
}

TEST_F(TextBox, SetTextRepaintsTheOldTailOrTheWholeWindow) {
  WND *w = CreateWindow(CLS_TEXTBOX, nullptr, 0, 0, 3, 12, nullptr, desktop, paintRecorder, WS_VISIBLE);
  setText(w, "one\ntwo");
  paintRects.clear();
  SendMessage(w, WM_SETTEXT, reinterpret_cast<long>("abcdefgh"), 0);
  ASSERT_EQ(paintRects.size(), 1u);
  // Replacing the two-line text sends one paint with a null rectangle, meaning the whole window.
  EXPECT_EQ(paintRects[0].right, -1);
  // A shorter text: columns new length + 2 to the old size of row 0.
  paintRects.clear();
  SendMessage(w, WM_SETTEXT, reinterpret_cast<long>("ab"), 0);
  ASSERT_EQ(paintRects.size(), 1u);
  // Left is the new length 2 plus 2; right is the old textSize, 8 letters and the final zero.
  EXPECT_EQ(paintRects[0].left, 4);
  EXPECT_EQ(paintRects[0].right, 9);
  EXPECT_EQ(paintRects[0].top, 0);
  EXPECT_EQ(paintRects[0].bottom, 0);
  paintRects.clear();
  SendMessage(w, WM_SETTEXT, reinterpret_cast<long>("abcdef"), 0);
  // A longer single line leaves no old tail, so no paint message is sent.
  EXPECT_TRUE(paintRects.empty());
}

TEST_F(TextBox, KeysScrollAndUpOnLineZeroReachesTheParent) {
  WND *parent = make(CLS_NORMAL, 0, 0, 8, 20, desktop, WS_VISIBLE);
  WND *w = make(CLS_TEXTBOX, 0, 0, 3, 10, parent, WS_VISIBLE);
  fillLines(w, 10);
  w->firstLine = 4;
  w->firstColumn = 2;
  EXPECT_EQ(SendMessage(w, WM_KEYDOWN, KEY_HOME, 0), 1);
  EXPECT_EQ(w->firstLine, 0);
  EXPECT_EQ(w->firstColumn, 0);
  EXPECT_EQ(SendMessage(w, WM_KEYDOWN, KEY_END, 0), 1);
  // Ten lines on three rows: the last first line is 10 - 3 = 7, which puts line9 on the bottom
  // row.
  EXPECT_EQ(w->firstLine, 7);
  EXPECT_EQ(ScreenGrid()[2].substr(0, 10), "line9     ");
  SendMessage(w, WM_KEYDOWN, KEY_HOME, 0);
  clearRecords();
  SendMessage(w, WM_KEYDOWN, KEY_UP, 0);
  EXPECT_EQ(w->firstLine, 0);
  // With nothing left to scroll, the key is posted to the parent, so it waits in the queue instead
  // of being handled at once.
  EXPECT_EQ(QueuedPosts(WM_KEY2, parent), 1);
  // DOWN, PAGEDOWN and PAGEUP.
  SendMessage(w, WM_KEYDOWN, KEY_DOWN, 0);
  EXPECT_EQ(w->firstLine, 1);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEDOWN, 0);
  // A page is the three rows: 1 + 3 = 4, then 7, where the next page stops.
  EXPECT_EQ(w->firstLine, 4);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEDOWN, 0);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEDOWN, 0);
  EXPECT_EQ(w->firstLine, 7);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEUP, 0);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEUP, 0);
  SendMessage(w, WM_KEYDOWN, KEY_PAGEUP, 0);
  // Pages back go 7, 4, 1 and then stop at 0 instead of -2.
  EXPECT_EQ(w->firstLine, 0);
}

TEST_F(TextBox, ColumnScrolling) {
  WND *w = box(0, 0, 2, 4);
  setText(w, "abcdefghij");
  // Already at column 0, so the scroll back reports 0 and moves nothing.
  EXPECT_EQ(SendMessage(w, TM_SCROLLCOLUMN, 0, 0), 0);
  EXPECT_EQ(SendMessage(w, TM_SCROLLCOLUMN, 1, 0), 1);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 4), "bcde");
  SendMessage(w, TM_SCROLLPAGEH, 1, 0);
  EXPECT_EQ(w->firstColumn, 5);
  SendMessage(w, TM_SCROLLPAGEH, 1, 0);
  // Ten letters count as 11 columns, so the last first column is 11 - 4 = 7; a full page from 5
  // would give 9. The spare column shows the fill character.
  EXPECT_EQ(w->firstColumn, 7);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 4), "hij.");
  SendMessage(w, TM_SCROLLPAGEH, 0, 0);
  SendMessage(w, TM_SCROLLPAGEH, 0, 0);
  EXPECT_EQ(w->firstColumn, 0);
}

TEST_F(TextBox, ThumbsOfTenLinesOnFiveRows) {
  WND *w = box(0, 0, 5, 10);
  fillLines(w, 10);
  struct Case {
    int firstLine, thumb;
  } cases[] = {{0, 1}, {1, 2}, {2, 3}, {5, 3}};
  for (const Case &c : cases) {
    w->firstLine = c.firstLine;
    EXPECT_EQ(TextLineToThumb(w), c.thumb) << c.firstLine;
  }
  w->vThumb = 2;
  TextThumbToLine(w);
  EXPECT_EQ(w->firstLine, 1);
  w->vThumb = 3;
  TextThumbToLine(w);
  // The last place means the end of the text. The ratio alone would give (3 - 1) * 1 = 2 and leave
  // the last lines out of reach.
  EXPECT_EQ(w->firstLine, 5);
  w->vThumb = 0;
  TextThumbToLine(w);
  EXPECT_EQ(w->firstLine, 0);
  // Columns: 10 wide, longest 21.
  setText(w, "abcdefghijklmnopqrst");
  EXPECT_EQ(TextColumnToThumb(w), 1);
  w->firstColumn = 11;
  // Eleven columns are hidden and there are eight places: 11 / 1 + 1 = 12 is held to 8, and place
  // 8 leads back to column 11.
  EXPECT_EQ(TextColumnToThumb(w), 8);
  w->hThumb = 8;
  TextThumbToColumn(w);
  EXPECT_EQ(w->firstColumn, 11);
}

TEST_F(TextBox, ChangedThumbsReachTheFrameAfterAPaint) {
  WND *w = box(0, 0, 7, 10, WS_BORDER);
  w->style |= WS_VSCROLL | WS_VISIBLE;
  fillLines(w, 20);
  w->firstLine = 6;
  clearRecords();
  SendMessage(w, WM_PAINT, 0, 0);
  // H = 15, T = 3, ratio 5: 6 / 5 + 1.
  EXPECT_EQ(w->vThumb, 2);
  // The bar lies in the frame, so a paint that changes the thumb must also repaint the frame. The
  // second paint finds the thumb unchanged and leaves the frame alone.
  EXPECT_EQ(countOf(w, WM_NCPAINT), 1);
  // Row 0 is the border and row 1 the arrow, so thumb 2 stands on row 3.
  EXPECT_EQ(LegendChar(uint8_t(GetScreenCell(9, 3) & 0xff)), '#');
  clearRecords();
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(countOf(w, WM_NCPAINT), 0);
}

TEST_F(TextBox, LineScrollOfTheFocusWindowMovesCells) {
  WND *w = box(0, 0, 3, 6);
  fillLines(w, 6);
  WSFocusWindow(w, 1);
  clearRecords();
  EXPECT_EQ(SendMessage(w, TM_SCROLLLINE, 1, 0), 1);
  // The focus window's cells are moved on the screen directly, without a paint message.
  EXPECT_EQ(countOf(w, WM_PAINT), 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 6), "line1.");
  EXPECT_EQ(ScreenGrid()[2].substr(0, 6), "line3.");
  // The moved rows and the one new line: no run beyond row 3.
  for (const TermRun &r : runs) EXPECT_LE(r.row, 3);
  // Another window is repainted whole.
  WND *other = box(8, 0, 3, 6);
  fillLines(other, 6);
  clearRecords();
  SendMessage(other, TM_SCROLLLINE, 1, 0);
  EXPECT_EQ(countOf(other, WM_PAINT), 1);
  EXPECT_EQ(ScreenGrid()[2].substr(8, 6), "line3.");
  // At the end.
  other->firstLine = 3;
  EXPECT_EQ(SendMessage(other, TM_SCROLLLINE, 1, 0), 0);
}

TEST_F(TextBox, ClicksOnTheControlsOwnBars) {
  WND *w = box(0, 0, 8, 12, WS_BORDER);
  w->style |= WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;
  fillLines(w, 30);
  // Setting text replaces the lines added before, so they are added again after it. The wide line
  // gives columns to scroll, the thirty lines give rows.
  setText(w, std::string(40, 'w').c_str());
  fillLines(w, 30);
  w->vThumb = 2;
  w->hThumb = 4;
  struct Case {
    int x, y, message;
    long wparam;
  } cases[] = {
      {11, 1, TM_SCROLLLINE, 0}, {11, 6, TM_SCROLLLINE, 1}, {11, 2, TM_SCROLLPAGE, 0}, {11, 5, TM_SCROLLPAGE, 1},
      {1, 7, TM_SCROLLCOLUMN, 0}, {10, 7, TM_SCROLLCOLUMN, 1}, {3, 7, TM_SCROLLPAGEH, 0}, {7, 7, TM_SCROLLPAGEH, 1},
      {11, 0, 0, 0},             {11, 7, 0, 0},
  };
  // Column 11 is the vertical bar and row 7 the horizontal one. Arrows scroll by one, the stretch
  // between arrow and thumb by a page, with wparam 0 for back and 1 for forward. The thumbs stand
  // at row 3 and column 5, so row 2 pages back and row 5 forward. The two corners belong to
  // neither bar.
  for (const Case &c : cases) {
    // Each click can scroll and shift the thumbs, so positions are set again; otherwise a later
    // click could land on a different part of the bar.
    w->firstLine = 5;
    w->firstColumn = 5;
    w->vThumb = 2;
    w->hThumb = 4;
    clearRecords();
    EXPECT_EQ(SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(c.x, c.y)), 1);
    std::vector<RecordedMessage> sent;
    for (const RecordedMessage &m : messagesOf(w)) {
      // Paints and other messages caused by the click are left out; only the scroll requests
      // count.
      if (m.message >= TM_SCROLLLINE && m.message <= TM_SCROLLEND) sent.push_back(m);
    }
    if (c.message == 0) {
      EXPECT_TRUE(sent.empty()) << c.x << "," << c.y;
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.x << "," << c.y;
    EXPECT_EQ(sent[0].message, c.message) << c.x << "," << c.y;
    EXPECT_EQ(sent[0].wparam, c.wparam) << c.x << "," << c.y;
  }
}

TEST_F(TextBox, ThumbDragAndRelease) {
  WND *w = box(0, 0, 8, 12, WS_BORDER);
  w->style |= WS_VSCROLL | WS_VISIBLE;
  fillLines(w, 30);
  w->vThumb = 1;
  // Thumb 1 stands on row 2, so this press takes hold of the thumb instead of paging.
  SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(11, 2));
  EXPECT_TRUE(WS().vThumbDrag);
  SendMessage(w, WM_MOUSEMOVE, 0, PackPos(11, 4));
  // The thumb follows the pointer's row: row 4 is place 3, and the old row turns back into bar.
  EXPECT_EQ(w->vThumb, 3);
  EXPECT_EQ(LegendChar(uint8_t(GetScreenCell(11, 4) & 0xff)), '#');
  EXPECT_EQ(LegendChar(uint8_t(GetScreenCell(11, 2) & 0xff)), ':');
  clearRecords();
  SendMessage(w, WM_BUTTONUP, 0, PackPos(11, 4));
  EXPECT_FALSE(WS().vThumbDrag);
  // H = 24, T = 4: (24 / 4) * 2.
  EXPECT_EQ(w->firstLine, 12);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  EXPECT_EQ(countOf(w, SR_PLACECARET), 1);
  // Moves without a drag pass on.
  clearRecords();
  SendMessage(w, WM_MOUSEMOVE, 0, PackPos(11, 5));
  EXPECT_EQ(w->vThumb, 3);
}

TEST_F(TextBox, SelectionDrawsTheSameInEitherOrder) {
  WND *w = box(0, 0, 3, 10);
  setText(w, "abcdefg\nhijklmn\nopqrstu");
  w->selStartLine = 2;
  w->selStartColumn = 5;
  w->selEndLine = 0;
  w->selEndColumn = 1;
  SendMessage(w, WM_PAINT, 0, 0);
  Grid text = ScreenGrid(), colours = ColourGrid(), backs = ColourGrid(true);
  // The start column is selected and the end column is not: row 0 changes from column 1 to the
  // last letter, row 2 in columns 0 to 4. The fill after the text keeps its colour.
  EXPECT_EQ(colours[0].substr(0, 8), "07777770");
  EXPECT_EQ(colours[2].substr(0, 8), "77777000");
  setText(w, "");
  setText(w, "abcdefg\nhijklmn\nopqrstu");
  w->selStartLine = 0;
  w->selStartColumn = 1;
  w->selEndLine = 2;
  w->selEndColumn = 5;
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid(), text);
  EXPECT_EQ(ColourGrid(), colours);
  EXPECT_EQ(ColourGrid(true), backs);
}

TEST_F(TextBox, PasswordRightAlignedAndCentredDrawing) {
  struct Case {
    uint32_t style;
    const char *text;
    const char *row;
  } cases[] = {
      {0, "abc", "abc......."},
      {WS_PASSWORD, "abc", "***......."},
      {WS_RIGHTALIGN, "abc", ".......abc"},
      {WS_CENTRED, "abc", "...abc...."},
      // Escapes count no column.
      {WS_RIGHTALIGN, "a\xae\x81\x82" "bc\xaf", ".......abc"},
  };
  // Three letters in ten columns leave seven: all go to the left when right-aligned, and three
  // left and four right when centred. The escape literals are split because b and c would
  // otherwise be read as more hex digits.
  for (const Case &c : cases) {
    WND *w = box(0, 0, 1, 10, WS_VISIBLE | c.style);
    setText(w, c.text);
    SendMessage(w, WM_PAINT, 0, 0);
    EXPECT_EQ(ScreenGrid()[0].substr(0, 10), c.row) << c.text;
    // The boxes share one place, so each goes before the next is made.
    DestroyWindow(w);
  }
}

TEST_F(TextBox, RedrawTextRowsDrawsLinesFromTheFirstLine) {
  WND *w = box(0, 0, 4, 6);
  setText(w, "l0\nl1\nl2\nl3\nl4");
  w->firstLine = 2;
  RedrawTextRows(w, 2);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 6), "l2....");
  EXPECT_EQ(ScreenGrid()[1].substr(0, 6), "l3....");
  EXPECT_EQ(ScreenGrid()[2].substr(0, 6), "      ");  // not redrawn
}

TEST_F(TextBox, HorizontalScrollKeepsTheEscapeInForce) {
  WND *w = box(0, 0, 1, 6);
  setText(w, "ab\xae\x84\x85" "cdef\xaf" "gh");
  // Column 3 is the letter d, as the escape bytes take no column. The escape that sets the colour
  // lies left of the visible part, so the drawing must still read the skipped text: d, e and f
  // come out in colour 4, and g and h after the closing byte in 0.
  w->firstColumn = 3;
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 6), "defgh.");
  EXPECT_EQ(ColourGrid()[0].substr(0, 6), "444000");
}

}  // namespace
