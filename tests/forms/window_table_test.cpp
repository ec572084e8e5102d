// The window table and its operations, on the window system started on 80
// x 24 with the window fixture's recording terminal: slots, children,
// window 0's refusals, geometry, writing, hiding and its repaint, the
// stacking list and the window system variables, the unchecked numbers,
// and the run time's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "forms/form_statements.h"
#include "forms_window_fixture.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/start/runtime_hooks.h"
#include "windows/window_hooks.h"
#include "windows/window_state.h"

namespace {

// Fixture for the window table tests: each test opens windows by record, acts on them by number,
// then compares three views of the result: the table's own state (WMState, WMWindowAt), the error
// code, and what the recording terminal shows. Window numbers are slot indexes, and window 0 is
// the background opened by the start. The screen is 24 x 80 with rows and columns counted from 1.
// FormsWindowTest's SetUp has to run before the run time is started.
class WindowTableTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    // Four slots including window 0, so a test can have three windows of its own open at once. The
    // full-table test and the choice of 4 as an out-of-range number both depend on this value.
    startRuntime(4);
  }
};

// Checks the state that the start alone leaves behind, before any window is opened. The other
// tests rely on it: window 0 covers the whole screen from 1,1, is current, and stands for the
// desktop window on the platform side.
TEST_F(WindowTableTest, TheStartOpensTheBackgroundWindowShownAndCurrent) {
  const WMWindow *b = WMWindowAt(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(b->name), "BACKSCREEN");
  EXPECT_EQ(b->windowId, 66536u);
  EXPECT_EQ(b->row, 1);
  EXPECT_EQ(b->column, 1);
  EXPECT_EQ(b->height, 24);
  EXPECT_EQ(b->width, 80);
  EXPECT_EQ(b->platform, GetDesktopWindow());
  EXPECT_TRUE(WMIsSlotShown(0));
  EXPECT_EQ(WMState().current, 0);
  EXPECT_TRUE(WMState().started);
  EXPECT_EQ(WMState().backgroundPosition, 2);
  EXPECT_EQ(GetFocus(), GetDesktopWindow());
  int16_t rows = 0, columns = 0;
  XSScreenSize(&rows, &columns);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  // The background is not stored in the cells ("store backscreen" no).
  EXPECT_EQ(ownerAt(1, 1), -1);
}

// Windows 1 to 3 fill the table, so the fourth open returns -1 with its reason in rc. The refused
// window's own name is pushed as an argument for the message.
TEST_F(WindowTableTest, AFullTableGives3801AndAClosedSlotIsReusedLowestFirst) {
  EXPECT_EQ(open("A", 101, 2, 2, 3, 10), 1);
  EXPECT_EQ(open("B", 102, 2, 2, 3, 10), 2);
  EXPECT_EQ(open("C", 103, 2, 2, 3, 10), 3);
  int rc = 0;
  EXPECT_EQ(open("D", 104, 2, 2, 3, 10, false, &rc), -1);
  EXPECT_EQ(rc, kWMErrNoSlot);
  EXPECT_EQ(PushedTextArgument(2), "D");
  // Slot 3 is freed before slot 1, yet the next open takes 1 and the one after it 3. The closing
  // order is chosen so that reuse in order of release would give a different answer.
  ASSERT_EQ(WMCloseWindow(3), 0);
  ASSERT_EQ(WMCloseWindow(1), 0);
  EXPECT_EQ(open("E", 105, 2, 2, 3, 10), 1);
  EXPECT_EQ(open("F", 106, 2, 2, 3, 10), 3);
}

// Kept at namespace scope because noteClose is a plain function without access to the test object.
// It outlives a test, so the user clears it first.
std::vector<int> closed;
void noteClose(int n) { closed.push_back(n); }

TEST_F(WindowTableTest, ClosingAWindowClosesItsChildrenFirst) {
  const int parent = open("P", 101, 2, 2, 10, 40);
  const int child = open("C", 102, 3, 3, 3, 10);
  const int grandchild = open("G", 103, 4, 4, 2, 5);
  // The family links are set by hand after opening: window 2 hangs under 1 and window 3 under 2.
  // The close then has to follow the links down two levels.
  WMWindowAt(child)->parent = int16_t(parent);
  WMWindowAt(grandchild)->parent = int16_t(child);
  for (int n : {parent, child, grandchild}) WMWindowAt(n)->closeCallback = noteClose;
  closed.clear();
  ASSERT_EQ(WMCloseWindow(parent), 0);
  // Deepest first: 3, 2, 1. A child's callback therefore still runs while its parent is in the
  // table.
  EXPECT_EQ(closed, (std::vector<int>{grandchild, child, parent}));
  EXPECT_EQ(WMWindowAt(parent), nullptr);
  EXPECT_EQ(WMWindowAt(child), nullptr);
  // With no other window left, the background becomes current again.
  EXPECT_EQ(WMState().current, 0);
}

TEST_F(WindowTableTest, WindowZeroRefusesCloseHideMoveAndASecondOpen) {
  // The lambdas capture nothing, so they convert to plain function pointers and the table can pair
  // each call with its own refusal code.
  struct Case {
    int code;
    int (*op)();
  } cases[] = {
      {kWMErrCloseBackground, [] { return WMCloseWindow(0); }},
      {kWMErrHideBackground, [] { return WMHideWindow(0); }},
      {kWMErrMoveBackground, [] { return WMMoveWindow(0, 2, 2, kPlaceTop); }},
  };
  for (const Case &c : cases) {
    // Arguments pushed by an earlier case would otherwise still be there and could satisfy the
    // check on the description.
    ERRResetArgs();
    EXPECT_EQ(c.op(), c.code);
    // The window's description is pushed for the message.
    EXPECT_EQ(PushedTextArgument(2).substr(0, 10), "BACKSCREEN") << c.code;
  }
  // The record repeats the background's name, id and full-screen size. Both the table's own open
  // and the higher-level WSNewWindow refuse it, and window 0 stays shown.
  int n = 0;
  EXPECT_EQ(WMOpenWindow(record("BACKSCREEN", 66536, 1, 1, 24, 80), &n), kWMErrBackgroundOpen);
  EXPECT_EQ(WSNewWindow(record("BACKSCREEN", 66536, 1, 1, 24, 80), &n, -1), kWMErrBackgroundOpen);
  EXPECT_TRUE(WMIsSlotShown(0));
}

TEST_F(WindowTableTest, PositionCodesAndTheFitToTheScreen) {
  const int n = open("W", 101, 2, 2, 6, 30);
  // A column of -2 makes the row a position code instead of a row. Code 4 centres the 6 x 30
  // window: row (24 - 6) / 2 + 1 = 10, column (80 - 30) / 2 + 1 = 26.
  ASSERT_EQ(WMMoveWindow(n, 4, -2, kPlaceTop), 0);
  EXPECT_EQ(WMWindowAt(n)->row, 10);
  EXPECT_EQ(WMWindowAt(n)->column, 26);
  // Code 12 puts the window in the bottom right corner: row 24 - 6 + 1 = 19, column 80 - 30 + 1 =
  // 51.
  ASSERT_EQ(WMMoveWindow(n, 12, -2, kPlaceTop), 0);
  EXPECT_EQ(WMWindowAt(n)->row, 19);
  EXPECT_EQ(WMWindowAt(n)->column, 51);
  // Four inputs, the four values wanted after the fit, and the code. The fit moves before it cuts:
  // width 30 at column 60 would end at column 89, so it moves to 51, while width 100 can only be
  // cut to 80. A height and width of 0 become the full screen.
  struct Fit {
    int row, column, height, width;
    int wantRow, wantColumn, wantHeight, wantWidth, result;
  } fits[] = {
      {1, 1, 24, 80, 1, 1, 24, 80, 0},             // as large as the screen
      {3, 4, 24, 80, 1, 1, 24, 80, kWMErrOutside},  // moved up and left to fit
      {2, 60, 5, 30, 2, 51, 5, 30, kWMErrOutside},  // moved left, not shrunk
      {2, 5, 5, 100, 2, 1, 5, 80, kWMErrOutside},   // cut only when wider
      {0, 5, 5, 10, 1, 5, 5, 10, kWMErrOutside},
      {4, -2, 0, 0, 4, -2, 24, 80, 0},              // a position code keeps its code
      {3, -2, 5, 5, 1, 1, 5, 5, kWMErrOutside},     // a code outside 4 to 12
  };
  for (const Fit &f : fits) {
    // WMClampWindow rewrites its arguments in place, so each case works on copies and the table's
    // inputs stay available for the failure text.
    int row = f.row, column = f.column, height = f.height, width = f.width;
    EXPECT_EQ(WMClampWindow(&row, &column, &height, &width), f.result) << f.row << "," << f.column;
    EXPECT_EQ(row, f.wantRow);
    EXPECT_EQ(column, f.wantColumn);
    EXPECT_EQ(height, f.wantHeight);
    EXPECT_EQ(width, f.wantWidth);
  }
  int rc = 0;
  // kWMErrOutside does not stop an open: the window still gets a slot and appears at the corrected
  // column. A caller has to look at the returned number, not only at rc, to know whether a window
  // exists.
  const int wide = open("X", 102, 2, 60, 5, 30, false, &rc);
  EXPECT_EQ(rc, kWMErrOutside);
  ASSERT_GE(wide, 0);
  EXPECT_EQ(WMWindowAt(wide)->column, 51);
  EXPECT_EQ(WMWindowAt(wide)->width, 30);
}

TEST_F(WindowTableTest, TextLongerThanTheWindowStopsAtItsRightEdge) {
  // The window covers columns 11 to 20, so column 21 is the first cell that the 25 characters must
  // not reach.
  const int n = open("W", 101, 3, 11, 4, 10);
  const std::string text(25, 'x');
  ASSERT_EQ(WMWriteText(0, 1, 1, text.c_str(), 0, 0, n), 0);
  EXPECT_EQ(screenText(3, 11, 10), std::string(10, 'x'));
  EXPECT_EQ(screenText(3, 21, 1), " ");
  EXPECT_EQ(ownerAt(3, 21), -1);
  const WMWindow *w = WMWindowAt(n);
  // The cells lie row after row, ten to a row: index 9 ends the first row and index 10 starts the
  // second. A missing cut would show up as an x at index 10.
  EXPECT_EQ(w->cells[9].character, 'x');
  EXPECT_EQ(w->cells[10].character, ' ');  // the next row of the cells
  // With a border the text starts inside it and stops before its right side.
  const int b = open("B", 102, 10, 11, 4, 10, true);
  ASSERT_EQ(WMWriteText(0, 1, 1, text.c_str(), 0, 0, b), 0);
  // The border takes the window's row 10 and one column on each side. Text row 1 is thus screen
  // row 11, with 10 - 2 = 8 characters between the sides.
  EXPECT_EQ(screenText(11, 11, 10), "|xxxxxxxx|");
  // A column past the right edge writes nothing.
  ASSERT_EQ(WMWriteText(0, 1, 11, "y", 0, 0, n), 0);
  EXPECT_EQ(screenText(3, 11, 10), std::string(10, 'x'));
}

TEST_F(WindowTableTest, HidingRepaintsTheWindowsBelowOnlyInsideTheAreaAndStopsAtTheFirstCovering) {
  // The three windows are nested. The top one covers rows 5 to 7 and columns 5 to 10, and lies
  // wholly inside the middle one, which covers rows 3 to 12 and columns 3 to 32.
  const int bottom = open("A", 101, 1, 1, 20, 60);
  const int middle = open("B", 102, 3, 3, 10, 30);
  const int top = open("C", 103, 5, 5, 3, 6);
  WMWriteText(0, 1, 1, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", 0, 0, middle);
  WMWriteText(0, 1, 1, "CCCCCC", 0, 0, top);
  // Cells changed under the top window without a repaint.
  WMWindow *a = WMWindowAt(bottom), *b = WMWindowAt(middle);
  // Each changed cell marks one possible mistake: Z appears if the bottom window is painted, R if
  // the middle one is painted beyond the freed area. Only Q belongs on the screen after the hide.
  for (int c = 0; c < 60; ++c) a->cells[4 * 60 + c].character = 'Z';  // screen row 5
  // Row index 2 and column index 2 in a window starting at 3,3 give screen position 5,5, the first
  // cell under the top window.
  b->cells[2 * 30 + 2].character = 'Q';                                // screen row 5, column 5
  b->cells[2 * 30 + 20].character = 'R';                               // row 5, column 23: outside the area
  // Writing to the cells directly does not reach the screen, so the top window's text is still
  // intact here.
  ASSERT_EQ(screenText(5, 5, 6), "CCCCCC");
  ASSERT_EQ(WMHideWindow(top), 0);
  EXPECT_FALSE(WMIsSlotShown(top));
  // The middle window covers the area: it is painted there, the bottom not.
  EXPECT_EQ(screenText(5, 5, 6), "Q     ");
  EXPECT_EQ(ownerAt(5, 5), middle);
  // The R cell at column 23 stays unpainted. Column 40 on the next check lies beyond the middle
  // window, where a full repaint of the bottom one would show Z.
  EXPECT_EQ(screenText(5, 23, 1), " ");
  EXPECT_EQ(screenText(5, 40, 1), " ");
  // Hiding twice changes nothing; raising a hidden window is refused.
  EXPECT_EQ(WMHideWindow(top), 0);
  EXPECT_EQ(WMBringToFront(top), kWMErrNotShown);
  EXPECT_EQ(WMSendToBack(top), kWMErrNotShown);
  // The text comes back without being written again, because a hidden window keeps its cells.
  ASSERT_EQ(WMShowWindow(top, kPlaceTop), 0);
  EXPECT_EQ(screenText(5, 5, 6), "CCCCCC");
}

TEST_F(WindowTableTest, SendingToTheBackAndBringingToTheFrontReorderTheZList) {
  const int a = open("A", 101, 2, 2, 5, 10);
  const int b = open("B", 102, 3, 3, 5, 10);
  // Window a starts at row 2, so its second line shares screen row 3 with the first line of b,
  // which starts at row 3.
  WMWriteText(0, 2, 1, "aaaaaaaaaa", 0, 0, a);  // screen row 3
  WMWriteText(0, 1, 1, "bbbbbbbbbb", 0, 0, b);  // screen row 3, over it
  EXPECT_EQ(WMState().zHead, b);
  ASSERT_EQ(WMSendToBack(b), 0);
  EXPECT_EQ(WMState().zHead, a);
  // The link names window 0: a window sent to the back still lies over the background.
  EXPECT_EQ(WMState().slots[b].below, 0);
  // Only nine cells are compared, since a ends at column 11 while b reaches column 12. The overlap
  // is columns 3 to 11.
  EXPECT_EQ(screenText(3, 3, 9), "aaaaaaaaa");
  ASSERT_EQ(WMBringToFront(b), 0);
  EXPECT_EQ(WMState().zHead, b);
  EXPECT_EQ(screenText(3, 3, 10), "bbbbbbbbbb");
}

TEST_F(WindowTableTest, SelectingSwapsTheWindowSystemVariables) {
  const int a = open("FIRST", 107, 2, 3, 5, 20);
  const int b = open("SECOND", 108, 10, 11, 6, 30, true);
  // The window opened last is current, so the variables describe SECOND. Its border turns height 6
  // into 4 and row 10 into 11.
  WindowState s = XSWindowState();
  EXPECT_EQ(s.number, b);
  EXPECT_EQ(std::string(s.name, 6), "SECOND");
  EXPECT_EQ(s.height, 4);  // inside the border
  EXPECT_EQ(s.row, 11);
  ASSERT_EQ(WMSelectWindow(a, 1, 2), 0);
  // s is a copy, so it has to be fetched again after each switch.
  s = XSWindowState();
  EXPECT_EQ(s.number, a);
  // The name field is padded with blanks, which is why the earlier check on SECOND compares only
  // its first six characters.
  EXPECT_EQ(std::string(s.name), "FIRST             ");
  EXPECT_EQ(std::string(s.tag, 1), "7");
  EXPECT_EQ(s.height, 5);
  EXPECT_EQ(s.width, 20);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(WMState().output, a);
  // Selecting the current window changes nothing.
  const int before = WMState().slots[a].next;
  ASSERT_EQ(WMSelectWindow(a, 1, 2), 0);
  EXPECT_EQ(WMState().current, a);
  EXPECT_EQ(WMState().slots[a].next, before);
  // To the tail: the next window becomes current.
  ASSERT_EQ(WMSelectWindow(a, 2, 2), 0);
  EXPECT_EQ(XSWindowState().number, b);
}

TEST_F(WindowTableTest, UncheckedNumbersAreRefused) {
  // The numbers cover the ways to miss an open window: below the table, a slot within it that is
  // not in use, the first number past its four slots, and one far beyond.
  for (int n : {-5, 2, 4, 99}) {
    // The starting 7 shows that a refused read sets the value to 0 instead of leaving it alone.
    long value = 7;
    EXPECT_FALSE(WMIsFramed(n)) << n;
    EXPECT_FALSE(WMPaintEnabled(n));
    EXPECT_EQ(WMGetWindowProperty(n, 0, &value), kWMErrNotOpen);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(WMSetWindowProperty(n, 1, 1), kWMErrNotOpen);
    EXPECT_EQ(WMWindowMoved(n, 1, 1), kWMErrNotOpen);
    EXPECT_EQ(WMWindowResized(n, 1, 1), kWMErrNotOpen);
    EXPECT_EQ(WMCloseWindow(n), kWMErrNotOpen);
    // The hook form returns the property itself and has no place for an error code, so a window
    // that is not open reads as 0.
    EXPECT_EQ(WSHooks().WMGetWindowProperty(n, 3), 0);
  }
  // An open one answers.
  const int w = open("W", 101, 2, 2, 3, 10);
  ASSERT_EQ(WMSetWindowProperty(w, 1, 0), 0);
  // Starts at 1 so that the 0 read back must come from the stored property.
  long value = 1;
  ASSERT_EQ(WMGetWindowProperty(w, 1, &value), 0);
  EXPECT_EQ(value, 0);
  ASSERT_EQ(WMGetWindowProperty(w, 0, &value), 0);
  EXPECT_EQ(value, 1);
}

std::vector<std::string> messageLines;

TEST_F(WindowTableTest, APlatformWindowThatCannotBeCreatedShowsAMessageBoxAndLeavesTheSlotFree) {
  messageLines.clear();
  // The hook table is shared by the whole process. A copy is taken before one entry is replaced,
  // and it is put back before the collected lines are checked.
  const RuntimeHooks saved = RTHooks();
  RTHooks().messageOutput = [](const char *text, int) { messageLines.push_back(text); };
  WMTestFailNextPlatformWindow();
  int rc = 0;
  EXPECT_EQ(open("W", 101, 2, 2, 3, 10, false, &rc), -1);
  EXPECT_NE(rc, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Could not open window.");
  EXPECT_EQ(boxes[0].caption, "VAK Error");
  // The box runs on the screen's cells and ends with its default button;
  // its line still goes to the message output.
  RTHooks() = saved;
  // Caption and text are joined into one line. Comparing the whole vector also proves that the
  // message went out exactly once.
  EXPECT_EQ(messageLines, std::vector<std::string>{"VAK Error: Could not open window."});
  EXPECT_EQ(WMWindowAt(1), nullptr);
  // The failed open gave its slot back, so the lowest free number is 1 again.
  EXPECT_EQ(WMTakeFreeSlot(), 1);
  EXPECT_EQ(WMState().current, 0);
}

TEST_F(WindowTableTest, ATableThatCannotBeAllocatedFailsWith3800) {
  MEMTestFailNext(1);
  // SetUp has already started the window system, so the later check on started shows that a failed
  // WMInit leaves it marked as not running.
  EXPECT_EQ(WMInit(4, ' ', 4, 1, 8), kWMErrNoMemory);
  MEMTestFailNext(0);
  EXPECT_FALSE(WMState().started);
}

TEST_F(WindowTableTest, TheWindowSystemsHooksAreAllFilled) {
  const WindowHooks &h = WSHooks();
  // The entries have different function types and are cast to one pointer type to be checked in a
  // loop. The list is written out by hand, so a hook added to WindowHooks is covered only once it
  // is added here; the index printed on failure is the position in this list.
  const void *filled[] = {
      (void *)h.WMIsLanguageWindow, (void *)h.WMIsUserWindow, (void *)h.WMWindowOfPlatform,
      (void *)h.WMIsSlotShown, (void *)h.WMGetPlatformWindow, (void *)h.WMIsFramed, (void *)h.WMOutputWindow,
      (void *)h.WMFindForeignArea, (void *)h.WMLayerStarted, (void *)h.WMResendStatusText,
      (void *)h.WMFormInputActive, (void *)h.WMIsWindowShown, (void *)h.WMGetWindowProperty,
      (void *)h.WMPaintEnabled, (void *)h.WMHasStatusLine, (void *)h.WMHasMenu, (void *)h.WMIsWindowObscured,
      (void *)h.WMWindowFillCharacter, (void *)h.WMWindowHasOutput, (void *)h.WMWindowTooSmall,
      (void *)h.WMGetCellRun, (void *)h.WMCurrentWindow, (void *)h.WMWindowName, (void *)h.WMHasCaption,
      (void *)h.WMSetStatusText, (void *)h.WMPushWindowArgs, (void *)h.WMWindowMoved, (void *)h.WMWindowResized,
      (void *)h.WMFindOwnedArea, (void *)h.WMIsModalWindow, (void *)h.WMIsWindowSelectable,
      (void *)h.WMTakeFreeSlot, (void *)h.WMAllocWindow, (void *)h.WMSetWindowValues,
      (void *)h.WMAllocWindowCells, (void *)h.WMFreeWindow, (void *)h.WMClampWindow, (void *)h.WMAlignPosition,
      (void *)h.WMWindowExtent, (void *)h.WMPrepareWindow, (void *)h.WMLinkWindow, (void *)h.WMTakeBreak,
      (void *)h.WMClearWindow, (void *)h.FMReleaseWindowForms, (void *)h.CTLFieldInactive,
      (void *)h.CTLFieldStyleBits, (void *)h.CTLStyleBitsFromFlags, (void *)h.CTLKeepsCaret,
      (void *)h.CTLRestoreCaret, (void *)h.CTLGetKeptCaret, (void *)h.CTLSetKeptCaret, (void *)h.CTLIsListField,
      (void *)h.CTLFieldEditOption, (void *)h.CTLFieldColour, (void *)h.CTLShowWithParent, (void *)h.MNUCmdExit,
      (void *)h.MNUSetItemText,
  };
  for (size_t i = 0; i < sizeof filled / sizeof filled[0]; ++i) EXPECT_NE(filled[i], nullptr) << i;
  const InterpreterHooks &x = XSHooks();
  EXPECT_TRUE(x.windowState && x.windowScreen && x.screenSize && x.redrawWindows && x.setCursor &&
              x.resetDisplay && x.repaintScreen && x.formInputActive && x.setFormInput && x.isWindowOpen);
  // The lower-case spelling finds BACKSCREEN, so the lookup ignores case.
  EXPECT_TRUE(XSIsWindowOpen("backscreen", 10));
  EXPECT_FALSE(XSIsWindowOpen("W1", 2));
}

TEST_F(WindowTableTest, AFramedWindowIsPaintedFromItsCellsWithItsTitleAndStatus) {
  WindowRecord r = record("FRAMED", 120, 3, 5, 6, 30, true);
  r.captionKind = 1;
  r.flags = kRecordStatusLine;
  const char title[] = "My Title";
  r.title = title;
  // sizeof counts the closing zero byte, which is not part of the title.
  r.titleLength = int(sizeof title - 1);
  int n = -1;
  ASSERT_EQ(WSNewWindow(r, &n, 0), 0);
  ASSERT_EQ(WMShowWindow(n, kPlaceTop), 0);
  ASSERT_TRUE(WMIsFramed(n));
  ASSERT_EQ(WMWriteText(0, 1, 1, "cells text", 0, 0, n), 0);
  ASSERT_EQ(WSSetWindowStatus(n, "status here"), 0);
  // The screen is read only after the waiting messages have been dispatched.
  DispatchAll();
  const std::vector<std::string> grid = ScreenGrid();
  // The window starts at screen row 3, which is grid[2] counted from 0, and the title sits in that
  // top frame row. The text follows on grid[3] from index 5, screen column 6, one past the left
  // frame at column 5.
  EXPECT_NE(grid[2].find("My Title"), std::string::npos) << grid[2];
  EXPECT_EQ(grid[3].substr(5, 10), "cells text") << grid[3];
  bool status = false;
  // The status text is looked for in every row, so the check does not depend on where the status
  // line is drawn.
  for (const std::string &row : grid) status = status || row.find("status here") != std::string::npos;
  EXPECT_TRUE(status);
}

// Statement 100 through the compiler's start-up.
class FormStartTest : public FormsWindowTest {};

TEST_F(FormStartTest, StatementHundredStartsTheRunTimeAndAnswersTheScreenSize) {
  // Connects the compiler's start-up to the form statements. This fixture does not start the run
  // time itself, so everything checked below comes from CMPStartup running statement 100.
  CMPHooks().runFormStatement = FMRunCodeStatement;
  FMRunCodes().clear();
  ASSERT_EQ(CMPStartup(1024, "tty7", 5), 0);
  EXPECT_EQ(FMRunCodes(), std::vector<int16_t>{100});
  int16_t rows = 0, columns = 0;
  CMPScreenSize(&rows, &columns);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  // The screen size is also stored in the start-up statement's node, so it must agree there as
  // well as in CMPScreenSize.
  TreePoolHandle window = TRCurrentContext()->statement;
  EXPECT_EQ(NDWord(window, StartupNode::kRows), 24);
  EXPECT_EQ(NDWord(window, StartupNode::kColumns), 80);
  EXPECT_TRUE(WMState().started);
  EXPECT_EQ(std::string(WMWindowAt(0)->name), "BACKSCREEN");
  EXPECT_EQ(XSWindowState().number, 0);
  // The hooks outlast the test, so the default set is put back.
  CMPHooks() = CompilerHooks();
}

}  // namespace

namespace {

// The window messages posted while a statement runs are delivered at its
// end: a long loop of opens, clears and closes leaves no queue behind.
TEST_F(WindowTableTest, DeliveringAfterEachStatementKeepsTheQueueShort) {
  // The limits inside the loop stay fixed while the rounds go on, so even one message left over
  // per round would reach 100 posts after about a hundred rounds. The same name and id can be used
  // each time because the window is closed before the next open.
  for (int i = 0; i < 20000; ++i) {
    int n = -1;
    WindowRecord r = record("LOOP", 700, 3, 3, 5, 20, true);
    r.captionKind = 1;
    r.flags = kRecordStatusLine | kRecordSizable;
    ASSERT_EQ(WSNewWindow(r, &n, 0), 0);
    ASSERT_EQ(WMShowWindow(n, kPlaceTop), 0);
    ASSERT_EQ(WMClearWindow(n, 1, 1), 0);
    ASSERT_EQ(WMCloseWindow(n), 0);
    FMDeliverWindowMessages();
    // ASSERT ends the loop at the first round over the limit, and i tells how long the growth
    // took.
    ASSERT_LT(WS().postCount, 100) << i;
    ASSERT_LT(WS().paintCount, 70) << i;
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowTableTest, TheDeliveryHandsOnThePostedMessagesAndReadsNoInput) {
  constexpr int kMessage = 999;  // answered by the recording procedure itself
  WND *w = make(CLS_NORMAL, 2, 2, 3, 10);
  // Gives the recording procedure its own answer to this message.
  answers[{w, kMessage}] = 1;
  for (int i = 0; i < 50; ++i) PostMessage(w, kMessage, i, 0);
  PushInputEvent(WM_KEYDOWN, 'a', 0);
  // Cleared after the posting and before the delivery, so the count below holds only what the
  // delivery handed on.
  clearRecords();
  FMDeliverWindowMessages();
  EXPECT_EQ(countOf(w, kMessage), 50);
  EXPECT_EQ(QueuedPosts(kMessage), 0);
  // The key event pushed above must still be waiting. Delivery between statements may not consume
  // input meant for a later read.
  EXPECT_EQ(WS().inputCount, 1);
}

}  // namespace
