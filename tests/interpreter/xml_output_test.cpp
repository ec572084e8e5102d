// LIST in XML output, run in process over records of the fixture writer:
// the two styles, the document header, escaped values, null values, wide
// values, the row element and the column lists the writer reads.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/output_columns.h"
#include "runtime/values/bytes.h"
#include "child_process.h"
#include "dictionary_writer.h"
#include "interpreter/eval/eval.h"
#include "runtime/memory/memory_set.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "data_run_fixture.h"
#include "interpreter/output/xml_rows.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/xml_output.h"

namespace {

// xmllint from the PATH (empty when it is not installed).
std::string xmllintPath() {
  // An unset PATH falls back to /usr/bin, since building a string from a null pointer is
  // undefined.
  const char *path = std::getenv("PATH");
  std::string all = path ? path : "/usr/bin";
  // The last entry has no colon after it, so its end becomes the length of the text, and the step
  // past that end stops the loop. For "/bin:/usr/bin" the entries are 0 to 4 and 5 to 13, then at
  // is 14, past the size of 13.
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(at, end - at) + "/xmllint";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return std::string();
}

// Runs xmllint with the arguments; its exit status and what it wrote.
std::pair<int, std::string> xmllint(const TempDir &dir, const std::vector<std::string> &args) {
  std::string program = xmllintPath();
  EXPECT_FALSE(program.empty()) << "xmllint is not installed (Debian package libxml2-utils)";
  // EXPECT_FALSE only records the failure and lets the function go on, so the run without a
  // program has to be left here.
  if (program.empty()) return {-1, ""};
  // Each call in a directory uses this same name, so an earlier result is removed first and can't
  // be read as the output of this run.
  std::string out = dir.path() + "/xmllint.out";
  ::unlink(out.c_str());
  ChildSpec spec;
  spec.program = program;
  spec.args = args;
  spec.outputPath = out;
  ChildProcess child(spec);
  int status = child.wait(30000);
  // A wait result of -1 and an end by a signal both give -1, which no exit status (0 to 255) can
  // equal, so a comparison with 0 fails for them.
  return {status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::read(out)};
}

// A statement node of words (the first the code, the second 511).
TreePoolHandle wordsNode(std::vector<uint16_t> words) {
  // Word i lies at byte 2 * i, low byte first: 511 is stored as FF 01, and four words make a node
  // of 8 bytes.
  std::vector<uint8_t> bytes(words.size() * 2);
  for (size_t i = 0; i < words.size(); ++i) BYTPut16LE(bytes.data() + 2 * i, words[i]);
  return TRAllocCopy(bytes.data(), int32_t(bytes.size()));
}

TreePoolHandle textConstant(const std::string &text) {
  return NDNewConstant(EK_CONST, VAL_CHAR, text.data(), int(text.size()), 0);
}

class XmlOutputTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    EVInstallHooks();
    XSInstallXmlOutput();
    // The row element's name outlives a statement and a test, so it is reset on both sides: a test
    // that sets "my row" must not rename the rows of the next one.
    XMLResetRowTags();
  }
  void TearDown() override {
    XMLResetRowTags();
    DataRunTest::TearDown();
  }
  // With header false only the row elements are written, without the XML declaration and the
  // row-set element around them.
  void simple(bool header) {
    XSSettings().xmlOutput = true;
    XSSettings().xmlStyle = XML_STYLE_SIMPLE;
    XSSettings().xmlHeader = header;
  }
};

// The FORMAT list decides which elements appear and in what order; deptcode is stored but not
// listed, so it is missing from the rows.
TEST_F(XmlOutputTest, SimpleStyleWritesAnElementPerColumnInsideRowSet) {
  add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
  add({{"name", "<a&b>\"'"}, {"age", "7"}});
  // This record has no age. Its row still gets an age element, an empty one, so every row has the
  // same elements.
  add({{"name", "Fay"}, {"deptcode", "B"}});
  simple(true);
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name age"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "<row-set>", "<row>",
                                               "\t<name>Ann</name>", "\t<age>30</age>", "</row>", "<row>",
                                               "\t<name>&lt;a&amp;b&gt;&quot;&apos;</name>", "\t<age>7</age>",
                                               "</row>", "<row>", "\t<name>Fay</name>", "\t<age></age>", "</row>",
                                               "</row-set>"}));
  EXPECT_EQ(memberCount(), 3);
  // Nothing of the listing is left in the column lists.
  EXPECT_EQ(GSColumns().head, nullptr);
  EXPECT_EQ(GSColumns().trimmedHead, nullptr);
  EXPECT_FALSE(GSColumns().collectTrimmed);
}

// Here a column's name is the text of an inner element and not a tag, and its type, width,
// decimals and null rule are repeated beside the value.
TEST_F(XmlOutputTest, ColumnStyleDescribesEachColumnAndNoHeaderLeavesTheRowsAlone) {
  add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
  XSSettings().xmlOutput = true;
  XSSettings().xmlStyle = XML_STYLE_COLUMNS;
  XSSettings().xmlHeader = true;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name"), 0);
  // The empty string at the end is a line written after the root element; the simple style ends
  // with its closing tag.
  EXPECT_EQ(lines(), (std::vector<std::string>{"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", "<rootDataObject>",
                                               "<message_xml>", "<row>", "\t<column>", "\t\t<set>Emp</set>",
                                               "\t\t<column>name</column>", "\t\t<type>CHAR</type>",
                                               "\t\t<maxlen>10</maxlen>", "\t\t<decimals>0</decimals>",
                                               "\t\t<nulls>NULLS</nulls>", "\t\t<value>Ann</value>", "\t</column>",
                                               "</row>", "</message_xml>", "</rootDataObject>", ""}));
  XSSettings().xmlHeader = false;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT age"), 0);
  // lines() returns only what was written since its last call, so the first line here belongs to
  // the second listing and shows that the declaration is gone.
  std::vector<std::string> got = lines();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "<row>");
  EXPECT_EQ(got.back(), "</row>");
}

TEST_F(XmlOutputTest, NullTextAndValuesWiderThanTheirColumn) {
  add({{"name", "Fay"}, {"deptcode", "B"}});
  simple(false);
  // The null text is kept as bytes with a separate length. Three bytes are copied without a NUL,
  // so the length must be set along with them.
  std::memcpy(XSSettings().nullText, "n/a", 3);
  XSSettings().nullTextLength = 3;
  EXPECT_EQ(statement("LIST ALL Emp FORMAT age name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"<row>", "\t<age>n/a</age>", "\t<name>Fay</name>", "</row>"}));
  // A value longer than its column width is not cut.
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name \"a longer text than ten\""), 0);
  std::vector<std::string> got = lines();
  // The lines are the row tag, name, the constant and the closing tag, so the constant is at index
  // 2 and the size has to be checked before it is read.
  ASSERT_GE(got.size(), 3u);
  // The brackets on both sides show that the value is neither cut nor padded, while the element's
  // own name is left open.
  EXPECT_NE(got[2].find(">a longer text than ten<"), std::string::npos) << got[2];
}

TEST_F(XmlOutputTest, RowElementAndTheNamedSetStillEntered) {
  add({{"name", "Ann"}, {"age", "30"}});
  add({{"name", "Bob"}, {"age", "41"}});
  simple(false);
  // The 6 is the length of the name. Its blank can't stand in an XML tag and becomes an
  // underscore.
  XMLSetRowName("my row", 6);
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name -> R"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"<my_row>", "\t<name>Ann</name>", "</my_row>", "<my_row>",
                                               "\t<name>Bob</name>", "</my_row>"}));
  // The row name is still set here, but plain output has no tags: it writes the heading between
  // two empty lines and then the value.
  XSSettings().xmlOutput = false;
  EXPECT_EQ(statement("LIST Emp FORMAT name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name", "", "Ann"}));
}

TEST_F(XmlOutputTest, TheWriterTakesOnlyAsManyColumnsAsThereAreValues) {
  // No LIST statement runs in this test. It fills the column list and the value list by hand, so
  // it starts from empty lists and clears the flag and the descriptions again at the end.
  GSFreeConnectDescs();
  ColumnBuildState &s = GSColumns();
  s.collectTrimmed = true;
  // After the first part come name, type, width, decimals and null rule. The blank in this name
  // becomes an underscore, and the next name gets one in front because a tag can't start with a
  // digit.
  ASSERT_EQ(GSGenRuntimeConnectDesc("S:Full name:CHAR:10:0:NULLS"), 0);
  ASSERT_EQ(GSGenRuntimeConnectDesc("S:2nd:CHAR:10:0:NULLS"), 0);
  ASSERT_EQ(GSGenRuntimeConnectDesc("S:a<b:CHAR:10:0:NULLS"), 0);
  // Two values are given for three columns: " x " loses its blanks, the empty one makes an empty
  // element, and the third column is not written at all.
  ASSERT_EQ(GSAddTrimmedText(" x ", 3), 0);
  ASSERT_EQ(GSAddTrimmedText("", 0), 0);
  write_xml_rows(&RTOutputChannel(), XML_STYLE_SIMPLE);
  EXPECT_EQ(lines(), (std::vector<std::string>{"<row>", "\t<Full_name>x</Full_name>", "\t<_2nd></_2nd>", "</row>"}));
  EXPECT_EQ(s.trimmedHead, nullptr);  // the values were consumed
  // The column descriptions stay after a write, unlike the values, so a single new value is paired
  // with the first column again.
  ASSERT_EQ(GSAddTrimmedText("y", 1), 0);
  write_xml_rows(&RTOutputChannel(), XML_STYLE_SIMPLE);
  EXPECT_EQ(lines(), (std::vector<std::string>{"<row>", "\t<Full_name>y</Full_name>", "</row>"}));
  s.collectTrimmed = false;
  GSFreeConnectDescs();
}

TEST_F(XmlOutputTest, TheDocumentPassesXmllintAndReadsBackValueForValue) {
  add({{"name", "Ann"}, {"age", "30"}});
  add({{"name", "<a&b>\"'"}, {"age", "7"}});
  add({{"name", "Fay"}});
  simple(true);
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name age"), 0);
  std::string text;
  for (const std::string &l : lines()) text += l + "\n";
  TempDir dir;
  std::string file = dir.write("rows.xml", text);
  // With --noout the tool prints nothing for a well-formed document, so the output must be empty
  // as well as the status 0.
  EXPECT_EQ(xmllint(dir, {"--noout", file}), std::make_pair(0, std::string()));
  // Only the leading characters are compared, which keeps the line end printed after a result out
  // of the check.
  EXPECT_EQ(xmllint(dir, {"--xpath", "count(/row-set/row)", file}).second.substr(0, 1), "3");
  // XPath counts rows from 1, so this is the second record. Its 7 characters must come back as
  // they were stored, with the escapes undone by the parser.
  EXPECT_EQ(xmllint(dir, {"--xpath", "string(/row-set/row[2]/name)", file}).second.substr(0, 7), "<a&b>\"'");
  std::pair<int, std::string> empty = xmllint(dir, {"--xpath", "string(/row-set/row[3]/age)", file});
  // A null age reads back as an empty text; nothing but line ends may be in the output.
  EXPECT_EQ(empty.second.find_first_not_of("\n"), std::string::npos) << empty.second;
  // A row element made of a name with a blank still gives a sound document.
  XMLSetRowName("my row", 6);
  // The header is still on, so the root stays row-set and only the row elements take the new name.
  EXPECT_EQ(statement("LIST ALL Emp FORMAT name"), 0);
  text.clear();
  for (const std::string &l : lines()) text += l + "\n";
  file = dir.write("named.xml", text);
  EXPECT_EQ(xmllint(dir, {"--noout", file}).first, 0);
  EXPECT_EQ(xmllint(dir, {"--xpath", "count(/row-set/my_row)", file}).second.substr(0, 1), "3");
}

TEST_F(XmlOutputTest, EscapeXmlBuiltinOnlyWhileXmlOutputIsOn) {
  add({{"name", "a<b"}, {"age", "1"}});
  EXPECT_EQ(statement("LIST ALL Emp FORMAT $escapexml(name)"), 4062);
  // Drops whatever the refused statement wrote, so that the three lines counted below come from
  // the second listing alone.
  lines();
  simple(false);
  EXPECT_EQ(statement("LIST ALL Emp FORMAT $escapexml(name)"), 0);
  std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 3u);
  // The function's text is escaped once more as the element's value.
  EXPECT_NE(got[1].find(">a&amp;lt;b</"), std::string::npos) << got[1];
}

TEST_F(XmlOutputTest, RowElementStatementNamesTheRows) {
  // The fourth word is the handle of the constant with the name. The blanks around it are cut and
  // not turned into underscores.
  TreePoolHandle node = wordsNode({XS_XML_ROW_ELEMENT, TR_NULL_HANDLE, 0, textConstant("  emp  ")});
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(node, &out);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
  EXPECT_STREQ(XSRowStartTag(), "<emp>");
  EXPECT_STREQ(XSRowEndTag(), "</emp>");
}

TEST_F(XmlOutputTest, ConnectorValuesAreRefusedAndResetChangesNothing) {
  std::string name = "Sock";
  // The text is stored with its NUL, 5 bytes, while the length word in the nodes counts the 4
  // characters only.
  TreePoolHandle nameText = TRAllocCopy(name.c_str(), int32_t(name.size() + 1));
  TreePoolHandle second = wordsNode({XS_SET_CONNECTOR, textConstant("x.sock"), 0, nameText, 4});
  TreePoolHandle set = wordsNode({XS_SET_CONNECTOR, second, 0, nameText, 4});
  TreePoolHandle out = TR_NULL_HANDLE;
  // The error code is cleared before each run, so the value read afterwards was set by that
  // statement.
  TRCurrentContext()->errorCode = 0;
  XSExec(set, &out);
  EXPECT_EQ(TRCurrentContext()->errorCode, MS_ERR_CONNECTOR);
  // The reset has no value text in its second node, and the outer node's third word is 1 where the
  // refused statement has 0.
  TreePoolHandle resetSecond = wordsNode({XS_SET_CONNECTOR, TR_NULL_HANDLE, 0, nameText, 4});
  TreePoolHandle reset = wordsNode({XS_SET_CONNECTOR, resetSecond, 1, nameText, 4});
  TRCurrentContext()->errorCode = 0;
  XSExec(reset, &out);
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
}

TEST_F(XmlOutputTest, CreateMemorySetLoadsTheDocumentFileOrRaises1573) {
  // A line of the file has 178 fixed characters before the value. The row number is put at 10 and
  // the column description, 22 characters long, at 40.
  std::string line(178, ' ');
  line.replace(10, 1, "1");
  line.replace(40, 22, "S:name:CHAR:10:0:NULLS");
  // Copied before the value is added, so the second line can take its own one. The third line is
  // copied later and keeps "Ann", but belongs to row 2.
  std::string second = line;
  line += "  Ann";
  second.replace(40, 22, "S:age:INT:2:0:NULLS   ");
  second += "30";
  std::string third = line;
  third.replace(10, 1, "2");
  db.write("memdoc.txt", line + "\n" + second + "\n" + third + "\n");
  ASSERT_EQ(DWDocument("MemDoc", (db.path() + "/memdoc.txt").c_str(), root()), 0);
  // This document is known by name but its file does not exist, so the load fails at the file and
  // not at the lookup.
  ASSERT_EQ(DWDocument("NoFile", (db.path() + "/none.txt").c_str(), root()), 0);
  auto create = [&](const std::string &document) {
    TreePoolHandle text = TRAllocCopy(document.c_str(), int32_t(document.size() + 1));
    TreePoolHandle node = wordsNode({XS_CREATE_MEMORY_SET, TR_NULL_HANDLE, 0, text, uint16_t(document.size())});
    TreePoolHandle out = TR_NULL_HANDLE;
    TRCurrentContext()->errorCode = 0;
    XSExec(node, &out);
    return TRCurrentContext()->errorCode;
  };
  char path[600];
  ASSERT_TRUE(RTHooks().documentFile("MemDoc", 6, path, sizeof path));
  EXPECT_EQ(std::string(path), db.path() + "/memdoc.txt");
  EXPECT_EQ(create("MemDoc"), 0);
  ASSERT_NE(MSCurrent(), nullptr);
  EXPECT_EQ(MSCurrent()->name, "$memoryset");
  EXPECT_EQ(MSCurrent()->directory, "VirtualDirectory");
  ASSERT_EQ(MSCurrent()->fields.size(), 2u);
  EXPECT_EQ(MSCurrent()->fields[1].name, "age");
  EXPECT_EQ(MSCurrent()->fields[1].typeCode, 3);
  const MemoryDocument *m = MDDocument(MDFind("M!$memoryset"));
  ASSERT_NE(m, nullptr);
  std::string pad(1021, ' ');
  // Each value is padded to 1024 bytes (3 + 1021, 2 + 1022) and a line feed parts the rows. Row 2
  // ends after its name, with no padding for the missing age, so the length is 2048 + 1 + 1024 =
  // 3073. The blanks before "Ann" in the file are gone.
  EXPECT_EQ(std::string(m->buffer, m->length), "Ann" + pad + "30" + std::string(1022, ' ') + "\nAnn" + pad);
  EXPECT_EQ(create("NoFile"), MS_ERR_NOT_LOADED);
  EXPECT_EQ(create("Emp"), MS_ERR_NOT_LOADED);
  EXPECT_EQ(create("Nothing"), MS_ERR_NOT_LOADED);
  // The loaded document outlives the statement that made it, so it is released here.
  MDReleaseAll();
}

}  // namespace
