// vakrun's window-manager variants on the forms' window run time in the
// interactive program (the recording terminal of 80 x 24): detaching and
// releasing windows of the stacking list, the repaint of the screen, the
// key read in a window, and the window system never started.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "forms_window_fixture.h"
#include "runtime/terminal/key_names.h"
#include "vakrun/windows/window_variants.h"
#include "windows/messages/window_queue.h"

namespace {

// Runs window-manager calls with the program set to interactive and checks the state they leave
// behind. Stubs in the terminal table stand in for clearing and key reading, noting their fill and
// mode arguments in static lists, while written text is looked up in the fixture's runs. Window
// order is read by following the next links in the shared slots, so a test opens its windows first
// and then compares the whole chain, in which 0 is the background.
class WindowVariants : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    WMSetProgram(WMProgram::Interactive);
    // Taken before startRuntime, so a start of the window system during this set-up would show up
    // as a difference in the last test.
    starts_ = WSStartCount();
    startRuntime();
    terminal.clearScreen = [](int, int fill, int, int) {
      clears().push_back(fill);
      return 0;
    };
    terminal.readKeyMode = [](int mode) {
      readModes().push_back(mode);
      return int('k');
    };
    // The lists are function-local statics and outlive a test. Emptying them after startRuntime
    // drops entries of earlier tests and of the start itself.
    clears().clear();
    readModes().clear();
  }
  static std::vector<int> &clears() {
    static std::vector<int> c;
    return c;
  }
  static std::vector<int> &readModes() {
    static std::vector<int> m;
    return m;
  }
  static const WMWindowSlot &slotOf(int n) { return WMState().slots[n]; }
  // The stacking list from the current window on.
  static std::vector<int> stacking() {
    // The walk ends at the first negative link, so it gives an empty list when current is -1. A
    // window linked before the current one would not appear.
    std::vector<int> order;
    for (int n = WMState().current; n >= 0; n = slotOf(n).next) order.push_back(n);
    return order;
  }
  static int raised() { return TRCurrentContext()->errorCode; }

  int starts_ = 0;
};

TEST_F(WindowVariants, DetachingTheCurrentWindowMakesItsNextCurrentAndTheOutputWindow) {
  const int a = open("A", 501, 1, 1, 5, 20), b = open("B", 502, 6, 1, 5, 20);
  ASSERT_EQ(stacking(), (std::vector<int>{b, a, 0}));
  EXPECT_EQ(WMDetachWindow(b), 0);
  EXPECT_EQ(stacking(), (std::vector<int>{a, 0}));
  EXPECT_EQ(WMState().output, a);
  EXPECT_EQ(slotOf(b).previous, -1);
  EXPECT_EQ(slotOf(b).next, -1);
}

TEST_F(WindowVariants, DetachingAnotherWindowLinksItsNeighbours) {
  const int a = open("A", 501, 1, 1, 5, 20), b = open("B", 502, 6, 1, 5, 20), c = open("C", 503, 11, 1, 5, 20);
  ASSERT_EQ(stacking(), (std::vector<int>{c, b, a, 0}));
  EXPECT_EQ(WMDetachWindow(b), 0);
  EXPECT_EQ(stacking(), (std::vector<int>{c, a, 0}));
  EXPECT_EQ(slotOf(a).previous, c);
  EXPECT_EQ(WMState().output, c) << "the current window keeps the output";
  EXPECT_EQ(slotOf(b).previous, -1);
  EXPECT_EQ(slotOf(b).next, -1);
}

TEST_F(WindowVariants, ReleasingRelinksWithTheModeAsOnTopFlag) {
  const int a = open("A", 501, 1, 1, 5, 20), b = open("B", 502, 6, 1, 5, 20);
  struct Case {
    const char *what;
    int window, mode;
    std::vector<int> after;
  } cases[] = {
      {"mode 1 on the current window: nothing", b, 1, {b, a, 0}},
      {"mode 0: to the end of the list", b, 0, {a, 0, b}},
      {"mode 1 on another window: on top", b, 1, {b, a, 0}},
  };
  // The cases build on each other: the second moves b behind the background, giving {a, 0, b}, and
  // the third needs that order to bring b back to the front.
  for (const Case &k : cases) {
    EXPECT_EQ(WMReleaseWindow(k.window, k.mode), 0) << k.what;
    EXPECT_EQ(stacking(), k.after) << k.what;
  }
  EXPECT_EQ(WMReleaseWindow(7, 0), kWMErrNotOpen) << "a free slot";
}

TEST_F(WindowVariants, WithTheBackgroundOnTopTheWholeScreenIsClearedAndRepainted) {
  ASSERT_EQ(WMState().zHead, 0);
  ASSERT_EQ(WMWriteText(0, 3, 5, "hello", 0, 0, 0), 0);
  // Drops the run made by writing the text, so a "hello" found below can only come from the
  // refresh.
  runs.clear();
  WMRefreshCurrent();
  ASSERT_EQ(clears().size(), 1u);
  EXPECT_EQ(clears()[0], ' ');
  bool shown = false;
  for (const TermRun &r : runs) shown = shown || (r.row == 3 && r.text.find("hello") != std::string::npos);
  EXPECT_TRUE(shown) << "the background's text is written again";
}

TEST_F(WindowVariants, OtherwiseOnlyWhatTheCurrentWindowDoesNotOwnIsRepainted) {
  // Covers columns 1 to 40 of all 24 rows, which leaves columns 41 to 80 to the background.
  const int left = open("L", 501, 1, 1, 24, 40);
  ASSERT_EQ(WMState().current, left);
  ASSERT_NE(WMState().zHead, 0);
  runs.clear();
  WMRefreshCurrent();
  EXPECT_TRUE(clears().empty());
  ASSERT_FALSE(runs.empty());
  std::set<int> rows;
  for (const TermRun &r : runs) {
    EXPECT_GE(r.column, 41) << "row " << r.row;
    rows.insert(r.row);
  }
  // The set counts a row once however many runs it has, so 24 means that no row was left out.
  EXPECT_EQ(rows.size(), 24u);
  // A window covering the screen leaves nothing to repaint.
  open("F", 502, 1, 1, 24, 80);
  runs.clear();
  EXPECT_EQ(WMCurrentForeignArea(), 0);
  EXPECT_TRUE(runs.empty());
}

TEST_F(WindowVariants, AKeyIsReadInTheCurrentWindowWithTheMode) {
  const int a = open("A", 501, 1, 1, 5, 20);
  open("B", 502, 6, 1, 5, 20);
  EXPECT_EQ(WMReadKeyInWindow(2, -1), 'k');
  EXPECT_EQ(WMReadKeyInWindow(1, a), 'k');
  EXPECT_EQ(WMState().current, a) << "the window read in is activated";
  EXPECT_EQ(WMReadKey(2), 'k');
  // One entry per read, in call order: mode 2 in the current window (-1), mode 1 in a, then mode 2
  // through WMReadKey.
  EXPECT_EQ(readModes(), (std::vector<int>{2, 1, 2}));
}

TEST_F(WindowVariants, WithoutACurrentWindowOrWithAFailingActivationTheReadGivesThePanicKey) {
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(WMReadKeyInWindow(2, 7), KC_PANIC) << "a window that is not open";
  EXPECT_EQ(raised(), kWMErrNotOpen);
  // The background is the only window here, so detaching it leaves no current window for the -1
  // below to stand for.
  WMDetachWindow(0);
  ASSERT_EQ(WMState().current, -1);
  // Reset so that the code checked next comes from the second read and not from the first.
  TRCurrentContext()->errorCode = 0;
  EXPECT_EQ(WMReadKeyInWindow(2, -1), KC_PANIC);
  EXPECT_EQ(raised(), kWMErrNoCurrent);
  EXPECT_TRUE(readModes().empty()) << "no key was read";
}

TEST_F(WindowVariants, TheInteractiveRunTimeNeverStartsTheWindowSystem) {
  EXPECT_EQ(WSStartCount(), starts_);
  WMSetProgram(WMProgram::Agent);
  startRuntime();
  EXPECT_EQ(WSStartCount(), starts_ + 1) << "the agent's does";
}

}  // namespace
