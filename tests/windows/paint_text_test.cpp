// The screen buffer's cells, text output with escapes and clipping, the
// occlusion test and the text helpers, checked on the recorded runs.
#include "window_fixture.h"

#include <cstring>

#include "windows/window_state.h"

namespace {

class PaintText : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(20, 6);
    desktop = makeDesktop();
  }
  // A plain visible window without frame, text colours 1 on 6, highlight 3 on 5.
  WND *plain(int x, int y, int height, int width, WND *parent = nullptr, int cls = CLS_NORMAL) {
    WND *w = make(cls, x, y, height, width, parent ? parent : desktop, WS_VISIBLE);
    const int8_t colours[COLOUR_BYTES] = {1, 6, 3, 5, 2, 4, 0, 0};
    std::memcpy(w->colours, colours, COLOUR_BYTES);
    SetTextColours(w);
    clearRecords();
    return w;
  }
  WND *desktop = nullptr;
};

uint32_t cellAt(int x, int y) { return GetScreenCell(x, y); }
// These helpers and the 0xff mask for the character split a cell: character in bits 0 to 7,
// foreground 8 to 11, background 12 to 15, flags from 16. MakeCell('x', 4, 7, 2) reads back as 4,
// 7 and 2.
int fgOf(uint32_t c) { return (c >> 8) & 0xf; }
int bgOf(uint32_t c) { return (c >> 12) & 0xf; }
int flagsOf(uint32_t c) { return (c >> 16) & 0xff; }

TEST_F(PaintText, CellPrimitives) {
  EXPECT_EQ(GetScreenCell(-1, -1), 0u);
  EXPECT_EQ(GetScreenCell(20, 0), 0u);
  EXPECT_EQ(GetScreenCell(0, 6), 0u);
  EXPECT_EQ(GetScreenCell(19, 5), kBlankCell);
  clearRecords();
  uint32_t cell = MakeCell('x', 4, 7, 2);
  PutScreenCell(3, 2, cell);
  PutScreenCell(3, 2, cell);
  PutScreenCell(20, 2, cell);
  // Three calls give one run: the second writes a cell the buffer already holds, and column 20
  // lies just past the last column, 19. Runs count from 1, so cell 3, 2 is reported as column 4,
  // row 3.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].row, 3);
  EXPECT_EQ(runs[0].column, 4);
  EXPECT_EQ(runs[0].text, "x");
  EXPECT_EQ(runs[0].flags, 2);
  EXPECT_EQ(runs[0].colours, 4 | 7 << 4);
  EXPECT_EQ(GetScreenCell(3, 2), cell);
}

TEST_F(PaintText, EscapesResetsAndHighlight) {
  WND *w = plain(2, 1, 2, 12);
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // break, 'b' and 'c' would become part of \x87.
  const char text[] = "a\xae\x84\x87" "bc\xaf" "d\xec" "e";
  DrawWindowText(w, text, 0, 0);
  struct Want {
    char ch;
    int fg, bg, flags;
  } want[] = {{'a', 1, 6, 0}, {'b', 4, 7, 2}, {'c', 4, 7, 2}, {'d', 1, 6, 0}, {'e', 1, 6, 4}};
  // The escape bytes take no cells, so the five letters fill columns 2 to 6 without gaps.
  for (int i = 0; i < 5; ++i) {
    uint32_t c = cellAt(2 + i, 1);
    EXPECT_EQ(char(c & 0xff), want[i].ch) << i;
    EXPECT_EQ(fgOf(c), want[i].fg) << i;
    EXPECT_EQ(bgOf(c), want[i].bg) << i;
    EXPECT_EQ(flagsOf(c), want[i].flags) << i;
  }
  // Runs of equal attribute, 1-based.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_EQ(runs[1].text, "bc");
  EXPECT_EQ(runs[1].column, 4);
  EXPECT_EQ(runs[1].row, 2);
  EXPECT_EQ(runs[1].colours, 4 | 7 << 4);
  EXPECT_EQ(runs[1].flags, 2);
  EXPECT_EQ(runs[2].text, "d");
  EXPECT_EQ(runs[3].flags, 4);
  // The current colours are those of entry.
  EXPECT_EQ(WSCurrentForeground(), 1);
  EXPECT_EQ(WSCurrentBackground(), 6);
}

TEST_F(PaintText, HighlightColoursInForceGiveFlag4UnlessColourMode) {
  WND *w = plain(0, 0, 1, 10);
  // The text holds no escape here, so flag 4 comes from the highlight colours alone.
  SetHighlightColours(w);
  DrawWindowText(w, "h", 0, 0);
  EXPECT_EQ(flagsOf(cellAt(0, 0)), 4);
  WSSetColourMode(true);
  DrawWindowText(w, "h", 1, 0);
  EXPECT_EQ(flagsOf(cellAt(1, 0)), 0);
}

// Bit 0 of the flags becomes the list flag and the style bits stay 0, so setting textFlags to 1 is
// enough to turn the list flag on.
int listStyle(int flags, int *bits, int *list) {
  *bits = 0;
  *list = flags & 1;
  return 0;
}

TEST_F(PaintText, ColourModeSwapsEscapeColoursUnderTheListFlag) {
  WSHooks().CTLStyleBitsFromFlags = [](int flags, int *bits, int *list) { listStyle(flags, bits, list); };
  WND *w = plain(0, 0, 1, 10);
  w->textFlags = 1;
  const char text[] = "\xae\x84\x87x";
  DrawWindowText(w, text, 0, 0);
  // Without colour mode: the escape's colours and flag 2.
  EXPECT_EQ(fgOf(cellAt(0, 0)), 4);
  EXPECT_EQ(bgOf(cellAt(0, 0)), 7);
  EXPECT_EQ(flagsOf(cellAt(0, 0)), 2);
  // The same text now comes out as 7 on 4 instead of 4 on 7, and flag 2 is dropped. Without an
  // escape the window's own 1 on 6 becomes 6 on 1.
  WSSetColourMode(true);
  DrawWindowText(w, text, 1, 0);
  EXPECT_EQ(fgOf(cellAt(1, 0)), 7);
  EXPECT_EQ(bgOf(cellAt(1, 0)), 4);
  EXPECT_EQ(flagsOf(cellAt(1, 0)), 0);
  // The list flag alone swaps the window's own colours (the foreground taken mod 8).
  DrawWindowText(w, "y", 2, 0);
  EXPECT_EQ(fgOf(cellAt(2, 0)), 6);
  EXPECT_EQ(bgOf(cellAt(2, 0)), 1);
  WSHooks().CTLStyleBitsFromFlags = nullptr;
}

TEST_F(PaintText, LeadingCellsLeftOfColumnZeroAreSkipped) {
  WND *w = make(CLS_NORMAL, -2, 0, 1, 6, desktop, WS_VISIBLE | WS_UNCLIPPED);
  SetTextColours(w);
  clearRecords();
  // Text column 0 is screen column -2, so 'a' and 'b' fall off the left edge and 'c' is the first
  // cell written, at screen column 0. The run starts there too, not at a negative column.
  DrawWindowText(w, "abcd", 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 3), "cd ");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].column, 1);
  EXPECT_EQ(runs[0].text, "cd");
}

TEST_F(PaintText, OnlyTheDifferingStretchIsWritten) {
  WND *w = plain(0, 2, 1, 12);
  DrawWindowText(w, "abcdefgh", 0, 0);
  clearRecords();
  // The run goes from the first differing cell to the last, here index 2 to 5. The unchanged "de"
  // between them is sent along rather than splitting the output in two.
  DrawWindowText(w, "abXdeYgh", 0, 0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].column, 3);
  EXPECT_EQ(runs[0].text, "XdeY");
  clearRecords();
  DrawWindowText(w, "abXdeYgh", 0, 0);
  EXPECT_TRUE(runs.empty());
}

TEST_F(PaintText, TextIsCutToTheVisiblePart) {
  WND *parent = make(CLS_NORMAL, 2, 1, 4, 8, desktop, WS_VISIBLE | WS_BORDER);
  // The child starts at screen column 5 and the parent's right border is at column 9, so 4 of its
  // 10 columns are visible. The '|' in the expected row shows that the border isn't overwritten.
  WND *child = plain(5, 2, 1, 10, parent);
  DrawWindowText(child, "0123456789", 0, 0);
  // The parent's client area ends at column 8.
  EXPECT_EQ(ScreenGrid()[2].substr(5, 5), "0123|");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].text, "0123");
  // Nothing at all under a hidden ancestor; an unclipped window is not cut.
  clearRecords();
  // The style bit is changed directly, so no window message can add runs of its own. The child
  // itself is still marked visible; the hidden parent alone stops the output.
  parent->style &= ~uint32_t(WS_VISIBLE);
  DrawWindowText(child, "zzzz", 0, 0);
  EXPECT_TRUE(runs.empty());
  parent->style |= WS_VISIBLE;
  child->style |= WS_UNCLIPPED;
  DrawWindowText(child, "0123456789", 0, 0);
  EXPECT_EQ(ScreenGrid()[2].substr(5, 10), "0123456789");
}

TEST_F(PaintText, OcclusionCheckKeepsCoveredCells) {
  WND *below = plain(0, 0, 1, 10);
  WND *above = plain(3, 0, 1, 3);
  DrawWindowText(above, "XYZ", 0, 0);
  clearRecords();
  // The check is a global switch that holds until it is cleared, so it must be turned off again
  // before the unchecked draw below. The later window lies above and covers columns 3 to 5.
  WSSetOcclusionCheck();
  DrawWindowText(below, "abcdefghij", 0, 0);
  WSClearOcclusionCheck();
  EXPECT_EQ(ScreenGrid()[0].substr(0, 10), "abcXYZghij");
  // Without the check the text goes over the window above.
  DrawWindowText(below, "abcdefghij", 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 10), "abcdefghij");
}

TEST_F(PaintText, FrameChildrenCoverItExceptOnItsBorder) {
  WND *frame = plain(0, 0, 3, 10, nullptr, CLS_FRAME);
  WND *child = plain(0, 0, 3, 4, frame);
  (void)child;
  SetTextColours(frame);
  // No occlusion check is set here, yet the child's cells are kept, so a frame window respects its
  // children by itself. They stay blank because the child never drew. Row 0 is border throughout,
  // so the child covers nothing there.
  DrawWindowText(frame, "abcdefghij", 0, 1);
  DrawWindowText(frame, "0123456789", 0, 0);
  // Row 1: column 0 is the border, columns 1..3 belong to the child.
  EXPECT_EQ(ScreenGrid()[1].substr(0, 10), "a   efghij");
  EXPECT_EQ(ScreenGrid()[0].substr(0, 10), "0123456789");
}

TEST_F(PaintText, VisibleLengthAndStripMnemonics) {
  struct Case {
    const char *text;
    int visible;
  } cases[] = {{"", 0}, {"abc", 3}, {"a\xae\x81\x82" "b\xaf", 2}, {"\xaf\xaf", 0}};
  for (const Case &c : cases) EXPECT_EQ(VisibleTextLength(c.text), c.visible) << c.text;
  // The text is changed in place, so it must be a writable array and not a literal. Each '&' goes,
  // including both of a pair and the one at the end.
  char text[] = "&File &&x&";
  EXPECT_STREQ(StripMnemonics(text), "File x");
}

TEST_F(PaintText, PaddedLineWithAndWithoutPad) {
  WND *w = make(CLS_NORMAL, 0, 0, 3, 8, desktop, WS_VISIBLE | WS_BORDER);
  w->fillChar = '.';
  SetTextColours(w);
  DrawPaddedLine(w, "abcdefghij", 1, 1, false);
  // Cut to the width less the border columns.
  EXPECT_EQ(ScreenGrid()[1].substr(0, 9), "|abcdef| ");
  // The position counts from the window's corner, border included. The line has 8 - 2 = 6 cells:
  // "xy" takes two and the fill character the other four, which also clears the older text.
  DrawPaddedLine(w, "xy", 1, 1, true);
  EXPECT_EQ(ScreenGrid()[1].substr(0, 8), "|xy....|");
}

TEST_F(PaintText, ClientOutputRefusesCellsOutsideTheClientArea) {
  WND *w = make(CLS_NORMAL, 0, 0, 4, 6, desktop, WS_VISIBLE | WS_BORDER);
  SetTextColours(w);
  clearRecords();
  PutClientChar(w, 'q', 0, 0);
  EXPECT_EQ(char(cellAt(1, 1) & 0xff), 'q');
  // The client area is 4 by 2, so valid positions are 0 to 3 and 0 to 1. Each pair is one step
  // outside a different edge, and both functions must refuse it completely, not clip it.
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 2}}) {
    clearRecords();
    PutClientChar(w, 'z', x, y);
    DrawClientText(w, "zz", x, y);
    EXPECT_TRUE(runs.empty()) << x << "," << y;
  }
  // A start inside the area is clipped instead: from client column 1 three cells remain.
  // PutWindowChar below counts from the window's corner and can therefore write on the border.
  DrawClientText(w, "abcdefg", 1, 1);
  EXPECT_EQ(ScreenGrid()[2].substr(0, 6), "| abc|");
  EXPECT_EQ(WSOcclusionCheck(), 0);
  PutWindowChar(w, 'k', 0, 0);
  EXPECT_EQ(char(cellAt(0, 0) & 0xff), 'k');
}

TEST_F(PaintText, SaveAndRestoreRect) {
  WND *w = plain(0, 0, 2, 10);
  DrawWindowText(w, "ab\xae\x84\x87" "cd", 0, 0);
  // Both ends of the rectangle are included, so columns 0 to 3 and rows 0 to 1 need 4 * 2 cells.
  uint32_t saved[2 * 4];
  SaveScreenRect(0, 0, 3, 1, saved);
  DrawWindowText(w, "zzzz", 0, 0);
  clearRecords();
  RestoreScreenRect(0, 0, 3, 1, saved);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 4), "abcd");
  // Row 0 in two runs of equal attribute, row 1 in one.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, "ab");
  EXPECT_EQ(runs[1].text, "cd");
  EXPECT_EQ(runs[1].colours, 4 | 7 << 4);
  EXPECT_EQ(runs[2].row, 2);
}

TEST_F(PaintText, OutputHoldChangesTheBufferOnly) {
  WND *w = plain(0, 0, 1, 10);
  WSHoldOutput();
  DrawWindowText(w, "held", 0, 0);
  WSReleaseOutput();
  // Nothing is sent on release either: what was drawn during the hold stays in the buffer only.
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(ScreenGrid()[0].substr(0, 4), "held");
}

// The occlusion rules, one case each.
TEST_F(PaintText, OcclusionRules) {
  WND *w = plain(0, 0, 3, 10);
  // Graphic siblings do not cover.
  WND *box = plain(1, 0, 2, 2, nullptr, CLS_BOX);
  EXPECT_TRUE(WSCellShown(w, 1, 0));
  box->style &= ~uint32_t(WS_VISIBLE);
  // A container (extended style 0x20) covers only where its children do.
  WND *container = plain(3, 0, 3, 5);
  container->exStyle |= WS_EX_CONTAINER;
  // The container spans columns 3 to 7, but its one-cell child covers only column 3 of row 0, so
  // the cell at 4, 1 stays shown.
  plain(0, 0, 1, 1, container);
  EXPECT_TRUE(WSCellShown(w, 4, 1));
  EXPECT_FALSE(WSCellShown(w, 3, 0));
  // A plain sibling above covers; one below does not.
  WND *over = plain(8, 2, 1, 2);
  EXPECT_FALSE(WSCellShown(w, 9, 2));
  EXPECT_TRUE(WSCellShown(over, 0, 0));
  // Outside the screen.
  EXPECT_FALSE(WSCellShown(w, -1, 0));
}

TEST_F(PaintText, OcclusionByAnOpenDropDownList) {
  WND *form = plain(0, 0, 6, 20);
  makeLanguage(form, 3);
  WND *field = plain(0, 2, 1, 6, form);
  WND *combo = plain(0, 1, 1, 4, form, CLS_NORMAL);
  combo->windowClass = CLS_COMBOBOX;
  WND *list = plain(0, 1, 3, 6, combo);
  // The list is found through the combo's createData. The tested cell is screen column 5, row 2:
  // right of the combo, which ends at column 3, but within the list's columns 0 to 5 and rows 1 to
  // 3.
  combo->createData = list;
  list->style |= WS_UNCLIPPED;
  // The list covers from the combo's left to the greater right, down to the list's bottom.
  EXPECT_FALSE(WSCellShown(field, 5, 0));
  list->style &= ~uint32_t(WS_VISIBLE);
  EXPECT_TRUE(WSCellShown(field, 5, 0));
  combo->windowClass = CLS_NORMAL;
}

TEST_F(PaintText, SiblingsAboveLanguageWindowAncestorsCover) {
  WND *lang = plain(0, 0, 4, 10);
  WND *inner = plain(0, 0, 4, 10, lang);
  plain(2, 1, 1, 2);  // a sibling above the language window
  EXPECT_TRUE(WSCellShown(inner, 2, 1));
  // Before this call only windows inside the parent count, so the sibling above the parent goes
  // unnoticed. Marking the parent as a language window makes the test look one level further up.
  // The cell at 4, 1 stays shown because the sibling ends at column 3.
  makeLanguage(lang, 2);
  EXPECT_FALSE(WSCellShown(inner, 2, 1));
  EXPECT_TRUE(WSCellShown(inner, 4, 1));
}

TEST_F(PaintText, NothingIsDrawnOnAZeroScreen) {
  // This replaces the screen from SetUp, so a new desktop is made and the fixture's own is not
  // used. With no cells at all, each drawing path below must cope with an empty buffer.
  startScreen(0, 0);
  WND *d = makeDesktop();
  WND *w = make(CLS_TEXTBOX, 0, 0, 5, 20, d, WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SHADOW | WS_VSCROLL, "T");
  SendMessage(w, TM_ADDLINE, reinterpret_cast<long>("line"), 0);
  SendMessage(w, WM_PAINT, 0, 0);
  SendMessage(w, WM_NCPAINT, 0, 0);
  DrawWindowText(w, "abc", 0, 0);
  PutScreenCell(0, 0, MakeCell('x', 1, 1, 0));
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  EXPECT_TRUE(runs.empty());
  // Starting at -1 shows that the count is really written as 0 even when the returned pointer is
  // null.
  int count = -1;
  EXPECT_EQ(WSScreenCells(&count), nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
