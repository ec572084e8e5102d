// The SCROLLBAR class (thumb from position, arrows, track, thumb drag, the
// range, position and step messages, size, the thumb hit test of the
// message pump) and the STATUSBAR class.
#include <algorithm>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace {

class Bars : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    startScreen(50, 14);
    desktop = makeDesktop();
    parent = make(CLS_NORMAL, 0, 0, 14, 50, desktop, WS_VISIBLE);
  }
  // A vertical bar of height 12 (track 10) at column 2, row 1.
  WND *vertical() { return make(CLS_SCROLLBAR, 2, 1, 12, 1, parent, WS_VISIBLE); }
  static long setPos(WND *w, long position, long redraw = 0) { return SendMessage(w, SBM_SETPOS, position, redraw); }
  static int getPos(WND *w) {
    int32_t position = -1;
    SendMessage(w, SBM_GETPOS, reinterpret_cast<long>(&position), 0);
    return position;
  }
  static long press(WND *w, int d) {
    return SendMessage(w, WM_LBUTTONDOWN, 0, w->sbVertical ? PackPos(w->left, w->top + d) : PackPos(w->left + d, w->top));
  }
  static void drag(WND *w, int d) {
    SendMessage(w, WM_MOUSEMOVE, 0, w->sbVertical ? PackPos(w->left, w->top + d) : PackPos(w->left + d, w->top));
  }
  // The legend characters of a vertical bar's column.
  static std::string column(const WND *w) {
    std::string out;
    std::vector<std::string> grid = ScreenGrid();
    for (int y = w->top; y <= w->bottom; ++y) out += grid[size_t(y)][size_t(w->left)];
    return out;
  }
  WND *desktop = nullptr;
  WND *parent = nullptr;
};

TEST_F(Bars, CreationAndTheThumbOfAPosition) {
  WND *w = vertical();
  EXPECT_EQ(w->sbVertical, 1);
  EXPECT_EQ(w->sbTrack, 10);
  EXPECT_EQ(w->sbMin, 0);
  EXPECT_EQ(w->sbMax, 100);
  EXPECT_EQ(w->sbLineStep, 1);
  EXPECT_EQ(w->sbPageStep, 10);
  EXPECT_EQ(w->sbThumb, 1);
  EXPECT_EQ(column(w), "A#:::::::::V");
  struct Case {
    long position;
    int thumb;
  } cases[] = {{50, 5}, {55, 5}, {56, 6}, {100, 10}, {0, 1}, {500, 10}, {-3, 1}};
  for (const Case &c : cases) {
    setPos(w, c.position);
    EXPECT_EQ(w->sbThumb, c.thumb) << c.position;
    EXPECT_EQ(getPos(w), std::clamp(c.position, 0L, 100L)) << c.position;
  }
  // An empty range: thumb 1.
  SendMessage(w, SBM_SETRANGE, 7, 7);
  setPos(w, 9);
  EXPECT_EQ(getPos(w), 7);
  EXPECT_EQ(w->sbThumb, 1);
}

TEST_F(Bars, ClicksOnTheArrowsAndTheTrack) {
  WND *w = vertical();
  setPos(w, 100);
  EXPECT_EQ(press(w, 11), 1);
  EXPECT_EQ(getPos(w), 100);
  // The bar takes the focus.
  EXPECT_EQ(GetFocus(), w);
  setPos(w, 50);
  press(w, 7);
  EXPECT_EQ(getPos(w), 60);
  EXPECT_EQ(w->sbThumb, 6);
  press(w, 2);
  EXPECT_EQ(getPos(w), 50);
  press(w, 0);
  EXPECT_EQ(getPos(w), 49);
  SendMessage(w, SBM_SETSTEPS, 5, 30);
  press(w, 11);
  EXPECT_EQ(getPos(w), 54);
  press(w, 10);
  EXPECT_EQ(getPos(w), 84);
  EXPECT_EQ(w->sbThumb, 8);
  EXPECT_EQ(column(w), "A:::::::#::V");
}

TEST_F(Bars, DraggingTheThumb) {
  WND *w = vertical();
  struct Case {
    int cell;
    int position;
  } cases[] = {{10, 100}, {1, 10}, {5, 50}};
  for (const Case &c : cases) {
    setPos(w, 30);
    ASSERT_EQ(w->sbThumb, 3);
    press(w, 3);
    drag(w, c.cell);
    EXPECT_EQ(w->sbThumb, c.cell);
    // Clicks do nothing while the drag runs.
    press(w, 11);
    SendMessage(w, WM_BUTTONUP, 0, 0);
    EXPECT_EQ(getPos(w), c.position) << c.cell;
  }
  // The release placed the caret on cell 0; moves outside a drag are the default procedure's.
  EXPECT_EQ(countOf(w, SR_PLACECARET), 3);
  SendMessage(w, WM_BUTTONUP, 0, 0);
  EXPECT_EQ(countOf(w, SR_PLACECARET), 3);
}

TEST_F(Bars, PositionRangeAndSizeMessages) {
  WND *w = vertical();
  clearRecords();
  setPos(w, 40);
  EXPECT_EQ(countOf(w, WM_PAINT), 0);
  setPos(w, 60, 1);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  // The same position again: nothing.
  setPos(w, 60, 1);
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  // A new range keeps the position and thumb.
  SendMessage(w, SBM_SETRANGE, 0, 1000);
  EXPECT_EQ(getPos(w), 60);
  EXPECT_EQ(w->sbThumb, 6);
  // 219: orientation and track again, the position 0 clamped into the range.
  SendMessage(w, SBM_SETRANGE, 5, 50);
  SendMessage(w, WM_SETSIZE, 0, PackPos(8, 1));
  EXPECT_EQ(w->sbVertical, 0);
  EXPECT_EQ(w->sbTrack, 6);
  EXPECT_EQ(getPos(w), 5);
  EXPECT_EQ(w->sbThumb, 1);
}

TEST_F(Bars, AHorizontalBarOnItsLastRow) {
  WND *w = make(CLS_SCROLLBAR, 3, 2, 2, 8, parent, WS_VISIBLE);
  EXPECT_EQ(w->sbVertical, 0);
  EXPECT_EQ(w->sbTrack, 6);
  setPos(w, 100, 1);
  EXPECT_EQ(ScreenGrid()[3].substr(3, 8), "<:::::#>");
  press(w, 0);
  EXPECT_EQ(getPos(w), 99);
  EXPECT_EQ(w->sbThumb, 6);
}

TEST_F(Bars, TheThumbHitTestOfTheCurrentOutputWindow) {
  WND *form = make(CLS_VAKCHILD, 10, 1, 13, 20, desktop, WS_VISIBLE);
  makeLanguage(form, 1);
  // A child of a language window is placed relative to it.
  WND *w = make(CLS_SCROLLBAR, 0, 0, 12, 1, form, WS_VISIBLE);
  setPos(w, 50);
  EXPECT_EQ(ScrollBarThumbAt(w, w->left, w->top + 5), 0);
  fake.output = 1;
  EXPECT_EQ(ScrollBarThumbAt(w, w->left, w->top + 5), 1);
  EXPECT_EQ(ScrollBarThumbAt(w, w->left, w->top + 4), 0);
  EXPECT_EQ(ScrollBarThumbAt(form, w->left, w->top + 5), 0);
}

TEST_F(Bars, AStatusBarShowsItsWidthLessThree) {
  WND *w = make(CLS_STATUSBAR, 0, 12, 1, 40, parent, WS_VISIBLE);
  std::string text;
  for (int i = 0; i < 5; ++i) text += "0123456789";
  SetWindowText(w, text.c_str());
  EXPECT_EQ(ScreenGrid()[12].substr(0, 40), text.substr(0, 37) + "   ");
  SetWindowText(w, "ready\nmore");
  EXPECT_EQ(ScreenGrid()[12].substr(0, 40), "ready" + std::string(35, ' '));
  // No frame.
  clearRecords();
  EXPECT_EQ(SendMessage(w, WM_NCPAINT, 0, 0), 1);
  EXPECT_TRUE(runs.empty());
}

}  // namespace
