// Storing a server statement's text: the text buffers joined (16000
// characters at most), long strings in linked chunks of 4068 bytes, the
// empty text, and a full tree pool.
#include <random>
#include <string>

#include "gateway_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

namespace {

class StatementTextTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    SQLResetText();
  }
  // Writes n characters into the text buffers in appends of at most 400.
  static void fill(size_t n, char c = 'q') {
    for (size_t done = 0; done < n;) {
      std::string piece(std::min<size_t>(400, n - done), c);
      ASSERT_EQ(SQLAppendText(SQL_TEXT_RAW, piece.data(), int16_t(piece.size())), 0);
      done += piece.size();
    }
  }
  static const uint8_t *at(TreePoolHandle h) { return static_cast<const uint8_t *>(TRHandleToPtr(h)); }
};

}  // namespace

TEST_F(StatementTextTest, AtMost16000CharactersAreStored) {
  struct Case {
    size_t length;
    int16_t rc;
  } cases[] = {{16000, 0}, {16001, 8212}, {15999, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.length);
    fill(c.length);
    TreePoolHandle text = TR_NULL_HANDLE;
    int16_t length = -1;
    EXPECT_EQ(SQLStoreText(&text, &length), c.rc);
    // The buffers are emptied either way.
    EXPECT_EQ(SQLTranslation().firstBlock, TR_NULL_HANDLE);
    EXPECT_EQ(SQLJoinText(), "");
    if (c.rc != 0) {
      EXPECT_EQ(text, TR_NULL_HANDLE);
      continue;
    }
    EXPECT_EQ(length, int16_t(c.length));
    std::string back;
    ASSERT_TRUE(SQLReadChunks(text, length + 1, &back));
    EXPECT_EQ(back, std::string(c.length, 'q') + '\0');
  }
}

TEST_F(StatementTextTest, LongStringsAreLinkedChunks) {
  std::mt19937 random(92);
  std::string bytes(2 * 4068 + 17, '\0');
  for (char &b : bytes) b = char(random());
  TreePoolHandle first = SQLStoreChunks(bytes.data(), int32_t(bytes.size()));
  ASSERT_NE(first, TR_NULL_HANDLE);
  // Three link nodes, each {chunk, next}; the chunks hold 4068, 4068 and 17 bytes.
  size_t offset = 0;
  TreePoolHandle link = first;
  for (size_t n : {4068u, 4068u, 17u}) {
    ASSERT_NE(link, TR_NULL_HANDLE);
    const uint8_t *l = at(link);
    const uint8_t *chunk = at(BYTGetU16LE(l));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(chunk), n), bytes.substr(offset, n));
    offset += n;
    link = BYTGetU16LE(l + 2);
  }
  EXPECT_EQ(link, TR_NULL_HANDLE);
  std::string back;
  ASSERT_TRUE(SQLReadChunks(first, int32_t(bytes.size()), &back));
  EXPECT_EQ(back, bytes);
  // A length that needs a chunk more than the chain holds is not read past its end.
  EXPECT_FALSE(SQLReadChunks(first, int32_t(bytes.size()) + 4068, &back));
}

TEST_F(StatementTextTest, NoTextIsOneNulByte) {
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t length = -1;
  ASSERT_EQ(SQLStoreText(&text, &length), 0);
  EXPECT_EQ(length, 0);
  ASSERT_NE(text, TR_NULL_HANDLE);
  const uint8_t *chunk = at(BYTGetU16LE(at(text)));
  EXPECT_EQ(chunk[0], 0);
  EXPECT_EQ(BYTGetU16LE(at(text) + 2), TR_NULL_HANDLE);
}

TEST_F(StatementTextTest, FullTreePoolGives8212) {
  fill(5000);
  // The statement region meets the persistent region's pages: no chunk fits.
  TRSetFront(1, TRMakeHandle(126, 8));
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t length = -1;
  EXPECT_EQ(SQLStoreText(&text, &length), 8212);
  EXPECT_EQ(SQLJoinText(), "");
}
