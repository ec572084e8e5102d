// The list of used user file numbers, the system record's counters and the
// creation of an object's database file.
#include <gtest/gtest.h>

#include "dictionary_fixture.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/objects/id_list.h"

TEST_F(DictionaryTest, FileNumbersFromTheCounterThePendingAndTheRequest) {
  int16_t code = 0;
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 100);
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 101);
  EXPECT_EQ(DDAllocFileNumber(&code, 500), 500);
  EXPECT_EQ(code, 0);
  // A requested number already in use, or one below 100: refused with 3041.
  clearOutcome();
  EXPECT_EQ(DDAllocFileNumber(&code, 500), -1);
  EXPECT_EQ(code, 3041);
  EXPECT_EQ(lastRaised(), 3041);
  EXPECT_EQ(DDAllocFileNumber(&code, 99), -1);
  EXPECT_EQ(code, 3041);
  EXPECT_EQ(DDAllocFileNumber(&code, 1), -1);
  // The pending reusable number goes first, once; one in use is passed over.
  DIRTable().pendingFileNumber = 101;
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 102);
  ASSERT_EQ(DDFreeFileNumber(101, 1), 0);
  EXPECT_EQ(DDFreeFileNumber(101, 1), 3019);
  DIRTable().pendingFileNumber = 101;
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 101);
  EXPECT_EQ(DIRTable().pendingFileNumber, 0);
  // The list is stored in the root object's descriptor.
  DescriptorSlot *s = DIRReadDescriptor(root(), 0, &code);
  EXPECT_EQ(DDListCount(s->record + DD_DIRDESC_FILE_LIST), 4);
}

TEST_F(DictionaryTest, CounterAbove9999StartsAgainAt100) {
  rootEntry()->header.nextFileNumber = 10000;
  int16_t code = 0;
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 100);
  EXPECT_EQ(rootEntry()->header.nextFileNumber, 101);
  // 101 and 102 in use: the counter passes over them.
  EXPECT_EQ(DDAllocFileNumber(&code, 101), 101);
  EXPECT_EQ(DDAllocFileNumber(&code, 102), 102);
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 103);
  // Descending allocation turns at the low end to the high one.
  DIRTable().allocationDirection = -1;
  rootEntry()->header.nextFileNumber = 99;
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 9999);
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 9998);
}

TEST_F(DictionaryTest, NameCounterAndSystemRecordOnDisk) {
  EXPECT_EQ(DDNextNameNumber(), 101);
  EXPECT_EQ(DDNextNameNumber(), 102);
  DDResetNameNumber();
  EXPECT_EQ(DDNextNameNumber(), 101);
  ASSERT_EQ(DIRWriteHeader(root()), 0);
  rootEntry()->header.nameCounter = 7;
  ASSERT_EQ(DIRReadSystemRecord(), 0);
  EXPECT_EQ(rootEntry()->header.nameCounter, 102);
}

TEST_F(DictionaryTest, CreateFileDispositions) {
  EXPECT_EQ(DDCreateFile("vak0300", 1), 0);
  EXPECT_EQ(DDCreateFile("vak0300", 1), 1036);
  EXPECT_EQ(DDCreateFile("vak0300", 3), 0);
  EXPECT_EQ(DDCreateFile("vak0300", 2), 0);
}
