// The virtual screen: writes compare before they store and repaint only the
// runs they change (to the terminal in the interactive program, as paint
// messages to the owners' platform windows in the agent), the save area
// and its difference repaint, and the area searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms_window_fixture.h"

namespace {

class VirtualScreenTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    WMSetProgram(WMProgram::Interactive);
    ASSERT_EQ(WMInitScreen(24, 80, ' ', 128, 1, 8), 0);
  }
  static void put(int row, int column, const std::string &text, int owner = 1, bool respect = false) {
    WMPutScreenString(0, row, column, text.data(), int(text.size()), 7, 1, owner, respect);
  }
  std::vector<std::pair<int, int>> runPlaces() const {
    std::vector<std::pair<int, int>> out;
    for (const TermRun &r : runs) out.emplace_back(r.row, r.column);
    return out;
  }
  std::vector<std::string> runTexts() const {
    std::vector<std::string> out;
    for (const TermRun &r : runs) out.push_back(r.text);
    return out;
  }
};

TEST_F(VirtualScreenTest, TheSameTextTwiceRepaintsNothingTheSecondTime) {
  put(2, 3, "hello");
  EXPECT_EQ(runTexts(), std::vector<std::string>{"hello"});
  EXPECT_EQ(runPlaces(), (std::vector<std::pair<int, int>>{{2, 3}}));
  runs.clear();
  put(2, 3, "hello");
  EXPECT_TRUE(runs.empty());
  // One changed cell is one run of one character.
  put(2, 3, "hallo");
  EXPECT_EQ(runTexts(), std::vector<std::string>{"a"});
  EXPECT_EQ(runPlaces(), (std::vector<std::pair<int, int>>{{2, 4}}));
}

TEST_F(VirtualScreenTest, RespectingOwnershipLeavesAnotherWindowsCellsAndSplitsTheRun) {
  put(1, 5, "XYZ", 2);
  runs.clear();
  put(1, 1, "abcdefghij", 1, true);
  EXPECT_EQ(runTexts(), (std::vector<std::string>{"abcd", "hij"}));
  EXPECT_EQ(runPlaces(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 8}}));
  EXPECT_EQ(screenText(1, 1, 10), "abcdXYZhij");
  EXPECT_EQ(ownerAt(1, 5), 2);
  EXPECT_EQ(ownerAt(1, 4), 1);
  // Without the flag the cells are taken over.
  runs.clear();
  put(1, 1, "abcdefghij", 1, false);
  EXPECT_EQ(runTexts(), std::vector<std::string>{"efg"});
  EXPECT_EQ(ownerAt(1, 5), 1);
}

TEST_F(VirtualScreenTest, ATextGoesOnAtTheNextRowAndIsCutAtTheLastCell) {
  put(1, 78, "abcde");
  EXPECT_EQ(runTexts(), (std::vector<std::string>{"abc", "de"}));
  EXPECT_EQ(runPlaces(), (std::vector<std::pair<int, int>>{{1, 78}, {2, 1}}));
  EXPECT_EQ(screenText(2, 1, 3), "de ");
  runs.clear();
  put(24, 79, "wxyz");
  EXPECT_EQ(runTexts(), std::vector<std::string>{"wx"});
  EXPECT_EQ(screenText(24, 79, 2), "wx");
}

TEST_F(VirtualScreenTest, DeferredRepaintChangesCellsAndRepaintsNothing) {
  WMSetRepaintMode(kRepaintDeferred);
  put(3, 1, "quiet");
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(screenText(3, 1, 5), "quiet");
  EXPECT_EQ(WMGetRepaintMode(), kRepaintDeferred);
}

TEST_F(VirtualScreenTest, ASecondSaveFailsAndKeepsTheFirstCopy) {
  EXPECT_EQ(WMRepaintSavedArea(2), kVSErrNothingSaved);
  put(1, 1, "aaaaa");
  ASSERT_EQ(WMSaveScreenArea(1, 1, 1, 5, 0, -1), 0);
  WMSetRepaintMode(kRepaintDeferred);
  put(1, 1, "bbbbb");
  EXPECT_EQ(WMSaveScreenArea(1, 1, 1, 5, 0, -1), kVSErrSaveBusy);
  runs.clear();
  // The difference is taken against the first copy ("aaaaa").
  ASSERT_EQ(WMRepaintSavedArea(2), 0);
  EXPECT_EQ(runTexts(), std::vector<std::string>{"bbbbb"});
  EXPECT_EQ(WMRepaintSavedArea(2), kVSErrNothingSaved);
}

TEST_F(VirtualScreenTest, ADifferenceRunBridgesUnchangedCellsUpToTheGap) {
  // Unchanged cells of the run's attribute and colours are bridged; a cell
  // of another attribute ends the run.
  put(1, 1, std::string(80, ' '));
  ASSERT_EQ(WMSaveScreenArea(1, 1, 1, 80, 0, -1), 0);
  WMSetRepaintMode(kRepaintDeferred);
  // Gap 5 of 80 columns: up to 4 unchanged cells are bridged.
  put(1, 1, "ab");
  put(1, 6, "c");
  put(1, 20, "d");
  put(1, 30, "e");
  runs.clear();
  ASSERT_EQ(WMRepaintSavedArea(5), 0);
  EXPECT_EQ(runTexts(), (std::vector<std::string>{"ab   c", "d", "e"}));
  EXPECT_EQ(runPlaces(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 20}, {1, 30}}));
  ASSERT_EQ(WMSaveScreenArea(2, 1, 2, 80, 0, -1), 0);
  put(2, 1, "ab");
  put(2, 4, "c");
  runs.clear();
  ASSERT_EQ(WMRepaintSavedArea(50), 0);
  EXPECT_EQ(runTexts(), (std::vector<std::string>{"ab", "c"}));
}

TEST_F(VirtualScreenTest, TheSaveWithClearBlanksOnlyTheWindowsCells) {
  put(1, 1, "11", 1);
  put(1, 3, "22", 2);
  ASSERT_EQ(WMSaveScreenArea(1, 1, 1, 4, 1, 1), 0);
  EXPECT_EQ(screenText(1, 1, 4), "  22");
  EXPECT_EQ(ownerAt(1, 1), -1);
  EXPECT_EQ(ownerAt(1, 3), 2);
  ASSERT_EQ(WMRepaintSavedArea(2), 0);
}

TEST_F(VirtualScreenTest, AFullRepaintWritesEveryMaximalRunWithThePlainAttributeAsZero) {
  WMInitScreen(2, 6, ' ', 128, 1, 8);
  WMPutScreenString(4, 1, 3, "rv", 2, 7, 1, 1, false);
  runs.clear();
  WMRepaintTerminal();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].text, "  ");
  EXPECT_EQ(runs[0].flags, 0);
  EXPECT_EQ(runs[1].text, "rv");
  EXPECT_EQ(runs[1].flags, 4);
  EXPECT_EQ(runs[1].column, 3);
  EXPECT_EQ(runs[2].text, "  ");
  EXPECT_EQ(runs[3].row, 2);
  EXPECT_EQ(runs[3].text, "      ");
}

TEST_F(VirtualScreenTest, AnInitialisationThatCannotAllocateFailsWith3700) {
  MEMTestFailNext(1);
  EXPECT_EQ(WMInitScreen(24, 80, ' ', 128, 1, 8), kVSErrNoMemory);
  EXPECT_EQ(WMScreenHeight(), 0);
  MEMTestFailNext(0);
}

// The agent: runs go to the owners' platform windows as paint messages.
class AgentScreenTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    startRuntime();
  }
  std::vector<RecordedMessage> paints(int number) {
    return messagesOf(WMWindowAt(number)->platform, WM_PAINT);
  }
};

TEST_F(AgentScreenTest, ARunIsAPaintMessageWithTheRowSegmentOfItsWindow) {
  const int n = open("W1", 101, 5, 10, 6, 30);
  ASSERT_EQ(n, 1);
  recordPaints(n);
  clearRecords();
  ASSERT_EQ(WMWriteText(0, 2, 3, "hello", 0, 0, n), 0);
  auto p = paints(n);
  ASSERT_EQ(p.size(), 1u);
  // Screen row 6, columns 12 to 16: window-relative row 1, columns 2 to 6.
  EXPECT_EQ(p[0].rect.left, 2);
  EXPECT_EQ(p[0].rect.right, 6);
  EXPECT_EQ(p[0].rect.top, 1);
  EXPECT_EQ(p[0].rect.bottom, 1);
}

TEST_F(AgentScreenTest, ARunSplitByOwnerIsPaintedPartByPartEachAdjustedForItsOwnWindow) {
  const int a = open("A", 101, 1, 1, 3, 10);
  const int b = open("B", 102, 1, 11, 3, 10);
  ASSERT_EQ(a, 1);
  ASSERT_EQ(b, 2);
  // Window B as a framed window with a border and a menu bar.
  WMWindow *wb = WMWindowAt(b);
  wb->styleBits |= kWMStyleFramed;
  wb->border = 1;
  wb->outputBits |= kWMOutputMenuBar;
  recordPaints(a);
  recordPaints(b);
  clearRecords();
  ASSERT_EQ(WMSaveScreenArea(2, 1, 2, 20, 0, -1), 0);
  WMSetRepaintMode(kRepaintDeferred);
  WMPutScreenString(0, 2, 8, "xxxxxx", 6, 0, 0, 1, false);
  WMSetRepaintMode(kRepaintAtOnce);
  ASSERT_EQ(WMRepaintSavedArea(2), 0);
  auto pa = paints(a), pb = paints(b);
  ASSERT_EQ(pa.size(), 1u);
  ASSERT_EQ(pb.size(), 1u);
  // A: screen columns 8 to 10 of row 2, as they are.
  EXPECT_EQ(pa[0].rect.left, 7);
  EXPECT_EQ(pa[0].rect.right, 9);
  EXPECT_EQ(pa[0].rect.top, 1);
  // B: columns 11 to 13 taken one less (its border), the row one more (its menu).
  // and one longer, so that it still reaches the run's last cell.
  EXPECT_EQ(pb[0].rect.left, 0);
  EXPECT_EQ(pb[0].rect.right, 3);
  EXPECT_EQ(pb[0].rect.top, 2);
}

TEST_F(AgentScreenTest, TheAreaSearchesAreZeroBased) {
  const int a = open("A", 101, 3, 5, 4, 10);  // rows 3-6, columns 5-14
  const int b = open("B", 102, 5, 10, 4, 10);  // rows 5-8, columns 10-19, over A
  Rect r{};
  ASSERT_EQ(WMFindOwnedArea(0, 0, 79, 23, &r, a), 1);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, 5);
  // Where A lies under B.
  ASSERT_EQ(WMFindForeignArea(4, 2, 13, 5, &r, a), 1);
  EXPECT_EQ(r.left, 9);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 13);
  EXPECT_EQ(r.bottom, 5);
  ASSERT_EQ(WMFindOwnedArea(30, 10, 40, 12, &r, b), 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 0);
}

}  // namespace
