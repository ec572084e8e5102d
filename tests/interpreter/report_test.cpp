// The report writer run in process over records of the fixture writer:
// page geometry and its errors, the placing and formatting of items
// (columns, centring, wrapping, suppression, null values, underlining),
// page breaks in the line forms and the page buffer of the across form.
#include <string>
#include <vector>

#include "data_run_fixture.h"
#include "interpreter/reports/reports.h"

namespace {

using Lines = std::vector<std::string>;

class ReportRunTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
  }
  // Runs the report's lines as one statement; the code it left.
  int report(const Lines &text) {
    TRCurrentContext()->errorCode = 0;
    reports().clear();
    run(text);
    return TRCurrentContext()->errorCode;
  }
  void people(const std::vector<std::pair<std::string, std::string>> &rows) {
    for (const auto &r : rows) add({{"name", r.first}, {"deptcode", r.second}, {"age", "30"}});
  }
  static std::string gap(const std::string &a, int n, const std::string &b) { return a + std::string(size_t(n), ' ') + b; }
  static Lines blanks(int n) { return Lines(size_t(n), ""); }
  static Lines join(Lines a, const Lines &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

// Page size 20 with only a top margin of 2: bottom margin 3, page lines 15,
// the body from line 3 to line 17.
TEST_F(ReportRunTest, TopMarginAloneGivesABottomMarginOfThree) {
  people({{"Ann", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 20 TOPMARGIN 2", "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), join(join(blanks(2), {"Ann"}), blanks(17)));
  // Fifteen members fill the body; the sixteenth starts page 2.
  for (int i = 0; i < 15; ++i) add({{"name", "N" + std::to_string(i)}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 20 TOPMARGIN 2", "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  Lines out = lines();
  ASSERT_EQ(out.size(), 40u);
  EXPECT_EQ(out[2], "Ann");
  EXPECT_EQ(out[16], "N13");
  EXPECT_EQ(out[17], "");
  EXPECT_EQ(out[22], "N14");
}

// Page lines of 200 become 180 (6506, the report goes on), and no more
// than the page size: 181 members fill a body of 180 lines on a page of
// 250, of 66 lines on the default page.
TEST_F(ReportRunTest, PageLinesAboveTheLimitAreCut) {
  for (int i = 0; i < 181; ++i) add({{"name", "N" + std::to_string(i)}});
  struct Case {
    const char *options;
    size_t body, page;
  } cases[] = {{"PAGELINES 200 PAGESIZE 250", 180, 250}, {"PAGELINES 200", 66, 66}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.options);
    report({std::string("REPORT FROM Emp ") + k.options, "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"});
    EXPECT_EQ(reportedCodes(), (std::vector<int>{6506}));
    Lines out = lines();
    ASSERT_EQ(out.size() % k.page, 0u) << out.size();
    EXPECT_EQ(out[k.body - 1], "N" + std::to_string(k.body - 1));
    EXPECT_EQ(out[k.page], "N" + std::to_string(k.body));
    if (k.body < k.page) {
      EXPECT_EQ(out[k.body], "");
    }
  }
}

// Fatal geometry and layout errors end the report before its end is
// written; the others are reported and the report goes on.
TEST_F(ReportRunTest, FatalAndNonFatalErrors) {
  people({{"Ann", "A"}, {"Bob", "B"}, {"Cid", "C"}, {"Dan", "D"}, {"Eve", "E"}, {"Fay", "F"}});
  struct Case {
    Lines text;
    int code;
    bool output;
  } cases[] = {
      {{"REPORT FROM Emp", "PAGE FOOTING \"f\" : LINE 70 :", "DETAIL LINE name", "ENDREPORT"}, 6508, false},
      {{"REPORT FROM Emp PAGESIZE 10 TOPMARGIN 4 BOTTOMMARGIN 4", "PAGE FOOTING \"a\" : NEWLINE 3 :",
        "DETAIL LINE name", "ENDREPORT"},
       6509, false},
      {{"REPORT FROM Emp PAGESIZE 3", "DETAIL LINE COLUMN HEADINGS OFF name : OLDLINE :", "ENDREPORT"}, 6510, false},
      {{"REPORT FROM Emp", "DETAIL LINE name : NEWLINE 0 :", "ENDREPORT"}, 6504, false},
      {{"REPORT FROM Emp PAGELINES 0", "DETAIL LINE name", "REPORT FOOTING \"All\"", "ENDREPORT"}, 6507, false},
      {{"REPORT 1 FROM Emp PAGESIZE 10", "PAGE FOOTING \"a\"  \"b\" : LINE 9 :", "DETAIL LINE name", "ENDREPORT"},
       6501, true},
      {{"REPORT 1 FROM Emp", "DETAIL LINE name : COLUMN 0 :", "ENDREPORT"}, 6503, true},
      {{"REPORT 1 FROM Emp", "DETAIL LINE COLUMN HEADINGS OFF name : LINE 3 : age : LINE 2 :", "ENDREPORT"}, 6505,
       true},
  };
  for (const Case &k : cases) {
    report(k.text);
    std::vector<int> codes = reportedCodes();
    EXPECT_FALSE(codes.empty()) << k.text[0];
    if (!codes.empty()) {
      EXPECT_EQ(codes[0], k.code) << k.text[0] << " " << k.text[1];
    }
    Lines out = lines();
    if (!k.output) {
      EXPECT_TRUE(k.code == 6510 || out.empty()) << k.code << " " << out.size();
    } else {
      EXPECT_FALSE(out.empty()) << k.code;
    }
  }
}

// The fields of one line: spacing 2 after a field (two dates of width 8 at
// columns 0 and 10), COLUMN n at index n-1, CENTER in the page width.
TEST_F(ReportRunTest, ItemColumns) {
  add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
  struct Case {
    const char *line;
    std::string out;
  } cases[] = {
      {"DETAIL LINE COLUMN HEADINGS OFF age age", gap("", 6, "30") + gap("", 8, "30")},
      {"DETAIL LINE COLUMN HEADINGS OFF $todate(20210309) $todate(20211231)", "20210309  20211231"},
      {"DETAIL LINE COLUMN HEADINGS OFF name : COLUMN 5 :", "    Ann"},
      {"DETAIL LINE COLUMN HEADINGS OFF name : CENTER WIDTH 20 :", gap("", 30, "Ann")},
      {"DETAIL LINE COLUMN HEADINGS OFF age name : SPACES 1 :", gap("", 6, "30") + " Ann"},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 1", k.line, "ENDREPORT"}), 0) << k.line;
    EXPECT_EQ(lines(), (Lines{k.out})) << k.line;
  }
}

// Word wrap breaks after a blank, '-', '/' or ','; span cuts at the width;
// a number's first segment is what the full segments leave.
TEST_F(ReportRunTest, WrappingOverSeveralLines) {
  add({{"name", "Ann"}});
  struct Case {
    const char *item;
    Lines out;
  } cases[] = {
      {"\"AB CD-EFGH\" : WIDTH 6 WRAP :", {"AB CD-", "EFGH", ""}},
      {"\"AB CD-EFGH\" : WIDTH 6 SPAN :", {"AB CD-", "EFGH", ""}},
      {"\"ABCDEFGHIJ\" : WIDTH 6 WRAP :", {"ABCDEF", "GHIJ", ""}},
      {"\"ABCDEFGHIJ\" : WIDTH 6 SPAN :", {"ABCDEF", "GHIJ", ""}},
      {"1234567 : WIDTH 3 WRAP :", {"  1", "234", "567"}},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 3", std::string("DETAIL LINE COLUMN HEADINGS OFF ") + k.item,
                      "ENDREPORT"}),
              0)
        << k.item;
    EXPECT_EQ(lines(), k.out) << k.item;
  }
}

// SUPPRESS prints the first value, leaves equal ones blank and prints again
// after a break of an outer group.
TEST_F(ReportRunTest, SuppressedValuesComeBackAfterABreak) {
  for (const char *d : {"A", "A", "B", "B"}) add({{"name", std::string("N") + d}, {"deptcode", "X"}, {"age", "1"}});
  add({{"name", "NC"}, {"deptcode", "Y"}, {"age", "1"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 40", "BREAK 1 deptcode",
                    "DETAIL LINE COLUMN HEADINGS OFF age : SUPPRESS : name", "ENDREPORT"}),
            0);
  Lines out = lines();
  ASSERT_GE(out.size(), 5u);
  EXPECT_EQ(out[0], gap("", 7, "1") + "  NA");
  EXPECT_EQ(out[1], gap("", 10, "NA"));
  EXPECT_EQ(out[2], gap("", 10, "NB"));
  EXPECT_EQ(out[3], gap("", 10, "NB"));
  EXPECT_EQ(out[4], gap("", 7, "1") + "  NC");
}

// A null value with a null text of length 0 leaves its field blank; an
// underlined item queues a line of underscores ending in a carriage return
// before its text.
TEST_F(ReportRunTest, NullValuesAndUnderlining) {
  add({{"name", "Ann"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 1", "DETAIL LINE COLUMN HEADINGS OFF age \"x\"", "ENDREPORT"}), 0);
  EXPECT_EQ(lines(), (Lines{gap("", 10, "x")}));
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 1", "DETAIL LINE COLUMN HEADINGS OFF name : UNDERLINE :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"___\rAnn"}));
}

// A break footing that does not fit takes the last detail line of its
// group to the next page.
TEST_F(ReportRunTest, ABreakFootingThatDoesNotFitTakesTheLastDetailLine) {
  people({{"Ann", "A"}, {"Bob", "A"}, {"Cid", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 3", "BREAK 1 deptcode FOOTING \"T\"",
                    "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"Ann", "Bob", "", "Cid", "T", ""}));
}

// A page footing with a total shows each page's own total.
TEST_F(ReportRunTest, PageFootingTotalsPerPage) {
  for (int i = 1; i <= 4; ++i) add({{"name", "N" + std::to_string(i)}, {"age", std::to_string(i)}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 3", "PAGE FOOTING $total(age)", "DETAIL LINE COLUMN HEADINGS OFF name",
                    "ENDREPORT"}),
            0);
  Lines out = lines();
  ASSERT_EQ(out.size(), 6u) << out.size();
  EXPECT_EQ(out[0], "N1");
  EXPECT_EQ(out[1], "N2");
  EXPECT_EQ(out[2], gap("", 16, "3"));
  EXPECT_EQ(out[3], "N3");
  EXPECT_EQ(out[4], "N4");
  EXPECT_EQ(out[5], gap("", 16, "7"));
}

// NEWPAGE on the first detail line after a page heading makes no empty
// page; a report heading with a page heading stands alone on page 1.
TEST_F(ReportRunTest, NewPageAfterAPageHeadingAndAReportHeadingAlone) {
  people({{"Ann", "A"}, {"Bob", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 3", "PAGE HEADINGS \"P\"",
                    "DETAIL LINE COLUMN HEADINGS OFF name : NEWPAGE :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"P", "Ann", "", "P", "Bob", ""}));
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 2", "REPORT HEADINGS \"R\"", "PAGE HEADINGS \"P\"",
                    "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"R", "", "P", "Ann", "P", "Bob"}));
}

// Across: blocks of rows without trailing blanks; a row that does not fit
// starts a new page; an all-blank row is an empty line.
TEST_F(ReportRunTest, AcrossRowsAndPages) {
  people({{"Ann", "A"}, {"Bob", "A"}, {"Cid", "A"}, {"Dan", "A"}, {"Eve", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 2",
                    "DETAIL LINE COLUMN HEADINGS OFF name : WIDTH 5 : deptcode : NEWLINE :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"Ann    Bob", "A      A", "Cid    Dan", "A      A", "Eve", "A"}));
}

}  // namespace

namespace {

// When a level-1 group changes, a second level-1 group prints its heading
// only when its own value changed; every deeper group prints its heading.
TEST_F(ReportRunTest, OnlyChangedGroupsOfTheBreakLevelAndEveryDeeperGroupPrint) {
  add({{"name", "n1"}, {"deptcode", "X"}, {"age", "1"}});
  add({{"name", "n2"}, {"deptcode", "Y"}, {"age", "1"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 10", "BREAK 1 deptcode HEADINGS \"D\" deptcode",
                    "BREAK 1 age HEADINGS \"A\" age", "BREAK 2 name HEADINGS \"N\" name",
                    "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), join({"D  X", gap("A", 9, "1"), "N  n1", "n1", "D  Y", "N  n2", "n2"}, blanks(3)));
}

// With repeat level 1, a page break inside a group of level 2 repeats the
// level-1 heading (and the level-2 one) after the page heading.
TEST_F(ReportRunTest, APageBreakInsideAGroupRepeatsItsHeadings) {
  people({{"a", "X"}, {"b", "X"}, {"c", "X"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 4", "PAGE HEADINGS \"P\"", "BREAK 1 deptcode HEADINGS \"D\" deptcode",
                    "BREAK 2 age HEADINGS \"G\"", "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"P", "D  X", "G", "a", "P", "D  X", "G", "b", "P", "D  X", "G", "c"}));
}

// A row that does not fit starts a new page: page footing, the page
// written, the page heading.
TEST_F(ReportRunTest, AcrossRowThatDoesNotFitStartsANewPage) {
  people({{"a", "X"}, {"b", "X"}, {"c", "X"}, {"d", "X"}, {"e", "X"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 3", "PAGE HEADINGS \"P\"", "PAGE FOOTING \"F\"",
                    "DETAIL LINE COLUMN HEADINGS OFF name : WIDTH 5 :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{"P", "a      b", "F", "P", "c      d", "F", "P", "e", "F"}));
}

// An overprint line inside a block goes to the row below the rows the line
// before it used.
TEST_F(ReportRunTest, AcrossOverprintLineGoesBelowThePreviousLine) {
  add({{"name", "AB CD"}, {"deptcode", "X"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 8",
                    "DETAIL LINE COLUMN HEADINGS OFF name : WIDTH 3 WRAP : deptcode : OLDLINE :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), join({"AB", "CD", "X"}, blanks(5)));
}

}  // namespace

namespace {

// In the across form the labels of the detail lines make a block of their
// own at the start of every row; a label longer than its item's width is
// word-wrapped over further rows, and the rows of a label wrapped at the
// section's width count in the block's height ("Long name" at width 4:
// seven rows, where the value alone would take four), so the next line of
// the block and the next row start below them.
TEST_F(ReportRunTest, AcrossLabelsWrapAndCountInTheBlockHeight) {
  people({{"Ann", "A"}, {"Bob", "B"}, {"Cid", "C"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 20",
                    "DETAIL LINE name : WIDTH 4 HEADINGS \"Long name\" : deptcode : NEWLINE HEADINGS \"Dept\" :",
                    "ENDREPORT"}),
            0);
  Lines row1 = join(join({"Long  Ann   Bob", "name"}, blanks(5)), {"Dept  A     B"});
  Lines row2 = join(join({"Long  Cid", "name"}, blanks(5)), {"Dept  C"});
  EXPECT_EQ(lines(), join(join(row1, row2), blanks(4)));
  // A label that fits is copied as it is, in every row.
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 4", "DETAIL LINE name : WIDTH 5 :", "ENDREPORT"}), 0);
  EXPECT_EQ(lines(), join({"name   Ann    Bob", "name   Cid"}, blanks(2)));
}

}  // namespace

namespace {

// Across rows are written without their trailing blanks and an all-blank
// row as an empty line (the written bytes, not lines() which cuts blanks).
TEST_F(ReportRunTest, AcrossRowsLoseTheirTrailingBlanks) {
  people({{"Ann", "A"}, {"Bob", "A"}, {"Cid", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 2 PAGESIZE 3",
                    "DETAIL LINE COLUMN HEADINGS OFF name : WIDTH 20 :", "ENDREPORT"}),
            0);
  CHNFlush(&RTOutputChannel());
  EXPECT_EQ(TempDir::read(outputPath), gap("Ann", 19, "Bob") + "\nCid\n\n");
}

// A suppressed item prints again on a new page of the across form.
TEST_F(ReportRunTest, AcrossSuppressionRestartsOnANewPage) {
  people({{"Ann", "A"}, {"Bob", "A"}, {"Cid", "A"}});
  EXPECT_EQ(report({"REPORT FROM Emp FORMAT ACROSS 1 PAGESIZE 2",
                    "DETAIL LINE COLUMN HEADINGS OFF name deptcode : SUPPRESS :", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), (Lines{gap("Ann", 9, "A"), "Bob", gap("Cid", 9, "A"), ""}));
}

// When a level-1 group changes, the footing of an unchanged second level-1
// group is left out, while the deeper group prints its footing.
TEST_F(ReportRunTest, FootingsOfTheChangedGroupAndEveryDeeperGroupPrint) {
  add({{"name", "n1"}, {"deptcode", "X"}, {"age", "1"}});
  add({{"name", "n2"}, {"deptcode", "Y"}, {"age", "1"}});
  EXPECT_EQ(report({"REPORT FROM Emp PAGESIZE 10", "BREAK 1 deptcode FOOTING \"d\" deptcode",
                    "BREAK 1 age FOOTING \"a\"", "BREAK 2 name FOOTING \"n\" name",
                    "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}),
            0);
  EXPECT_EQ(lines(), join({"n1", "n  n1", "d  X", "n2", "n  n2", "a", "d  Y"}, blanks(3)));
}

}  // namespace
