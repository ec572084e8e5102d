// The agent-to-agent back end's text preparation, host types and scales,
// dates and the finishing of fetched outputs, on exact strings and bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlgateway/agent/agt_backend.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/calllevel/cpi_operations.h"

namespace {

std::string stripped(const std::string &text) {
  std::string t = text;
  AGTStripForClause(t.data());
  // The text is cut in place by a NUL while the string object keeps its old size. Returning
  // c_str() makes a new string that ends at the cut.
  return t.c_str();
}

std::string inList(const std::string &text) {
  std::string t = text;
  // The rewriting has no other buffer, so its result must fit into the old text. The tightest case
  // here is (k=? or k=?), whose 12 characters become the 12 of k IN (!1,!2).
  AGTRewriteInList(t.data());
  return t.c_str();
}

class AGTTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uint8_t *status = nullptr;
    ASSERT_EQ(CPIInit(CPI_SQL_ARENA_SIZE, &status), 0);
    ASSERT_TRUE(AGTCreateShared());
  }
  void TearDown() override {
    // The shared state is released while the arena still exists, the reverse of the order in
    // SetUp.
    AGTReleaseShared();
    CPIFreeArena();
  }
};

}  // namespace

TEST(AGTText, TheForClauseIsCutOutsideLiterals) {
  // The blank before FOR stays in the result. A quote after a backslash does not end the literal,
  // so the "for" in 'it\'s for' is kept, and words that merely begin with FOR are no clause.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"SELECT a FROM t WHERE b = ? AND c = 'for ?' FOR UPDATE OF a",
       "SELECT a FROM t WHERE b = ? AND c = 'for ?' "},
      {"select a from t for update", "select a from t "},
      {"SELECT a FROM t WHERE c = 'it\\'s for' For", "SELECT a FROM t WHERE c = 'it\\'s for' "},
      {"SELECT format, fork FROM t", "SELECT format, fork FROM t"},
      {"SELECT a FROM t WHERE c='x for y'", "SELECT a FROM t WHERE c='x for y'"},
  };
  for (const Case &c : cases) EXPECT_EQ(stripped(c.in), c.out) << c.in;
}

TEST(AGTText, ALeftNestedOrChainOfOneColumnBecomesAnInList) {
  // The form is matched strictly: OR may be in small letters, but irregular blanks, another column
  // or anything behind the chain leave the text as it was. A text left alone keeps its ? marks for
  // the later numbering.
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"SELECT a FROM t WHERE ((id=? OR id=?) OR id=?)", "SELECT a FROM t WHERE id IN (!1,!2,!3)"},
      {"SELECT a FROM t WHERE (id=?or  ID=?)", "SELECT a FROM t WHERE (id=?or  ID=?)"},
      {"SELECT a FROM t WHERE (k=? or k=?)", "SELECT a FROM t WHERE k IN (!1,!2)"},
      // blanks around the equals sign, another column, a missing group, text after the chain
      {"SELECT a FROM t WHERE ((id = ? OR id = ?) OR id = ?)", "SELECT a FROM t WHERE ((id = ? OR id = ?) OR id = ?)"},
      {"SELECT a FROM t WHERE ((id=? OR id=?) OR ix=?)", "SELECT a FROM t WHERE ((id=? OR id=?) OR ix=?)"},
      {"SELECT a FROM t WHERE ((id=? OR id=?)", "SELECT a FROM t WHERE ((id=? OR id=?)"},
      {"SELECT a FROM t WHERE (id=? OR id=?) AND b=1", "SELECT a FROM t WHERE (id=? OR id=?) AND b=1"},
      {"SELECT a FROM t WHERE (id=?)", "SELECT a FROM t WHERE (id=?)"},
      {"SELECT ' WHERE (id=? OR id=?)' FROM t", "SELECT ' WHERE (id=? OR id=?)' FROM t"},
  };
  for (const Case &c : cases) EXPECT_EQ(inList(c.in), c.out) << c.in;
  // One character over the limit of 56: the chain is otherwise in the accepted form, so only the
  // length of the name can stop the rewriting.
  std::string longName(57, 'c');
  std::string t = "SELECT a FROM t WHERE (" + longName + "=? OR " + longName + "=?)";
  EXPECT_EQ(inList(t), t) << "a column name over 56 characters";
}

TEST_F(AGTTextTest, MarkersAreNumberedOutsideLiterals) {
  EXPECT_STREQ(AGTNumberMarkers("SELECT a FROM t WHERE b = ? AND c = 'for ?' ", 1),
               "SELECT a FROM t WHERE b = !1 AND c = 'for ?' ");
  // The escaped quote keeps the literal open, so the mark behind it stays a question mark and
  // takes no number. The next real one is !2.
  EXPECT_STREQ(AGTNumberMarkers("UPDATE t SET a = ?, b = 'x\\'?' WHERE c = ?", 2),
               "UPDATE t SET a = !1, b = 'x\\'?' WHERE c = !2");
  EXPECT_STREQ(AGTNumberMarkers("DELETE FROM t", 0), "DELETE FROM t");
  EXPECT_EQ(AGTWorkBufferSize(), AGT_WORK_BUFFER_SIZE);
}

TEST_F(AGTTextTest, TheWorkBufferGrowsForLongTextsAndManyInputs) {
  // 2000 bytes of text with 150 inputs: 2001 + 300 + 100 bytes asked for.
  std::string text = "INSERT INTO t VALUES (";
  for (int i = 0; i < 150; ++i) text += i ? ",?" : "?";
  text += ")";
  text += std::string(2000 - text.size(), ' ');
  const char *out = AGTNumberMarkers(text.c_str(), 150);
  ASSERT_NE(out, nullptr);
  // The parts are the text with its NUL, 2001, two bytes for each of the 150 inputs, 300, and 100
  // spare: 2401 in all.
  EXPECT_EQ(AGTWorkBufferSize(), 2001 + 300 + 100);
  std::string expected = "INSERT INTO t VALUES (";
  for (int i = 1; i <= 150; ++i) expected += (i > 1 ? ",!" : "!") + std::to_string(i);
  expected += ")";
  EXPECT_EQ(std::string(out).substr(0, expected.size()), expected);
  // A mark grows by the number of its digits, as ? becomes !7 or !150. That is 9 for 1 to 9, 180
  // for 10 to 99 and 153 for 100 to 150.
  EXPECT_EQ(std::strlen(out), text.size() + 9 + 90 * 2 + 51 * 3) << "markers of one, two and three digits";

  // Several hundred inputs of a short text.
  std::string many = "SELECT a FROM t WHERE x IN (";
  for (int i = 0; i < 700; ++i) many += i ? ",?" : "?";
  many += ")";
  out = AGTNumberMarkers(many.c_str(), 700);
  ASSERT_NE(out, nullptr);
  // Here three bytes an input are added. Numbering up to 700 makes the text grow by 9 + 180 + 601
  // * 3 = 1992 bytes, which two bytes each and 100 spare, 1500, would not hold.
  EXPECT_EQ(AGTWorkBufferSize(), int(many.size()) + 1 + 2100);
  EXPECT_NE(std::string(out).find(",!700)"), std::string::npos);
}

TEST(AGTTypes, HostTypesByTheTypeCode) {
  // The index is the type code and the value its host type, so code 10 gives 6 and code 16 gives
  // 8; -1 means the code has none.
  const int16_t expected[34] = {1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 6, 6, -1, -1, 7, 7, 8,
                                8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 2, 2, 2, 4, 4};
  for (int code = 0; code <= 33; ++code) EXPECT_EQ(AGTHostType(code), expected[code]) << code;
  // A code from the thousands up holds type and scale together: 14003 is type 14 with scale 3. The
  // ending 999 is special and gives type 15 with no scale, -1.
  EXPECT_EQ(AGTDecodeType(14003), 14);
  EXPECT_EQ(AGTOutputScale(14003), 3);
  EXPECT_EQ(AGTDecodeType(14999), 15);
  EXPECT_EQ(AGTOutputScale(14999), -1);
  EXPECT_EQ(AGTHostType(14999), HOST_VASTINT);
  EXPECT_EQ(AGTOutputScale(14), -1);
  EXPECT_EQ(AGTOutputScale(10), 0);
}

TEST(AGTTypes, InputScalesFromTheCodeOrTheValue) {
  // Without a scale in the code, it is 14 less the digits before the point: 3.25 gives 13, 12345
  // gives 9 and 0.5 gives 14. 1e15 has 16 such digits and would go below zero, so it stops at 0.
  struct Case {
    int32_t code;
    double value;
    int16_t scale;
  } cases[] = {{14, 3.25, 13}, {14, 0.5, 14}, {14, 12345, 9}, {14, -12345, 9}, {14, 0, 14},
               {14, 1e15, 0},  {14003, 7, 3}, {14999, 7, -1}, {10, 7, 0},       {12, 42, 12}};
  for (const Case &c : cases) EXPECT_EQ(AGTInputScale(c.code, nullptr, &c.value), c.scale) << c.code << " " << c.value;
  double v = 3.25;
  // A negative indicator means null: the value behind it is not used and the scale is 0. With the
  // indicator at 0 the same 3.25 gives 13.
  int16_t null = -1, present = 0;
  EXPECT_EQ(AGTInputScale(15, &null, &v), 0) << "a null value";
  EXPECT_EQ(AGTInputScale(15, &present, &v), 13);
}

TEST(AGTDates, TextToNumberAndBack) {
  // The number is year * 10000 + month * 100 + day, so 2019, 7 and 4 give 20190704. Blanks count
  // as zeros, which makes an entirely blank date 0.
  struct Case {
    const char *text;
    double number;
  } cases[] = {{"2019-07-04", 20190704}, {"2019- 7- 4", 20190704}, {" 999-12-31", 9991231}, {"          ", 0}};
  for (const Case &c : cases) {
    uint8_t data[11] = {};
    std::memcpy(data, c.text, 10);
    AGTDateTextToNumber(data);
    double d = 0;
    std::memcpy(&d, data, 8);
    EXPECT_EQ(d, c.number) << c.text;
  }
  uint8_t data[11];
  // The x filling shows whether all eleven bytes are written: the number covers eight, and the
  // text with its NUL needs three more.
  std::memset(data, 'x', sizeof data);
  double d = 20191231;
  std::memcpy(data, &d, 8);
  AGTDateNumberToText(data);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(data), 11), std::string("2019-12-31\0", 11));
}

TEST(AGTDates, FetchedOutputsAreFinishedByType) {
  // Codes 3 and 31 lose their trailing blanks, 1 and 29 keep them and get just the NUL, and 5 is
  // left untouched. The NUL goes to the position of the length, over the x, so a buffer needs one
  // byte more than its length.
  struct Case {
    int32_t code;
    std::string in;
    int16_t length;
    std::string out;
  } cases[] = {
      {3, "abc   x", 6, std::string("abc\0\0\0\0", 7)},
      {31, "ab  x", 4, std::string("ab\0\0\0", 5)},
      {1, "abc   x", 6, std::string("abc   \0", 7)},
      {29, "ab  x", 4, std::string("ab  \0", 5)},
      {5, std::string("\2\0abxx", 6), 4, std::string("\2\0abxx", 6)},
  };
  for (const Case &c : cases) {
    std::string buffer = c.in;
    AGTFinishOutput(c.code, c.length, reinterpret_cast<uint8_t *>(buffer.data()), nullptr);
    EXPECT_EQ(buffer.substr(0, c.out.size()), c.out) << c.code;
  }
  std::string null = "abc   x";
  int16_t indicator = -1;
  // With a null indicator not even the terminator is written, so the x at position 6 remains.
  AGTFinishOutput(3, 6, reinterpret_cast<uint8_t *>(null.data()), &indicator);
  EXPECT_EQ(null, "abc   x") << "a null output is left alone";
}
