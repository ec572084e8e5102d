// The window statements over the window operations: each row of the
// statement table as the compiled statement reads (`WindowRequest`, with
// operand expressions built by the compiler's expression builders), in the
// agent and in the interactive program.
#include <gtest/gtest.h>

#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/formdefs/fd_windows.h"
#include "forms/form_statements.h"
#include "forms/windows/window_statements.h"
#include "forms_window_fixture.h"
#include "runtime/values/bytes.h"

namespace {

// Requests are built by the static helpers and run by `exec`; the tests then read the slot table,
// the manager state or the screen to see what happened. The window numbers are slots of one shared
// table, so the order of opens inside a test decides which number a window gets.
class WindowStatementsTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    // The hook table is global. The base fixture is set up first, then the form hook goes in ahead
    // of compiler startup.
    CMPHooks().runFormStatement = FMRunCodeStatement;
    // The operand helpers build compiler nodes, so the compiler has to be started before a test
    // calls `number` or `text`.
    ASSERT_EQ(CMPStartup(1024, "tty7", 5), 0);
    clearRecords();
  }
  void TearDown() override {
    // Puts a default table back in place of the whole hook table, so the form hook does not
    // outlive the test.
    CMPHooks() = CompilerHooks();
    FormsWindowTest::TearDown();
  }
  // The number builder takes digits and a length, not a binary value: 20 goes in as "20" with
  // length 2.
  static TreePoolHandle number(int n) {
    const std::string t = std::to_string(n);
    return CMPNumberNode(t.c_str(), int(t.size()));
  }
  static TreePoolHandle text(const char *t) { return CMPTextNode(t, int(std::strlen(t))); }
  // The record's row 5 and column 10 are the values later checks expect whenever a statement gives
  // no position of its own.
  static WindowRequest openOf(const char *name, uint32_t id, int height = 6, int width = 30, bool character = true) {
    WindowRequest r;
    r.code = WM_STMT_OPEN;
    r.hasRecord = true;
    r.record = record(name, id, 5, 10, height, width);
    r.characterKind = character;
    return r;
  }
  // With the id left at 0 the statement names no window: it then goes by a name operand or, for a
  // close, by the output window.
  static WindowRequest on(int16_t code, uint32_t id = 0, int16_t subCode = 0) {
    WindowRequest r;
    r.code = code;
    r.definitionId = id;
    r.subCode = subCode;
    return r;
  }
  // Takes the request by value, so a test can change its copy and run it again. The window number
  // starts at -1, and a statement that fails before storing one hands back -1.
  static int exec(WindowRequest r, int *window = nullptr) {
    int w = -1;
    const int rc = WMExecRequest(r, &w);
    if (window) *window = w;
    return rc;
  }
  // Only for an open slot: `WMWindowAt` gives a null pointer once the window is closed, and this
  // dereferences it at once.
  static const WMWindow &win(int n) { return *WMWindowAt(n); }
};

TEST_F(WindowStatementsTest, OpenTakesACharacterWindowThroughTheTableAndAnyOtherThroughTheWindowSystem) {
  int a = -1, b = -1;
  ASSERT_EQ(exec(openOf("W1", 101), &a), 0);
  // The first window opened gets 1 because slot 0 is the background.
  EXPECT_EQ(a, 1);
  EXPECT_FALSE(WMIsFramed(a));
  EXPECT_EQ(win(a).platform->windowClass, CLS_VAKCHILD);
  EXPECT_TRUE(WMIsSlotShown(a));
  ASSERT_EQ(exec(openOf("W2", 102, 6, 30, false), &b), 0);
  EXPECT_TRUE(WMIsFramed(b));
  EXPECT_EQ(win(b).navigationMode, 4);
  EXPECT_TRUE(WMIsSlotShown(b));
  EXPECT_EQ(WMState().current, b);
}

// `wantState` is what the open leaves in `XSWindowState`: 1 for a height alone, -1 for a width
// alone, 0 when both or neither are given.
TEST_F(WindowStatementsTest, OperandsGivePositionCodesAndSizeStates) {
  struct Case {
    bool row, column, height, width;
    int wantRow, wantColumn, wantHeight, wantWidth, wantState;
  } cases[] = {
      {true, true, false, false, 3, 4, 6, 30, 0},     // a row and a column
      {true, false, false, false, 10, 26, 6, 30, 0},  // only a row: position code 4, centred
      {false, false, true, false, 5, 10, 8, 30, 1},   // a height alone: state 2
      {false, false, false, true, 5, 10, 6, 20, -1},  // a width alone: state 3
      {false, false, true, true, 5, 10, 8, 20, 0},
  };
  for (const Case &c : cases) {
    WindowRequest r = openOf("W", 103);
    // Without a column the row operand is a position code. Code 4 centres the 6 by 30 window; on
    // 24 lines of 80 columns, counted from 1, that is row (24-6)/2+1 = 10 and column (80-30)/2+1 =
    // 26.
    if (c.row) r.row = number(c.column ? 3 : 4);
    if (c.column) r.column = number(4);
    if (c.height) r.height = number(8);
    if (c.width) r.width = number(20);
    int n = -1;
    ASSERT_EQ(exec(r, &n), 0);
    EXPECT_EQ(win(n).row, c.wantRow) << c.row << c.column << c.height << c.width;
    EXPECT_EQ(win(n).column, c.wantColumn);
    EXPECT_EQ(win(n).height, c.wantHeight);
    EXPECT_EQ(win(n).width, c.wantWidth);
    EXPECT_EQ(XSWindowState().state, c.wantState);
    // Closed inside the loop so that the cases do not pile up; each one opens the same definition
    // id again.
    ASSERT_EQ(WMCloseWindow(n), 0);
  }
}

TEST_F(WindowStatementsTest, AWindowShowingAFormTakesItsSizeAndTwoMoreWithABorder) {
  WindowRequest r = openOf("F", 104);
  r.showsForm = true;
  r.formHeight = 4;
  r.formWidth = 12;
  int n = -1;
  ASSERT_EQ(exec(r, &n), 0);
  // The form's 4 by 12 replaces the 6 by 30 that the record carries.
  EXPECT_EQ(win(n).height, 4);
  EXPECT_EQ(win(n).width, 12);
  r.record.border = 1;
  // The first window is still open here, so `n` now holds the second one. The border adds one cell
  // on each side: 4+2 = 6 and 12+2 = 14.
  ASSERT_EQ(exec(r, &n), 0);
  EXPECT_EQ(win(n).height, 6);
  EXPECT_EQ(win(n).width, 14);
}

TEST_F(WindowStatementsTest, AParentThatIsNotOpenGives3816AndOpensNothing) {
  WindowRequest r = openOf("CHILD", 105, 6, 30, false);
  r.namesParent = true;
  r.parentName = "NOPARENT";
  // Any value other than -1 would do; it shows that the failed open overwrites the caller's
  // number.
  int n = 7;
  EXPECT_EQ(exec(r, &n), kWMErrParentNotOpen);
  EXPECT_EQ(n, -1);
  // Slot 1 is still free, so the refused open has kept nothing. Asking does not claim the slot
  // either: the parent opened next gets number 1.
  EXPECT_EQ(WMTakeFreeSlot(), 1);
  // With the parent open the child opens.
  ASSERT_EQ(exec(openOf("NOPARENT", 106), &n), 0);
  ASSERT_EQ(exec(r, &n), 0);
  EXPECT_EQ(win(n).parent, 1);
}

TEST_F(WindowStatementsTest, TheWindowStatementsRunTheirOperations) {
  int a = -1, b = -1;
  ASSERT_EQ(exec(openOf("A", 201), &a), 0);
  ASSERT_EQ(exec(openOf("B", 202), &b), 0);
  // 224: sub-code 10 to the back, any other to the front.
  ASSERT_EQ(exec(on(WM_STMT_ORDER, 202, 10)), 0);
  // Only two windows are open, so sending B to the back leaves A at the head.
  EXPECT_EQ(WMState().zHead, a);
  ASSERT_EQ(exec(on(WM_STMT_ORDER, 202, 11)), 0);
  EXPECT_EQ(WMState().zHead, b);
  // 223 hides, 222 shows.
  ASSERT_EQ(exec(on(WM_STMT_HIDE, 201)), 0);
  EXPECT_FALSE(WMIsSlotShown(a));
  ASSERT_EQ(exec(on(WM_STMT_SHOW, 201, 11)), 0);
  EXPECT_TRUE(WMIsSlotShown(a));
  // B was at the head before, so showing with sub-code 11 also raises the window.
  EXPECT_EQ(WMState().zHead, a);
  // 227: at the head, or with a sub-code at the tail.
  ASSERT_EQ(exec(on(WM_STMT_SELECT, 201)), 0);
  EXPECT_EQ(WMState().current, a);
  // 225: a row alone is a position code.
  WindowRequest move = on(WM_STMT_MOVE, 201);
  // `rowValue` is the plain number stored in the statement, while `row` is an operand expression;
  // `rowGiven` says that a row is present at all.
  move.rowValue = 12;
  move.rowGiven = true;
  ASSERT_EQ(exec(move), 0);
  // Position code 12 puts the window in the bottom right corner: on 24 by 80 a 6 by 30 window
  // starts at row 24-6+1 = 19 and column 80-30+1 = 51.
  EXPECT_EQ(win(a).row, 19);
  EXPECT_EQ(win(a).column, 51);
  // `rowValue` still holds 12, so ending at row 2 shows that the operand expression wins over the
  // plain value.
  move.row = number(2);
  move.column = number(3);
  move.columnGiven = true;
  ASSERT_EQ(exec(move), 0);
  EXPECT_EQ(win(a).row, 2);
  EXPECT_EQ(win(a).column, 3);
  // 226 clears and homes the cursor.
  WMWriteText(0, 1, 1, "text", 0, 0, a);
  ASSERT_EQ(exec(on(WM_STMT_CLEAR, 201)), 0);
  // The window now starts at row 2, column 3 of the screen, so its own cell 1,1 is read back
  // there.
  EXPECT_EQ(screenText(2, 3, 4), "    ");
  // 221 without a window closes the output window.
  ASSERT_EQ(WMState().output, a);
  ASSERT_EQ(exec(on(WM_STMT_CLOSE)), 0);
  EXPECT_EQ(WMWindowAt(a), nullptr);
  // A window named by a statement that is not open.
  EXPECT_EQ(exec(on(WM_STMT_CLOSE, 999)), kWMErrNotOpen);
}

TEST_F(WindowStatementsTest, AStatementNamesItsWindowByANameOperand) {
  int a = -1;
  ASSERT_EQ(exec(openOf("NAMED", 301), &a), 0);
  ASSERT_EQ(exec(openOf("OTHER", 302)), 0);
  WindowRequest hide = on(WM_STMT_HIDE);
  // The lower case operand has to find the window opened as "NAMED": names match without regard to
  // case.
  hide.name = text("named");
  ASSERT_EQ(exec(hide), 0);
  EXPECT_FALSE(WMIsSlotShown(a));
  hide.name = text("NOSUCH");
  EXPECT_EQ(exec(hide), kWMErrNotOpen);
}

TEST_F(WindowStatementsTest, ClosingTheBackgroundAsTheOutputWindowGives3811) {
  // With nothing opened, output goes to slot 0, and an unnamed close therefore lands on the
  // background.
  ASSERT_EQ(WMState().output, 0);
  EXPECT_EQ(exec(on(WM_STMT_CLOSE)), kWMErrCloseBackground);
}

TEST_F(WindowStatementsTest, TheOptionStatementAndUnknownCodes) {
  WindowRequest r = on(WM_STMT_OPTION);
  r.option = WM_OPTION_CONSOLE_OUTPUT;
  r.optionText = text("1");
  ASSERT_EQ(exec(r), 0);
  EXPECT_TRUE(WMState().consoleOutput);
  // Text other than "1" is not an error here: "yes" is accepted and switches the option off.
  r.optionText = text("yes");
  ASSERT_EQ(exec(r), 0);
  EXPECT_FALSE(WMState().consoleOutput);
  r.option = WM_OPTION_NO_EFFECT;
  // A copy, not a reference, so the comparison after the statement is against the earlier state.
  const WMManager before = WMState();
  ASSERT_EQ(exec(r), 0);
  EXPECT_EQ(WMState().raiseOnActivation, before.raiseOnActivation);
  for (int16_t code : {int16_t(244), int16_t(228), int16_t(250)}) {
    // Clears the arguments left by the previous pass; otherwise argument 11 could be a leftover
    // and the check would prove nothing.
    ERRResetArgs();
    r = on(code);
    // 244 is tried as an option number inside the option statement, while 228 and 250 are tried as
    // statement codes.
    if (code == 244) {
      r = on(WM_STMT_OPTION);
      r.option = 244;
    }
    EXPECT_EQ(exec(r), kWMErrStatement) << code;
    EXPECT_TRUE(ERRHasArg(11)) << code;
  }
}

TEST_F(WindowStatementsTest, SizeAndScrollResolveTheWindowForTheCaller) {
  int a = -1;
  ASSERT_EQ(exec(openOf("A", 301), &a), 0);
  // The plain values are 7 and 8 in every case and the sub-code decides what becomes of them: 0
  // passes both through, 10000 gives -1 for both, 1000 and 1099 give row 0 and column -1, and 100
  // gives the reverse.
  struct Case {
    int16_t subCode;
    int row, column;
  } cases[] = {{10000, -1, -1}, {1000, 0, -1}, {1099, 0, -1}, {100, -1, 0}, {0, 7, 8}};
  for (const Case &c : cases) {
    WindowRequest r = on(WM_STMT_SIZE, 301, c.subCode);
    r.rowValue = 7;
    r.columnValue = 8;
    // Size and scroll report the window and the two numbers through this third argument, which
    // `exec` does not pass; hence the direct calls.
    WindowResolved out;
    int n = -1;
    ASSERT_EQ(WMExecRequest(r, &n, &out), 0);
    EXPECT_EQ(out.window, a);
    EXPECT_EQ(out.row, c.row) << c.subCode;
    EXPECT_EQ(out.column, c.column) << c.subCode;
  }
  // Sub-code 10000 made both plain values -1 for the size statement, yet operand expressions still
  // come through in a scroll.
  WindowRequest scroll = on(WM_STMT_SCROLL, 301, 10000);
  scroll.row = number(3);
  scroll.column = number(4);
  WindowResolved out;
  int n = -1;
  ASSERT_EQ(WMExecRequest(scroll, &n, &out), 0);
  EXPECT_EQ(out.row, 3);
  EXPECT_EQ(out.column, 4);
}

TEST_F(WindowStatementsTest, TheAttributeStatementSetsAndClears) {
  int a = -1;
  WindowRequest open = openOf("ATTR", 401, 6, 30, false);
  open.record.border = 1;
  open.record.captionKind = 1;
  open.record.flags = kRecordStatusLine;
  ASSERT_EQ(exec(open, &a), 0);
  WindowRequest r = on(WM_STMT_SET_SHORT, 401);
  // A field of the request counts only if its bit is in the mask, so each value filled in below
  // needs its bit here.
  r.setMask = kWMSetTitle | kWMSetStatus | kWMSetBackground | kWMSetNavigation | kWMSetOption1 | kWMSetKeepsFocus |
              kWMSetActivation;
  // The trailing blanks are dropped before the title reaches the platform window.
  r.title = text("A Title   ");
  r.status = text("A status");
  r.background = 3;
  r.navigation = 2;
  r.notifySet = 3;
  ASSERT_EQ(exec(r), 0);
  // A reference into the slot, so the checks after the second statement see the new state without
  // fetching the window again.
  const WMWindow &w = win(a);
  EXPECT_STREQ(w.platform->title, "A Title");
  EXPECT_EQ(w.statusText, "A status");
  EXPECT_EQ(w.backgroundSlot, 3);
  EXPECT_EQ(w.navigationMode, 2);
  EXPECT_EQ(w.notificationBits, 3);
  EXPECT_TRUE(w.styleBits & kWMStyleKeepsFocus);
  EXPECT_EQ(w.stateNibbles & 0xf, 1);
  r = on(WM_STMT_SET, 401);
  r.clearMask = kWMSetOption1 | kWMSetActivation | kWMSetKeepsFocus;
  r.notifyClear = 1;
  ASSERT_EQ(exec(r), 0);
  EXPECT_FALSE(w.optionBits & kWMOptionProperty1);
  // 34 is 0x22. The low nibble, 1 after the set, becomes 2 and not 0, so a cleared state stays
  // distinct from zero.
  EXPECT_EQ(w.stateNibbles, 34);
  EXPECT_FALSE(w.styleBits & kWMStyleKeepsFocus);
  // The set left bits 1 and 2 (value 3); clearing 1 leaves 2.
  EXPECT_EQ(w.notificationBits, 2);
}

TEST_F(WindowStatementsTest, TheInteractiveProgramRefusesSomeCodesAndOpensCharacterWindows) {
  WMSetProgram(WMProgram::Interactive);
  for (int16_t code : {int16_t(WM_STMT_OPEN_BY_ID), int16_t(WM_STMT_SET_SHORT), int16_t(WM_STMT_SET)}) {
    EXPECT_EQ(exec(on(code, 0)), kWMErrStatement) << code;
  }
  int n = -1;
  WMSetProgram(WMProgram::Agent);
  WindowRequest r = openOf("TERM", 501, 6, 30, false);
  WMSetProgram(WMProgram::Interactive);
  // The request asks for a framed window, but the interactive program opens a character window
  // without a platform window behind it.
  ASSERT_EQ(exec(r, &n), 0);
  EXPECT_FALSE(WMIsFramed(n));
  EXPECT_EQ(win(n).platform, nullptr);
  // A move with only a row keeps the column.
  WindowRequest move = on(WM_STMT_MOVE, 501);
  // In the agent a lone 4 would be the position code for centring; here it is simply row 4.
  move.row = number(4);
  move.rowGiven = true;
  ASSERT_EQ(exec(move), 0);
  EXPECT_EQ(win(n).row, 4);
  EXPECT_EQ(win(n).column, 10);
  // The program mode is global state, so it goes back to the agent before the fixture is torn
  // down.
  WMSetProgram(WMProgram::Agent);
}

// A window node as the compiler writes it: zeroed, the code, 511 after it.
uint8_t *newNode(int size, int16_t code, TreePoolHandle *h) {
  TreePool *pool = TRCurrentPool();
  *h = TRAlloc(1, size, &pool->front1);
  // The pointer leads into the pool's own storage, so what a caller writes through it changes the
  // node itself, even after a run.
  uint8_t *p = NDPeek(*h, size);
  std::memset(p, 0, size_t(size));
  BYTPut16LE(p, uint16_t(code));
  // Zero is not the null handle, so clearing the node is not enough: each handle field that is to
  // be empty must be written explicitly.
  BYTPut16LE(p + 2, TR_NULL_HANDLE);
  return p;
}

TreePoolHandle windowNode(int16_t code, uint32_t window, int mode, int16_t value1 = 0, int16_t value2 = 0,
                          TreePoolHandle operand = TR_NULL_HANDLE) {
  using W = WindowNode;
  // These three codes use the larger node with two values and two operand handles. For other codes
  // `value1` and `value2` are ignored.
  const bool wide = code == WM_STMT_MOVE || code == WM_STMT_SIZE || code == WM_STMT_SCROLL;
  TreePoolHandle h;
  uint8_t *p = newNode(wide ? W::kWideSize : W::kSize, code, &h);
  BYTPut32LE(p + W::kWindow, window);
  BYTPut16LE(p + W::kOperand, operand);
  BYTPut16LE(p + W::kMode, uint16_t(mode));
  if (wide) {
    BYTPut16LE(p + W::kValue1, uint16_t(value1));
    BYTPut16LE(p + W::kValue2, uint16_t(value2));
    BYTPut16LE(p + W::kHandle1, TR_NULL_HANDLE);
    BYTPut16LE(p + W::kHandle2, TR_NULL_HANDLE);
  }
  return h;
}

// Goes through the node reader, unlike `exec`, which starts from a finished request. The window
// number is dropped and only the return code is kept.
int run(TreePoolHandle node) {
  int window = -1;
  return WMExecStatement(node, 0, &window);
}

TEST_F(WindowStatementsTest, TheCompiledWindowNodesReadIntoTheirRequests) {
  int a = -1, b = -1;
  ASSERT_EQ(exec(openOf("A", 601), &a), 0);
  ASSERT_EQ(exec(openOf("B", 602), &b), 0);
  // 225 with both values, then with the column missing (a position code),
  // then with neither (the window stays).
  ASSERT_EQ(run(windowNode(WM_STMT_MOVE, 601, 0, 2, 3)), 0);
  EXPECT_EQ(win(a).row, 2);
  EXPECT_EQ(win(a).column, 3);
  // Mode 100 marks the column as missing, so 12 is read as the bottom right position code and
  // gives 19, 51 again.
  ASSERT_EQ(run(windowNode(WM_STMT_MOVE, 601, 100, 12)), 0);
  EXPECT_EQ(win(a).row, 19);
  EXPECT_EQ(win(a).column, 51);
  // Mode 10000 marks both values as missing; the 4 and 4 in the node must have no effect.
  ASSERT_EQ(run(windowNode(WM_STMT_MOVE, 601, 10000, 4, 4)), 0);
  EXPECT_EQ(win(a).row, 19);
  // 224 with placement 10, 223 by the name operand.
  ASSERT_EQ(run(windowNode(WM_STMT_ORDER, 602, 10)), 0);
  EXPECT_EQ(WMState().zHead, a);
  ASSERT_EQ(run(windowNode(WM_STMT_HIDE, 0, 0, 0, 0, text("b"))), 0);
  EXPECT_FALSE(WMIsSlotShown(b));
  EXPECT_EQ(run(windowNode(WM_STMT_HIDE, 0, 0, 0, 0, text("NONE"))), kWMErrNotOpen);
  // 256: the attribute node's masks and colours.
  using A = WindowAttrNode;
  TreePoolHandle h;
  uint8_t *p = newNode(A::kSize, WM_STMT_SET, &h);
  BYTPut32LE(p + A::kWindow, 601);
  BYTPut16LE(p + A::kOperand, TR_NULL_HANDLE);
  BYTPut32LE(p + A::kSetMask, kWMSetBackground | kWMSetNavigation);
  p[A::kBackground] = 5;
  // The byte at `kQuote` supplies the navigation mode when the navigation bit is set, so 3 is
  // expected there below.
  p[A::kQuote] = 3;
  BYTPut16LE(p + A::kHeading, TR_NULL_HANDLE);
  BYTPut16LE(p + A::kStatus, TR_NULL_HANDLE);
  ASSERT_EQ(run(h), 0);
  EXPECT_EQ(win(a).backgroundSlot, 5);
  EXPECT_EQ(win(a).navigationMode, 3);
  // 255 reads as the 256 node it is copied into.
  BYTPut16LE(p, uint16_t(WM_STMT_SET_SHORT));
  p[A::kBackground] = 6;
  // The same node is run a second time with only its code and background changed, so running a
  // node must leave it usable.
  ASSERT_EQ(run(h), 0);
  EXPECT_EQ(win(a).backgroundSlot, 6);
  // 221 of the output window.
  ASSERT_EQ(run(windowNode(WM_STMT_CLOSE, 601, 0)), 0);
  EXPECT_EQ(WMWindowAt(a), nullptr);
}

// A definition's bytes, written by hand at their record offsets.
FDRuntimeWindow definition(bool longFormat) {
  FDRuntimeWindow w;
  w.id = 4711;
  uint8_t *d = w.definition;
  BYTPut16LE(d + 10, 7);   // tag
  BYTPut16LE(d + 14, 6);   // height
  BYTPut16LE(d + 18, 30);  // width
  BYTPut16LE(d + 22, 5);   // row
  BYTPut16LE(d + 26, 10);  // column
  d[29] = 4;               // reverse
  // 127 does not pass through as a colour: the record's foreground slot is expected to be 0.
  d[31] = 127;             // foreground not given
  d[33] = 3;
  BYTPut16LE(d + 36, 1);  // a border
  std::memcpy(d + 39, "abcdefgh", 8);
  d[54] = '.';
  // The name field is padded with blanks to 18 bytes; the record must come back with "WDEF" and
  // length 4.
  std::memcpy(d + 59, "WDEF              ", 18);
  BYTPut16LE(d + 78, 4);
  if (!longFormat) {
    // Format 40 marks the short form, which ends here: caption, title and parent fields are filled
    // only for the long one.
    w.format = 40;
    return w;
  }
  BYTPut16LE(d + 90, 0x801);  // movable, status line
  d[100] = 1;                 // widget class
  d[101] = 1;                 // caption kind
  for (int i = 0; i < 4; ++i) BYTPut32LE(d + 104 + 4 * i, 0x80000001u);
  BYTPut16LE(d + 122, 6);
  std::memcpy(d + 124, "PARENT", 6);
  // The stored length counts the NUL, 6 for "Title", while the record's title length must leave it
  // out and give 5.
  BYTPut16LE(d + 174, 6);  // "Title" and its NUL
  BYTPut16LE(d + 176, 1);
  BYTPut16LE(d + 180, 45);
  std::memcpy(d + 218, "Title", 6);
  return w;
}

// Needs no window fixture, since the definition bytes are only converted into a request and
// nothing is opened.
TEST(WindowDefinitionTest, TheRecordOfADefinitionInBothFormats) {
  WindowRequest r;
  WMRequestFromDefinition(definition(false), r);
  EXPECT_TRUE(r.hasRecord);
  EXPECT_TRUE(r.characterKind);
  const WindowRecord &x = r.record;
  EXPECT_EQ(x.definitionId, 4711u);
  EXPECT_STREQ(x.name, "WDEF");
  EXPECT_EQ(x.nameLength, 4);
  EXPECT_EQ(x.windowTag, 7);
  EXPECT_EQ(x.height, 6);
  EXPECT_EQ(x.width, 30);
  EXPECT_EQ(x.row, 5);
  EXPECT_EQ(x.column, 10);
  EXPECT_EQ(x.textAttribute, 4);
  EXPECT_EQ(x.foregroundSlot, 0);
  EXPECT_EQ(x.backgroundSlot, 3);
  EXPECT_EQ(x.border, 1);
  EXPECT_EQ(std::string(x.borderCharacters, 8), "abcdefgh");
  EXPECT_EQ(x.fillCharacter, '.');
  EXPECT_EQ(x.twipHeight, kTwipNotGiven);
  EXPECT_FALSE(r.namesParent);
  const FDRuntimeWindow longDefinition = definition(true);
  WindowRequest l;
  WMRequestFromDefinition(longDefinition, l);
  // The format decides the kind of window: the short form gives a character window and the long
  // form does not.
  EXPECT_FALSE(l.characterKind);
  EXPECT_EQ(l.record.flags, 0x801);
  EXPECT_EQ(l.record.captionKind, 1);
  // Built from pointer and length, so a wrong `titleLength` would show up as a cut or overlong
  // string.
  EXPECT_EQ(std::string(l.record.title, size_t(l.record.titleLength)), "Title");
  EXPECT_TRUE(l.namesParent);
  EXPECT_EQ(l.parentName, "PARENT");
}

}  // namespace
