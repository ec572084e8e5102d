// The SQL text buffer: block starts, refusals, integers, quoted literals
// per server, joining and a full tree pool.
#include <random>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "gateway_fixture.h"
#include "sqlgateway/sql_text.h"
#include "runtime/memory/tree_pool.h"

namespace {

class TextBufferTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    writeAliases("20 tarvosk ORA1\n21 rizuvav PEER\n");
    ASSERT_EQ(SQLInit(), 0);
    SQLResetText();
  }

  static int16_t append(const std::string &text, uint8_t kind = SQL_TEXT_RAW) {
    return SQLAppendText(kind, text.data(), int16_t(text.size()));
  }
  // The text of each block of the chain.
  static std::vector<std::string> blocks() {
    std::vector<std::string> out;
    for (TreePoolHandle h = SQLTranslation().firstBlock; h != TR_NULL_HANDLE;) {
      const uint8_t *b = static_cast<const uint8_t *>(TRHandleToPtr(h));
      out.emplace_back(reinterpret_cast<const char *>(b + SQL_BLOCK_TEXT));
      h = BYTGetU16LE(b + SQL_BLOCK_NEXT);
    }
    return out;
  }
  // A literal written for the server.
  static std::string literal(int server, const std::string &text, int16_t *rc = nullptr, uint8_t kind = SQL_TEXT_CHAR) {
    SQLResetText();
    SQLTranslation().currentServer = server;
    int16_t r = append(text, kind);
    if (rc) *rc = r;
    return SQLJoinText();
  }
};

}  // namespace

TEST_F(TextBufferTest, LongAppendsStartANewBlockFirst) {
  struct Case {
    std::string before;  // appended first
    size_t length;       // then an append of this many characters
    std::vector<size_t> blockSizes;
  } cases[] = {
      {"", 498, {498}},
      {"", 499, {0, 499}},  // even into an empty block: it stays and adds nothing
      {"", 500, {0, 500}},
      {"abc", 495, {498}},
      {"abc", 496, {3, 496}},
      {std::string(498, 'p'), 1, {498, 1}},
  };
  for (const Case &c : cases) {
    SQLResetText();
    ASSERT_EQ(SQLNewTextBlock(), 0);
    if (!c.before.empty()) {
      ASSERT_EQ(append(c.before), 0);
    }
    std::string text(c.length, 'x');
    ASSERT_EQ(append(text), 0) << c.length;
    std::vector<size_t> sizes;
    for (const std::string &b : blocks()) sizes.push_back(b.size());
    EXPECT_EQ(sizes, c.blockSizes) << c.before.size() << " + " << c.length;
    EXPECT_EQ(SQLJoinText(), c.before + text);
  }
}

TEST_F(TextBufferTest, RefusalsAndEmptyAppends) {
  ASSERT_EQ(append("select "), 0);
  EXPECT_EQ(append(std::string(501, 'x')), 8237);
  EXPECT_EQ(append(std::string(501, 'x'), SQL_TEXT_CHAR), 8237);
  EXPECT_EQ(SQLAppendText(SQL_TEXT_RAW, "abc", 0), 0);
  EXPECT_EQ(SQLAppendText(SQL_TEXT_RAW, "abc", -4), 0);
  EXPECT_EQ(SQLJoinText(), "select ");
  EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(TextBufferTest, IntegersAreWrittenWithATrailingBlank) {
  for (int32_t v : {42, -7, 0, 2147483647}) {
    SQLResetText();
    ASSERT_EQ(SQLAppendText(SQL_TEXT_INTEGER, &v, 4), 0);
    EXPECT_EQ(SQLJoinText(), std::to_string(v) + " ");
  }
  // A number that does not fit the rest of the block goes whole into the next.
  SQLResetText();
  ASSERT_EQ(append(std::string(494, 'a')), 0);
  int32_t big = -2000000000;
  ASSERT_EQ(SQLAppendText(SQL_TEXT_INTEGER, &big, 4), 0);
  EXPECT_EQ(blocks(), (std::vector<std::string>{std::string(494, 'a'), "-2000000000 "}));
}

TEST_F(TextBufferTest, RandomPiecesJoinBackExactly) {
  std::mt19937 random(20261217);
  std::string all;
  for (int i = 0; i < 2000; ++i) all += char('a' + random() % 26);
  for (size_t at = 0; at < all.size();) {
    size_t n = std::min<size_t>(1 + random() % 120, all.size() - at);
    ASSERT_EQ(SQLAppendText(SQL_TEXT_RAW, all.data() + at, int16_t(n)), 0);
    at += n;
  }
  EXPECT_EQ(SQLJoinText(), all);
  EXPECT_EQ(TRHandlePage(SQLTranslation().firstBlock), TR_PAGES - 1) << "blocks live in the persistent region";
  for (const std::string &b : blocks()) EXPECT_LE(b.size(), 498u);
  EXPECT_GE(blocks().size(), 5u);
}

TEST_F(TextBufferTest, QuotedLiteralsPerServer) {
  ASSERT_EQ(SRVKindCode(20, "mysql"), 5);
  struct Case {
    int server;
    std::string text;
    std::string written;  // "" with rc 8237
  } cases[] = {
      {1, "O'Neil", "'O''Neil'"},
      {16, "O'Neil", "'O''Neil'"},
      {16, "a\\b", ""},               // JDBC, kind not known yet: a backslash cannot be written
      {20, "a\\b'c", "'a\\\\b''c'"},  // mysql: backslashes doubled too
      {15, "O'Neil", "'O\\27Neil'"},  // the agent: our lexer's escapes, nothing doubled
      {21, "50% #1 a\\b\n\t", "'50\\25 \\231 a\\5Cb\\0A\\09'"},
      {15, "plain text", "'plain text'"},
      {1, "", ""},
  };
  for (const Case &c : cases) {
    int16_t rc = -1;
    std::string got = literal(c.server, c.text, &rc);
    if (c.written.empty() && !c.text.empty()) {
      EXPECT_EQ(rc, 8237) << c.server << " " << c.text;
      EXPECT_EQ(got, "") << c.server << " " << c.text;
    } else {
      EXPECT_EQ(rc, 0) << c.server << " " << c.text;
      EXPECT_EQ(got, c.written) << c.server << " " << c.text;
    }
  }
  EXPECT_EQ(literal(1, "it's", nullptr, SQL_TEXT_ALPHA), "'it''s'");
  // Once the JDBC server has reported a product, standard quoting.
  ASSERT_EQ(SRVKindCode(16, "postgres"), 2);
  EXPECT_EQ(literal(16, "a\\b"), "'a\\b'");
}

TEST_F(TextBufferTest, LiteralsNeverCrossABlock) {
  int16_t rc = 0;
  // 498 characters: the quotes make 500, a block of their own.
  EXPECT_EQ(literal(1, std::string(498, 'q'), &rc).size(), 500u);
  EXPECT_EQ(rc, 0);
  // 300 apostrophes double to 600: refused, nothing written.
  EXPECT_EQ(literal(1, std::string(300, '\''), &rc), "");
  EXPECT_EQ(rc, 8237);
  EXPECT_EQ(literal(15, std::string(200, '#'), &rc), "") << "escapes make 600";
  EXPECT_EQ(rc, 8237);
  // A literal that does not fit behind the text before it starts a block.
  SQLResetText();
  SQLTranslation().currentServer = 1;
  ASSERT_EQ(append(std::string(400, 'w')), 0);
  ASSERT_EQ(append(std::string(50, '\''), SQL_TEXT_CHAR), 0);
  ASSERT_EQ(append(std::string(40, 'v')), 0);
  std::vector<std::string> b = blocks();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], std::string(400, 'w'));
  EXPECT_EQ(b[1], "'" + std::string(100, '\'') + "'" + std::string(40, 'v'));
}

TEST_F(TextBufferTest, FullTreePoolGives5002) {
  // Front 1 stands on page 126, so the persistent region has page 127 only.
  TRSetFront(1, TRMakeHandle(126, 8));
  std::string piece(400, 'z');
  int16_t rc = 0;
  int appended = 0;
  while ((rc = append(piece)) == 0) ++appended;
  EXPECT_EQ(rc, 5002);
  EXPECT_EQ(appended, TR_PAGE_SIZE / 504);
  EXPECT_EQ(SQLJoinText(), [&] {
    std::string s;
    for (int i = 0; i < appended; ++i) s += piece;
    return s;
  }());
  EXPECT_EQ(SQLNewTextBlock(), 5002);
}
