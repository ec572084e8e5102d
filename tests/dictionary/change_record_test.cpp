// The change log within one process: a ChangeRecord against hand-built
// bytes, the records and keys DIRLogChange writes with the system record's
// sequence number, a sequence number already in the log, and the change-log
// switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "storage/files/file_names.h"
#include "storage/records/record_store.h"
#include "dictionary/changes/statement_capture.h"

namespace {

// Lays out a name as the record stores it: "Emp" becomes three letters and 15 blanks. A name
// longer than 18 characters would run into the bytes after the field.
void padName(uint8_t *at, const char *name) {
  std::memset(at, ' ', 18);
  std::memcpy(at, name, std::strlen(name));
}

TEST(ChangeRecordBytes, AgainstHandBuiltBytes) {
  ChangeRecordFields f;
  // Four different bytes, so a wrong byte order would show: the record must hold 4, 3, 2, 1.
  f.sequence = 0x01020304;
  f.kind = DD_CHANGE_CREATED;
  f.name = "Emp";
  f.objectKind = 4;
  f.ownerName = "VAK";
  f.ownerKind = 3;
  f.directoryName = "VAK";
  f.directoryNumber = 1;
  f.objectSequence = 1001;
  f.ownerSequence = 1;
  f.indexAddress = RecordAddress{7, 3};
  f.descriptorAddress = RecordAddress{9, 12};
  f.hasFileNumber = true;
  f.fileNumber = 100;
  f.date = 20261217;
  // Eight digits and the closing NUL; the record takes the eight digits without the NUL.
  std::memcpy(f.time, "04512301", 9);
  f.user = 5;
  f.group = 6;
  f.text = "create Emp";
  f.textLength = 10;
  uint8_t r[CR_BUFFER_SIZE];
  // The filler differs from the 1 used for the expected bytes, so a byte that CRBuild leaves unset
  // fails the comparison. CRBuild therefore has to fill the whole buffer, not just the 162 bytes
  // it reports.
  std::memset(r, 0xEE, sizeof r);
  // 152 bytes before the text plus the 10 of "create Emp".
  EXPECT_EQ(CRBuild(r, f), 162);

  uint8_t e[CR_BUFFER_SIZE];
  // Bytes not overwritten below are expected to stay 1. Among them are the bytes just in front of
  // the fields, such as 12 before the name at 13 and 117 before the file number at 118.
  std::memset(e, 1, sizeof e);
  const uint8_t sequence[4] = {4, 3, 2, 1};
  std::memcpy(e + 4, sequence, 4);
  e[10] = 1, e[11] = 0;
  padName(e + 13, "Emp");
  e[32] = 4, e[33] = 0;
  padName(e + 35, "VAK");
  e[54] = 3, e[55] = 0;
  padName(e + 57, "VAK");
  e[76] = 1, e[77] = 0;
  // 1001 is hex 3E9, low byte first.
  const uint8_t seq1001[4] = {0xE9, 0x03, 0, 0};
  std::memcpy(e + 80, seq1001, 4);
  const uint8_t one[4] = {1, 0, 0, 0};
  std::memcpy(e + 88, one, 4);
  const uint8_t index[6] = {7, 0, 0, 0, 3, 0};
  // An address is stored in two pieces, four bytes at 96 and two at 102, so bytes 100 and 101
  // between them keep their 1. The descriptor address at 108 and 114 is split the same way.
  std::memcpy(e + 96, index, 4);
  std::memcpy(e + 102, index + 4, 2);
  const uint8_t desc[6] = {9, 0, 0, 0, 12, 0};
  std::memcpy(e + 108, desc, 4);
  std::memcpy(e + 114, desc + 4, 2);
  e[118] = 100, e[119] = 0;
  // 20261217.0 as a little-endian double.
  const uint8_t date[8] = {0x00, 0x00, 0x00, 0x10, 0x96, 0x52, 0x73, 0x41};
  // The number is hex 1352961, which lies between 2^24 and 2^25. The exponent is thus 1023 + 24 =
  // 1047, hex 417, and the bytes from the top down are 41 73 52 96 10.
  std::memcpy(e + 124, date, 8);
  std::memcpy(e + 133, "04512301", 8);
  e[142] = 5, e[143] = 0;
  e[146] = 6, e[147] = 0;
  e[150] = 10, e[151] = 0;
  std::memcpy(e + 152, "create Emp", 10);
  EXPECT_EQ(std::vector<uint8_t>(r, r + CR_BUFFER_SIZE), std::vector<uint8_t>(e, e + CR_BUFFER_SIZE));

  // A member erased is stored as an erasure without text; no file is null.
  f.kind = DD_CHANGE_MEMBER_ERASED;
  // The text and its length of 10 are still set in the fields, so the 152 and the zero length
  // below show that CRBuild drops the text because of the kind.
  f.hasFileNumber = false;
  EXPECT_EQ(CRBuild(r, f), 152);
  EXPECT_EQ(BYTGet16LE(r + CR_KIND), 2);
  EXPECT_EQ(BYTGet16LE(r + CR_TEXT_LENGTH), 0);
  // The byte in front of the file number: 1 when there is a number, 2 when it is null.
  EXPECT_EQ(r[117], 2);
}

TEST(ChangeRecordBytes, DateAndTimeStamps) {
  double today = CRToday();
  // The bounds admit an eight-digit number that starts with 2, so a two-digit year would fail.
  EXPECT_GT(today, 20000101);
  EXPECT_LT(today, 30000101);
  char time[9];
  CRTimeNow(time);
  EXPECT_EQ(std::strlen(time), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
}

// Runs the real logging code against a change log in the test database. Tests change the
// dictionary, call DIRLogChange or a rename, and then read back with logged() what reached the
// file and its two indexes.
class ChangeLogTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    // The log file must exist before anything is logged; logged() opens it as file 87.
    ASSERT_EQ(MKTWriteChangeLog(db.path()), 0);
    DIRSetChangeLog(true);
  }
  void TearDown() override {
    // The definition state and the captured statement are reached through free functions, not the
    // fixture, so they are reset here to keep one test's settings out of the next.
    DIRDefinition() = DefinitionState();
    DIRCaptureReset();
    DictionaryTest::TearDown();
  }
  // Three views of one log: the records in the order the file scan returns them, number and
  // address pairs from index 20, and blank-padded names from index 21.
  struct Logged {
    std::vector<std::vector<uint8_t>> records;
    std::vector<std::pair<int32_t, RecordAddress>> bySequence;
    std::vector<std::string> byName;
  };
  static Logged logged() {
    Logged l;
    char name[AR_NAME_SIZE];
    EXPECT_EQ(ARDbFileName(name, 87, 1), 0);
    ESFILE es;
    EXPECT_EQ(EIOOpen(name, 0, 0, &es), 0);
    RecordAddress at;
    uint8_t buffer[CR_BUFFER_SIZE];
    int length = sizeof buffer;
    while (EIONext(&es, &at, buffer, &length) == 0) {
      l.records.emplace_back(buffer, buffer + length);
      // The length goes in as the room in the buffer and comes out as the record's size. Without
      // the reset, a 152-byte record would leave too little room announced for a 162-byte one
      // after it.
      length = sizeof buffer;
    }
    EIOClose(&es);
    for (int index : {20, 21}) {
      BTHandle h;
      // Index 20 is keyed by the four-byte sequence number, index 21 by the 18-byte name.
      ValueDescriptor type = index == 20 ? ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr}
                                         : ValueDescriptor{VAL_ALPHA, VAL_STATE_VALUE, 0, 18, nullptr};
      EXPECT_EQ(BTOpen(name, index, type, 0, &h), 0);
      uint8_t low[18] = {};
      BTKey key;
      key.value = type;
      key.value.data = low;
      // The scan starts from the lowest key. Zero bytes serve for names, but signed numbers go
      // below zero, so the start is the smallest 32-bit integer.
      if (index == 20) BYTPut32LE(low, 0x80000000u);
      BTCursor c;
      // The cursor hands out entries in key order until a nonzero code ends the scan, so the tests
      // can compare whole lists.
      for (int16_t rc = BTFind(&h, key, 43, nullptr, &c); rc == 0; rc = BTFindNext(&h, 43, nullptr, &c)) {
        if (index == 20) l.bySequence.push_back({BYTGet32LE(c.entry.value.data), c.entry.address});
        else l.byName.emplace_back(reinterpret_cast<const char *>(c.entry.value.data), 18);
      }
      BTClose(&h);
    }
    return l;
  }
  static void capture(const char *text) {
    // Dropping the earlier capture first keeps its text from being joined to this one.
    DIRCaptureReset();
    for (const char *p = text; *p; ++p) DIRCaptureAppend(*p, 0);
    DIRCaptureAppend(0, 0);
  }
};

TEST_F(ChangeLogTest, AnEntitySetAndItsFieldsAreLoggedWithTheNextSequenceNumbers) {
  setUser(3, 4);
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("Name", "char    ", 20), DWField("Age", "int     ")}, 5, &set), 0);
  // The header holds the next number to give out. The set and its two fields take 1, 2 and 3,
  // which leaves 4.
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 1);
  capture("create   Emp");
  ASSERT_EQ(DIRLogChange(set, nullptr, DD_CHANGE_CREATED), 0);
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 4);
  EXPECT_EQ(DIRTable().cachedSequence, 4);
  // The system record on disk holds the next number.
  rootEntry()->header.changeLogSequence = 0;
  // The counter in memory was just zeroed, so a 4 afterwards must come from disk.
  ASSERT_EQ(DIRReadSystemRecord(), 0);
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 4);

  Logged l = logged();
  ASSERT_EQ(l.records.size(), 3u);
  const char *names[] = {"Emp", "Name", "Age"};
  const int kinds[] = {4, 5, 5};
  for (int i = 0; i < 3; ++i) {
    const std::vector<uint8_t> &r = l.records[size_t(i)];
    EXPECT_EQ(BYTGet32LE(r.data() + CR_SEQUENCE), i + 1);
    EXPECT_EQ(BYTGet16LE(r.data() + CR_KIND), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(r.data() + CR_NAME), std::strlen(names[i])), names[i]);
    EXPECT_EQ(BYTGet16LE(r.data() + CR_OBJECT_KIND), kinds[i]);
    EXPECT_EQ(BYTGet16LE(r.data() + CR_DIR_NUMBER), 1);
    EXPECT_EQ(BYTGet16LE(r.data() + CR_USER), 3);
    EXPECT_EQ(BYTGet16LE(r.data() + CR_GROUP), 4);
  }
  // The set carries the statement's text (blanks folded) and its data file;
  // its fields name the set as their owner and carry no text.
  EXPECT_EQ(l.records[0].size(), 152u + 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(l.records[0].data() + CR_TEXT), 10), "create Emp");
  EXPECT_EQ(BYTGet16LE(l.records[0].data() + CR_FILE_NUMBER), 100);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(l.records[1].data() + CR_OWNER_NAME), 3), "Emp");
  int16_t code = 0;
  // The low 16 bits of an id are the object's sequence within its directory; the high bits hold
  // the directory number.
  EXPECT_EQ(BYTGet32LE(l.records[1].data() + CR_OBJECT_SEQ), DIRFindByName("Name", set, &code)->id & 0xFFFF);
  EXPECT_EQ(BYTGet32LE(l.records[1].data() + CR_OWNER_SEQ), set->id & 0xFFFF);
  EXPECT_EQ(l.records[1].size(), 152u);
  ASSERT_EQ(l.bySequence.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l.bySequence[size_t(i)].first, i + 1);
  // Key order, not log order: Age was logged last but comes first here. The trailing blanks are
  // part of the key.
  EXPECT_EQ(l.byName, (std::vector<std::string>{"Age               ", "Emp               ", "Name              "}));
}

TEST_F(ChangeLogTest, ASequenceNumberAlreadyLoggedLeavesNothingBehind) {
  DictObject *v = nullptr;
  ASSERT_EQ(DWVariable("Total", "int     ", 0, root(), &v), 0);
  ASSERT_EQ(DIRLogChange(v, root(), DD_CHANGE_DESCRIPTOR), 0);
  Logged before = logged();
  ASSERT_EQ(before.records.size(), 1u);
  // Another agent's record took number 1 while this one still counts from it.
  rootEntry()->header.changeLogSequence = 1;
  // Clears the code left by earlier calls, so that lastRaised() below speaks for this call.
  clearOutcome();
  EXPECT_EQ(DIRLogChange(v, root(), DD_CHANGE_DESCRIPTOR), 2501);
  EXPECT_EQ(lastRaised(), 2501);
  Logged after = logged();
  // The refused call must leave neither a record nor an entry in either index, and number 1 must
  // still lead to the first record's address.
  EXPECT_EQ(after.records, before.records);
  ASSERT_EQ(after.bySequence.size(), 1u);
  EXPECT_EQ(RACompare(after.bySequence[0].second, before.bySequence[0].second), 0);
  EXPECT_EQ(after.byName.size(), 1u);
}

TEST_F(ChangeLogTest, TheSwitchStaysOnUnderTheMultiUserCreateFlag) {
  DIRSetMultiUserCreate(1);
  // The result tells whether the switch was accepted, not its position: false here, where the log
  // stays on, and true below, where it goes off.
  EXPECT_FALSE(DIRSetChangeLog(false));
  EXPECT_TRUE(DIRChangeLogOn());
  DIRSetMultiUserCreate(0);
  EXPECT_TRUE(DIRSetChangeLog(false));
  EXPECT_FALSE(DIRChangeLogOn());
  // Switched off, a rename is made but not logged.
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("A", "char    ", 3)}, 5, &set), 0);
  ASSERT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, set, "Staff", 0, root()), 0);
  int16_t code = 0;
  EXPECT_NE(DIRFindByName("Staff", root(), &code), nullptr);
  EXPECT_TRUE(logged().records.empty());
  // An unlogged change uses up no sequence number.
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 1);
  // Switched on, the rename logs the old name (5) and the new one (6).
  ASSERT_TRUE(DIRSetChangeLog(true));
  DictObject *staff = DIRFindByName("Staff", root(), &code);
  ASSERT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, staff, "Crew", 0, root()), 0);
  Logged l = logged();
  ASSERT_EQ(l.records.size(), 2u);
  EXPECT_EQ(BYTGet16LE(l.records[0].data() + CR_KIND), 5);
  EXPECT_EQ(BYTGet16LE(l.records[1].data() + CR_KIND), 6);
  // One rename takes two numbers, 1 and 2, so the next is 3.
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 3);
}

}  // namespace
