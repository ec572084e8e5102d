// XML output through the real vakdbagent: LIST in the simple and the full
// XML form with and without the header, row elements of SET XML ROWELEMENT,
// the documents read back by xmllint value for value, and the codes of
// CREATE MEMORY SET and of SET and RESET CONNECTOR, as the client receives
// them. Emp holds, after the data fixture's three records, one whose name
// holds the seven bytes <a&b>"' (age 7) and (Fay, B) with a null age.
#include <cstdio>
#include <string>
#include <vector>

#include "data_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kHeader = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
const std::string kOddName = "<a&b>\"'";

// A value line of a document file: row number at column 11, descriptor at
// 41, value at 179.
std::string valueLine(int row, const std::string &descriptor, const std::string &value) {
  std::string line(178, ' ');
  std::string number = std::to_string(row);
  line.replace(10, number.size(), number);
  line.replace(40, descriptor.size(), descriptor);
  return line + value;
}

class XmlOutputTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    if (HasFatalFailure()) return;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *emp = DIRFindByName("Emp", root, &code);
      ASSERT_NE(emp, nullptr) << code;
      ASSERT_EQ(DWAddRecord(emp, {{"name", kOddName}, {"dept", "A"}, {"age", "7"}}), 0);
      ASSERT_EQ(DWAddRecord(emp, {{"name", "Fay"}, {"dept", "B"}}), 0);
    });
    documents({{"MemDoc",
                {valueLine(1, "S:name:CHAR:10:0:NULLS", "Ann"), valueLine(1, "S:age:INT:2:0:NULLS", "30"),
                 valueLine(2, "S:name:CHAR:10:0:NULLS", "Bob"), valueLine(2, "S:age:INT:2:0:NULLS", "41")}}},
              {"Gone", "Sock"});
  }

  // The lines joined with line feeds into a file of the test's folder.
  std::string document(const Lines &lines) {
    std::string text;
    for (const std::string &l : lines) text += l + "\n";
    return root_.write("out.xml", text);
  }
  struct Tool {
    int status = -1;
    std::string out;
  };
  // xmllint with the arguments over the file: its exit status and what it
  // wrote. A missing xmllint gives status 127 and fails the test.
  static Tool xmllint(const std::string &args, const std::string &file) {
    Tool t;
    std::string command = "xmllint " + args + " '" + file + "' 2>&1";
    FILE *p = popen(command.c_str(), "r");
    if (!p) return t;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) t.out.append(buf, n);
    int status = pclose(p);
    t.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return t;
  }
  static void expectWellFormed(const std::string &file, const std::string &what) {
    Tool t = xmllint("--noout", file);
    EXPECT_EQ(t.status, 0) << what << "\n" << t.out;
    EXPECT_EQ(t.out, "") << what;
  }
  // The value of an XPath expression, without the line feed xmllint ends it with.
  static std::string xpath(const std::string &expression, const std::string &file) {
    Tool t = xmllint("--xpath '" + expression + "'", file);
    EXPECT_EQ(t.status, 0) << expression << "\n" << t.out;
    if (!t.out.empty() && t.out.back() == '\n') t.out.pop_back();
    return t.out;
  }
};

// The rows of the simple form: per member its columns, a name and an age.
Lines simpleRows(const std::string &open, const std::string &close) {
  Lines rows;
  const std::vector<std::pair<std::string, std::string>> members = {
      {"Ann", "30"}, {"Bob", "41"}, {"Cid", "25"}, {"&lt;a&amp;b&gt;&quot;&apos;", "7"}, {"Fay", ""}};
  for (const auto &m : members) {
    rows.push_back(open);
    rows.push_back("\t<name>" + m.first + "</name>");
    rows.push_back("\t<age>" + m.second + "</age>");
    rows.push_back(close);
  }
  return rows;
}

TEST_F(XmlOutputTest, SimpleFormListsEveryMemberAsAnXmlRowThatAParserReadsBack) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "SET OUTPUT FORMAT XMLSIMPLE").code, 0);
  EXPECT_EQ(run(*c, "SET XMLHEADER ON").code, 0);
  Outcome o = run(*c, "LIST ALL Emp FORMAT name age");
  EXPECT_EQ(o.code, 0) << serverLog();
  Lines want = {kHeader, "<row-set>"};
  for (const std::string &l : simpleRows("<row>", "</row>")) want.push_back(l);
  want.push_back("</row-set>");
  EXPECT_EQ(o.lines, want);
  std::string file = document(o.lines);
  expectWellFormed(file, "LIST ALL Emp");
  EXPECT_EQ(xpath("count(/row-set/row)", file), "5");
  EXPECT_EQ(xpath("string(/row-set/row[4]/name)", file), kOddName);
  EXPECT_EQ(xpath("string(/row-set/row[5]/age)", file), "");

  // A listing of other columns keeps none of the earlier ones.
  o = run(*c, "LIST ALL Emp WHERE name = \"Bob\" FORMAT age");
  EXPECT_EQ(o.lines, (Lines{kHeader, "<row-set>", "<row>", "\t<age>41</age>", "</row>", "</row-set>"}));

  // Row elements of SET XML ROWELEMENT: blanks around the name cut, a
  // character that no name may hold made "_", an empty name ignored.
  struct Case {
    const char *command, *open, *close;
  } cases[] = {
      {"SET XML ROWELEMENT \"  emp  \"", "<emp>", "</emp>"},
      {"SET XML ROWELEMENT \"my row\"", "<my_row>", "</my_row>"},
      {"SET XML ROWELEMENT \"\"", "<my_row>", "</my_row>"},  // an empty name keeps the tags
  };
  for (const Case &k : cases) {
    EXPECT_EQ(run(*c, k.command).code, 0) << k.command;
    o = run(*c, "LIST ALL Emp FORMAT name age");
    want = {kHeader, "<row-set>"};
    for (const std::string &l : simpleRows(k.open, k.close)) want.push_back(l);
    want.push_back("</row-set>");
    EXPECT_EQ(o.lines, want) << k.command;
    expectWellFormed(document(o.lines), k.command);
  }
  endSession(*c);
}

TEST_F(XmlOutputTest, FullFormDescribesEachColumnAndPlainOutputComesBack) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "SET OUTPUT FORMAT XML").code, 0);
  EXPECT_EQ(run(*c, "SET XMLHEADER ON").code, 0);
  const Lines row = {"<row>",
                     "\t<column>",
                     "\t\t<set>Emp</set>",
                     "\t\t<column>name</column>",
                     "\t\t<type>CHAR</type>",
                     "\t\t<maxlen>10</maxlen>",
                     "\t\t<decimals>0</decimals>",
                     "\t\t<nulls>NONULLS</nulls>",
                     "\t\t<value>Ann</value>",
                     "\t</column>",
                     "</row>"};
  Outcome o = run(*c, "LIST ALL Emp WHERE name = \"Ann\" FORMAT name");
  EXPECT_EQ(o.code, 0) << serverLog();
  Lines want = {kHeader, "<rootDataObject>", "<message_xml>"};
  want.insert(want.end(), row.begin(), row.end());
  want.insert(want.end(), {"</message_xml>", "</rootDataObject>", ""});
  EXPECT_EQ(o.lines, want);
  expectWellFormed(document(o.lines), "full form");

  EXPECT_EQ(run(*c, "SET XMLHEADER OFF").code, 0);
  EXPECT_EQ(run(*c, "LIST ALL Emp WHERE name = \"Ann\" FORMAT name").lines, row);
  // A named set of the listed members is still entered.
  o = run(*c, "LIST ALL Emp FORMAT name -> R");
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(number(*c, "$lastmember(R)"), "5");
  // LIST without ALL writes one row.
  EXPECT_EQ(run(*c, "LIST Emp FORMAT name").lines, row);

  EXPECT_EQ(run(*c, "SET OUTPUT FORMAT 31").code, 0);
  EXPECT_EQ(run(*c, "LIST Emp FORMAT name").lines, (Lines{"", "name", "", "Ann"}));
  endSession(*c);
}

TEST_F(XmlOutputTest, MemorySetAndConnectorCodes) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *command;
    int code;
  } cases[] = {
      {"CREATE MEMORY SET FROM MemDoc", 0},
      {"CREATE MEMORY SET FROM Gone", 1573},
      {"SET CONNECTOR DOCUMENT Sock TO \"x.sock\"", 1574},
      {"SET CONNECTOR DOCUMENT Sock TO \"\"", 1574},
      {"RESET CONNECTOR DOCUMENT Sock", 0},
  };
  for (const Case &k : cases) EXPECT_EQ(run(*c, k.command).code, k.code) << k.command << serverLog();
  // Nothing of the connector statements changed the listing.
  EXPECT_EQ(run(*c, "LIST Emp FORMAT name").lines, (Lines{"", "name", "", "Ann"}));
  endSession(*c);
}

}  // namespace
