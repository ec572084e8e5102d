// The VAKCHILD form window: what it answers with 1 and no effect, the
// scroll requests, the show states with the icon slots of minimised
// siblings, the caption boxes, the system commands, the close key, and the
// colour query from the language window.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "menu_fixture.h"
#include "window_fixture.h"
#include "windows/formwin/window_formwin.h"
#include "windows/window_state.h"

namespace {

// Drives form windows of class CLS_VAKCHILD by sending messages and comparing the window record,
// the queued posts and the screen cells with worked-out values. The first group of tests builds
// captioned windows on the desktop and checks states, rectangles and keys. The FormPaint group
// replaces the paint hooks with a small in-memory cell store, reached through a file-level pointer
// that its SetUp must set before a hook runs. There a paint goes from the message through the
// hooks to the screen buffer, and from there, unless the window is obscured, to the recorded
// terminal runs.
class VakChild : public DesktopTest {
 protected:
  // Height comes before width in make, so this gives 8 rows by 30 columns. On the desktop,
  // formWindow(10, 5) covers columns 10 to 39 and rows 5 to 12.
  WND *formWindow(int x, int y, uint32_t extra = 0) {
    return make(CLS_VAKCHILD, x, y, 8, 30, desktop,
                WS_VISIBLE | WS_BORDER | WS_CAPTION | WS_SYSMENU | WS_MINMAXBOX | WS_SHADOW | extra, "Form");
  }
  // Right and bottom are inclusive, hence 39 and not 40 for a 30-column window at column 10.
  static std::vector<int> rect(const WND *w) { return {w->left, w->top, w->right, w->bottom}; }
};

TEST_F(VakChild, UnhandledMessagesAnswerOneAndScrollRequestsDoNothing) {
  WND *w = formWindow(10, 5, WS_VSCROLL | WS_HSCROLL);
  EXPECT_EQ(w->style & (WS_VSCROLL | WS_HSCROLL), 0u);  // a form window never scrolls
  char buffer[16];
  // Filled beforehand so that a write by WM_GETTEXT would show: the answer must be 1 while the
  // buffer stays as it was.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(SendMessage(w, WM_GETTEXT, reinterpret_cast<long>(buffer), sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'x');
  // The line and column requests answer 0, the two page requests 1, although the window has no
  // scroll bars left.
  struct Case {
    int message;
    long result;
  } cases[] = {{TM_SCROLLLINE, 0}, {TM_SCROLLCOLUMN, 0}, {TM_SCROLLPAGE, 1}, {TM_SCROLLPAGEH, 1}};
  for (const Case &c : cases) EXPECT_EQ(SendMessage(w, c.message, 1, 0), c.result) << c.message;
}

TEST_F(VakChild, ThreeMinimisedSiblingsTakeTheThreeRightmostIconSlots) {
  std::vector<WND *> windows = {formWindow(2, 2), formWindow(20, 4), formWindow(40, 6)};
  // Each icon slot is 10 columns by 3 rows on the bottom rows of the 80 by 25 screen. The first
  // window minimised gets columns 70 to 79, and each later one sits 10 columns further left.
  std::vector<std::vector<int>> expected = {{70, 22, 79, 24}, {60, 22, 69, 24}, {50, 22, 59, 24}};
  for (size_t i = 0; i < windows.size(); ++i) {
    SendMessage(windows[i], WM_COMMAND, SC_MINIMIZE, 0);
    EXPECT_EQ(windows[i]->showState, SHOW_MINIMISED);
    EXPECT_EQ(rect(windows[i]), expected[i]) << i;
    EXPECT_EQ(windows[i]->style & (WS_SHADOW | WS_SIZABLE), 0u);
  }
  // Restore puts the rectangle and the style back.
  SendMessage(windows[1], WM_COMMAND, SC_RESTORE, 0);
  EXPECT_EQ(windows[1]->showState, SHOW_NORMAL);
  // The rectangle from before minimising: 20 + 30 - 1 = 49 and 4 + 8 - 1 = 11.
  EXPECT_EQ(rect(windows[1]), std::vector<int>({20, 4, 49, 11}));
  EXPECT_NE(windows[1]->style & WS_SHADOW, 0u);
  // A saved style of 0 after the restore shows that the saved value was used up, not left for a
  // later state change.
  EXPECT_EQ(windows[1]->savedStyle, 0u);
}

TEST_F(VakChild, MaximiseFillsTheParentsClientAreaAndRestoreComesBack) {
  WND *w = formWindow(10, 5);
  SendMessage(w, WM_COMMAND, SC_MAXIMIZE, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  // The expected rectangle is asked from the desktop, so the test holds for whatever client area
  // the desktop has.
  Rect area = GetClientScreenRect(desktop);
  EXPECT_EQ(rect(w), std::vector<int>({area.left, area.top, area.right, area.bottom}));
  EXPECT_EQ(w->style & WS_SHADOW, 0u);
  // Minimised from maximised, a restore maximises again; the next one restores.
  SendMessage(w, WM_MINIMIZE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  SendMessage(w, WM_RESTORE, 0, 0);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_EQ(rect(w), std::vector<int>({10, 5, 39, 12}));
  EXPECT_NE(w->style & WS_SHADOW, 0u);
}

TEST_F(VakChild, TheCaptionBoxes) {
  WND *w = formWindow(10, 5);
  // Positions are packed in screen coordinates on the caption row. The offset is added to the
  // current left edge and the callers use the current width, so the same press finds its box after
  // the window has changed size.
  auto press = [&](int x) { SendMessage(w, WM_LBUTTONDOWN, 0, PackPos(w->left + x, w->top)); };
  // One column inside the right edge: 10 + 30 - 2 = 38 for the normal window. The same box
  // maximises, and pressed again it restores; the box one column further left minimises.
  press(w->width - 2);
  EXPECT_EQ(w->showState, SHOW_MAXIMISED);
  press(w->width - 2);
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  press(w->width - 3);
  EXPECT_EQ(w->showState, SHOW_MINIMISED);
  press(w->width - 2);  // restores a minimised window
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  press(2);  // the system-menu box does nothing
  EXPECT_EQ(w->showState, SHOW_NORMAL);
  EXPECT_EQ(rect(w), std::vector<int>({10, 5, 39, 12}));
  // The third button on the system-menu box closes the window.
  SendMessage(w, WM_MBUTTONDOWN, 0, PackPos(w->left + 2, w->top));
  // The close is only posted here, so the window still exists and the request is looked for in the
  // post ring.
  EXPECT_EQ(QueuedPosts(WM_DESTROY, w), 1);
}

TEST_F(VakChild, TheCloseKeyAltSpaceAndOtherKeys) {
  WND *w = formWindow(10, 5);
  SendMessage(w, WM_KEYDOWN, KEY_SPACE, KEY_SHIFT_POPUP);
  ASSERT_NE(WSOpenSystemMenu(), nullptr);
  // The system menu is a window of its own and has to go before the next keys are sent, so that
  // they meet the form window without an open menu.
  DestroyWindow(WSOpenSystemMenu());
  clearRecords();
  SendMessage(w, WM_KEYDOWN, 'a', 0);
  // A key the form window has no use for is posted to its parent, here the desktop.
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, desktop), 1);
  SendMessage(w, WM_KEYDOWN, KEY_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(w));
  // Without a system-menu box the close key goes to the parent.
  WND *plain = make(CLS_VAKCHILD, 10, 5, 8, 30, desktop, WS_VISIBLE | WS_BORDER);
  SendMessage(plain, WM_KEYDOWN, KEY_CLOSE, 0);
  EXPECT_TRUE(WSIsLive(plain));
  // Two, because the count adds up: the 'a' from above is still in the ring. Neither clearRecords
  // nor the destruction of the first window takes out posts addressed to the desktop.
  EXPECT_EQ(QueuedPosts(WM_KEYDOWN, desktop), 2);
  // Close as a command destroys it.
  SendMessage(plain, WM_COMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(WSIsLive(plain));
}

TEST_F(VakChild, TheColourQueryAsksTheLanguageWindow) {
  WND *w = formWindow(10, 5);
  makeLanguage(w, 4);
  // The fake answer encodes both arguments, so the result proves which window number and which
  // property were asked for. Window 4 gives 44 for property 4 and 43 for property 3; wparam
  // selects between them.
  WSHooks().WMGetWindowProperty = [](int number, int property) { return long(number * 10 + property); };
  EXPECT_EQ(SendMessage(w, FI_COLOURQUERY, 1, 0), 44);
  EXPECT_EQ(SendMessage(w, FI_COLOURQUERY, 0, 0), 43);
}

// What the language window was told of moves and size changes.
std::vector<std::vector<int>> told;

TEST_F(VakChild, MoveAndSizeTellTheLanguageWindowAndTakeTheControlsAlong) {
  told.clear();
  WND *w = formWindow(10, 5);
  makeLanguage(w, 4);
  // The item table comes before the control, which takes index 0 in it.
  ASSERT_NE(CreateFormItemTable(w, 1), nullptr);
  WND *control = CreateFormText(w, 0, "Name", 2, 2, 10, 1, WS_VISIBLE, nullptr);
  ASSERT_NE(control, nullptr);
  // The leading 21 and 22 are tags that tell moves from size changes in the one shared list, so
  // their relative order is checked too.
  WSHooks().WMWindowMoved = [](int n, int column, int row) { told.push_back({21, n, column, row}); };
  WSHooks().WMWindowResized = [](int n, int dw, int dh) { told.push_back({22, n, dw, dh}); };
  // Copied before the move, since the control's record changes with its window: 10,5 to 14,3
  // shifts it by +4 columns and -2 rows.
  const std::vector<int> before = rect(control);
  SendMessage(w, WM_MOVE, 0, PackPos(10, 5));  // unchanged: nothing
  SendMessage(w, WM_MOVE, 0, PackPos(14, 3));
  EXPECT_EQ(rect(w), std::vector<int>({14, 3, 43, 10}));
  EXPECT_EQ(rect(control), std::vector<int>({before[0] + 4, before[1] - 2, before[2] + 4, before[3] - 2}));
  SendMessage(w, WM_SIZE, 0, PackPos(43, 10));  // unchanged: nothing
  // WM_SIZE carries the new right and bottom edges, not a width and height. From 43,10 to 48,8 the
  // language window is told the differences +5 and -2.
  SendMessage(w, WM_SIZE, 0, PackPos(48, 8));
  EXPECT_EQ(rect(w), std::vector<int>({14, 3, 48, 8}));
  SendMessage(w, WM_SIZE, 1, PackPos(50, 9));  // asked by the window manager: not told again
  EXPECT_EQ(rect(w), std::vector<int>({14, 3, 50, 9}));
  // 219 gives the size as height and width.
  SendMessage(w, WM_SETSIZE, 0, PackPos(20, 4));
  EXPECT_EQ(rect(w), std::vector<int>({14, 3, 33, 6}));
  // Three entries for six messages: the unchanged move, the unchanged size and the size with
  // wparam 1 add none. The last entry is measured from the untold size: 14 + 20 - 1 = 33 is 17
  // less than 50, and 3 + 4 - 1 = 6 is 3 less than 9.
  EXPECT_EQ(told, std::vector<std::vector<int>>({{21, 4, 14, 3}, {22, 4, 5, -2}, {22, 4, -17, -3}}));
  WSHooks().WMWindowMoved = nullptr;
  WSHooks().WMWindowResized = nullptr;
  FreeFormItemTable(w);
}

}  // namespace

namespace {

// A language window's cells: text rows and one attribute per cell.
struct FakeCells {
  // Each row needs an attribute string of the same length, because cellRun indexes both with the
  // same column.
  std::vector<std::string> rows;
  std::vector<std::string> attributes;  // one hex digit per cell: the attribute's foreground
  // Answers for the obscured and too-small hooks, which read them at each call, so a test can
  // switch them between two paints.
  bool obscured = false, tooSmall = false;
};
// The hooks get no fixture pointer, so they reach the current test's cells through this one. It
// does not own them: they are a member of FormPaint.
FakeCells *cells = nullptr;

// Returns the longest stretch from the given column that keeps one attribute, cut at the asked
// length and at the row's end. Row 0 asked for 16 cells at column 0 gives "Name: ", at column 6
// "Smith", at column 11 five blanks. A row or column past the stored text gives null.
char *cellRun(WND *, int row, int column, int length, int *attribute) {
  if (row < 0 || row >= int(cells->rows.size()) || column >= int(cells->rows[size_t(row)].size())) return nullptr;
  const std::string &text = cells->rows[size_t(row)];
  const std::string &attr = cells->attributes[size_t(row)];
  int n = 0;
  while (n < length && column + n < int(text.size()) && attr[size_t(column + n)] == attr[size_t(column)]) ++n;
  // The run has one attribute, so its first cell speaks for all. The digit goes into the low four
  // bits with a 1 above them: '3' becomes 3 | 16 = 19.
  char digit = attr[size_t(column)];
  *attribute = (digit >= 'a' ? digit - 'a' + 10 : digit - '0') | 1 << 4;
  // Every call hands out a new block with one byte more than the run, for the closing zero; the
  // text is copied, so a test may change the rows afterwards.
  char *out = static_cast<char *>(MEMAlloc(size_t(n) + 1));
  std::memcpy(out, text.data() + column, size_t(n));
  out[n] = 0;
  return out;
}

class FormPaint : public DesktopTest {
 protected:
  // The base set-up runs first because it installs its own hooks and makes the desktop; the paint
  // hooks are added on top. The cells pointer is set before them since they use it unchecked.
  void SetUp() override {
    DesktopTest::SetUp();
    cells = &fake;
    WindowHooks &h = WSHooks();
    h.WMPaintEnabled = [](int) { return true; };
    h.WMWindowHasOutput = [](WND *) { return true; };
    h.WMIsWindowObscured = [](int) { return cells->obscured; };
    h.WMWindowTooSmall = [](WND *, int, int) { return cells->tooSmall; };
    h.WMGetCellRun = cellRun;
    fake.rows = {"Name: Smith     ", "Town: Bern      "};
    fake.attributes = {"2222223333322222", "2222224444222222"};
  }
  void TearDown() override {
    cells = nullptr;
    DesktopTest::TearDown();
  }
  FakeCells fake;
};

TEST_F(FormPaint, TheCellsArePaintedRunByRun) {
  WND *w = make(CLS_VAKCHILD, 10, 5, 4, 18, desktop, 0);
  makeLanguage(w, 1);
  // Setting the bits in the record sends no message, so after clearRecords the runs counted below
  // come from the one WM_PAINT.
  w->style |= WS_VISIBLE | WS_BORDER;
  clearRecords();
  SendMessage(w, WM_PAINT, 0, 0);
  std::vector<std::string> grid = ScreenGrid();
  // The border takes one cell on each side of the 18 by 4 window at 10,5. The cells thus start at
  // column 11, row 6, and are 16 columns by 2 rows.
  EXPECT_EQ(grid[6].substr(11, 16), "Name: Smith     ");
  EXPECT_EQ(grid[7].substr(11, 16), "Town: Bern      ");
  std::vector<std::string> pens = ColourGrid();
  EXPECT_EQ(pens[6].substr(11, 16), "2222223333322222");
  EXPECT_EQ(pens[7].substr(11, 16), "2222224444222222");
  // Three runs a row reach the terminal.
  EXPECT_EQ(runs.size(), 6u);
  // An obscured window writes the screen buffer only.
  fake.rows[0] = "Name: Jones     ";
  fake.obscured = true;
  clearRecords();
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(ScreenGrid()[6].substr(11, 16), "Name: Jones     ");
  // Cells too small for the area: blanks.
  fake.obscured = false;
  fake.tooSmall = true;
  SendMessage(w, WM_PAINT, 0, 0);
  EXPECT_EQ(ScreenGrid()[6].substr(11, 16), std::string(16, ' '));
  // A rectangle that starts in a bordered window's rightmost column paints nothing.
  fake.tooSmall = false;
  clearRecords();
  // In columns of the window, not of the screen: a width of 18 makes 17 the last one.
  Rect right = {17, 1, 17, 2};
  SendMessage(w, WM_PAINT, reinterpret_cast<long>(&right), 0);
  EXPECT_TRUE(runs.empty());
}

}  // namespace

namespace {

TEST_F(FormPaint, ShowingAgainRepaintsOnlyTheCellsOfOtherWindows) {
  WND *w = make(CLS_VAKCHILD, 10, 5, 2, 16, desktop, 0);
  makeLanguage(w, 1);
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  EXPECT_EQ(ScreenGrid()[5].substr(10, 16), "Name: Smith     ");
  EXPECT_EQ(ScreenGrid()[6].substr(10, 16), "Town: Bern      ");
  // Shown again: only where the cells belong to another window.
  fake.rows = {"Name: Jones     ", "Town: Basel     "};
  // Static, so that the hook lambda can use it without a capture; being static it is set anew by
  // assignment, not by its initialiser.
  static Rect foreign;
  // Screen coordinates: columns 16 to 20 of row 5 are the cells 6 to 10 of the first row, just the
  // name. "Smith" turns into "Jones" while row 6 keeps "Bern" although the store now says "Basel".
  foreign = {16, 5, 20, 5};
  WSHooks().WMFindForeignArea = [](int, int, int, int, Rect *out, WND *) {
    *out = foreign;
    return 1;
  };
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  EXPECT_EQ(ScreenGrid()[5].substr(10, 16), "Name: Jones     ");
  EXPECT_EQ(ScreenGrid()[6].substr(10, 16), "Town: Bern      ");
  // No foreign cells: nothing is repainted.
  WSHooks().WMFindForeignArea = [](int, int, int, int, Rect *, WND *) { return 0; };
  fake.rows = {"Name: Brown     ", "Town: Chur      "};
  clearRecords();
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  EXPECT_EQ(ScreenGrid()[5].substr(10, 16), "Name: Jones     ");
  EXPECT_TRUE(runs.empty());
}

TEST_F(FormPaint, AFramedWindowWithStatusLineIsFilledAndItsControlsPaintedOverIt) {
  WND *w = make(CLS_VAKCHILD, 10, 5, 3, 12, desktop, 0);
  makeLanguage(w, 1, true, true);
  ASSERT_NE(CreateFormItemTable(w, 2), nullptr);
  // The form controls take width before height, the other way round from make: this frame is 8
  // columns by 3 rows.
  WND *frame = CreateFormFrame(w, 0, nullptr, 1, 0, 8, 3, WS_VISIBLE | WS_BORDER, nullptr);
  WND *text = CreateFormText(w, 1, "Hi", 2, 1, 3, 1, WS_VISIBLE, nullptr);
  ASSERT_NE(text, nullptr);
  WindowHooks &h = WSHooks();
  h.WMHasStatusLine = [](int) { return true; };
  h.WMWindowFillCharacter = [](WND *) { return int('.'); };
  // Without output the stored cells must not be painted, so neither "Name" nor "Town" may turn up
  // in the expected rows.
  h.WMWindowHasOutput = [](WND *) { return false; };
  SendMessage(w, WM_SHOWWINDOW, 0, 0);
  // The area is overwritten after the show, so that the WM_PAINT alone must redo every cell; one
  // it left out would still read 'x'.
  for (int y = 5; y < 8; ++y)
    for (int x = 10; x < 22; ++x) PutScreenCell(x, y, MakeCell('x', 7, 0, 0));
  SendMessage(w, WM_PAINT, 0, 0);
  // The fill, the frame over it and the text inside the frame; no cells
  // without output.
  std::vector<std::string> grid = ScreenGrid();
  // Column 0 and columns 9 to 11 keep the fill character, columns 1 to 8 are the frame; r, t, l
  // and j stand for its inactive corners.
  EXPECT_EQ(grid[5].substr(10, 12), ".r------t...");
  EXPECT_EQ(grid[6].substr(10, 12), ".|Hi    |...");
  EXPECT_EQ(grid[7].substr(10, 12), ".l------j...");
  DestroyWindow(text);
  DestroyWindow(frame);
  FreeFormItemTable(w);
}

TEST_F(FormPaint, AGrownWindowBlanksWhatItNewlyCovers) {
  WND *w = make(CLS_VAKCHILD, 10, 5, 2, 4, desktop, WS_VISIBLE);
  makeLanguage(w, 1);
  // With painting switched off only the blanking of the new area writes cells, and the 'x' cells
  // the window covered before must survive.
  WSHooks().WMPaintEnabled = [](int) { return false; };
  for (int y = 4; y < 10; ++y)
    for (int x = 8; x < 20; ++x) PutScreenCell(x, y, MakeCell('x', 7, 0, 0));
  w->colours[COLOUR_TEXT_FG] = 3;
  w->colours[COLOUR_TEXT_BG] = 1;
  // The window grows from columns 10 to 13 and rows 5 to 6 up to column 15 and row 7. New are
  // columns 14 and 15 of the old rows and all six columns of row 7.
  SendMessage(w, WM_SIZE, 0, PackPos(15, 7));
  std::vector<std::string> grid = ScreenGrid();
  std::vector<std::string> pens = ColourGrid(), papers = ColourGrid(true);
  const std::vector<std::string> expected = {"xxxxxxxxxxxx", "xxxxxx  xxxx", "xxxxxx  xxxx", "xx      xxxx",
                                             "xxxxxxxxxxxx"};
  for (int y = 4; y < 9; ++y) EXPECT_EQ(grid[size_t(y)].substr(8, 12), expected[size_t(y - 4)]) << y;
  EXPECT_EQ(pens[7].substr(10, 6), "333333");
  EXPECT_EQ(papers[7].substr(10, 6), "111111");
}

TEST_F(FormPaint, ASizeGivesTheMenuBarItsWidthAndPutsTheStatusBarOnTheBottomRow) {
  Menu *menu = MakeMenu({{"&File", {{"&Open", 11}}}});
  WND *w = CreateWindow(CLS_VAKPOPUP, "Popup", 5, 3, 12, 40, menu, nullptr, recordingProc,
                        WS_VISIBLE | WS_BORDER | WS_STATUSROW);
  WND *bar = w->menuBarWindow, *status = w->statusBarWindow;
  ASSERT_TRUE(bar && status);
  // The bar was not made by the test, so its procedure is exchanged to have its messages recorded.
  // It still works as a menu bar, since recordingProc passes them on to the class procedure.
  bar->wndProc = recordingProc;
  clearRecords();
  SendMessage(w, WM_SIZE, 0, PackPos(54, 18));
  // Both bars span the width inside the border, 5 + 1 = 6 to 54 - 1 = 53. The menu bar stays on
  // the row under the top border, while the status bar lies on the bottom border row, 18.
  EXPECT_EQ(std::vector<int>({bar->left, bar->top, bar->right, bar->bottom}), std::vector<int>({6, 4, 53, 4}));
  EXPECT_EQ(std::vector<int>({status->left, status->top, status->right, status->bottom}),
            std::vector<int>({6, 18, 53, 18}));
  EXPECT_GE(countOf(bar, MB_SETMENU), 1);
  std::vector<RecordedMessage> keys = messagesOf(bar, WM_KEYDOWN);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().wparam, KEY_CANCEL);
  // A move takes both along.
  SendMessage(w, WM_MOVE, 0, PackPos(2, 1));
  // The move from 5,3 to 2,1 shifts both bars by -3 and -2: the menu bar from row 4 to 2, the
  // status bar from row 18 to 16.
  EXPECT_EQ(std::vector<int>({bar->left, bar->top, bar->right}), std::vector<int>({3, 2, 50}));
  EXPECT_EQ(std::vector<int>({status->left, status->top, status->right}), std::vector<int>({3, 16, 50}));
  // Taken off the record before the window goes, as the test itself frees the menu afterwards.
  w->menu = nullptr;
  DestroyWindow(w);
  WSFreeMenu(menu);
}

}  // namespace
