// The REPORT statement's builders: the report record, its sections, break
// groups, items and attribute records, read back as bytes.
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/report_nodes.h"
#include "set_fixture.h"

namespace {

// Reads the built records as raw bytes at fixed offsets, so a field that moves within a record
// fails here even if loading and storing still agree with each other.
class ReportBuildTest : public SetTest {
 protected:
  // Takes the last recorded statement, which must be a REPORT. It returns null when nothing was
  // recorded, so callers assert on the pointer before reading through it.
  const uint8_t *report() {
    EXPECT_FALSE(statements().empty());
    if (statements().empty()) return nullptr;
    EXPECT_EQ(NDWord(statements().back(), 0), XS_REPORT);
    return NDPeek(statements().back(), ReportNode::kSize);
  }
  // Reads signed, so an unset number shows as -1. Handles are unsigned, which is why comparisons
  // with 511 or another handle cast the result back first.
  static int16_t w(const uint8_t *p, int offset) { return int16_t(BYTGet16LE(p + offset)); }
  // Dictionary ids are handed out at run time, so expected dump texts splice them in instead of
  // fixing a number.
  std::string id(const char *name) { return std::to_string(field(emp, name)->id); }
};

TEST_F(ReportBuildTest, AReportWithoutOptionsKeepsEverySettingUnset) {
  ASSERT_EQ(run({"report from emp", "detail line name", "endreport"}), PRS_PARSED) << reportedCodes().size();
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  // Nine words, at offsets 12 to 28, hold handles of optional settings, and 511 is the null
  // handle. ItemOptionsInTheAttributeRecord shows the words at 12 and 28 filled once PAGESIZE and
  // FORMAT are written.
  for (int offset = 12; offset <= 28; offset += 2) EXPECT_EQ(uint16_t(w(p, offset)), 511) << offset;
  EXPECT_EQ(w(p, 50), 1);
  EXPECT_EQ(BYTGet32LE(p + 4), 0);
  EXPECT_EQ(BYTGet32LE(p + 8), 0);
  EXPECT_NE(uint16_t(w(p, ReportNode::kDetail)), 511);
  EXPECT_EQ(uint16_t(w(p, ReportNode::kFirstBreak)), 511);
  EXPECT_EQ(p[56], 0);
}

// At the end of the statement the pending server sets are resolved with the
// report's count, while the session compiles for server sets; a failure is
// raised and drops the statement.
TEST_F(ReportBuildTest, TheEndResolvesServerSetsWithTheReportsCount) {
  // Static because the captureless hook below uses both. They keep their values between runs in
  // one process, so the list is cleared and the answer set before use.
  static std::vector<TreePoolHandle> limits;
  static int16_t answer;
  limits.clear();
  CMPHooks().sqlResolveServerSets = [](TreePoolHandle rowLimit, TreePoolHandle *server) {
    limits.push_back(rowLimit);
    *server = TR_NULL_HANDLE;
    return answer;
  };
  answer = 0;
  const std::vector<std::string> program = {"report 2 from emp", "detail line name", "endreport"};
  ASSERT_EQ(run(program), PRS_PARSED);
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(limits.empty());
  EXPECT_NE(uint16_t(w(p, ReportNode::kCount)), 511);
  // The limit handed to the hook must be the very handle stored in the report's count word, here
  // the constant 2, and not a second node of equal value. The last call is compared, as the hook
  // may be called more than once.
  EXPECT_EQ(limits.back(), TreePoolHandle(w(p, ReportNode::kCount)));

  // Another server-statement mode: nothing to resolve.
  limits.clear();
  statements().clear();
  // Mode 1 must bypass the hook altogether. Mode 2 is put back afterwards because the failure case
  // below needs the hook to be called.
  CMPSwitches().serverModeInterpret = 1;
  ASSERT_EQ(run(program), PRS_PARSED);
  EXPECT_TRUE(limits.empty());
  CMPSwitches().serverModeInterpret = 2;

  // A nonzero answer from the hook becomes the reported code. The result of run() is left
  // unchecked; what matters is that 7901 is the only report and that no REPORT node reached the
  // executor.
  answer = 7901;
  statements().clear();
  reports().clear();
  run(program);
  EXPECT_EQ(reportedCodes(), std::vector<int>{7901});
  for (TreePoolHandle h : statements()) EXPECT_NE(NDWord(h, 0), XS_REPORT);
  // The hook table is shared with other tests, so the local lambda is removed.
  CMPHooks().sqlResolveServerSets = nullptr;
}

// FORMAT DOWN and FORMAT NEXT both build the down form: the report's
// FORMAT word stays 511, a report heading's placement byte (offset 12)
// becomes 0; ACROSS gives 1 and no FORMAT 2.
TEST_F(ReportBuildTest, FormatDownAndNextBuildTheDownForm) {
  // The first text goes on the REPORT line, the second on the heading line. "format across" on the
  // heading alone gives placement 1, and a heading without a format gives 2, so 2 means that none
  // was written.
  const struct {
    const char *format, *heading;
    uint8_t placement;
  } cases[] = {{"format down", "format down", 0}, {"format next", "format next", 0},
               {"", "format across", 1}, {"", "", 2}};
  for (const auto &k : cases) {
    SCOPED_TRACE(std::string(k.format) + " / " + k.heading);
    statements().clear();
    ASSERT_EQ(run({std::string("report from emp ") + k.format, std::string("report headings ") + k.heading + " \"R\"",
                   "detail line name", "endreport"}),
              PRS_PARSED);
    const uint8_t *p = report();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uint16_t(w(p, ReportNode::kFormat)), 511);
    // The report holds only a handle to its heading section, which is read as a record of its own.
    // Placement is a single byte there, so it is indexed directly and not read with w().
    const uint8_t *section = NDPeek(TreePoolHandle(w(p, ReportNode::kReportHeading)), ReportSection::kSize);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(w(section, 0), RPT_REPORT_HEADING);
    EXPECT_EQ(section[12], k.placement);
  }
}

// Written as 2 age, 1 name, 1 dept, the groups must be chained as name, dept, age: a lower level
// goes first, and equal levels keep their written order.
TEST_F(ReportBuildTest, BreakGroupsAreChainedByLevelThenInWrittenOrder) {
  ASSERT_EQ(run({"report from emp", "break 2 age", "break 1 name", "break 1 dept", "detail line name", "report end"}),
            PRS_PARSED);
  const uint8_t *p = report();
  ASSERT_NE(p, nullptr);
  std::vector<int> levels;
  std::vector<TreePoolHandle> handles;
  // Follows the next link in word 26 and collects the level from word 8. The limit of five stops
  // the walk if the links should ever form a ring, so the test fails instead of hanging.
  for (TreePoolHandle h = TreePoolHandle(w(p, ReportNode::kFirstBreak)); h != TR_NULL_HANDLE && levels.size() < 5;) {
    const uint8_t *b = NDPeek(h, ReportBreak::kSize);
    ASSERT_NE(b, nullptr);
    levels.push_back(w(b, 8));
    handles.push_back(h);
    h = TreePoolHandle(w(b, 26));
  }
  EXPECT_EQ(levels, (std::vector<int>{1, 1, 2}));
  ASSERT_EQ(handles.size(), 3u);
  // The report keeps both ends of the chain, and its last link must name the level 2 group
  // although that one was written first.
  EXPECT_EQ(uint16_t(w(p, ReportNode::kLastBreak)), handles[2]);
  // Previous links back, 511 at the start; the first level-1 group is name's.
  EXPECT_EQ(uint16_t(w(NDPeek(handles[0], 36), 28)), 511);
  EXPECT_EQ(uint16_t(w(NDPeek(handles[1], 36), 28)), handles[0]);
  EXPECT_EQ(uint16_t(w(NDPeek(handles[2], 36), 28)), handles[1]);
}

// Follows the handles from report to detail section, to its first item, to the item's attribute
// record. Options between the colons belong to the item, while PAGESIZE and FORMAT fill words of
// the report itself.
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
  // No column was written, so its number stays at -1. That differs from NEWPAGE and NEWLINE, where
  // the bare word already counts as 1.
  EXPECT_EQ(w(a, 10), -1);
  EXPECT_EQ(uint16_t(w(a, 16)), 511);
}

}  // namespace

namespace {

class DescribedReportTest : public ReportBuildTest {
 protected:
  // Set in the constructor because the test framework calls SetUp only after construction, and the
  // sample field has to be described by the time the fixture builds it.
  DescribedReportTest() { describedAge = true; }
  // The heading and the mask of the detail line's items.
  std::vector<std::pair<std::string, std::string>> described(const std::string &detail) {
    std::vector<std::pair<std::string, std::string>> out;
    statements().clear();
    EXPECT_EQ(run({"report from emp", detail, "endreport"}), PRS_PARSED) << detail;
    if (statements().empty()) return out;
    ReportNode r;
    ReportSection s;
    if (NDLoad(statements().back(), r) != 0 || NDLoad(r.detail, s) != 0) return out;
    for (TreePoolHandle h = s.firstItem; h != TR_NULL_HANDLE && out.size() < 10;) {
      ReportItem item;
      if (NDLoad(h, item) != 0) break;
      ReportItemAttrs a;
      // The attribute record is filled only when this holds, so its mask must not be read
      // otherwise.
      bool haveAttrs = item.attrs != TR_NULL_HANDLE && NDLoad(item.attrs, a) == 0;
      out.push_back({text(item.heading), haveAttrs ? text(a.mask) : std::string("-")});
      h = item.next;
    }
    return out;
  }
  static std::string text(TreePoolHandle h) {
    ConstNode c;
    if (h == TR_NULL_HANDLE || NDLoad(h, c) != 0) return "";
    const uint8_t *d = NDConstData(c);
    return d ? std::string(reinterpret_cast<const char *>(d), size_t(c.length)) : "";
  }
};

// A detail item over a field takes its stored heading and mask, or the
// field's name without a stored heading; what the line writes stays.
TEST_F(DescribedReportTest, DetailItemsTakeTheFieldsStoredHeadingAndMask) {
  using Described = std::vector<std::pair<std::string, std::string>>;
  // The described field age yields its stored "Years" and "ZZ9", while name has no stored heading
  // and shows its own name without a mask.
  EXPECT_EQ(described("detail line age name"), (Described{{"Years", "ZZ9"}, {"name", "-"}}));
  // What is written on the line wins over both stored texts.
  EXPECT_EQ(described("detail line age : headings \"Old\" mask \"999\" :"), (Described{{"Old", "999"}}));
  // Turning the column headings off leaves the heading empty, and the stored mask is not taken
  // either.
  EXPECT_EQ(described("detail line column headings off age"), (Described{{"", "-"}}));
}

// The records of a report as the dumper shows them.
TEST_F(ReportBuildTest, TheDumperShowsEveryRecord) {
  ASSERT_EQ(run({"report from emp pagesize 12 format across 2", "page headings break headings level 2 \"P\"",
                 "break 1 deptcode headings \"D\" footing $total(age)", "detail line name : newline 2 underline :",
                 "column break 1 headings \"R\" footing \"F\"", "endreport"}),
            PRS_PARSED);
  ASSERT_EQ(dumps().size(), 1u);
  std::string d = dumps()[0];
  std::string plain = d;  // the fixture's dumps leave the handles out
  // Only the part before the set evaluation is compared. Some values come from defaults: without a
  // written count the constant is 2147483646, and the detail heading is the field's name, so its
  // length is 4. $total marks its item with aggregate=1, and COLUMN BREAK becomes an across level
  // whose heading and footing have kinds 11 and 12.
  EXPECT_EQ(plain.substr(0, plain.find("  set evaluation: ")),
            "REPORT previous-copies=0 current-copies=0 format=across repeat-level=2 last-break=@ target=\"\"\n"
            "  page-size: constant type=6 length=8 decimals=0 value=12\n"
            "  format: constant type=6 length=8 decimals=0 value=2\n"
            "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
            "  page heading: report-section kind=3 first-line=none suppression=none heading-mode=2 placement=2 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=2\n"
            "    items: report-item prints=1 aggregate=0 heading-length=0\n"
            "      expression: constant type=1 length=1 decimals=0 value=\"P\"\n"
            "  break groups: break-group level=1 previous=none changed=0 across=none\n"
            "    expression: field type=1 length=3 decimals=0 offset=12 slot=0 key-mode=2 index=-1 access=31 "
            "server-column=7 object=" + id("deptcode") + " address=none\n"
            "    headings: report-section kind=4 first-line=none suppression=none heading-mode=-1 placement=0 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=-1\n"
            "      items: report-item prints=1 aggregate=0 heading-length=0\n"
            "        expression: constant type=1 length=1 decimals=0 value=\"D\"\n"
            "    footings: report-section kind=7 first-line=none suppression=none heading-mode=0 placement=0 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=-1\n"
            "      items: report-item prints=1 aggregate=1 heading-length=0\n"
            "        expression: $total\n"
            "          operand: field type=4 length=2 decimals=0 offset=16 slot=0 key-mode=2 index=-1 access=31 "
            "server-column=7 object=" + id("age") + " address=none\n"
            "  detail: report-section kind=1 first-line=none suppression=none heading-mode=0 placement=2 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=-1\n"
            "    items: report-item prints=1 aggregate=0 heading-length=4\n"
            "      expression: field type=1 length=10 decimals=0 offset=1 slot=0 key-mode=1 index=20 access=31 "
            "server-column=7 object=" + id("name") + " address=none\n"
            "      heading: constant type=1 length=4 decimals=0 value=\"name\"\n"
            "      attributes: report-attributes line-mode=3 column-mode=1 flow=1 suppress=1 underline=2 "
            "value-type=0 newpage=-1 line=2 column=-1 width=-1 wrap=none compiled-mask=none suppression=none\n"
            "  across levels: across-level level=1\n"
            "    row heading: report-section kind=11 first-line=none suppression=none heading-mode=-1 placement=0 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=-1\n"
            "      items: report-item prints=1 aggregate=0 heading-length=0\n"
            "        expression: constant type=1 length=1 decimals=0 value=\"R\"\n"
            "    row footing: report-section kind=12 first-line=none suppression=none heading-mode=-1 placement=0 "
            "evaluate-only=0 widest=0 declared-width=-1 breakable-level=-1\n"
            "      items: report-item prints=1 aggregate=0 heading-length=0\n"
            "        expression: constant type=1 length=1 decimals=0 value=\"F\"\n");
}

}  // namespace
