// Record writes and reads through a real record sub-file: the bytes stored
// for packed and enciphered records (checked against hand-built bytes), the
// 8-byte minimum, fields appended to a list, long records, and the caller's
// image and buffer left unchanged on success and on failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/records/record_cipher.h"
#include "storage/records/record_io.h"
#include "storage/records/record_packer.h"
#include "storage/records/record_store.h"
#include "storage/storage_engine.h"
#include "storage_fixture.h"
#include "runtime/values/values.h"
#include "runtime/memory/tree_pool.h"

namespace {

// A packing list copied into the tree pool (machine-order words).
TreePoolHandle poolList(std::initializer_list<std::pair<int16_t, int16_t>> fields) {
  std::vector<uint8_t> list(2 + 4 * fields.size());
  int16_t count = int16_t(fields.size());
  std::memcpy(list.data(), &count, 2);
  size_t at = 2;
  for (auto [offset, length] : fields) {
    std::memcpy(list.data() + at, &offset, 2);
    std::memcpy(list.data() + at + 2, &length, 2);
    at += 4;
  }
  return TRAllocCopy(list.data(), int32_t(list.size()));
}

class RecordIO : public StorageTest {
 protected:
  ESFILE file;
  bool opened = false;

  void SetUp() override {
    StorageTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    start();
    RCCipherInit("VAKKEY2024");
  }
  void TearDown() override {
    if (opened) EIOClose(&file);
    StorageTest::TearDown();
  }

  // Opens sub-file 1 of a new database file, its cipher flag as given.
  void open(bool enciphered) {
    std::string p = makeFile("rec.vak");
    if (enciphered) poke(p, 976, std::string("\1\0", 2));
    ASSERT_EQ(EIOOpen(p.c_str(), 1, 2, &file), 0);
    opened = true;
    ASSERT_EQ(file.CryptFlag, enciphered ? 1 : 0);
  }

  // The bytes stored for the record, read past the packer and the cipher.
  std::vector<uint8_t> stored(const RecordAddress &a, int room = 4000) {
    std::vector<uint8_t> b(static_cast<size_t>(room));
    int n = room;
    EXPECT_EQ(EIORead(&file, a, b.data(), &n), 0);
    b.resize(size_t(n));
    return b;
  }

  // Image of 77 bytes: head of 39 'H', counted field of capacity 30 at
  // offset 40 holding "hello", fixed 4-byte field "WXYZ" at offset 73.
  static std::vector<uint8_t> sampleImage() {
    std::vector<uint8_t> image(77, '.');
    std::memset(image.data(), 'H', 39);
    image[39] = 1;
    BYTPut16LE(&image[40], 5);
    std::memcpy(&image[42], "hello", 5);
    image[72] = 1;
    std::memcpy(&image[73], "WXYZ", 4);
    return image;
  }
  static std::vector<uint8_t> samplePacked() {
    std::vector<uint8_t> b(39, 'H');
    for (uint8_t x : std::initializer_list<uint8_t>{1, 5, 0, 'h', 'e', 'l', 'l', 'o', 1, 'W', 'X', 'Y', 'Z'}) b.push_back(x);
    return b;
  }
  // The fields of the sample image as a reader sees them.
  static void expectSampleFields(const std::vector<uint8_t> &b) {
    EXPECT_EQ(std::string(b.begin(), b.begin() + 39), std::string(39, 'H'));
    EXPECT_EQ(b[39], 1);
    EXPECT_EQ(BYTGet16LE(&b[40]), 5);
    EXPECT_EQ(std::string(b.begin() + 42, b.begin() + 47), "hello");
    EXPECT_EQ(b[72], 1);
    EXPECT_EQ(std::string(b.begin() + 73, b.begin() + 77), "WXYZ");
  }
};

TEST_F(RecordIO, PackedRecordIsStoredWithItsUsedBytesAndReadBackInPlace) {
  open(false);
  TreePoolHandle list = poolList({{40, -30}, {73, 4}});
  std::vector<uint8_t> image = sampleImage(), before = image;
  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, image.data(), 77, list, 1), 0);
  EXPECT_EQ(image, before);
  EXPECT_EQ(stored(a), samplePacked());

  std::vector<uint8_t> buffer(77, 'z');
  int32_t length = 77;
  ASSERT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, list, 1), 0);
  EXPECT_EQ(length, 52);
  expectSampleFields(buffer);

  // The next record of a scan comes the same way, with its address.
  RecordAddress scan;
  std::vector<uint8_t> next(77, 'z');
  length = 77;
  ASSERT_EQ(RCReadRecord(&file, &scan, next.data(), &length, list, 0), 0);
  EXPECT_EQ(scan.TblockNum, a.TblockNum);
  EXPECT_EQ(scan.TOffset, a.TOffset);
  expectSampleFields(next);
}

TEST_F(RecordIO, ShortPackedRecordIsStoredAsEightBytes) {
  open(false);
  TreePoolHandle list = poolList({{2, 1}});
  const uint8_t image[] = {'K', 1, 'v', 'a', 'b', 'c', 'd', 'e', 'f', 'g'};  // 3 bytes used
  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, image, 3, list, 1), 0);
  EXPECT_EQ(stored(a), (std::vector<uint8_t>{'K', 1, 'v', 2, 2, 2, 2, 2}));
  // Without a list the record is stored as it is, however short.
  ASSERT_EQ(RCWriteRecord(&file, &a, image, 3, TR_NULL_HANDLE, 1), 0);
  EXPECT_EQ(stored(a), (std::vector<uint8_t>{'K', 1, 'v'}));
}

TEST_F(RecordIO, EncipheredRecordIsTheCipherOfThePackedBytes) {
  open(true);
  TreePoolHandle list = poolList({{40, -30}, {73, 4}});
  std::vector<uint8_t> image = sampleImage(), before = image;
  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, image.data(), 77, list, 1), 0);
  EXPECT_EQ(image, before);
  std::vector<uint8_t> expected = samplePacked();
  RCCipher(expected.data(), int32_t(expected.size()));
  EXPECT_EQ(stored(a), expected);

  std::vector<uint8_t> buffer(77, 0);
  int32_t length = 77;
  ASSERT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, list, 1), 0);
  expectSampleFields(buffer);

  // Unpacked and enciphered: the whole image goes through the cipher.
  ASSERT_EQ(RCWriteRecord(&file, &a, image.data(), 77, TR_NULL_HANDLE, 1), 0);
  expected = image;
  RCCipher(expected.data(), 77);
  EXPECT_EQ(stored(a), expected);
  length = 77;
  ASSERT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, TR_NULL_HANDLE, 1), 0);
  EXPECT_EQ(buffer, image);
}

TEST_F(RecordIO, RecordStoredUnderAShorterListReadsItsNewFieldsNull) {
  open(true);
  TreePoolHandle oldList = poolList({{40, -30}});
  TreePoolHandle newList = poolList({{40, -30}, {73, 4}});
  std::vector<uint8_t> image = sampleImage();
  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, image.data(), 72, oldList, 1), 0);
  std::vector<uint8_t> buffer(77, 'z');
  int32_t length = 77;
  ASSERT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, newList, 1), 0);
  EXPECT_EQ(length, 47);
  EXPECT_EQ(std::string(buffer.begin() + 42, buffer.begin() + 47), "hello");
  EXPECT_EQ(buffer[72], VAL_STATE_NULL);
  EXPECT_EQ(std::string(buffer.begin() + 73, buffer.end()), std::string(4, '\2'));
}

TEST_F(RecordIO, LongRecordLeavesTheCallersImageAsItWasAlsoWhenTheStoreFails) {
  open(true);
  // 2000 bytes: head of 10, a counted field of capacity 1000 holding 300
  // bytes at offset 11, a fixed field of 985 bytes at offset 1015.
  TreePoolHandle list = poolList({{11, -1000}, {1015, 985}});
  std::vector<uint8_t> image(2000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 13 + 1);
  image[10] = 1;
  BYTPut16LE(&image[11], 300);
  image[1014] = 1;
  const std::vector<uint8_t> before = image;

  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, image.data(), 2000, list, 1), 0);
  EXPECT_EQ(image, before);
  std::vector<uint8_t> raw = stored(a);
  ASSERT_EQ(raw.size(), size_t(10 + 303 + 986));
  RCCipher(raw.data(), int32_t(raw.size()));
  EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.begin() + 313), std::vector<uint8_t>(image.begin(), image.begin() + 313));
  EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 313, raw.end()), std::vector<uint8_t>(image.begin() + 1014, image.end()));

  std::vector<uint8_t> buffer(2000, 0);
  int32_t length = 2000;
  ASSERT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, list, 1), 0);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 313), std::vector<uint8_t>(image.begin(), image.begin() + 313));
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 1014, buffer.end()), std::vector<uint8_t>(image.begin() + 1014, image.end()));

  // A rewrite at an address that holds no record fails; the image stays.
  RecordAddress nowhere{a.TblockNum, int16_t(a.TOffset + 5)};
  EXPECT_NE(RCWriteRecord(&file, &nowhere, image.data(), 2000, list, 0), 0);
  EXPECT_EQ(image, before);
}

TEST_F(RecordIO, FailedReadLeavesTheBufferAndLengthAsTheyWere) {
  open(false);
  TreePoolHandle list = poolList({{40, -30}, {73, 4}});
  // A stored record whose count word claims 500 bytes cannot be a record of the list.
  std::vector<uint8_t> bad = sampleImage();
  BYTPut16LE(&bad[40], 500);
  RecordAddress a;
  ASSERT_EQ(RCWriteRecord(&file, &a, bad.data(), 77, TR_NULL_HANDLE, 1), 0);

  std::vector<uint8_t> buffer(77, 'z');
  const std::vector<uint8_t> before = buffer;
  int32_t length = 77;
  clearOutcome();
  EXPECT_EQ(RCReadRecord(&file, &a, buffer.data(), &length, list, 1), 6004);
  EXPECT_EQ(lastRaised(), 6004);
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(length, 77);

  RecordAddress nowhere{a.TblockNum, int16_t(a.TOffset + 3)};
  EXPECT_NE(RCReadRecord(&file, &nowhere, buffer.data(), &length, list, 1), 0);
  EXPECT_EQ(buffer, before);
  EXPECT_EQ(length, 77);
}

TEST_F(RecordIO, ImageThatDoesNotHoldItsFieldsIsNotStored) {
  open(false);
  TreePoolHandle list = poolList({{40, -30}, {73, 4}});
  std::vector<uint8_t> image = sampleImage();
  BYTPut16LE(&image[40], 200);
  const std::vector<uint8_t> before = image;
  RecordAddress a;
  EXPECT_EQ(RCWriteRecord(&file, &a, image.data(), 77, list, 1), 6004);
  EXPECT_EQ(image, before);
  RecordAddress scan;
  std::vector<uint8_t> buffer(77);
  int32_t length = 77;
  EXPECT_EQ(RCReadRecord(&file, &scan, buffer.data(), &length, TR_NULL_HANDLE, 0), 2003);  // nothing stored
}

}  // namespace
