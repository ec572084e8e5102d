// CreateWindow: sizes and centring on the screen, positions relative to or
// raised into the parent's client area, the border rule of scroll-bar
// styles, the record's initial state and the messages of creation.
#include "runtime/memory/allocator.h"
#include "window_fixture.h"

namespace {
// Exercises window creation through CreateWindow and the fixture's make, then reads the resulting
// record back: rectangle, style bits, colours, data pointers and the messages logged on the way.
// Each test makes a desktop first, because it is the parent, direct or through another window, of
// the windows made later. Rectangles are inclusive, so a window 10 wide at column 2 ends at column
// 11. Rules with several variants run from tables that create one window per row.
class CreateWindowTest : public WindowTest {};

Rect rectOf(const WND *w) { return {w->left, w->top, w->right, w->bottom}; }
bool operator==(const Rect &a, const Rect &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
}  // namespace

TEST_F(CreateWindowTest, MinusOneSizesCoverTheScreenAndMinusOnePositionsCentre) {
  WND *d = makeDesktop();
  // The extra parentheses around the braced Rect keep the macro from splitting its argument at the
  // commas.
  EXPECT_TRUE(rectOf(d) == (Rect{0, 0, 79, 24}));
  EXPECT_EQ(d->height, 25);
  EXPECT_EQ(d->width, 80);
  EXPECT_EQ(d->parent, nullptr);
  // The arguments after the position are height, then width. Centring truncates: (80 - 21) / 2
  // gives column 29 and (25 - 5) / 2 gives row 10, so the last cell is 49, 14.
  WND *w = make(CLS_NORMAL, -1, -1, 5, 21, d);
  EXPECT_EQ(w->left, 29);
  EXPECT_EQ(w->top, 10);
  EXPECT_EQ(w->right, 49);
  EXPECT_EQ(w->bottom, 14);
  // A null parent is the desktop.
  EXPECT_EQ(w->parent, d);
}

TEST_F(CreateWindowTest, TheSystemMenuProcedureKeepsMinusOne) {
  WND *d = makeDesktop();
  // With another procedure, 8 rows by 12 columns would be centred at column 34, row 8; with this
  // one the -1 stays in the record.
  WND *m = CreateWindow(CLS_POPDOWNMENU, nullptr, -1, -1, 8, 12, nullptr, d, SystemMenuProc, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->left, -1);
  EXPECT_EQ(m->top, -1);
}

TEST_F(CreateWindowTest, PositionsAgainstTheParent) {
  WND *d = makeDesktop();
  // A bordered parent with a caption at column 10, row 5: client origin 11, 6.
  WND *lang = make(CLS_VAKCHILD, 10, 5, 10, 30, d, WS_VISIBLE | WS_BORDER, "form");
  // Marks the parent before its children are created, since their placement depends on it: offset
  // 3, 2 becomes 14, 8.
  makeLanguage(lang, 1);
  WND *plain = make(CLS_NORMAL, 10, 5, 10, 30, d, WS_VISIBLE | WS_BORDER, "plain");
  WND *frame = make(CLS_FRAME, 40, 5, 10, 30, d, WS_VISIBLE | WS_BORDER);
  WND *combo = make(CLS_COMBOBOX, 10, 5, 1, 30, d, WS_VISIBLE | WS_BORDER);
  // Relative placement adds the client origin, while raising takes the larger of the two
  // coordinates. Under the plain parent 0, 0 becomes 11, 6 but 20, 9 is kept. The MENUBAR row
  // passes 11, 6, which would come out as 22, 12 if it were added.
  struct Case {
    const char *what;
    int cls;
    WND *parent;
    int x, y;
    uint32_t style;
    int left, top;
  } cases[] = {
      {"child of a language window at 0, 0: its first client cell", CLS_NORMAL, lang, 0, 0, 0, 11, 6},
      {"child of a language window: relative", CLS_NORMAL, lang, 3, 2, 0, 14, 8},
      {"MENUBAR of a language window: not relative", CLS_MENUBAR, lang, 11, 6, 0, 11, 6},
      {"child of a FRAME: relative", CLS_NORMAL, frame, 0, 0, 0, 41, 6},
      {"child of another window: raised to the client origin", CLS_NORMAL, plain, 0, 0, 0, 11, 6},
      {"child of another window: inside stays", CLS_NORMAL, plain, 20, 9, 0, 20, 9},
      {"0x800: not raised", CLS_NORMAL, plain, 0, 0, WS_UNCLIPPED, 0, 0},
      {"COMBOBOX parent: not raised", CLS_NORMAL, combo, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    WND *w = make(c.cls, c.x, c.y, 2, 4, c.parent, c.style);
    ASSERT_NE(w, nullptr) << c.what;
    EXPECT_EQ(w->left, c.left) << c.what;
    EXPECT_EQ(w->top, c.top) << c.what;
    EXPECT_EQ(w->right, w->left + 3) << c.what;
    EXPECT_EQ(w->bottom, w->top + 1) << c.what;
  }
}

TEST_F(CreateWindowTest, ScrollBarStylesForceTheBorderOnlyAboveTwoByTwo) {
  WND *d = makeDesktop();
  // Both dimensions must exceed two. 2x10 and 3x2 each fail on one of them, 3x10 passes for either
  // scroll-bar style, and the last row shows that size alone adds no border.
  struct Case {
    uint32_t style;
    int height, width;
    bool border;
  } cases[] = {
      {WS_OWNVSCROLL, 2, 10, false}, {WS_OWNVSCROLL, 3, 10, true}, {WS_OWNHSCROLL, 3, 10, true},
      {WS_OWNHSCROLL, 3, 2, false},  {0, 3, 10, false},
  };
  for (const Case &c : cases) {
    WND *w = make(CLS_NORMAL, 1, 1, c.height, c.width, d, c.style);
    EXPECT_EQ((w->style & WS_BORDER) != 0, c.border) << std::hex << c.style << " " << c.height << "x" << c.width;
  }
}

TEST_F(CreateWindowTest, TheNewRecord) {
  WND *d = makeDesktop();
  // A null procedure selects the class's own, and &records serves just as a recognisable address
  // for the creation data.
  WND *w = CreateWindow(CLS_EDITBOX, nullptr, 2, 3, 1, 10, &records, d, nullptr, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->wndProc, EditBoxWndProc);
  EXPECT_EQ(w->createData, &records);
  EXPECT_EQ(GetWindowData(w), &records);
  EXPECT_EQ(w->redraw, 1);
  EXPECT_EQ(w->fillChar, ' ');
  EXPECT_EQ(w->textFlags, 0);
  // A right edge of -1 marks an empty update rectangle.
  EXPECT_EQ(w->updateRect.right, -1);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_TRUE(w->restoreRect.left == 2 && w->restoreRect.top == 3 && w->restoreRect.right == 11 &&
              w->restoreRect.bottom == 3);
  EXPECT_EQ(w->colours[COLOUR_TEXT_FG], 0);
  EXPECT_EQ(w->colours[COLOUR_TEXT_BG], 7);
  EXPECT_EQ(w->colours[COLOUR_HIGHLIGHT_BG], 1);
}

TEST_F(CreateWindowTest, CreateIsSentThenAVisibleWindowIsShownAndLinkedOnTop) {
  WND *d = makeDesktop();
  WND *a = make(CLS_NORMAL, 1, 1, 3, 10, d);
  // Drops what the creation of a logged, so the checks below see the creation of b.
  clearRecords();
  WND *b = make(CLS_NORMAL, 2, 2, 3, 10, d);
  auto all = messagesOf(b);
  ASSERT_GE(all.size(), 2u);
  EXPECT_EQ(all[0].message, WM_CREATE);
  EXPECT_EQ(all[1].message, WM_SHOWWINDOW);
  EXPECT_EQ(childList(d), (std::vector<WND *>{a, b}));
  // The desktop itself was never shown into a list.
  EXPECT_EQ(countOf(d, WM_SHOWWINDOW), 0);
}

TEST_F(CreateWindowTest, AChildOfTextClassTakesItsParentWindowsClassColours) {
  WND *d = makeDesktop();
  // Style 0 leaves out WS_VISIBLE, so the colours must be in place without the windows being
  // shown.
  WND *button = make(CLS_BUTTON, 1, 1, 1, 10, d, 0);
  WND *text = make(CLS_TEXT, 1, 1, 1, 5, button, 0);
  for (int i = 0; i < COLOUR_BYTES; ++i) EXPECT_EQ(text->colours[i], button->colours[i]) << i;
  // Pins one byte to the button's own highlight colour; the loop alone would also pass if both
  // windows held the same wrong bytes.
  EXPECT_EQ(text->colours[COLOUR_HIGHLIGHT_FG], 15);
}

TEST_F(CreateWindowTest, AnAgentScreenOfNoCellsMakesNothingNegative) {
  // Must come before makeDesktop, because the desktop takes its size from the screen.
  startScreen(0, 0);
  WND *d = makeDesktop();
  EXPECT_EQ(d->width, 0);
  EXPECT_EQ(d->height, 0);
  WND *w = make(CLS_NORMAL, -1, -1, 4, 10, d);
  // Centred at -5, -2, then raised into the desktop's client area.
  EXPECT_EQ(w->left, 0);
  EXPECT_EQ(w->top, 0);
  // Starts at -1 so that the zero below proves the call wrote the count.
  int count = -1;
  EXPECT_EQ(WSScreenCells(&count), nullptr);
  EXPECT_EQ(count, 0);
}

namespace {
// Imitates an allocation failure by unwinding out of the first message a new window gets;
// everything else takes the default path.
long throwingCreate(WND *window, int message, long wparam, long lparam) {
  if (message == WM_CREATE) throw MEMRecoveryUnwind{-1};
  return DefWindowProc(window, message, wparam, lparam);
}
}  // namespace

TEST_F(CreateWindowTest, AnAllocationFailureDuringCreationFreesTheHalfMadeWindow) {
  WND *d = makeDesktop();
  WND *keep = make(CLS_NORMAL, 1, 1, 3, 10, d);
  // Counted after keep exists, so equality means the failed window left no record behind and its
  // sibling was not freed with it.
  size_t live = WSLiveWindowCount();
  EXPECT_THROW(CreateWindow(CLS_NORMAL, "t", 2, 2, 3, 10, nullptr, d, throwingCreate, WS_VISIBLE), MEMRecoveryUnwind);
  EXPECT_EQ(WSLiveWindowCount(), live);
  EXPECT_EQ(childList(d), (std::vector<WND *>{keep}));
}
