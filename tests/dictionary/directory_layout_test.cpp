// The stored records of a directory file against hand-built bytes, and the
// root directory template as the generator's first stage writes it (the
// build's template, with the definition sets, in definition_sets_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary_fixture.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/objects/id_list.h"
#include "storage/records/record_store.h"

namespace {


}  // namespace

// Pins down the stored form of directory records, first in memory and then in a generated file.
// The layout tests fill a structure, write it with the DIRPut functions and compare with bytes
// spelled out by hand; headers and index entries are also read back, including damaged ones. The
// template test follows the stored addresses from index entry to descriptor to list record,
// without starting the dictionary.
TEST(DirectoryLayout, HeaderBytes) {
  DirHeader h;
  std::memcpy(h.name, "SALES", 5);
  h.nameLength = 5;
  h.objectCount = 3;
  h.rootMark = -1;
  // The two bytes differ, so a swapped byte order would show: 2, 1 in the file.
  h.directoryNumber = 0x0102;
  // 62001 is 0xF231, above the signed 16-bit range, and has to come back as a positive number.
  h.nextSequence = 62001;
  h.nameCounter = 65535;
  h.nextFileNumber = 100;
  h.changeLogSequence = 0x01020304;
  uint8_t out[40];
  DIRPutHeader(out, h);
  std::vector<uint8_t> expected =
      DictBytes({'S', 'A', 'L', 'E', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 0xFF, 0xFF, 40, 0, 2, 1,
         0x31, 0xF2, 0xFF, 0xFF, 100, 0, 0, 0, 4, 3, 2, 1});
  EXPECT_EQ(std::vector<uint8_t>(out, out + 40), expected);
  DirHeader back = DIRGetHeader(expected.data(), 40);
  EXPECT_EQ(back.nextSequence, 62001);
  EXPECT_EQ(back.changeLogSequence, 0x01020304);
  EXPECT_EQ(back.rootMark, -1);
  // A short record reads its missing bytes as 0; a wild name length is cut.
  expected[18] = 200;
  // The change-log number lies in bytes 36 to 39, so a length of 36 ends just before it. The name
  // length of 200 set above comes back as 18, the size of the name's place.
  DirHeader shortOne = DIRGetHeader(expected.data(), 36);
  EXPECT_EQ(shortOne.changeLogSequence, 0);
  EXPECT_EQ(shortOne.nameLength, 18);
}

TEST(DirectoryLayout, IndexEntryBytes) {
  DictObject o;
  o.kind = 4;
  o.subkind = 3;
  o.id = 0x00650003;
  o.owner = 0x00650001;
  o.descriptorAddress.TblockNum = 7;
  o.descriptorAddress.TOffset = 2;
  o.nameLength = 4;
  std::memcpy(o.name, "Cust", 5);
  // 22 fixed bytes, 4 of the name and 2 zero bytes.
  ASSERT_EQ(DIRIndexEntrySize(o), 28);
  uint8_t out[28];
  DIRPutIndexEntry(out, o);
  std::vector<uint8_t> expected = DictBytes({4, 3, 0, 0, 3, 0, 0x65, 0, 1, 0, 0x65, 0, 7, 0, 0, 0, 2, 0, 0, 0, 4, 0,
                                     'C', 'u', 's', 't', 0, 0});
  EXPECT_EQ(std::vector<uint8_t>(out, out + 28), expected);
  DictObject back;
  ASSERT_TRUE(DIRGetIndexEntry(expected.data(), 28, &back));
  EXPECT_EQ(back.id, o.id);
  EXPECT_STREQ(back.name, "Cust");
  // Entries too short for their name, or with no name, are refused.
  EXPECT_FALSE(DIRGetIndexEntry(expected.data(), 24, &back));
  expected[20] = 0;
  EXPECT_FALSE(DIRGetIndexEntry(expected.data(), 28, &back));
  // 19 is one more than a name may have, and the name would also run past the 28 bytes given.
  expected[20] = 19;
  EXPECT_FALSE(DIRGetIndexEntry(expected.data(), 28, &back));
}

TEST(DirectoryLayout, DirectoryDescriptorBytes) {
  // Cleared first, because the comparison covers all 40 bytes, those the writer does not set
  // included.
  uint8_t r[40] = {};
  DirDescriptor d;
  d.origin = 2;
  d.fileNumber = 101;
  d.directoryNumber = 101;
  d.readOnly = 1;
  d.ownerUser = 5;
  d.ownerGroup = 6;
  d.access = 7;
  DIRPutDirDescriptor(r, d);
  uint8_t expected[40] = {};
  expected[0] = 2;
  expected[8] = 101;
  expected[32] = 101;
  expected[34] = 1;
  expected[36] = 5;
  expected[37] = 6;
  expected[38] = 7;
  EXPECT_EQ(std::memcmp(r, expected, 40), 0);
}

// The dictionary stays closed, so the file is read just as the generator left it.
class RootTemplateTest : public DictionaryTest {
 protected:
  RootTemplateTest() { startAtSetUp = false; }
};

TEST_F(RootTemplateTest, RecordsOfTheTemplate) {
  ESFILE h, x, d;
  ASSERT_EQ(EIOOpen("vak0001", 2, 0, &h), 0);
  ASSERT_EQ(EIOOpen("vak0001", 0, 0, &x), 0);
  ASSERT_EQ(EIOOpen("vak0001", 1, 0, &d), 0);
  uint8_t buffer[128];
  RecordAddress at;
  int length = sizeof buffer;
  ASSERT_EQ(EIONext(&h, &at, buffer, &length), 0);
  std::vector<uint8_t> header = DictBytes({'V', 'A', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 1, 0, 1, 0,
                                   40, 0, 1, 0, 2, 0, 101, 0, 100, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + length), header);
  EXPECT_EQ(EIONext(&h, &at, buffer, &length), 2003);  // the only record

  // The length holds the size of the last record read, 40, and has to be the buffer's capacity
  // again before the next read.
  length = sizeof buffer;
  ASSERT_EQ(EIONext(&x, &at, buffer, &length), 0);
  ASSERT_EQ(length, 27);
  // kind 3, subkind 2, id 65537, owner 2 (the session's link), descriptor address, "VAK".
  std::vector<uint8_t> entry(buffer, buffer + 12);
  EXPECT_EQ(entry, DictBytes({3, 2, 0, 0, 1, 0, 1, 0, 2, 0, 0, 0}));
  EXPECT_EQ(BYTGet16LE(buffer + 20), 3);
  // Four bytes are compared, so the zero byte after the name is checked as well.
  EXPECT_EQ(std::memcmp(buffer + 22, "VAK", 4), 0);
  RecordAddress descriptorAt = RAGet(buffer + 12);

  length = sizeof buffer;
  ASSERT_EQ(EIORead(&d, descriptorAt, buffer, &length), 0);
  ASSERT_EQ(length, 40);
  EXPECT_EQ(buffer[0], 1);  // system object
  EXPECT_EQ(BYTGet16LE(buffer + 8), 1);
  EXPECT_EQ(BYTGet16LE(buffer + 32), 1);
  EXPECT_EQ(buffer[38], 7);
  // The used-file-number list: a stored list, empty, with one List record.
  EXPECT_EQ(buffer[12 + IDL_MODE], 0);
  EXPECT_EQ(BYTGet16LE(buffer + 12 + IDL_COUNT), 0);
  RecordAddress listAt = RAGet(buffer + 12 + IDL_FIRST);
  // A block number of -1 would mean no record. The list is empty and still has its first record,
  // whose next address of -1 ends the chain.
  ASSERT_NE(listAt.TblockNum, -1);
  uint8_t list[128];
  length = sizeof list;
  ASSERT_EQ(EIORead(&d, listAt, list, &length), 0);
  EXPECT_EQ(length, 100);
  EXPECT_EQ(BYTGet32LE(list + IDL_NEXT), -1);
  EIOClose(&h);
  EIOClose(&x);
  EIOClose(&d);

  // Opening index 20 of the root with a four-byte key shows that the template already has it.
  ValueDescriptor key{};
  key.type = 5;
  key.state = 1;
  key.length = 4;
  BTHandle index;
  ASSERT_EQ(BTOpen("vak0001", 20, key, 0, &index), 0);
  EXPECT_EQ(BTClose(&index), 0);
}
