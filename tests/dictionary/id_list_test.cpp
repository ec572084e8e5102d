// Id lists in a descriptor record: List records of 22 values in the
// directory's descriptor sub-file, their slots while open, and lists
// without storage.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary_fixture.h"
#include "dictionary/objects/id_list.h"
#include "storage/records/record_store.h"

// Every test starts from a set object of its own whose descriptor has been read into a slot, and
// builds its list inside that record. Tests compare the list calls with the stored records, so
// both the result codes and the layout on disk are checked.
class IdListTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    DictObject *set = make("Members", DD_KIND_SET);
    ASSERT_NE(set, nullptr);
    int16_t code = 0;
    slot = DIRReadDescriptor(set, 2, &code);
    ASSERT_NE(slot, nullptr);
    // The list's header lies inside the slot's record, so changes to it reach the disk only when
    // the descriptor is written. A test that reads another descriptor must set both pointers
    // again.
    list = slot->record + 8;
  }
  // Records of the descriptor sub-file (a scan of the root's sub-file 1).
  int storedRecords() {
    ESFILE &f = rootEntry()->descriptorFile;
    // The scan continues from the file's current position, so it is set back first. The sub-file
    // also holds the descriptors of other objects, which is why tests compare with an earlier
    // count and not with a fixed number.
    EIOSetPosition(&f, RecordAddress{});
    int n = 0;
    uint8_t buffer[256];
    RecordAddress at;
    int length = sizeof buffer;
    while (EIONext(&f, &at, buffer, &length) == 0) {
      ++n;
      // The call replaces the length with that of the record read; without the reset, a short
      // record would shrink the room offered for the next one.
      length = sizeof buffer;
    }
    return n;
  }
  // Reads from the cursor to the end, so the list must be open and not yet read from: the cursor
  // has to stand at -1. The closing 3017 tells the normal end from a read that failed.
  std::vector<int32_t> values() {
    std::vector<int32_t> out;
    int16_t code = 0;
    EXPECT_EQ(BYTGet16LE(list + IDL_CURSOR), -1);
    while (uint8_t *place = DDListNext(list, &code)) out.push_back(DDListValue(place));
    EXPECT_EQ(code, 3017);
    return out;
  }
  DescriptorSlot *slot = nullptr;
  uint8_t *list = nullptr;
};

TEST_F(IdListTest, TheTwentyThirdValueStartsASecondRecordAndDeletingOneRemovesIt) {
  int before = storedRecords();
  ASSERT_EQ(DDListCreate(slot, list, 0), 0);
  EXPECT_EQ(storedRecords(), before + 1);
  for (int i = 1; i <= 22; ++i) ASSERT_EQ(DDListAppend(list, i * 10), 0);
  EXPECT_EQ(storedRecords(), before + 1);
  ASSERT_EQ(DDListAppend(list, 230), 0);
  EXPECT_EQ(storedRecords(), before + 2);
  EXPECT_EQ(DDListCount(list), 23);
  ASSERT_EQ(DDListClose(list), 0);
  ASSERT_EQ(DIRWriteDescriptor(slot), 0);

  // The first List record on disk: next address, then 22 values.
  RecordAddress first = RAGet(list + IDL_FIRST);
  uint8_t record[128];
  int length = sizeof record;
  ASSERT_EQ(EIORead(&rootEntry()->descriptorFile, first, record, &length), 0);
  ASSERT_EQ(length, 100);
  RecordAddress second = RAGet(record + IDL_NEXT);
  EXPECT_NE(second.TblockNum, -1);
  EXPECT_EQ(BYTGet32LE(record + 12), 10);
  // Value i, counted from 0, lies at 12 + 4 * i: the last, i = 21, is at 96 and ends the record at
  // byte 100.
  EXPECT_EQ(BYTGet32LE(record + 12 + 21 * 4), 220);
  length = sizeof record;
  ASSERT_EQ(EIORead(&rootEntry()->descriptorFile, second, record, &length), 0);
  EXPECT_EQ(BYTGet32LE(record + IDL_NEXT), -1);
  EXPECT_EQ(BYTGet32LE(record + 12), 230);

  slot->flags |= DD_SLOT_FOR_UPDATE;
  ASSERT_EQ(DDListOpen(slot, list), 0);
  // 50 is in the first record, yet the second one goes: the later values move up, 230 takes the
  // freed last place, and the 22 left fit in one record.
  ASSERT_EQ(DDListDelete(list, 50), 0);
  EXPECT_EQ(DDListCount(list), 22);
  EXPECT_EQ(storedRecords(), before + 1);
  ASSERT_EQ(DDListClose(list), 0);
  // Reopened so that the values come from a fresh cursor, as values() requires.
  ASSERT_EQ(DDListOpen(slot, list), 0);
  std::vector<int32_t> expected;
  for (int i = 1; i <= 23; ++i)
    if (i != 5) expected.push_back(i * 10);
  EXPECT_EQ(values(), expected);
  length = sizeof record;
  ASSERT_EQ(EIORead(&rootEntry()->descriptorFile, first, record, &length), 0);
  EXPECT_EQ(BYTGet32LE(record + IDL_NEXT), -1);
  EXPECT_EQ(DDListClose(list), 0);
}

TEST_F(IdListTest, NextSeekFindAndDeletingTheOnlyValue) {
  ASSERT_EQ(DDListCreate(slot, list, 0), 0);
  int16_t code = 0;
  EXPECT_EQ(DDListNext(list, &code), nullptr);
  EXPECT_EQ(code, 3017);
  for (int32_t v : {7, 8, 7}) ASSERT_EQ(DDListAppend(list, v), 0);
  int position = 0;
  // With 7 stored at positions 0 and 2, the search gives the first.
  EXPECT_EQ(DDListFind(list, 7, &position), 0);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(DDListFind(list, 9, &position), 3019);
  EXPECT_EQ(position, -1);
  uint8_t *place = DDListSeek(list, 2, &code);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(DDListValue(place), 7);
  EXPECT_EQ(DDListSeek(list, 3, &code), nullptr);
  EXPECT_EQ(code, 3017);
  ASSERT_EQ(DDListClose(list), 0);
  EXPECT_EQ(DDListAppend(list, 1), 3014);
  EXPECT_EQ(DDListClose(list), 3014);

  // A list of one value: deleting it keeps the first record.
  uint8_t other[IDL_HEADER_SIZE];
  // The header may also lie outside the descriptor record; the slot is still passed in.
  ASSERT_EQ(DDListCreate(slot, other, 0), 0);
  ASSERT_EQ(DDListAppend(other, 5), 0);
  RecordAddress first = RAGet(other + IDL_FIRST);
  ASSERT_EQ(DDListDelete(other, 5), 0);
  EXPECT_EQ(DDListCount(other), 0);
  EXPECT_EQ(RACompare(RAGet(other + IDL_FIRST), first), 0);
  EXPECT_EQ(DDListDelete(other, 5), 3019);
  ASSERT_EQ(DDListFree(other), 0);
  EXPECT_EQ(RAGet(other + IDL_FIRST).TblockNum, -1);
  // Freeing clears the first address, and such a list no longer opens, unlike one created with
  // IDL_NO_STORAGE.
  EXPECT_EQ(DDListOpen(slot, other), 3016);
}

// Reads behave as on an empty list and changes are refused with 3031, while opening, closing and
// freeing succeed.
TEST_F(IdListTest, AListWithoutStorageNeverTouchesTheFile) {
  int before = storedRecords();
  ASSERT_EQ(DDListCreate(slot, list, IDL_NO_STORAGE), 0);
  int16_t code = 0;
  int position = 0;
  EXPECT_EQ(DDListOpen(slot, list), 0);
  EXPECT_EQ(DDListAppend(list, 1), 3031);
  EXPECT_EQ(DDListDelete(list, 1), 3031);
  EXPECT_EQ(DDListNext(list, &code), nullptr);
  EXPECT_EQ(code, 3017);
  EXPECT_EQ(DDListSeek(list, 0, &code), nullptr);
  EXPECT_EQ(code, 3017);
  EXPECT_EQ(DDListFind(list, 1, &position), 3019);
  EXPECT_EQ(DDListClose(list), 0);
  EXPECT_EQ(DDListFree(list), 0);
  EXPECT_EQ(storedRecords(), before);
  EXPECT_EQ(RAGet(list + IDL_FIRST).TblockNum, -1);
}

TEST_F(IdListTest, OpenListsHoldTheirSlotsAgainstTheRotation) {
  DIRShutdown();
  // Five descriptor slots, few enough for one list to use up. The restart leaves the pointers from
  // SetUp stale, so slot and list are fetched anew.
  ASSERT_EQ(start(20, 5), 0);
  DictObject *set = make("Others", DD_KIND_SET);
  ASSERT_NE(set, nullptr);
  int16_t code = 0;
  slot = DIRReadDescriptor(set, 2, &code);
  list = slot->record + 8;
  ASSERT_EQ(DDListCreate(slot, list, 0), 0);
  // Three records take 66 values and the fourth the other 4.
  for (int i = 0; i < 70; ++i) ASSERT_EQ(DDListAppend(list, i), 0);  // 4 records, 4 slots
  // The descriptor and four List records hold all five slots.
  EXPECT_EQ(DDAllocSlot(rootEntry(), &code), nullptr);
  EXPECT_EQ(code, 3010);
  for (int i = 70; i < 88; ++i) ASSERT_EQ(DDListAppend(list, i), 0);  // the fourth record fills up
  EXPECT_EQ(DDListAppend(list, 88), 3010);  // a fifth record needs a sixth slot
  // 4 * 22 = 88: the refused append has left the count as it was.
  EXPECT_EQ(DDListCount(list), 88);
  ASSERT_EQ(DDListClose(list), 0);
  ASSERT_EQ(DIRWriteDescriptor(slot), 0);
  EXPECT_NE(DDAllocSlot(rootEntry(), &code), nullptr);
}
