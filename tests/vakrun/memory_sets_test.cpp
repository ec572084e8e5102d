// The painter's in-memory sets behind the record layer: their opening by
// system name, the hand-over of their records (no packing, cipher, block,
// lock or journal), the flush guard, and the record operations of the five
// sets with their slot tables.
#include <gtest/gtest.h>

#include <cstring>

#include "painter_fixture.h"
#include "runtime/errors/errors.h"
#include "storage/files/block_access.h"
#include "storage/records/record_io.h"
#include "vakrun/mob_actions.h"

namespace {

// A block-access path that counts every call and does the plain work: every
// block read, lock and journal record of the record layer passes through
// the installed path.
int pathCalls = 0;
XFILE *countOpen(const char *name, int xmode, int16_t *error) {
  ++pathCalls;
  return MUPlainOpenFile(name, xmode, error);
}
BlockHandle *countRead(XFILE *file, int32_t block, int biomode, int access, int16_t *error) {
  ++pathCalls;
  return MUPlainReadBlock(file, block, biomode, access, error);
}
BlockHandle *countNew(XFILE *file, int16_t *error, int extend) {
  ++pathCalls;
  return MUPlainNewBlock(file, error, extend);
}
int16_t countFree(BlockHandle *h) {
  ++pathCalls;
  return MUPlainFreeBlock(h);
}
int16_t countMode() { return MUPlainPath().transactionMode(); }
int32_t countLast() { return MUPlainPath().lastTransaction(); }
void countEnd() { MUPlainPath().endReadTransaction(); }
const BlockAccessPath kCountingPath = {countOpen, countRead, countNew, countFree, countMode, countLast, countEnd};

class MemorySets : public PainterTest {
 protected:
  void TearDown() override {
    MUSetBlockAccessPath(nullptr);
    PainterTest::TearDown();
  }
};

TEST_F(MemorySets, TheFiveNamesOpenSetsWithoutFile) {
  // Before command I only the command record opens.
  const struct {
    const char *name;
    int16_t set;
  } sets[] = {{"9999 ", -1}, {"9998 ", -2}, {"9997 ", -3}, {"9996 ", -4}, {"9995 ", -5}};
  for (const auto &s : sets) {
    int16_t rc = 0;
    openSet(s.name, &rc);
    EXPECT_EQ(rc, s.set == MOB_SET_COMMAND ? 0 : EC_MOB_NOT_INITIALISED) << s.name;
  }
  ASSERT_EQ(command('I'), 0);
  for (const auto &s : sets)
    for (int subfile : {0, 7}) {
      ESFILE f;
      f.CryptFlag = 1;
      ASSERT_EQ(EIOOpen(s.name, subfile, 2, &f), 0) << s.name;
      EXPECT_EQ(f.pfcb, nullptr);
      EXPECT_EQ(f.CryptFlag, 0);
      EXPECT_EQ(f.SubFileNo, s.set);
      EXPECT_EQ(f.CurrPos.TblockNum, -1);
      EXPECT_EQ(EIOClose(&f), 0);
    }
  // A name that only looks like one is an ordinary file name.
  EXPECT_EQ(EIOMemorySetOf("9999"), 0);
  EXPECT_EQ(EIOMemorySetOf("9994 "), 0);
}

TEST_F(MemorySets, WithoutTheSetsTheNamesAreMissingFiles) {
  // The agent installs no sets: "9999 " is a database file like any other.
  EIOSetMemorySets(nullptr);
  ESFILE missing, painter;
  const int16_t ordinary = EIOOpen(path("vak4711").c_str(), 0, 2, &missing);
  ASSERT_NE(ordinary, 0);
  ScopedChdir cd(db.path());
  EXPECT_EQ(EIOOpen("9999 ", 0, 2, &painter), ordinary);
  EXPECT_EQ(painter.pfcb, nullptr);
}

TEST_F(MemorySets, RecordsPassUnchangedAndTouchNoBlock) {
  ASSERT_EQ(command('I'), 0);
  MUSetBlockAccessPath(&kCountingPath);
  pathCalls = 0;
  ESFILE f = openSet("9999 ");
  f.CryptFlag = 1;  // a cipher flag would be ignored too
  const int64_t changes = EIOChangeCount();
  std::string image = fieldImage("Name", 0, 2, 3);
  put(image, MOB_FLD_DISPLAY, 5, "    5");
  put(image, MOB_FLD_ATTRIBUTES, 6, "N");
  put(image, MOB_FLD_92, 1, "U");
  for (int off : {MOB_FLD_107, MOB_FLD_109, MOB_FLD_111, MOB_FLD_113, MOB_FLD_115, MOB_FLD_128, MOB_FLD_130,
                  MOB_FLD_132})
    put(image, off, 1, "N");
  put(image, MOB_FLD_CASE, 1, "U");
  put(image, MOB_FLD_JUSTIFY, 1, "W");
  put(image, MOB_FLD_FILL, 1, " ");
  for (int off : {MOB_FLD_NUMBER62, MOB_FLD_COLOUR1, MOB_FLD_COLOUR2, MOB_FLD_NUMBER123})
    put(image, off, off == MOB_FLD_NUMBER123 ? 4 : off == MOB_FLD_NUMBER62 ? 3 : 2, off == MOB_FLD_NUMBER123 ? "   0" : off == MOB_FLD_NUMBER62 ? "  0" : " 0");
  for (int t = 0; t < MOB_TEXT_COUNT; ++t) put(image, MOB_FLD_TEXTS + 257 * t, 256, "");
  for (int i = 0; i < MOB_LETTER_COUNT; ++i)
    if (i != MOB_L_STATUS && i != MOB_L_PRESENCE) put(image, MOB_FLD_LETTERS + 2 * i, 1, "N");
  for (int i : {MOB_N_1435, MOB_N_FORM_ROW, MOB_N_FORM_COLUMN}) setNumber(image, MOB_FLD_END_NUMBERS + 4 * i, 3, 0);
  // A packing list handle that leads nowhere: packing it would fail.
  RecordAddress at;
  ASSERT_EQ(RCWriteRecord(&f, &at, bytes(image), MOB_FIELD_IMAGE, TreePoolHandle(3), 1), 0);
  EXPECT_EQ(at.TblockNum, 1);
  EXPECT_EQ(at.TOffset, 0);
  std::string back = blank(MOB_FIELD_IMAGE);
  int32_t length = MOB_FIELD_IMAGE;
  ASSERT_EQ(RCReadRecord(&f, &at, reinterpret_cast<uint8_t *>(back.data()), &length, TreePoolHandle(3), 1), 0);
  EXPECT_EQ(length, MOB_FIELD_IMAGE);
  EXPECT_EQ(back, image);
  // The scan, the rewrite and the delete.
  RecordAddress next;
  length = MOB_FIELD_IMAGE;
  ASSERT_EQ(RCReadRecord(&f, &next, reinterpret_cast<uint8_t *>(back.data()), &length, TreePoolHandle(3), 0), 0);
  EXPECT_EQ(next.TOffset, 0);
  put(image, MOB_FLD_NAME1, 18, "Dept");
  ASSERT_EQ(RCWriteRecord(&f, &at, bytes(image), MOB_FIELD_IMAGE, TreePoolHandle(3), 0), 0);
  EXPECT_EQ(std::string(MOBField(0)->names[0], 4), "Dept");
  ASSERT_EQ(EIODelete(&f, at), 0);
  EXPECT_EQ(MOBField(0), nullptr);
  EXPECT_EQ(pathCalls, 0) << "a block was reached for an in-memory set";
  // Each add, rewrite and delete counts as a change for record readers.
  EXPECT_EQ(EIOChangeCount(), changes + 3);
}

TEST_F(MemorySets, FlushWritesOnlyADatabaseFile) {
  ASSERT_EQ(command('I'), 0);
  ESFILE painter = openSet("9999 ");
  MUSetBlockAccessPath(&kCountingPath);
  pathCalls = 0;
  EXPECT_EQ(EIOFlushSubFile(&painter), 0);
  EXPECT_EQ(pathCalls, 0);
  MUSetBlockAccessPath(nullptr);
  // A database sub-file's record reaches the disk with the flush.
  ESFILE f = open();
  const std::string before = disk(file);
  RecordAddress at;
  const uint8_t data[] = "flushed record";
  ASSERT_EQ(EIOAdd(&f, &at, data, int(sizeof data)), 0);
  EXPECT_EQ(disk(file).find("flushed record"), std::string::npos);
  ASSERT_EQ(EIOFlushSubFile(&f), 0);
  EXPECT_NE(disk(file).find("flushed record"), std::string::npos);
  EXPECT_NE(disk(file), before);
  EIOClose(&f);
}

TEST_F(MemorySets, TheActionScanGivesItsSeventyTwoRows) {
  ASSERT_EQ(command('I'), 0);
  ESFILE f = openSet("9995 ");
  RecordAddress at;
  std::string rows[MOB_ACTION_ROWS];
  int n = 0;
  for (;; ++n) {
    std::string image = blank(MOB_ACTION_IMAGE);
    int length = MOB_ACTION_IMAGE;
    int16_t rc = EIONext(&f, &at, reinterpret_cast<uint8_t *>(image.data()), &length);
    if (rc == EC_END_OF_RECORDS) break;
    ASSERT_EQ(rc, 0);
    ASSERT_LT(n, MOB_ACTION_ROWS);
    EXPECT_EQ(at.TOffset, n);
    EXPECT_EQ(length, MOB_ACTION_IMAGE);
    rows[n] = image;
  }
  EXPECT_EQ(n, 72);
  EXPECT_EQ(at.TblockNum, -1);
  std::string first = blank(MOB_ACTION_IMAGE), last = blank(MOB_ACTION_IMAGE);
  put(first, 1, 5, "  311");
  put(first, 7, 50, "Tagging current field.");
  put(first, 58, 1, "0");
  put(first, 60, 6, "ENTER ");
  put(last, 1, 5, "   35");
  put(last, 7, 50, "Hide field menu.");
  put(last, 58, 1, "1");
  put(last, 60, 6, "F33");
  EXPECT_EQ(rows[0], first);
  EXPECT_EQ(rows[71], last);
  // Reading by address gives the row; outside the table 2005.
  int16_t rc = 0;
  EXPECT_EQ(read("9995 ", 71, MOB_ACTION_IMAGE), last);
  read("9995 ", 72, MOB_ACTION_IMAGE, &rc);
  EXPECT_EQ(rc, EC_NO_RECORD);
}

TEST_F(MemorySets, TheCommandScanGivesOneRecord) {
  ESFILE f = openSet("9997 ");
  RecordAddress at;
  uint8_t image[MOB_COMMAND_IMAGE];
  int length = MOB_COMMAND_IMAGE;
  ASSERT_EQ(EIONext(&f, &at, image, &length), 0);
  EXPECT_EQ(at.TblockNum, 1);
  EXPECT_EQ(at.TOffset, 0);
  length = MOB_COMMAND_IMAGE;
  EXPECT_EQ(EIONext(&f, &at, image, &length), EC_END_OF_RECORDS);
  EXPECT_EQ(at.TblockNum, -1);
  // And again from the start.
  EXPECT_EQ(EIONext(&f, &at, image, &length), 0);
}

TEST_F(MemorySets, AFreedSlotIsTakenFirst) {
  ASSERT_EQ(command('I'), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(add("9999 ", fieldImage("F" + std::to_string(i), 0, 1, 1)), i);
  ESFILE f = openSet("9999 ");
  RecordAddress four;
  four.TblockNum = 1;
  four.TOffset = 4;
  ASSERT_EQ(EIODelete(&f, four), 0);
  int16_t rc = 0;
  read("9999 ", 4, MOB_FIELD_IMAGE, &rc);
  EXPECT_EQ(rc, EC_NO_RECORD);
  // The scan skips the empty slot.
  RecordAddress at;
  std::string image = blank(MOB_FIELD_IMAGE);
  int seen = 0;
  for (int length = MOB_FIELD_IMAGE; EIONext(&f, &at, reinterpret_cast<uint8_t *>(image.data()), &length) == 0;
       length = MOB_FIELD_IMAGE, ++seen)
    EXPECT_NE(at.TOffset, 4);
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(add("9999 ", fieldImage("New", 0, 1, 1)), 4);
  EXPECT_EQ(add("9999 ", fieldImage("Next", 0, 1, 1)), 6);
  EXPECT_EQ(std::string(MOBField(4)->names[1], 3), "New");
}

TEST_F(MemorySets, FullTablesRefuseTheAdd) {
  // "maximum form fields" 1 and "maximum forms" 1: 13 field slots, 3 form slots;
  // a value below 1 counts as the default.
  MOBConfigure("1", "1");
  ASSERT_EQ(command('I'), 0);
  for (int i = 0; i < 13; ++i) ASSERT_EQ(add("9999 ", fieldImage("F", 0, 1, 1)), i);
  int16_t rc = 0;
  EXPECT_EQ(add("9999 ", fieldImage("F", 0, 1, 1), &rc), -1);
  EXPECT_EQ(rc, EC_MOB_FIELD_TABLE_FULL);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(add("9998 ", formImage(i + 1, 1, 1)), i);
  EXPECT_EQ(add("9998 ", formImage(9, 1, 1), &rc), -1);
  EXPECT_EQ(rc, EC_MOB_FORM_TABLE_FULL);
  MOBConfigure("0", "-3");
  EXPECT_EQ(MOBData().fieldCapacity, 411);
  EXPECT_EQ(MOBData().formCapacity, 11);
}

TEST_F(MemorySets, ANumberFieldWithOtherThanDigitsIsRefused) {
  ASSERT_EQ(command('I'), 0);
  for (const char *bad : {" 1a", "1 2", "-1 ", "x  "}) {
    std::string image = fieldImage("F", 0, 1, 1);
    put(image, MOB_FLD_WIDTH, 3, bad);
    int16_t rc = 0;
    EXPECT_EQ(add("9999 ", image, &rc), -1) << bad;
    EXPECT_EQ(rc, EC_BAD_NUMERIC_FIELD) << bad;
  }
  EXPECT_EQ(MOBData().fields.highWater, 0);
  // Blanks before the digits, all blanks, and a field not stated read as numbers.
  std::string image = fieldImage("F", 0, 1, 1);
  put(image, MOB_FLD_WIDTH, 3, "   ");
  image[size_t(MOB_FLD_HEIGHT - 1)] = '\2';
  const int slot = add("9999 ", image);
  EXPECT_EQ(MOBField(slot)->width, 0);
  EXPECT_EQ(MOBField(slot)->height, 0);
  // The command image takes a '-' before the digits.
  ESFILE f = openSet("9997 ");
  std::string cmd = commandImage();
  put(cmd, MOB_CMD_LETTER, 1, "d");
  put(cmd, MOB_CMD_FIELD, 3, "-x1");
  EXPECT_EQ(EIOUpdate(&f, RecordAddress{}, bytes(cmd), MOB_COMMAND_IMAGE), EC_BAD_NUMERIC_FIELD);
}

TEST_F(MemorySets, AShortageWhileTheImageIsTakenLeavesTheSlotEmpty) {
  ASSERT_EQ(command('I'), 0);
  ASSERT_EQ(add("9999 ", fieldImage("F0", 0, 1, 1)), 0);
  ESFILE f = openSet("9999 ");
  RecordAddress zero;
  zero.TblockNum = 1;
  zero.TOffset = 0;
  ASSERT_EQ(EIODelete(&f, zero), 0);  // slot 0 on the chain
  std::string image = fieldImage("F", 0, 1, 1);
  put(image, MOB_FLD_TEXTS, 256, "???");                    // picture
  put(image, MOB_FLD_TEXTS + 2 * 257, 256, "a value");    // data value
  put(image, MOB_FLD_TEXTS + 4 * 257, 256, "fifth text");  // fifth text
  put(image, MOB_FLD_WIDTH, 3, " 10");
  const int64_t live = MEMLiveBlocks();
  // The field block fails, then each of its three texts in turn.
  for (int skip = 0; skip < 4; ++skip) {
    MEMTestFailAfter(skip, 1);
    int16_t rc = 0;
    EXPECT_EQ(add("9999 ", image, &rc), -1) << skip;
    EXPECT_EQ(rc, EC_MOB_MEMORY_SHORT);
    EXPECT_EQ(MOBField(0), nullptr);
    EXPECT_EQ(MOBData().fields.highWater, 1);
    ASSERT_NE(MOBData().fields.freed, nullptr);
    EXPECT_EQ(MOBData().fields.freed->slot, 0);
    EXPECT_EQ(MOBData().fields.freed->next, nullptr);
    EXPECT_EQ(MEMLiveBlocks(), live);
  }
  MEMTestFailNext(0);
  EXPECT_EQ(add("9999 ", image), 0);
  EXPECT_EQ(MOBData().fields.freed, nullptr);
  EXPECT_EQ(MOBField(0)->texts[MOB_TEXT5].length, 10);
}

}  // namespace
