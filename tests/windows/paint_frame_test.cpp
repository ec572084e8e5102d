// Frame paint, captions, shadows, client fill, repainting beneath a hidden
// window and the saved background, as golden screens (the legend of
// LegendChar) and on the recorded runs.
#include "window_fixture.h"

#include <cstring>

#include "windows/window_state.h"

namespace {

using Grid = std::vector<std::string>;

// This union turns on the caption row controls: the system box '@' at window column 2 and the
// minimise and maximise boxes in the last two columns before the right corner.
constexpr uint32_t kFull = WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU | WS_MINMAXBOX;

// Base for the frame tests. Each test must have start run before its first make, because desktop
// is null until then and serves as the parent of the top-level windows.
class PaintFrame : public WindowTest {
 protected:
  void start(int width, int height) {
    startScreen(width, height);
    desktop = makeDesktop();
  }
  WND *desktop = nullptr;
};

TEST_F(PaintFrame, CaptionWindowUnfocusedAndFocused) {
  start(16, 7);
  // The helpers order sizes differently: start takes width then height, make takes height then
  // width. So 5, 14 here is a window 14 columns wide and 5 rows high, covering columns 1 to 14 and
  // rows 1 to 5.
  WND *w = make(CLS_NORMAL, 1, 1, 5, 14, desktop, kFull, "Ab");
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "                ",
                              " r @   Ab   v^t ",
                              " |            | ",
                              " |            | ",
                              " |            | ",
                              " l------------j ",
                              "                ",
                          }));
  // The frame message is sent explicitly, so the comparison doesn't depend on whether the focus
  // change repaints by itself. With focus the frame switches to the double line, shown by the
  // capitals R, T, L, J and by H and '='.
  WSFocusWindow(w, 1);
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "                ",
                              " R @   Ab   v^T ",
                              " H            H ",
                              " H            H ",
                              " H            H ",
                              " L============J ",
                              "                ",
                          }));
}

TEST_F(PaintFrame, ShadowedWindowOverAnother) {
  start(16, 7);
  make(CLS_NORMAL, 0, 0, 4, 10, desktop, WS_VISIBLE | WS_BORDER);
  // This window covers columns 4 to 11 and rows 2 to 4. Its shadow is the same rectangle shifted
  // one right and one down: column 12 on rows 3 to 5 and row 5 from column 5. The cells at column
  // 12 of row 2 and column 4 of row 5 therefore stay untouched.
  make(CLS_NORMAL, 4, 2, 3, 8, desktop, WS_VISIBLE | WS_BORDER | WS_SHADOW);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "r--------t      ",
                              "|        |      ",
                              "|   r------t    ",
                              "l---|      |    ",
                              "    l------j    ",
                              "                ",
                              "                ",
                          }));
  // The shadow: foreground 8 on (system colour 32 - 1) mod 8.
  EXPECT_EQ(ColourGrid(), (Grid{
                              "7777777777000000",
                              "7777777777000000",
                              "7777777777770000",
                              "7777777777778000",
                              "0000777777778000",
                              "0000088888888000",
                              "0000000000000000",
                          }));
  // ColourGrid shows foregrounds only, so the shadow's background is read from bits 12 to 15 of
  // one shadow cell.
  int bg = (GetSysColor(32) - 1) % 8;
  EXPECT_EQ(int(GetScreenCell(12, 3) >> 12 & 0xf), bg);
}

TEST_F(PaintFrame, BothScrollBars) {
  start(12, 7);
  WND *w = make(CLS_NORMAL, 0, 0, 7, 12, desktop, WS_BORDER);
  // The window becomes visible only together with its scroll bar bits, and the thumbs are set
  // before the frame message, so a single paint shows everything. The arrow cell counts as
  // position 0: vThumb 2 lands on window row 3 and hThumb 3 on window column 4.
  w->style |= WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;
  w->vThumb = 2;
  w->hThumb = 3;
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "r----------t",
                              "|          A",
                              "|          :",
                              "|          #",
                              "|          :",
                              "|          V",
                              "l<::#:::::>j",
                          }));
}

TEST_F(PaintFrame, MinimisedAndMaximised) {
  start(16, 8);
  WND *w = make(CLS_NORMAL, 1, 1, 4, 12, desktop, kFull, "Mini");
  // On a 16 by 8 screen the minimised window is 10 by 3 at columns 5 to 14 and rows 4 to 6, which
  // leaves one free column at the right and one free row at the bottom. Its title and its minimise
  // box are no longer drawn.
  SendMessage(w, WM_MINIMIZE, 0, 0);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "                ",
                              "                ",
                              "                ",
                              "                ",
                              "     r @     ^t ",
                              "     |        | ",
                              "     l--------j ",
                              "                ",
                          }));
  // Maximising starts from the minimised state, with no restore between. The window takes the
  // whole screen, title and minimise box return, and the maximise box changes from '^' to '%'.
  SendMessage(w, WM_MAXIMIZE, 0, 0);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "r @   Mini   v%t",
                              "|              |",
                              "|              |",
                              "|              |",
                              "|              |",
                              "|              |",
                              "|              |",
                              "l--------------j",
                          }));
}

TEST_F(PaintFrame, OneColumnAndOneRowWindows) {
  start(8, 4);
  // With a width or height of 1 there is no room for corners, so the frame collapses to a plain
  // line: '|' for the 3 by 1 column, '-' for the 1 by 4 row.
  make(CLS_NORMAL, 1, 0, 3, 1, desktop, WS_VISIBLE | WS_BORDER);
  make(CLS_NORMAL, 3, 3, 1, 4, desktop, WS_VISIBLE | WS_BORDER);
  EXPECT_EQ(ScreenGrid(), (Grid{" |      ", " |      ", " |      ", "   ---- "}));
}

TEST_F(PaintFrame, CaptionPlacementColoursAndOptions) {
  start(24, 4);
  int8_t *tc = WS().classColours[CLS_TITLEBAR];
  // Counting from 0, bytes 0 and 1 colour the caption without focus (1 on 2), and bytes 6 and 7
  // colour it with focus (3 on 4). All four differ, so a mixed-up pair would show.
  const int8_t colours[COLOUR_BYTES] = {1, 2, 0, 0, 0, 0, 3, 4};
  std::memcpy(tc, colours, COLOUR_BYTES);
  WND *w = make(CLS_NORMAL, 0, 0, 3, 20, desktop, WS_VISIBLE | WS_BORDER | WS_CAPTION, "Tool");
  // Centred: column 7 after the border column.
  EXPECT_EQ(ScreenGrid()[0].substr(0, 20), "r       Tool       t");
  // The border leaves 18 of 20 columns and the title takes 4, so (18 - 4) / 2 = 7 blanks come
  // first and 'T' sits at column 8. The colour byte holds the foreground in its low four bits and
  // the background in its high four.
  EXPECT_EQ(GetScreenCell(8, 0) >> 8 & 0xff, 1u | 2u << 4);
  WS().centerCaption = false;
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 20), "r   Tool           t");
  // The focus window's caption takes bytes 7 and 8; reverse caption sets flag 0x10.
  WS().reverseCaption = true;
  WSFocusWindow(w, 1);
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(GetScreenCell(4, 0) >> 8 & 0xff, 3u | 4u << 4);
  EXPECT_EQ(GetScreenCell(4, 0) >> 16 & 0xff, 0x10u);
  // Colour mode overrides the reverse caption: reverseCaption is still true, yet flag 0x10 is gone
  // after the repaint.
  WSSetColourMode(true);
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(GetScreenCell(4, 0) >> 16 & 0xff, 0u);
  // A 0 answer to 20 skips the caption.
  w->title[0] = 'X';
  // The title is now "Xool", so a redrawn caption would be noticed. The old "Tool" staying on
  // screen between the focused corners shows that the frame was painted while the caption cells
  // were left alone.
  answers[{w, WM_DRAWCAPTION}] = 0;
  SendMessage(w, WM_NCPAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 20), "R   Tool           T");
}

TEST_F(PaintFrame, BoxLabelOnTheTopBorderRow) {
  start(16, 4);
  // Byte 7 of this class is the foreground of the marked mnemonic, checked below on the 'G'
  // together with flag 2.
  WS().classColours[CLS_POPDOWNMENU][7] = 5;
  DialogItem item{};
  char label[] = "&Group";
  item.text = label;
  WND *box = make(CLS_BOX, 0, 0, 3, 6, desktop, WS_BORDER);
  box->formItem = &item;
  // The label is attached before the window becomes visible, so the frame message is the first
  // paint that can show it. With width 6 the label gets 5 cells, and "Group" runs over the right
  // corner.
  box->style |= WS_VISIBLE;
  SendMessage(box, WM_NCPAINT, 0, 0);
  // Marked mnemonic, cut to the width less one.
  EXPECT_EQ(ScreenGrid()[0].substr(0, 6), "rGroup");
  EXPECT_EQ(GetScreenCell(1, 0) >> 8 & 0xf, 5u);
  EXPECT_EQ(GetScreenCell(1, 0) >> 16 & 0xff, 2u);
  // A mnemonic outside the parent's client area: the '&'s dropped, cut to the width less two.
  WND *parent = make(CLS_NORMAL, 0, 1, 3, 16, desktop, WS_VISIBLE | WS_BORDER);
  char plainLabel[] = "Gr&oups";
  DialogItem other{};
  other.text = plainLabel;
  // Row 1 is the parent's top border, so the box starts outside the parent's client area. Of
  // "Groups" 4 characters remain, 6 less 2, and here the right corner survives.
  WND *outside = make(CLS_BOX, 2, 1, 2, 6, parent, WS_BORDER | WS_UNCLIPPED);
  outside->formItem = &other;
  outside->style |= WS_VISIBLE;
  SendMessage(outside, WM_NCPAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[1].substr(2, 6), "rGrout");
  // A window without caption shows the system box at column 2.
  make(CLS_NORMAL, 9, 0, 3, 6, desktop, WS_VISIBLE | WS_BORDER | WS_SYSMENU);
  EXPECT_EQ(ScreenGrid()[0].substr(9, 6), "r-@--t");
}

TEST_F(PaintFrame, ClientFill) {
  start(10, 4);
  WND *w = make(CLS_NORMAL, 0, 0, 4, 6, desktop, WS_BORDER);
  w->fillChar = '.';
  w->style |= WS_VISIBLE;
  clearRecords();
  // The rectangle is left, top, right, bottom with both ends included, so it names the two cells
  // at columns 2 and 3 of row 2. They go out as one run, and row 1 stays blank.
  Rect r = {2, 2, 3, 2};
  SendMessage(w, WM_PAINT, reinterpret_cast<long>(&r), 1);
  EXPECT_EQ(ScreenGrid()[1].substr(0, 6), "      ");
  // From the rectangle's left to its right, inside the client area.
  EXPECT_EQ(ScreenGrid()[2].substr(0, 6), "  ..  ");
  ASSERT_EQ(runs.size(), 1u);
  // Without a rectangle the whole client area is filled. The border columns stay blank because
  // this message does not draw the frame.
  SendMessage(w, WM_PAINT, 0, 1);
  EXPECT_EQ(ScreenGrid()[1].substr(0, 6), " .... ");
}

TEST_F(PaintFrame, ClientFillChecksOcclusionWhileTheLanguageLayerRuns) {
  start(10, 4);
  WND *below = make(CLS_NORMAL, 0, 0, 2, 8, desktop, WS_VISIBLE);
  below->fillChar = '.';
  WND *above = make(CLS_NORMAL, 2, 0, 1, 2, desktop, WS_VISIBLE);
  above->fillChar = '#';
  SendMessage(above, WM_PAINT, 0, 1);
  // Paint lparam 0 without the layer, then with it.
  SendMessage(below, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), "........");
  // The paint before went over the '#' cells, so they are put back before the second half of the
  // test.
  SendMessage(above, WM_PAINT, 0, 1);
  WSHooks().WMLayerStarted = [] { return true; };
  SendMessage(below, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), "..##....");
  // The occlusion check is in force only during that paint and is off again afterwards. With
  // lparam 1 it isn't used even while the layer runs, so the next paint covers the '#' cells.
  EXPECT_EQ(WSOcclusionCheck(), 0);
  SendMessage(below, WM_PAINT, 0, 1);
  EXPECT_EQ(ScreenGrid()[0].substr(0, 8), "........");
}

TEST_F(PaintFrame, TrackingOutlineIsDrawnAndErased) {
  start(12, 6);
  WND *w = make(CLS_NORMAL, 1, 1, 3, 6, desktop, WS_VISIBLE | WS_MOVABLE);
  w->fillChar = 'x';
  SendMessage(w, WM_PAINT, 0, 1);
  Grid before = ScreenGrid();
  // The outline takes the window's own rectangle and draws just the edge cells, leaving the 'x'
  // fill inside visible.
  SendMessage(w, WM_COMMAND, SC_MOVE, 0);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "            ",
                              " r----t     ",
                              " |xxxx|     ",
                              " l----j     ",
                              "            ",
                              "            ",
                          }));
  // One step right moves the outline to columns 2 to 7. The 'x' back at column 1 shows that the
  // cells under the old outline are put back before the new one is drawn.
  SendMessage(w, WM_KEYDOWN, KEY_RIGHT, 0);
  EXPECT_EQ(ScreenGrid()[1], " xr----t    ");
  EXPECT_EQ(ScreenGrid()[2], " x|xxxx|    ");
  SendMessage(w, WM_KEYDOWN, KEY_CANCEL, 0);
  EXPECT_EQ(ScreenGrid(), before);
}

// Two filled windows stand side by side at columns 0 to 7 and 10 to 17, with a gap between. SetUp
// has already called start, so tests of this class go straight to make.
class Beneath : public PaintFrame {
 protected:
  void SetUp() override {
    PaintFrame::SetUp();
    start(20, 8);
    left = make(CLS_NORMAL, 0, 0, 5, 8, desktop, WS_VISIBLE | WS_BORDER);
    right = make(CLS_NORMAL, 10, 0, 5, 8, desktop, WS_VISIBLE | WS_BORDER);
    left->fillChar = 'a';
    right->fillChar = 'b';
    SendMessage(left, WM_PAINT, 0, 1);
    SendMessage(right, WM_PAINT, 0, 1);
  }
  WND *left = nullptr, *right = nullptr;
};

TEST_F(Beneath, ShowHideAndMoveOverTwoOthers) {
  Grid before = ScreenGrid();
  EXPECT_EQ(before, (Grid{
                        "r------t  r------t  ",
                        "|aaaaaa|  |bbbbbb|  ",
                        "|aaaaaa|  |bbbbbb|  ",
                        "|aaaaaa|  |bbbbbb|  ",
                        "l------j  l------j  ",
                        "                    ",
                        "                    ",
                        "                    ",
                    }));
  // This window covers columns 5 to 12 and rows 2 to 5, so it overlaps three columns of each
  // neighbour, the gap between them and a row of bare desktop.
  WND *top = make(CLS_NORMAL, 5, 2, 4, 8, desktop, WS_VISIBLE | WS_BORDER);
  top->fillChar = 'c';
  SendMessage(top, WM_PAINT, 0, 1);
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "r------t  r------t  ",
                              "|aaaaaa|  |bbbbbb|  ",
                              "|aaaar------tbbbb|  ",
                              "|aaaa|cccccc|bbbb|  ",
                              "l----|cccccc|----j  ",
                              "     l------j       ",
                              "                    ",
                              "                    ",
                          }));
  clearRecords();
  SendMessage(top, WM_HIDEWINDOW, 0, 0);
  EXPECT_EQ(ScreenGrid(), before);
  // Only the overlapping parts were repainted: no run reaches row 1 or
  // the columns left of 5 or right of 12 (1-based 6 and 13).
  ASSERT_FALSE(runs.empty());
  for (const TermRun &r : runs) {
    EXPECT_GE(r.row, 3) << LegendText(r.text);
    EXPECT_GE(r.column, 6) << LegendText(r.text);
    // The last column of a run is its start plus its length less one: three cells from column 6
    // end at 8.
    EXPECT_LE(r.column + int(r.text.size()) - 1, 13) << LegendText(r.text);
  }
  // Shown again and moved to the bottom-right.
  SendMessage(top, WM_SHOWWINDOW, 0, 0);
  // The target spans columns 12 to 19 and rows 4 to 7, ending exactly at the screen's corner. The
  // place it leaves must be repainted, and the lower border of the right window is covered from
  // column 12 on.
  SendMessage(top, WM_MOVE, 0, PackPos(12, 4));
  EXPECT_EQ(ScreenGrid(), (Grid{
                              "r------t  r------t  ",
                              "|aaaaaa|  |bbbbbb|  ",
                              "|aaaaaa|  |bbbbbb|  ",
                              "|aaaaaa|  |bbbbbb|  ",
                              "l------j  l-r------t",
                              "            |cccccc|",
                              "            |cccccc|",
                              "            l------j",
                          }));
}

TEST_F(Beneath, WalkStopsAtALanguageWindowWithoutForeignCells) {
  WND *lang = make(CLS_NORMAL, 0, 0, 8, 20, desktop, WS_VISIBLE);
  makeLanguage(lang, 4);
  WND *top = make(CLS_NORMAL, 5, 2, 4, 8, lang, WS_VISIBLE | WS_BORDER);
  // Static variables can be used in the lambda without a capture, and the test changes the hook's
  // answer through foreign between the two hides.
  static int foreign = 0;
  static int asked = 0;
  WSHooks().WMFindForeignArea = [](int, int, int, int, Rect *, WND *) {
    ++asked;
    return foreign;
  };
  clearRecords();
  SendMessage(top, WM_HIDEWINDOW, 0, 0);
  // The hook is asked once, and its answer of 0 ends the walk before either the language window or
  // the left one gets a paint message.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(countOf(left, WM_PAINT) + countOf(lang, WM_PAINT), 0);
  // With foreign cells the walk goes on and the windows beneath repaint.
  foreign = 1;
  SendMessage(top, WM_SHOWWINDOW, 0, 0);
  clearRecords();
  SendMessage(top, WM_HIDEWINDOW, 0, 0);
  EXPECT_EQ(countOf(lang, WM_PAINT), 1);
  EXPECT_EQ(countOf(left, WM_PAINT), 1);
}

TEST_F(Beneath, SavedBackgroundIsRestoredExactly) {
  // Cells that no repaint would give back: drawn straight into the buffer.
  PutScreenCell(6, 3, MakeCell('Q', 3, 5, 2));
  // The 'Q' lies inside the left window's fill and beneath the window made next. A repaint would
  // leave an 'a' there, so only saved cells can bring it back. Letters and colours are kept
  // separately, since ScreenGrid does not show colours.
  Grid before = ScreenGrid();
  Grid beforeColours = ColourGrid();
  WND *top = make(CLS_NORMAL, 5, 2, 4, 8, desktop, WS_VISIBLE | WS_BORDER | WS_SAVEBITS | WS_SHADOW);
  ASSERT_NE(top->savedCells, nullptr);
  // Without this check the comparison after hiding could pass for a window that never drew
  // anything.
  EXPECT_NE(ScreenGrid(), before);
  clearRecords();
  SendMessage(top, WM_HIDEWINDOW, 0, 0);
  // The whole screen is compared, so the shadow's column and row outside the window's rectangle
  // must be restored as well. The saved cells are gone after this one use, and the left window
  // gets no paint message.
  EXPECT_EQ(ScreenGrid(), before);
  EXPECT_EQ(ColourGrid(), beforeColours);
  EXPECT_EQ(top->savedCells, nullptr);
  EXPECT_EQ(countOf(left, WM_PAINT), 0);
}

}  // namespace
