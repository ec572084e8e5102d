// The REPORT statement's builders: the report record, its sections, break
// groups, items and attribute records, read back as bytes.
#include <string>
#include <vector>

#include "bytes.h"
#include "nodes/report_nodes.h"
#include "set_fixture.h"

namespace {

class ReportBuildTest : public SetTest {
 protected:
  const uint8_t *report() {
    EXPECT_FALSE(statements().empty());
    if (statements().empty()) return nullptr;
    EXPECT_EQ(NDWord(statements().back(), 0), XS_REPORT);
    return NDPeek(statements().back(), ReportNode::kSize);
  }
  static int16_t w(const uint8_t *p, int offset) { return int16_t(BYTGet16LE(p + offset)); }
};

TEST_F(ReportBuildTest, AReportWithoutOptionsKeepsEverySettingUnset) {
  ASSERT_EQ(run({"report from emp", "detail line name", "endreport"}), PRS_PARSED) << reportedCodes().size();
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  for (int offset = 12; offset <= 28; offset += 2) EXPECT_EQ(uint16_t(w(p, offset)), 511) << offset;
  EXPECT_EQ(w(p, 50), 1);
  EXPECT_EQ(BYTGet32LE(p + 4), 0);
  EXPECT_EQ(BYTGet32LE(p + 8), 0);
  EXPECT_NE(uint16_t(w(p, ReportNode::kDetail)), 511);
  EXPECT_EQ(uint16_t(w(p, ReportNode::kFirstBreak)), 511);
  EXPECT_EQ(p[56], 0);
}

TEST_F(ReportBuildTest, BreakGroupsAreChainedByLevelThenInWrittenOrder) {
  ASSERT_EQ(run({"report from emp", "break 2 age", "break 1 name", "break 1 dept", "detail line name", "report end"}),
            PRS_PARSED);
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  std::vector<int> levels;
  std::vector<TreePoolHandle> handles;
  for (TreePoolHandle h = TreePoolHandle(w(p, ReportNode::kFirstBreak)); h != TR_NULL_HANDLE && levels.size() < 5;) {
    const uint8_t *b = NDPeek(h, ReportBreak::kSize);
    ASSERT_NE(b, nullptr);
    levels.push_back(w(b, 8));
    handles.push_back(h);
    h = TreePoolHandle(w(b, 26));
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2}));
  ASSERT_EQ(handles.size(), 3u);
  EXPECT_EQ(uint16_t(w(p, ReportNode::kLastBreak)), handles[2]);
  // Previous links back, 511 at the start; the first level-1 group is name's.
  EXPECT_EQ(uint16_t(w(NDPeek(handles[0], 36), 28)), 511);
  EXPECT_EQ(uint16_t(w(NDPeek(handles[1], 36), 28)), handles[0]);
  EXPECT_EQ(uint16_t(w(NDPeek(handles[2], 36), 28)), handles[1]);
}

TEST_F(ReportBuildTest, ItemOptionsInTheAttributeRecord) {
  ASSERT_EQ(run({"report from emp pagesize 12 format across 3", "detail line name : newline newpage width 20 :",
                 "endreport"}),
            PRS_PARSED);
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  EXPECT_NE(uint16_t(w(p, 12)), 511);
  EXPECT_NE(uint16_t(w(p, 28)), 511);
  const uint8_t *section = NDPeek(TreePoolHandle(w(p, ReportNode::kDetail)), ReportSection::kSize);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(w(section, 0), RPT_DETAIL);
  EXPECT_EQ(w(section, 10), 0);
  EXPECT_EQ(section[12], 2);
  EXPECT_EQ(w(section, 16), -1);
  const uint8_t *item = NDPeek(TreePoolHandle(w(section, 2)), ReportItem::kSize);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item[10], 1);
  const uint8_t *a = NDPeek(TreePoolHandle(w(item, 4)), ReportItemAttrs::kSize);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], RPT_LINE_NEW);
  EXPECT_EQ(w(a, 6), 1);   // NEWPAGE without a number
  EXPECT_EQ(w(a, 8), 1);   // NEWLINE without a number
  EXPECT_EQ(w(a, 12), 20);
  EXPECT_EQ(w(a, 10), -1);
  EXPECT_EQ(uint16_t(w(a, 16)), 511);
}

}  // namespace
