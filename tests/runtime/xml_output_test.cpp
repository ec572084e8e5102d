// XML escaping, element names, descriptor fields, row tags and the memory
// documents and document files of memory sets.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "runtime/memory/memory_set.h"
#include "temp_dir.h"
#include "runtime/values/values.h"
#include "runtime/io/xml_output.h"

namespace {

// The inputs hold no zero byte, so the same table serves the terminated and the counted function.
// Trailing blanks are dropped, but a text of nothing but blanks keeps one. Tab and newline stay as
// they are, a carriage return becomes a numeric reference and other control bytes become U+FFFD.
TEST(XmlEscape, SpecialCharactersControlBytesAndTrailingBlanks) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a<b & \"c\"", "a&lt;b &amp; &quot;c&quot;"},
      {"it's", "it&apos;s"},
      {"x>y", "x&gt;y"},
      {"ab  ", "ab"},
      {"   ", " "},
      {"", ""},
      {" a ", " a"},
      {"a\rb", "a&#13;b"},
      {std::string("a\x01" "b\x1f", 4), "a&#xFFFD;b&#xFFFD;"},
      {"a\tb\nc", "a\tb\nc"},
      {"\x80\xe9\xff", "\x80\xe9\xff"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(escape_xml(c.in.c_str()), c.out) << c.in;
    EXPECT_EQ(escape_xml_counted(c.in.data(), int(c.in.size())), c.out) << c.in;
  }
  // A zero byte inside a counted text is a control byte too.
  EXPECT_STREQ(escape_xml_counted("a\0b", 3), "a&#xFFFD;b");
}

TEST(XmlEscape, ValuesByTheirLengthOrTheirCount) {
  std::string text = "<a>  ";
  // The length of 5 includes the two trailing blanks, which the escaping then removes.
  ValueDescriptor plain{VAL_CHAR, VAL_STATE_VALUE, 0, 5, reinterpret_cast<uint8_t *>(text.data())};
  EXPECT_STREQ(escape_xml_value(&plain), "&lt;a&gt;");
  // The first two bytes are the count, 3 with the low byte first. The x bytes lie within the
  // length of 6 but beyond the count, and must not show up in the result.
  uint8_t counted[8] = {3, 0, 'a', '&', 'b', 'x', 'x', 'x'};
  ValueDescriptor var{VAL_VARCHAR, VAL_STATE_VALUE, 0, 6, counted};
  EXPECT_STREQ(escape_xml_value(&var), "a&amp;b");
  // A negative length gives a null pointer, not an empty text, so callers have to tell the two
  // apart.
  ValueDescriptor negative{VAL_CHAR, VAL_STATE_VALUE, 0, -1, reinterpret_cast<uint8_t *>(text.data())};
  EXPECT_EQ(escape_xml_value(&negative), nullptr);
}

// A character that can't be in a name is replaced, but a leading digit is kept and gets an
// underscore in front: "2nd" becomes "_2nd". An empty name becomes a single underscore, so there
// is always an element name. Bytes from 0x80 up pass unchanged.
TEST(XmlNames, CharactersANameCannotHoldBecomeUnderscores) {
  struct Case {
    std::string in, out;
  } cases[] = {{"Full name", "Full_name"}, {"2nd", "_2nd"}, {"a<b", "a_b"}, {"name", "name"},
               {"a:b", "a_b"},             {"", "_"},       {"x-1.y", "x-1.y"}, {"\xe9t\xe9", "\xe9t\xe9"}};
  for (const Case &c : cases) EXPECT_EQ(XMLElementName(c.in.data(), c.in.size()), c.out) << c.in;
}

// Fields that the descriptor lacks come back empty. The sixth field ends at the next colon, so
// "Unknown" is not part of it, and a field of 200 characters is cut to 127.
TEST(XmlDescriptor, SplitAtTheFirstFiveColons) {
  XmlDescriptorFields f = XMLSplitDescriptor("UNSTRUCDOC:Line:ALPHA:32000:0:NULLS:Unknown");
  EXPECT_EQ(f.field[0], "UNSTRUCDOC");
  EXPECT_EQ(f.field[1], "Line");
  EXPECT_EQ(f.field[3], "32000");
  EXPECT_EQ(f.field[5], "NULLS");
  XmlDescriptorFields shortOne = XMLSplitDescriptor("Emp:name");
  EXPECT_EQ(shortOne.field[1], "name");
  EXPECT_EQ(shortOne.field[2], "");
  XmlDescriptorFields longField = XMLSplitDescriptor((std::string(200, 'x') + ":y").c_str());
  EXPECT_EQ(longField.field[0].size(), 127u);
}

TEST(XmlRowTags, ANameBetweenBlanksAndAnEmptyName) {
  // The row name is kept between calls, so the test resets it first and again at the end to leave
  // the default "row" for others.
  XMLResetRowTags();
  EXPECT_STREQ(XMLRowStartTag(), "<row>");
  XMLSetRowName("  emp  ", 7);
  EXPECT_STREQ(XMLRowStartTag(), "<emp>");
  EXPECT_STREQ(XMLRowEndTag(), "</emp>");
  // A name of blanks only is ignored and the earlier name stays in force.
  XMLSetRowName("   ", 3);
  EXPECT_STREQ(XMLRowStartTag(), "<emp>");
  XMLSetRowName("my row", 6);
  EXPECT_STREQ(XMLRowEndTag(), "</my_row>");
  XMLResetRowTags();
}

// The simple style uses only the second field of the descriptor and turns it into an element name,
// so the blank becomes an underscore. The column style writes all six fields as content, where
// "E&p" is escaped instead of renamed. The value is escaped in the simple style too.
TEST(XmlColumns, BothStyles) {
  std::string simple;
  XMLAppendColumn(simple, XML_STYLE_SIMPLE, "Emp:Full name:CHAR:10:0:NULLS", "a<b");
  EXPECT_EQ(simple, "\t<Full_name>a&lt;b</Full_name>\n");
  std::string full;
  XMLAppendColumn(full, XML_STYLE_COLUMNS, "E&p:name:CHAR:10:0:NONULLS", "Ann");
  EXPECT_EQ(full,
            "\t<column>\n\t\t<set>E&amp;p</set>\n\t\t<column>name</column>\n\t\t<type>CHAR</type>\n"
            "\t\t<maxlen>10</maxlen>\n\t\t<decimals>0</decimals>\n\t\t<nulls>NONULLS</nulls>\n"
            "\t\t<value>Ann</value>\n\t</column>\n");
}

class MemoryDocumentTest : public ::testing::Test {
 protected:
  // The documents outlive a test. Without the release, the next test would not get handle 12000
  // for its first document, which the fixed handle numbers below rely on.
  void TearDown() override { MDReleaseAll(); }
};

TEST_F(MemoryDocumentTest, HundredSlotsThenEmfileAndReopeningEmptiesTheSlot) {
  // Handles are 12000 plus the slot number, given out in order from the first free slot.
  for (int i = 0; i < MD_SLOTS; ++i) EXPECT_EQ(memory_document_open_write(("d" + std::to_string(i)).c_str()), 12000 + i);
  errno = 0;
  EXPECT_EQ(memory_document_open_write("one more"), -1);
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(memory_document_write(12005, "abc", 3), 3);
  EXPECT_EQ(MDDocument(12005)->length, 3u);
  // A known name is found again even with all slots taken. It returns its old handle, and the
  // three bytes written before are gone.
  EXPECT_EQ(memory_document_open_write("d5"), 12005);
  EXPECT_EQ(MDDocument(12005)->length, 0u);
}

TEST_F(MemoryDocumentTest, BuffersGrowInStepsAndBadHandlesAreEbadf) {
  int h = memory_document_open_write("g");
  std::string block(MD_GROWTH, 'x');
  EXPECT_EQ(memory_document_write(h, "a", 1), 1);
  EXPECT_EQ(MDDocument(h)->capacity, size_t(MD_GROWTH));
  // One byte is already stored, so MD_GROWTH more need MD_GROWTH + 1 bytes, one too many for a
  // single step. The capacity goes to two steps while the length stays exact.
  EXPECT_EQ(memory_document_write(h, block.data(), block.size()), long(block.size()));
  EXPECT_EQ(MDDocument(h)->capacity, size_t(2 * MD_GROWTH));
  EXPECT_EQ(MDDocument(h)->length, size_t(MD_GROWTH + 1));
  // 11999 and 12000 + MD_SLOTS lie just outside the range of handles. 12001 is inside it but has
  // no open document, as only the first slot is in use.
  for (int bad : {0, 11999, 12001, 12000 + MD_SLOTS}) {
    errno = 0;
    EXPECT_EQ(check_memory_file(bad), -1) << bad;
    EXPECT_EQ(errno, EBADF) << bad;
    EXPECT_EQ(memory_document_write(bad, "a", 1), -1) << bad;
  }
}

// A value line in the column layout: row number at 11, descriptor at 41,
// value at 179.
std::string valueLine(int row, const std::string &descriptor, const std::string &value) {
  // Offsets count from 0, so column 11 is offset 10. Each replace puts in as many characters as it
  // takes out, which keeps the line at 178 and the value at column 179. A descriptor cut to 128
  // ends at offset 168, before the value.
  std::string line(178, ' ');
  std::string number = std::to_string(row);
  line.replace(10, number.size(), number);
  line.replace(40, descriptor.size() < 128 ? descriptor.size() : 128, descriptor.substr(0, 128));
  return line + value;
}

TEST_F(MemoryDocumentTest, LoadDocumentGroupsRowsAndCutsLongLines) {
  TempDir dir;
  // Two lines carry row number 1 and form one row with two columns, so four lines give three rows.
  std::string text = valueLine(1, "S:name:CHAR:10:0:NULLS", "   Ann") + "\n" + valueLine(1, "S:age:INT:2:0:NULLS", "30") +
                     "\n" + valueLine(2, "S:name:CHAR:10:0:NULLS", "Bob") + "\n" +
                     valueLine(3, "x", std::string(1100, 'v') + "TAIL") + "\n";
  std::string path = dir.write("doc.txt", text);
  auto rows = load_document(path.c_str());
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->size(), 3u);
  ASSERT_EQ((*rows)[0].size(), 2u);
  EXPECT_EQ((*rows)[0][0].descriptor, "S:name:CHAR:10:0:NULLS");
  // The leading blanks are gone and the value is filled up with blanks to 1024 characters: 3 for
  // "Ann" and 1021 more.
  EXPECT_EQ((*rows)[0][0].value, "Ann" + std::string(1021, ' '));
  EXPECT_EQ((*rows)[0][1].value.substr(0, 3), "30 ");
  // 1204 characters of the line: 1026 of the value, the rest left out.
  EXPECT_EQ((*rows)[2][0].value, std::string(DOC_VALUE_LENGTH, 'v'));
  EXPECT_EQ(load_document((dir.path() + "/missing").c_str()), nullptr);
}

TEST_F(MemoryDocumentTest, FieldsOfAStructuredOrAPlainFirstDescriptor) {
  // The descriptors carry set, name, type, length, decimals and nulls in that order, and
  // MSDescribe reads its fields from them when its second argument is true.
  std::vector<DocumentLine> row(3);
  row[0].descriptor = "S:a_name_longer_than_eighteen:INT:4:2:NONULLS";
  row[1].descriptor = "S:b:ALPHA:7:3:NULLS";
  row[2].descriptor = "S:c:WHATEVER:9:4:NULLS";
  ASSERT_TRUE(MSStructured(row[0].descriptor));
  std::vector<MemorySetField> f = MSDescribe(row, true);
  // The name is cut to its first 18 characters.
  EXPECT_EQ(f[0].name, "a_name_longer_than");
  EXPECT_EQ(f[0].typeCode, 3);
  EXPECT_EQ(f[0].decimals, 2);
  EXPECT_EQ(f[0].nulls, "NONULLS");
  EXPECT_EQ(f[1].typeCode, 8);
  // An unknown type is taken as ALPHA with no decimals, although the descriptor says 4; its length
  // of 9 is kept.
  EXPECT_EQ(f[2].type, "ALPHA");
  EXPECT_EQ(f[2].decimals, 0);
  EXPECT_EQ(f[2].length, 9);
  EXPECT_FALSE(MSStructured("UNSTRUCDOC:Line:ALPHA:32000:0:NULLS:Unknown"));
  // With false the descriptors are not used. Each field is named after its position counted from
  // 0, so the second is "field1", and gets type ALPHA and length 1024.
  std::vector<MemorySetField> plain = MSDescribe(row, false);
  EXPECT_EQ(plain[1].name, "field1");
  EXPECT_EQ(plain[1].type, "ALPHA");
  EXPECT_EQ(plain[1].length, 1024);
  EXPECT_EQ(plain[1].nulls, "NULLS");
}

}  // namespace
