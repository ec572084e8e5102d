// The REPORT statement through the real vakdbagent: reports over Emp
// holding (Ann, A, 30), (Cid, A, 25), (Bob, B, 41), (Dan, B, 33), (Eve, C,
// 22), each run from a Document, the lines as the client receives them.
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ReportTest : public DataAgentTest {
 protected:
  void SetUp() override {
    empRows = {{"Ann", "A", "30"}, {"Cid", "A", "25"}, {"Bob", "B", "41"}, {"Dan", "B", "33"}, {"Eve", "C", "22"}};
    DataAgentTest::SetUp();
  }
  // Runs the lines as the Document "rep".
  Outcome report(const Lines &lines) {
    documents({{"rep", lines}});
    auto c = start();
    expectSessionStarted(*c);
    Outcome o = run(*c, "rep");
    endSession(*c);
    return o;
  }
  static std::string gap(const std::string &a, int n, const std::string &b) { return a + std::string(size_t(n), ' ') + b; }
};

TEST_F(ReportTest, BreakGroupsPageHeadingsTotalsAndTheSplitOfAGroupThatDoesNotFit) {
  Outcome o = report({"REPORT FROM Emp PAGESIZE 12", "PAGE HEADINGS \"Staff\" $Page",
                      "BREAK 1 dept HEADINGS \"Dept\" dept FOOTING \"Total\" $total(age)", "DETAIL LINE name age",
                      "REPORT FOOTING \"All\" $total(age)", "ENDREPORT"});
  Lines expected = {gap("Staff", 13, "1"), gap("name", 13, "age"), "", gap("Dept", 2, "A"), gap("Ann", 15, "30"),
                    gap("Cid", 15, "25"), gap("Total", 17, "55"), gap("Dept", 2, "B"), gap("Bob", 15, "41"),
                    gap("Dan", 15, "33"), gap("Total", 17, "74"), "",
                    gap("Staff", 13, "2"), gap("name", 13, "age"), "", gap("Dept", 2, "C"), gap("Eve", 15, "22"),
                    gap("Total", 17, "22"), gap("All", 16, "151"), "", "", "", "", ""};
  EXPECT_EQ(o.lines, expected) << serverLog();
}

// Three blocks of width 20 at spacing 2 sit at columns 0, 22 and 44; a
// fourth starts a new row, by the count of ACROSS 3 and, with ACROSS 0, by
// the width (at 66 it would end at 86).
class AcrossTest : public ReportTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(AcrossTest, PlacesBlocksSideBySide) {
  Outcome o = report({std::string("REPORT FROM Emp FORMAT ACROSS ") + GetParam() + " PAGESIZE 6",
                      "DETAIL LINE COLUMN HEADINGS OFF name : WIDTH 20 :", "ENDREPORT"});
  EXPECT_EQ(o.lines, (Lines{gap("Ann", 19, gap("Cid", 19, "Bob")), gap("Dan", 19, "Eve"), "", "", "", ""}))
      << serverLog();
}
INSTANTIATE_TEST_SUITE_P(Formats, AcrossTest, ::testing::Values("3", "0"));

TEST_F(ReportTest, XmlFormOfAnEmptySetAndOfEscapedItems) {
  Outcome o = report({"REPORT FROM Emp WHERE age > 100 FORMAT XMLSIMPLE x", "DETAIL LINE name", "ENDREPORT"});
  EXPECT_EQ(o.lines, (Lines{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                            "<?xml-stylesheet type=\"text/xsl\" href=\"text.xsl\"?>", "<REPORT>", "</REPORT>"}))
      << serverLog();
}

TEST_F(ReportTest, XmlItemsAreEscapedAndUnlabelledOnesNamedNoItemName) {
  Outcome o = report({"REPORT 1 FROM Emp FORMAT XMLSIMPLE x", "DETAIL LINE \"a<b\" : HEADINGS \"x\" : \"c\"",
                      "ENDREPORT"});
  ASSERT_GE(o.lines.size(), 6u) << serverLog();
  EXPECT_EQ(o.lines[3], "<DETAILLINE>");
  EXPECT_EQ(o.lines[4], "<x>a&lt;b</x>");
  EXPECT_EQ(o.lines[5], "<NOITEMNAME>c</NOITEMNAME>");
  EXPECT_EQ(o.lines[6], "</DETAILLINE>");
  EXPECT_EQ(o.lines.back(), "</REPORT>");
}

// A record count of 2 prints Ann and Cid and then the full end.
TEST_F(ReportTest, RecordCountPrintsTheFullEnd) {
  Outcome o = report({"REPORT 2 FROM Emp PAGESIZE 12", "BREAK 1 dept FOOTING \"Total\" $total(age)",
                      "DETAIL LINE name", "REPORT FOOTING \"All\" $total(age)", "ENDREPORT"});
  Lines expected = {"name", "", "Ann", "Cid", gap("Total", 17, "55"), gap("All", 17, "55"), "", "", "", "", "", ""};
  EXPECT_EQ(o.lines, expected) << serverLog();
}

// The target keeps the reported members as a named set.
TEST_F(ReportTest, TargetMakesANamedSetOfTheReportedMembers) {
  documents({{"rep", {"REPORT 2 FROM Emp PAGESIZE 12 -> RS", "DETAIL LINE name", "ENDREPORT"}}});
  auto c = start();
  expectSessionStarted(*c);
  run(*c, "rep");
  Outcome o = run(*c, "LIST ALL RS FORMAT name");
  EXPECT_EQ(o.lines, (Lines{"", "name", "", "Ann", "Cid"})) << serverLog();
  endSession(*c);
}

// Pause interval 2: the pause line before pages 3 and 5, never page 1.
TEST_F(ReportTest, PauseLineBeforeEverySecondPage) {
  Outcome o = report({"REPORT FROM Emp PAGESIZE 1 PAUSE 2", "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"});
  Lines expected = {"Ann", "Cid", "!!VQUIT!!", "Bob", "Dan", "!!VQUIT!!", "Eve"};
  EXPECT_EQ(o.lines, expected) << serverLog();
}

TEST_F(ReportTest, EmptySetPrintsNothing) {
  Outcome o = report({"REPORT FROM Emp WHERE age > 100 PAGESIZE 12", "PAGE HEADINGS \"Staff\"",
                      "REPORT FOOTING \"All\"", "DETAIL LINE name", "ENDREPORT"});
  EXPECT_TRUE(o.lines.empty()) << o.lines.size();
}

TEST_F(ReportTest, PageLinesZeroIsFatal) {
  Outcome o = report({"REPORT FROM Emp PAGELINES 0", "DETAIL LINE name", "REPORT FOOTING \"All\"", "ENDREPORT"});
  EXPECT_TRUE(o.lines.empty());
  EXPECT_EQ(statusOf(o).code, 6507) << serverLog();
}

// A member whose name holds "<" and the ISO-8859-1 letter e-acute: the XML
// report escapes it, writes it in UTF-8, keeps the field's blanks and
// names the element after the label; xmllint reads the document back.
class XmlReportTest : public ReportTest {
 protected:
  void SetUp() override {
    empRows = {{"Ann", "A", "30"}, {"Zo\xe9<b", "Z", "5"}};
    DataAgentTest::SetUp();
  }
  static std::string lint(const std::string &args, const std::string &file) {
    std::string command = "xmllint " + args + " '" + file + "' 2>&1";
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out = "status " + std::to_string(status) + ": " + out;
    return out;
  }
};

TEST_F(XmlReportTest, TheDocumentIsEscapedUtf8AndReadable) {
  Outcome o = report({"REPORT FROM Emp WHERE dept = \"Z\" FORMAT XMLSIMPLE x PAGESIZE 4",
                      "DETAIL LINE name : HEADINGS \"Full name\" : age", "ENDREPORT"});
  ASSERT_GE(o.lines.size(), 7u) << serverLog();
  EXPECT_EQ(o.lines[3], "<DETAILLINE>");
  EXPECT_EQ(o.lines[4], "<Full_name>Zo\xc3\xa9&lt;b     </Full_name>");
  EXPECT_EQ(o.lines[5], "<age>       5</age>");
  EXPECT_EQ(o.lines[6], "</DETAILLINE>");
  EXPECT_EQ(o.lines.back(), "</REPORT>");
  std::string text;
  for (const std::string &l : o.lines) text += l + "\n";
  std::string file = root_.write("report.xml", text);
  EXPECT_EQ(lint("--noout", file), "");
  EXPECT_EQ(lint("--xpath 'string(/REPORT/DETAILLINE/Full_name)'", file), "Zo\xc3\xa9<b     \n");
}

}  // namespace

namespace {

// Every single-byte character from 128 to 255, ten to a member's name (the
// last member holds the eight from 248): the XML report writes each in its
// two-byte UTF-8 form, xmllint reads the document, and written back in
// ISO-8859-1 it gives the names' own bytes again.
class XmlHighCharactersTest : public XmlReportTest {
 protected:
  std::vector<std::string> names;
  void SetUp() override {
    for (int first = 128; first < 256; first += 10) {
      std::string name;
      for (int c = first; c < first + 10 && c < 256; ++c) name += char(c);
      names.push_back(name);
    }
    empRows.clear();
    for (const std::string &n : names) empRows.push_back({n, "Z", "1"});
    DataAgentTest::SetUp();
  }
  // The two bytes of a character from 128 to 255 in UTF-8.
  static std::string utf8(const std::string &text) {
    std::string out;
    for (unsigned char c : text) {
      out += char(c < 0xC0 ? 0xC2 : 0xC3);
      out += char(0x80 | (c & 0x3F));
    }
    return out;
  }
};

TEST_F(XmlHighCharactersTest, EveryCharacterFrom128To255IsWrittenInUtf8) {
  // The byte pairs of the two ends of each half, written out by hand.
  EXPECT_EQ(utf8("\x80\xbf\xc0\xff"), "\xc2\x80\xc2\xbf\xc3\x80\xc3\xbf");
  Outcome o = report({"REPORT FROM Emp FORMAT XMLSIMPLE x PAGESIZE 20", "DETAIL LINE name : HEADINGS \"Full name\" :",
                      "ENDREPORT"});
  std::vector<std::string> elements;
  for (const std::string &l : o.lines)
    if (l.rfind("<Full_name>", 0) == 0) elements.push_back(l);
  ASSERT_EQ(elements.size(), names.size()) << serverLog();
  for (size_t i = 0; i < names.size(); ++i) {
    std::string blanks(10 - names[i].size(), ' ');
    EXPECT_EQ(elements[i], "<Full_name>" + utf8(names[i]) + blanks + "</Full_name>") << i;
  }
  std::string text;
  for (const std::string &l : o.lines) text += l + "\n";
  std::string file = root_.write("report.xml", text);
  EXPECT_EQ(lint("--noout", file), "");
  std::string latin = lint("--encode ISO-8859-1", file);
  for (const std::string &n : names) EXPECT_NE(latin.find("<Full_name>" + n), std::string::npos) << latin;
}

}  // namespace
