// The record packer against hand-built record images and packed bytes:
// counted and fixed fields, null counted fields, records stored under a
// shorter list, and refused images and packed records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/records/record_packer.h"
#include "storage_fixture.h"
#include "runtime/values/values.h"

namespace {

// A packing list as the compiler leaves it in the tree pool (machine order).
std::vector<uint8_t> packList(std::initializer_list<std::pair<int16_t, int16_t>> fields) {
  std::vector<uint8_t> list(2 + 4 * fields.size());
  int16_t count = int16_t(fields.size());
  std::memcpy(list.data(), &count, 2);
  size_t at = 2;
  for (auto [offset, length] : fields) {
    std::memcpy(list.data() + at, &offset, 2);
    std::memcpy(list.data() + at + 2, &length, 2);
    at += 4;
  }
  return list;
}

class RecordPacker : public StorageTest {
 protected:
  // Image of 77 bytes: a fixed head of 39 bytes ('H'), a counted field of
  // capacity 30 at offset 40 and a fixed 4-byte field at offset 73.
  std::vector<uint8_t> list = packList({{40, -30}, {73, 4}});
  std::vector<uint8_t> image = std::vector<uint8_t>(77, '.');

  void SetUp() override {
    StorageTest::SetUp();
    std::memset(image.data(), 'H', 39);
    image[39] = 1;
    BYTPut16LE(&image[40], 5);
    std::memcpy(&image[42], "hello", 5);
    image[72] = 1;
    std::memcpy(&image[73], "WXYZ", 4);
  }
};

TEST_F(RecordPacker, CountedFieldFollowsTheFixedHeadWithItsUsedBytesOnly) {
  int32_t packed = 0;
  ASSERT_EQ(RCPack(image.data(), int32_t(image.size()), list.data(), &packed), 0);
  ASSERT_EQ(packed, 52);
  std::vector<uint8_t> expected(39, 'H');
  for (uint8_t b : std::initializer_list<uint8_t>{1, 5, 0, 'h', 'e', 'l', 'l', 'o', 1, 'W', 'X', 'Y', 'Z'}) expected.push_back(b);
  EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + packed), expected);
}

TEST_F(RecordPacker, UnpackPutsEachFieldBackAtItsPlace) {
  // Packed bytes written by hand in a buffer whose rest is filler.
  std::vector<uint8_t> buffer(77, RC_FILLER);
  std::memset(buffer.data(), 'H', 39);
  const uint8_t tail[] = {1, 5, 0, 'h', 'e', 'l', 'l', 'o', 1, 'W', 'X', 'Y', 'Z'};
  std::memcpy(&buffer[39], tail, sizeof tail);
  ASSERT_EQ(RCUnpack(buffer.data(), 77, 52, list.data()), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 39), std::string(39, 'H'));
  EXPECT_EQ(buffer[39], 1);
  EXPECT_EQ(BYTGet16LE(&buffer[40]), 5);
  EXPECT_EQ(std::string(buffer.begin() + 42, buffer.begin() + 47), "hello");
  EXPECT_EQ(buffer[72], 1);
  EXPECT_EQ(std::string(buffer.begin() + 73, buffer.end()), "WXYZ");
}

TEST_F(RecordPacker, NullCountedFieldIsStoredWithLengthZeroAndReadsNull) {
  image[39] = 2;
  BYTPut16LE(&image[40], 0x1234);  // whatever the image held
  int32_t packed = 0;
  ASSERT_EQ(RCPack(image.data(), int32_t(image.size()), list.data(), &packed), 0);
  ASSERT_EQ(packed, 39 + 3 + 5);
  const uint8_t tail[] = {2, 0, 0, 1, 'W', 'X', 'Y', 'Z'};
  EXPECT_EQ(std::memcmp(&image[39], tail, sizeof tail), 0);

  std::fill(image.begin() + packed, image.end(), RC_FILLER);
  ASSERT_EQ(RCUnpack(image.data(), 77, packed, list.data()), 0);
  EXPECT_EQ(image[39], 2);
  EXPECT_EQ(BYTGet16LE(&image[40]), 0);
  EXPECT_EQ(image[72], 1);
  EXPECT_EQ(std::string(image.begin() + 73, image.end()), "WXYZ");
}

TEST_F(RecordPacker, FieldAppendedToTheListReadsNull) {
  // Stored under the list of the counted field alone: 39 + 8 bytes.
  auto oldList = packList({{40, -30}});
  int32_t packed = 0;
  ASSERT_EQ(RCPack(image.data(), 72, oldList.data(), &packed), 0);
  ASSERT_EQ(packed, 47);
  std::vector<uint8_t> buffer(image.begin(), image.begin() + packed);
  buffer.resize(77, RC_FILLER);
  ASSERT_EQ(RCUnpack(buffer.data(), 77, packed, list.data()), 0);
  EXPECT_EQ(std::string(buffer.begin() + 42, buffer.begin() + 47), "hello");
  EXPECT_EQ(buffer[72], VAL_STATE_NULL);
}

TEST_F(RecordPacker, PaddingOfAShortRecordIsNotTakenForAnAppendedField) {
  // A one-byte fixed field behind a head of 1: 3 bytes, stored as 8 with
  // filler behind. A counted field appended later reads as null.
  std::vector<uint8_t> buffer = {'K', 1, 'v', RC_FILLER, RC_FILLER, RC_FILLER, RC_FILLER, RC_FILLER};
  buffer.resize(40, RC_FILLER);
  auto newList = packList({{2, 1}, {4, -20}});
  ASSERT_EQ(RCUnpack(buffer.data(), 40, 8, newList.data()), 0);
  EXPECT_EQ(buffer[0], 'K');
  EXPECT_EQ(buffer[1], 1);
  EXPECT_EQ(buffer[2], 'v');
  EXPECT_EQ(buffer[3], VAL_STATE_NULL);
}

TEST_F(RecordPacker, ListOfMoreThanFiftyFieldsRoundTrips) {
  // 60 counted fields of capacity 6 behind a head of 2.
  std::vector<uint8_t> wide(2 + 60 * 9, '.');
  std::vector<uint8_t> listBytes(2 + 4 * 60);
  int16_t count = 60;
  std::memcpy(listBytes.data(), &count, 2);
  for (int i = 0; i < 60; ++i) {
    int16_t offset = int16_t(2 + 9 * i + 1), length = -6;
    std::memcpy(&listBytes[2 + 4 * i], &offset, 2);
    std::memcpy(&listBytes[4 + 4 * i], &length, 2);
    wide[offset - 1] = 1;
    BYTPut16LE(&wide[offset], uint16_t(i % 7));
    for (int k = 0; k < i % 7; ++k) wide[offset + 2 + k] = uint8_t('a' + i % 26);
  }
  std::vector<uint8_t> original = wide;
  int32_t packed = 0;
  ASSERT_EQ(RCPack(wide.data(), int32_t(wide.size()), listBytes.data(), &packed), 0);
  ASSERT_LT(packed, int32_t(wide.size()));
  std::fill(wide.begin() + packed, wide.end(), RC_FILLER);
  ASSERT_EQ(RCUnpack(wide.data(), int32_t(wide.size()), packed, listBytes.data()), 0);
  for (int i = 0; i < 60; ++i) {
    int at = 2 + 9 * i;
    int used = 3 + BYTGet16LE(&original[at + 1]);
    EXPECT_EQ(std::memcmp(&wide[at], &original[at], size_t(used)), 0) << "field " << i;
  }
}

// Packed records that cannot be records of the list: refused with 6004, the
// buffer left as it was.
TEST_F(RecordPacker, ImpossiblePackedRecordsAreRefusedUnchanged) {
  struct Case {
    const char *what;
    int16_t countWord;  // count word of the counted field in the packed bytes
    int32_t room;
    int32_t stored;
  };
  const Case cases[] = {
      {"count longer than the field's place", 31, 77, 77},
      {"negative count", -2, 77, 77},
      {"fields beyond the room", 5, 60, 52},
      {"record cut short within a field", 5, 77, 45},
      {"count running past the stored bytes", 500, 77, 77},
  };
  for (const Case &c : cases) {
    clearOutcome();
    std::vector<uint8_t> buffer(77, RC_FILLER);
    std::memset(buffer.data(), 'H', 39);
    buffer[39] = 1;
    BYTPut16LE(&buffer[40], uint16_t(c.countWord));
    std::memset(&buffer[42], 'x', 31);
    buffer[73] = 1;
    std::vector<uint8_t> before = buffer;
    EXPECT_EQ(RCUnpack(buffer.data(), c.room, c.stored, list.data()), 6004) << c.what;
    EXPECT_EQ(lastRaised(), 6004) << c.what;
    EXPECT_EQ(buffer, before) << c.what;
  }
}

TEST_F(RecordPacker, ImageWhoseCountedFieldOverrunsIsRefusedUnchanged) {
  BYTPut16LE(&image[40], 40);  // runs into the fixed field's place
  std::vector<uint8_t> before = image;
  int32_t packed = 0;
  EXPECT_EQ(RCPack(image.data(), int32_t(image.size()), list.data(), &packed), 6004);
  EXPECT_EQ(lastRaised(), 6004);
  EXPECT_EQ(image, before);

  auto lastField = packList({{40, -30}});
  std::vector<uint8_t> shortImage(image.begin(), image.begin() + 60);
  before = shortImage;
  EXPECT_EQ(RCPack(shortImage.data(), 60, lastField.data(), &packed), 6004);
  EXPECT_EQ(shortImage, before);
}

TEST_F(RecordPacker, EmptyListLeavesTheRecordAsItIs) {
  auto none = packList({});
  std::vector<uint8_t> before = image;
  int32_t packed = 0;
  EXPECT_EQ(RCPack(image.data(), int32_t(image.size()), none.data(), &packed), 0);
  EXPECT_EQ(packed, int32_t(image.size()));
  EXPECT_EQ(RCUnpack(image.data(), 77, 77, none.data()), 0);
  EXPECT_EQ(image, before);
}

}  // namespace
