// Message buffers: the bytes of every put, growth, the bounded gets and
// their log lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/io/message_buffer.h"
#include "server_log_fixture.h"

namespace {

// position is the offset of the next byte to write. The first four bytes are left out because they
// are kept for the length, which MsgSend fills in. The buffer must already have a block.
std::vector<uint8_t> fieldBytes(const MessageBuffer &m) {
  return std::vector<uint8_t>(m.base + 4, m.base + m.position);
}

// A buffer holding exactly these bytes as a received message of that length.
void received(MessageBuffer &m, const std::vector<uint8_t> &bytes) {
  // Dropping the old block first lets one buffer serve several cases in a test, each starting from
  // a new block.
  MsgFree(m);
  ASSERT_TRUE(MsgGrow(m, int32_t(bytes.size())));
  std::memcpy(m.base, bytes.data(), bytes.size());
  // The length comes from the size of the vector and not from its first four bytes, so a test may
  // leave those at zero. Reading starts at 4, behind the length field.
  m.length = int32_t(bytes.size());
  m.position = 4;
}

}  // namespace

using MessageBufferTest = ServerLogTest;

TEST_F(MessageBufferTest, PutsWriteBigEndianFields) {
  int16_t i16 = -2;
  int32_t i32 = 0x01020304;
  double d = -2.5;
  const struct {
    const char *name;
    // The lambdas capture nothing, so they convert to a plain function pointer and the table needs
    // no wrapper type.
    bool (*put)(MessageBuffer &);
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"int16 258", [](MessageBuffer &m) { return MsgPutInt16(m, 258); }, {0x01, 0x02}},
      {"int16 -2", [](MessageBuffer &m) { return MsgPutInt16(m, -2); }, {0xFF, 0xFE}},
      {"int32 1", [](MessageBuffer &m) { return MsgPutInt32(m, 1); }, {0, 0, 0, 1}},
      {"int32 -1", [](MessageBuffer &m) { return MsgPutInt32(m, -1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"double 1.0", [](MessageBuffer &m) { return MsgPutDouble(m, 1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"string abc", [](MessageBuffer &m) { return MsgPutString(m, "abc", 3); }, {0, 3, 'a', 'b', 'c'}},
      {"string with its NUL", [](MessageBuffer &m) { return MsgPutString(m, "ab", 3); }, {0, 3, 'a', 'b', 0}},
      {"chars", [](MessageBuffer &m) { return MsgPutChar(m, "xyz", 3); }, {'x', 'y', 'z'}},
  };
  for (const auto &c : cases) {
    // A new buffer for each case keeps the bytes of earlier puts out of the comparison.
    MessageBuffer m;
    ASSERT_TRUE(c.put(m)) << c.name;
    EXPECT_EQ(fieldBytes(m), c.bytes) << c.name;
  }

  MessageBuffer m;
  // These variants take the value by address. The three fields follow each other without padding,
  // 2 + 4 + 8 = 14 bytes; -2.5 is C0 04 followed by six zero bytes.
  ASSERT_TRUE(MsgPutpInt16(m, &i16) && MsgPutpInt32(m, &i32) && MsgPutpDouble(m, &d));
  EXPECT_EQ(fieldBytes(m), (std::vector<uint8_t>{0xFF, 0xFE, 1, 2, 3, 4, 0xC0, 0x04, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MessageBufferTest, FirstPutMakesA1024ByteBlockWithTheFieldAtOffset4) {
  MessageBuffer m;
  EXPECT_EQ(m.base, nullptr);
  ASSERT_TRUE(MsgPutInt16(m, 258));
  ASSERT_NE(m.base, nullptr);
  EXPECT_EQ(m.capacity, 1024);
  EXPECT_EQ(m.position, 6);
  EXPECT_EQ(m.base[4], 0x01);
  EXPECT_EQ(m.base[5], 0x02);
}

TEST_F(MessageBufferTest, GrowthKeepsContentsAndMakesRoom) {
  // A block that is full grows by 1024 bytes for a small field.
  MessageBuffer m;
  // 1020 bytes and the four reserved for the length fill the block of 1024 exactly, so the next
  // put has to grow it.
  std::vector<uint8_t> fill(1020, 0xAB);
  ASSERT_TRUE(MsgPutChar(m, fill.data(), 1020));
  EXPECT_EQ(m.capacity, 1024);
  ASSERT_TRUE(MsgPutInt32(m, 7));
  EXPECT_EQ(m.capacity, 2048);
  EXPECT_EQ(m.base[4], 0xAB);
  EXPECT_EQ(m.base[1023], 0xAB);
  // The int32 starts at offset 1024, and in big-endian order its lowest byte is the last one, at
  // 1027.
  EXPECT_EQ(m.base[1027], 7);

  // A field larger than 1024 bytes grows the block by its own size.
  std::vector<uint8_t> big(3000, 0x5A);
  ASSERT_TRUE(MsgPutChar(m, big.data(), 3000));
  // Only 2048 - 1028 = 1020 bytes are free here, too few for 3000.
  EXPECT_EQ(m.capacity, 2048 + 3000);
  EXPECT_EQ(m.position, 1028 + 3000);

  // The first put of a field of 1024 bytes or more still leaves room for the
  // length field in front of it.
  MessageBuffer fresh;
  std::vector<uint8_t> kb(1024, 0x11);
  ASSERT_TRUE(MsgPutChar(fresh, kb.data(), 1024));
  // Growing by the size of the field alone would give 1024 and leave the last four bytes outside
  // the block.
  EXPECT_GE(fresh.capacity, 1028);
  EXPECT_EQ(fresh.position, 1028);
  EXPECT_EQ(fresh.base[1027], 0x11);
}

// A message built of many small fields grows its block by half at least, so
// that 4 MB of int32 fields take a few dozen reallocations, not thousands of
// copies of all that was put before.
TEST_F(MessageBufferTest, ManySmallPutsGrowTheBlockGeometrically) {
  MessageBuffer m;
  int growths = 0;
  // Starting from 0 makes the first allocation count as a growth too.
  int32_t capacity = 0;
  for (int i = 0; i < (1 << 20); ++i) {
    ASSERT_TRUE(MsgPutInt32(m, i));
    if (m.capacity != capacity) {
      ++growths;
      // Bounds the waste as well as the number of growths. After the first put, position is 8 and
      // the limit 2 * 8 + 1024 = 1040, which a block of 1024 meets.
      EXPECT_LE(int64_t(m.capacity), 2 * int64_t(m.position) + 1024) << "capacity " << m.capacity;
      capacity = m.capacity;
    }
  }
  // Going from 1024 bytes to a little over 4 MB in steps of one half takes about 21 growths, so 40
  // leaves some slack.
  EXPECT_LE(growths, 40);
  // Field i sits at 4 + 4 * i and holds i, so an early field shows that its bytes survived the
  // later moves of the block.
  EXPECT_EQ(BYTGet32BE(m.base + 4 + 4 * 123456), 123456);
}

TEST_F(MessageBufferTest, ResetStartsTheNextMessageBehindTheLength) {
  MessageBuffer m;
  ASSERT_TRUE(MsgPutInt32(m, 1));
  // Reset rewinds position to 4 and keeps the block, so the int16 overwrites the start of the old
  // int32 and position ends at 6.
  MsgReset(m);
  ASSERT_TRUE(MsgPutInt16(m, 9));
  EXPECT_EQ(m.position, 6);
  EXPECT_EQ(m.capacity, 1024);
  EXPECT_EQ(fieldBytes(m), (std::vector<uint8_t>{0, 9}));
}

TEST_F(MessageBufferTest, GetsDecodeHandBuiltBytes) {
  MessageBuffer m;
  // The fields start at offsets 4 (int16), 6 (int32), 10 (double), 18 (string length), 20 (string
  // text), 23 (raw) and 26 (the last two bytes), which ends the message at 28.
  received(m, {0, 0, 0, 28, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0, 3, 'a', 'b', 'c',
               'r', 'a', 'w', '!', '?'});
  int16_t a = 0, n = 0;
  int32_t b = 0;
  double d = 0;
  char text[8] = {};
  char raw[3] = {};
  const uint8_t *inside = nullptr;
  ASSERT_TRUE(MsgGetInt16(m, &a));
  ASSERT_TRUE(MsgGetInt32(m, &b));
  ASSERT_TRUE(MsgGetDouble(m, &d));
  ASSERT_TRUE(MsgGetString(m, &n, text, sizeof text));
  ASSERT_TRUE(MsgGetChar(m, 3, raw));
  ASSERT_TRUE(MsgGetpChar(m, 2, &inside));
  EXPECT_EQ(a, 258);
  EXPECT_EQ(b, -2);
  EXPECT_EQ(d, 1.0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(text, 3), "abc");
  EXPECT_EQ(std::string(raw, 3), "raw");
  // MsgGetpChar copies nothing: it hands out a pointer into the block, which must not be used once
  // that block is freed or moved.
  EXPECT_EQ(inside, m.base + 26);
  EXPECT_EQ(m.position, 28);
  EXPECT_EQ(logText(), "");
}

TEST_F(MessageBufferTest, GetFailsWhenTheFieldWouldEndPastTheMessage) {
  MessageBuffer m;
  received(m, std::vector<uint8_t>(20, 0));
  int32_t v;
  // 17 + 4 = 21 passes the end at 20, so the get fails and position stays. From 16 the field ends
  // exactly at 20, which is allowed.
  m.position = 20 - 3;
  EXPECT_FALSE(MsgGetInt32(m, &v));
  EXPECT_EQ(m.position, 17);
  m.position = 20 - 4;
  EXPECT_TRUE(MsgGetInt32(m, &v));
  EXPECT_EQ(m.position, 20);
  EXPECT_EQ(entries(), (std::vector<std::string>{"E  [Vak] MsgGetInt32. Buffer too short."}));
}

TEST_F(MessageBufferTest, GetIsBoundedByTheMessageNotByTheBlock) {
  MessageBuffer m;
  received(m, {0, 0, 0, 6, 0, 1});
  ASSERT_EQ(m.capacity, 1024);
  int16_t op;
  ASSERT_TRUE(MsgGetInt16(m, &op));
  EXPECT_FALSE(MsgGetInt16(m, &op));  // the stale bytes behind the message are not read
  MessageBuffer empty;
  EXPECT_FALSE(MsgGetInt16(empty, &op));
}

TEST_F(MessageBufferTest, FailedGetsLogTheirTexts) {
  MessageBuffer m;
  received(m, {0, 0, 0, 7, 0, 9, 'x'});
  char buf[16];
  const uint8_t *p;
  int16_t i16, n;
  int32_t i32;
  double d;
  // One byte is left from here, and each of the five gets below asks for two or more. None of them
  // moves position, so they all meet the same shortage.
  m.position = 6;
  EXPECT_FALSE(MsgGetChar(m, 5, buf));
  EXPECT_FALSE(MsgGetpChar(m, 2, &p));
  EXPECT_FALSE(MsgGetInt16(m, &i16));
  EXPECT_FALSE(MsgGetInt32(m, &i32));
  EXPECT_FALSE(MsgGetDouble(m, &d));
  m.position = 4;  // length 9, one byte there
  EXPECT_FALSE(MsgGetString(m, &n, buf, sizeof buf));
  EXPECT_EQ(m.position, 4);
  // The two char gets add a second entry with the length asked for. MsgGetString reads its text
  // through MsgGetChar, so its failure is logged under that name, with length 9.
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "E  [Vak] MsgGetChar. Buffer too short.", "E  [Vak] String length=5.",
                           "E  [Vak] MsgGetpChar. Buffer too short.", "E  [Vak] String length=2.",
                           "E  [Vak] MsgGetInt16. Buffer too short.", "E  [Vak] MsgGetInt32. Buffer too short.",
                           "E  [Vak] MsgGetDouble. Buffer too short.", "E  [Vak] MsgGetChar. Buffer too short.",
                           "E  [Vak] String length=9."}));
}

TEST_F(MessageBufferTest, StringLengthsThatCannotBeHeldAreRefused) {
  MessageBuffer m;
  char area[4];
  int16_t n = 0;
  received(m, {0, 0, 0, 11, 0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e'});  // n = -1
  EXPECT_FALSE(MsgGetString(m, &n, area, sizeof area));
  EXPECT_EQ(m.position, 4);
  // All five bytes are in the message, so it is the size of the area that refuses them.
  received(m, {0, 0, 0, 11, 0, 5, 'a', 'b', 'c', 'd', 'e'});  // 5 bytes into an area of 4
  EXPECT_FALSE(MsgGetString(m, &n, area, sizeof area));
  EXPECT_EQ(m.position, 4);
  // Neither failure hands out the length it read: n keeps its starting value.
  EXPECT_EQ(n, 0);
  const uint8_t *p;
  char raw[1];
  EXPECT_FALSE(MsgGetpChar(m, -1, &p));
  EXPECT_FALSE(MsgGetChar(m, -1, raw));
}

TEST_F(MessageBufferTest, FreeAcceptsAnEmptyBufferAndMoveHandsTheBlockOver) {
  MessageBuffer m;
  MsgFree(m);
  ASSERT_TRUE(MsgPutInt16(m, 1));
  MessageBuffer other(std::move(m));
  // The source gives up its pointer, so the block has one owner and is freed once.
  EXPECT_EQ(m.base, nullptr);
  EXPECT_EQ(other.position, 6);
  MsgFree(other);
  EXPECT_EQ(other.base, nullptr);
  EXPECT_EQ(other.capacity, 0);
}

TEST_F(MessageBufferTest, GrowthThatCannotBeHadFailsTheFirstPutAndIsLogged) {
  MessageBuffer m;
  ASSERT_TRUE(MsgPutInt16(m, 1));
  char byte = 0;
  // The source is a single byte, so the refusal must come before any copying.
  EXPECT_FALSE(MsgPutChar(m, &byte, INT32_MAX - 8));  // beyond what a message can hold
  EXPECT_EQ(m.position, 6);                           // the message built so far stays
  EXPECT_EQ(m.capacity, 1024);
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"E  [Vak] No memory to reallocate message buffer. Errno=12 Msg=Cannot allocate memory"}));
  EXPECT_FALSE(MsgGrow(m, -1));
}
