// The creators of objects from value structs: type sizes and decimals, the
// word lists, field offsets and the layout of virtual fields, the field
// descriptor's bytes, index numbers and the indexes in the data file, the
// stored-record list, the refusals, the structure record and variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"

namespace {

// Tests that need a real directory share this fixture: they create objects, read the descriptor
// record back and compare offsets, list entries or raw bytes.
class CreatorsTest : public DictionaryTest {
 protected:
  // DIRDefinition() outlives a single test. Some tests set explicitId or systemFile in it and an
  // assertion may end them early, so a leftover value would give the next test a system id or a
  // system file number.
  void TearDown() override {
    DIRDefinition() = DefinitionState();
    DictionaryTest::TearDown();
  }
  static uint8_t *descriptor(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    EXPECT_NE(s, nullptr) << code;
    return s ? s->record : nullptr;
  }
  static DictObject *field(const char *name, DictObject *owner) {
    int16_t code = 0;
    DictObject *f = DIRFindByName(name, owner, &code);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  static int offsetOf(const char *name, DictObject *owner) {
    return BYTGet16LE(descriptor(field(name, owner)) + FD_OFFSET);
  }
  // Creates one more field in an existing set, as CREATE FIELD does.
  static int16_t addField(DictObject *set, const FieldSpec &f) {
    int16_t code = 0;
    // Both lists stay open across FCCreateField and are closed before the slot is written.
    DescriptorSlot *s = DIRReadDescriptor(set, 2, &code);
    if (!s) return code;
    DDListOpen(s, s->record + SR_MEMBERS);
    DDListOpen(s, s->record + SR_RECORD_LIST);
    int16_t rc = FCCreateField(f, set, root(), s, nullptr);
    DDListClose(s->record + SR_RECORD_LIST);
    DDListClose(s->record + SR_MEMBERS);
    DIRWriteDescriptor(s);
    return rc;
  }
  // Reads a list embedded in the set's structure record, in stored order: object ids for
  // SR_MEMBERS, a packed offset and length for SR_RECORD_LIST.
  static std::vector<int32_t> listValues(DictObject *set, int offset) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(set, 2, &code);
    std::vector<int32_t> values;
    EXPECT_EQ(DDListOpen(s, s->record + offset), 0);
    for (uint8_t *p = DDListNext(s->record + offset, &code); p; p = DDListNext(s->record + offset, &code))
      values.push_back(DDListValue(p));
    DDListClose(s->record + offset);
    // The slot was read in mode 2 but has nothing to save, so the for-update mark is taken off
    // here in place of a DIRWriteDescriptor call.
    s->flags = uint8_t(s->flags & ~DD_SLOT_FOR_UPDATE);
    return values;
  }
};

// Types of fixed size ignore the given length: FC_VASTINT with 99 still gives 8. The others take
// it for both results, up to 32762. A refused length leaves both results untouched, which the -1
// preset proves.
TEST(CreatorWords, TypeSizes) {
  struct Case {
    int type, given;
    int16_t rc, length, display;
  } cases[] = {
      {FC_INT, 0, 0, 2, 8},         {FC_LONGINT, 0, 0, 4, 12},    {FC_VASTINT, 99, 0, 8, 17},
      {FC_DATE, 0, 0, 8, 8},        {FC_OBJECT, 0, 0, 256, 256},  {FC_CHAR, 1, 0, 1, 1},
      {FC_NUMERIC, 32762, 0, 32762, 32762}, {FC_VARCHAR, 80, 0, 80, 80}, {FC_ALPHA, 0, 7857, -1, -1},
      {FC_VARALPHA, 32763, 7857, -1, -1},   {FC_CHAR, -4, 7857, -1, -1},
  };
  for (const Case &c : cases) {
    int16_t length = -1, display = -1;
    EXPECT_EQ(FCTypeSize(c.type, &length, &display, c.given), c.rc) << c.type << " " << c.given;
    EXPECT_EQ(length, c.length) << c.type;
    EXPECT_EQ(display, c.display) << c.type;
  }
}

// Decimals must stay below the length of a numeric (5 of 6 passes, 6 gives 7864) and within 5, 10
// and 14 for the three integer types. For char, date and object they become 0 without an error. A
// server length can refuse them with 7900, as 5 does for FC_INT where 4 passes, but not in the
// rows with mode 1 or with 0 decimals.
TEST(CreatorWords, Decimals) {
  struct Case {
    int mode, type, length, serverLength;
    int16_t decimals, rc, after;
  } cases[] = {
      {5, FC_CHAR, 10, -1, 3, 0, 0},       {5, FC_DATE, 8, -1, 2, 0, 0},         {1, FC_OBJECT, 256, -1, 1, 0, 0},
      {5, FC_NUMERIC, 6, -1, 5, 0, 5},     {5, FC_NUMERIC, 6, -1, 6, 7864, 6},  {5, FC_INT, 2, -1, 5, 0, 5},
      {5, FC_INT, 2, -1, 6, 7858, 6},      {5, FC_LONGINT, 4, -1, 10, 0, 10},   {5, FC_LONGINT, 4, -1, 11, 7858, 11},
      {5, FC_VASTINT, 8, -1, 14, 0, 14},   {5, FC_VASTINT, 8, -1, 15, 7858, 15},
      {5, FC_INT, 2, 4, 2, 0, 2},          {5, FC_INT, 2, 5, 2, 7900, 2},       {5, FC_LONGINT, 4, 4, 1, 7900, 1},
      {5, FC_VASTINT, 8, 10, 1, 0, 1},     {1, FC_INT, 2, 9, 2, 0, 2},          {5, FC_INT, 2, 9, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // The call may change the value through the pointer, so it gets a copy.
    int16_t decimals = c.decimals;
    EXPECT_EQ(FCCheckDecimals(c.mode, &decimals, c.type, c.length, c.serverLength), c.rc)
        << c.type << " " << c.decimals << " " << c.serverLength;
    EXPECT_EQ(decimals, c.after) << c.type;
  }
}

// The result is the 1-based position, or 0 for no match, and case is ignored. The list word
// decides how many characters count: "longint extra" matches the word with its one blank, while
// "char" without its four blanks is too short.
TEST(CreatorWords, FindWordComparesTheListWordsLength) {
  struct Case {
    const char *text;
    int position;
  } cases[] = {{"char    ", 1}, {"CHAR    ", 1}, {"varalpha", 9}, {"object  ", 10}, {"longint extra", 4},
               {"char", 0},     {"text    ", 0}, {"", 0}};
  for (const Case &c : cases) EXPECT_EQ(CMPFindWord(FCFieldTypeWords, 10, c.text), c.position) << c.text;
  // The count bounds the search: object is word 10 and is not among the first nine.
  EXPECT_EQ(CMPFindWord(FCFieldTypeWords, 9, "object  "), 0);
  EXPECT_EQ(CMPFindWord(FCNullModeWords, 5, "roe"), 4);
  EXPECT_EQ(CMPFindWord(FCIndexKindWords, 4, "unique"), 3);
  EXPECT_EQ(CMPFindWord(FCYesNoWords, 2, "ye"), 0);
}

TEST(CreatorWords, NamesFromPaddedFields) {
  char out[DD_NAME_MAX + 1];
  // The name ends at the first blank, so Dept is ignored. Without a blank it is cut to
  // DD_NAME_MAX, here 18 of 21 letters.
  EXPECT_EQ(FCCopyName("Emp   Dept", out), 3);
  EXPECT_STREQ(out, "Emp");
  EXPECT_EQ(FCCopyName("ABCDEFGHIJKLMNOPQRSTU", out), 18);
  EXPECT_STREQ(out, "ABCDEFGHIJKLMNOPQR");
  uint8_t present[1 + DD_NAME_MAX];
  // The leading byte selects the source: 1 takes the name behind it, 2 the default. The result is
  // padded with blanks and has no NUL, while the length leaves the padding out.
  present[0] = 1;
  std::memcpy(present + 1, "Sales             ", DD_NAME_MAX);
  char name[DD_NAME_MAX];
  int length = 0;
  FCNameOrDefault(present, name, &length, "Other");
  EXPECT_EQ(std::string(name, DD_NAME_MAX), "Sales             ");
  EXPECT_EQ(length, 5);
  present[0] = 2;
  FCNameOrDefault(present, name, &length, "Other");
  EXPECT_EQ(std::string(name, DD_NAME_MAX), "Other             ");
  EXPECT_EQ(length, 5);
}

TEST_F(CreatorsTest, OffsetsAndTheVirtualFieldBehind) {
  FieldSpec v = DWField("V", "longint ");
  v.virtualWord = "yes";
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("A", "char    ", 3), v, DWField("B", "longint ")}, 10, &set), 0);
  // An indicator byte precedes each aligned value. A has its indicator at 0 and its value in 1 to
  // 3. B has its indicator at 4, and 5 rounds up to 8, so the stored part ends at 12.
  EXPECT_EQ(offsetOf("A", set), 1);
  EXPECT_EQ(offsetOf("B", set), 8);
  // Behind the stored part (12): its indicator byte, aligned to 4.
  EXPECT_EQ(offsetOf("V", set), 16);
  uint8_t *sr = descriptor(set);
  // The offset counter covers the stored fields alone; the record length includes the virtual
  // value, 16 + 4.
  EXPECT_EQ(BYTGet16LE(sr + SR_OFFSET_COUNTER), 12);
  EXPECT_EQ(BYTGet16LE(sr + SR_RECORD_LENGTH), 20);
  // The members in definition order; no stored-record entries.
  EXPECT_EQ(listValues(set, SR_MEMBERS),
            (std::vector<int32_t>{field("A", set)->id, field("V", set)->id, field("B", set)->id}));
  EXPECT_TRUE(listValues(set, SR_RECORD_LIST).empty());
}

TEST_F(CreatorsTest, FieldDescriptorBytes) {
  FieldSpec b = DWField("B", "longint ", 0, "unique", 2);
  b.nullMode = "yes";
  b.selRange = 0.5;
  b.selBetween = 0.25;
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("A", "char    ", 3, "yes   "), b}, 10, &set), 0);
  DictObject *f = field("B", set);
  EXPECT_EQ(f->kind, DD_KIND_FIELD);
  EXPECT_EQ(f->subkind, DD_KIND_ENTITY_SET);
  EXPECT_EQ(f->owner, set->id);
  const uint8_t *d = descriptor(f);
  // The time in bytes 4 to 7 differs between runs and is taken from the record itself. Length 4
  // and display 12 follow from the type, and index 21 from A already holding 20. The fractions are
  // little-endian floats, so 0.5 is 0x3F000000.
  const uint8_t expected[FD_SIZE] = {
      2, 4, 0, 0, d[4], d[5], d[6], d[7],                             // origin, type, time
      0, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,     // list: no storage
      0, 0, 0xFF, 0xFF,                                               // count 0, cursor -1
      8, 0, 4, 0, 12, 0, 2, 0,                                        // offset, length, display, decimals
      2, 3, 21, 0, 0, 0, 0, 0,                                        // null "yes", unique, index 21, stored
      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                             // no HEADINGS text
      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                             // no option text
      0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 0, 0, 0x80, 0x3F,              // 0.5, 0.25, 1.0
      0, 0, 7, 0,                                                     // owner user, group, access
      0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0,                             // no server-column text
  };
  EXPECT_EQ(std::vector<uint8_t>(d, d + FD_SIZE), std::vector<uint8_t>(expected, expected + FD_SIZE));
}

TEST_F(CreatorsTest, IndexedFieldsTakeTheOwnersNextIndexes) {
  FieldSpec text = DWField("Note", "char    ", 5);
  text.headText = "Notes";
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("A", "char    ", 3, "yes   "), text, DWField("B", "int     ", 0, "pkey  ")}, 10,
                        &set),
            0);
  // The set's index counter starts at 19 and rises with each indexed field: A gets 20, Note has no
  // index and keeps 0, B gets 21.
  EXPECT_EQ(BYTGet16LE(descriptor(field("A", set)) + FD_INDEX_NUMBER), 20);
  EXPECT_EQ(BYTGet16LE(descriptor(field("Note", set)) + FD_INDEX_NUMBER), 0);
  EXPECT_EQ(BYTGet16LE(descriptor(field("B", set)) + FD_INDEX_NUMBER), 21);
  EXPECT_EQ(BYTGet16LE(descriptor(set) + SR_INDEX_COUNTER), 21);
  // The text is an auxiliary record of the field.
  uint8_t buffer[300];
  int length = 0;
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(field("Note", set), 0, &code);
  RecordAddress at = RAGet(s->record + FD_HEAD_TEXT);
  ASSERT_NE(DDReadAuxRecord(s, &at, buffer, &length, &code), nullptr);
  EXPECT_STREQ(reinterpret_cast<char *>(buffer), "Notes");
  // Both indexes exist in the set's data file, nothing beyond.
  int16_t file = BYTGet16LE(descriptor(set) + SR_FILE);
  char name[AR_NAME_SIZE];
  ASSERT_EQ(ARDbFileName(name, file, 1), 0);
  // The key is passed for opening alone, so its data pointer is null.
  ValueDescriptor key{VAL_ALPHA, VAL_STATE_VALUE, 0, 3, nullptr};
  for (int index : {20, 21}) {
    BTHandle h;
    EXPECT_EQ(BTOpen(name, index, key, 0, &h), 0) << index;
    BTClose(&h);
  }
  BTHandle h;
  EXPECT_EQ(BTOpen(name, 22, key, 0, &h), 2505);
}

TEST_F(CreatorsTest, StoredRecordListOfVaryingFields) {
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Doc1", root(), {DWField("A", "char    ", 3), DWField("T", "varchar ", 10), DWField("N", "int     ")},
                        10, &set),
            0);
  // A list entry packs the offset in the low word and the length in the high word: 0xFFFF0006 is
  // offset 6 with length -1, and (2 << 16) | 20 is the two-byte int at 20. A precedes the first
  // varying field and has no entry.
  EXPECT_EQ(offsetOf("T", set), 6);
  EXPECT_EQ(offsetOf("N", set), 20);
  // The varchar enters {6, -1}; once the list holds entries every stored field follows.
  EXPECT_EQ(listValues(set, SR_RECORD_LIST),
            (std::vector<int32_t>{int32_t(0xFFFF0006u), int32_t((2u << 16) | 20u)}));
}

TEST_F(CreatorsTest, RefusedFields) {
  DictObject *set = nullptr;
  ASSERT_EQ(DWEntitySet("Emp", root(), {DWField("A", "char    ", 3)}, 10, &set), 0);
  FieldSpec virtualText = DWField("VT", "varchar ", 10);
  virtualText.virtualWord = "yes";
  FieldSpec badVirtual = DWField("BV", "int     ");
  badVirtual.virtualWord = "maybe";
  FieldSpec badNull = DWField("BN", "int     ");
  badNull.nullMode = "always";
  struct Case {
    FieldSpec definition;
    int16_t rc;
  } cases[] = {
      {DWField("A", "int     "), 7855},
      {DWField("C", "text    ", 3), 7851},
      {DWField("D", "char    ", 0), 7857},
      {DWField("E", "char    ", 500, "yes   "), 7899},
      {DWField("F", "alpha   ", 3, "sorted"), 7853},
      {DWField("G", "int     ", 0, "no    ", 6), 7858},
      {virtualText, 7882},
      {badVirtual, 7894},
      {badNull, 7852},
  };
  // The rows share one set, so a refused field must leave it usable for the next. The code tells
  // which part was refused, such as 7855 for a name held by another field or 7851 for the type
  // word. G asks for 6 decimals where an int takes 5.
  for (const Case &c : cases) EXPECT_EQ(addField(set, c.definition), c.rc) << c.definition.name;
  // A record end past 32763.
  ASSERT_EQ(addField(set, DWField("Big", "char    ", 32700)), 0);
  EXPECT_EQ(addField(set, DWField("Big2", "char    ", 100)), 7861);
  // A name of the directory itself.
  EXPECT_EQ(addField(set, DWField("Emp", "int     ")), 7854);
}

TEST_F(CreatorsTest, StructureRecordBytes) {
  setUser(5, 7);
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("Emp", DD_KIND_ENTITY_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  ASSERT_EQ(DIRInitStructure(s, o, 250), 0);
  const uint8_t *r = s->record;
  // Starting from zeros means that a byte not set below must be zero in the record too.
  uint8_t expected[DD_STRUCTURE_SIZE] = {};
  expected[SR_ORIGIN] = 2;
  std::memcpy(expected + SR_TIME, r + SR_TIME, 4);
  // Builds the expected head of an embedded list. Mode 3 has no storage and a first address of -1.
  // In mode 2 the address of the first record is copied from the actual bytes.
  auto list = [&](int offset, int mode) {
    uint8_t *l = expected + offset;
    l[IDL_MODE] = uint8_t(mode);
    if (mode == 3) {
      BYTPut32LE(l + IDL_FIRST, 0xFFFFFFFFu);
    } else {
      std::memcpy(l + IDL_FIRST, r + offset + IDL_FIRST, 8);  // its first List record
      // The copy would accept -1 as well, so the address is checked on its own.
      EXPECT_NE(BYTGet32LE(r + offset + IDL_FIRST), -1) << offset;
    }
    BYTPut16LE(l + IDL_CURSOR, 0xFFFF);
  };
  list(SR_RECORD_LIST, 2);
  list(SR_MEMBERS, 2);
  list(SR_MEMORY_LIST1, 3);
  list(SR_MEMORY_LIST2, 3);
  BYTPutDoubleLE(expected + SR_COUNT, 250);
  BYTPut16LE(expected + SR_FILE, 100);
  BYTPut16LE(expected + SR_INDEX_COUNTER, 19);
  expected[SR_SERVER] = 1;
  expected[SR_OWNER_USER] = 5;
  expected[SR_OWNER_GROUP] = 7;
  BYTPut16LE(expected + SR_ACCESS, 31);
  BYTPut32LE(expected + SR_TEXT1, 0xFFFFFFFFu);
  BYTPut32LE(expected + SR_TEXT2, 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<uint8_t>(r, r + DD_STRUCTURE_SIZE), std::vector<uint8_t>(expected, expected + DD_STRUCTURE_SIZE));
  EXPECT_EQ(access(db.file("vak0100").c_str(), F_OK), 0);
  // With the explicit-id counter set the structure is a system one.
  DIRDefinition().explicitId = 600;
  // The counter is passed by address and its value becomes the low word of the id. An in-core
  // entity has no data file, hence the file number -1 below.
  ASSERT_EQ(DIRAddObject("Sys", DD_KIND_INCORE_ENTITY, root(), DD_LOOKUP_ENTER_NEW, &o, &s, &DIRDefinition().explicitId), 0);
  EXPECT_EQ(o->id, (1 << 16) | 600);
  ASSERT_EQ(DIRInitStructure(s, o, 0), 0);
  EXPECT_EQ(s->record[SR_ORIGIN], 1);
  EXPECT_EQ(BYTGet16LE(s->record + SR_FILE), -1);
}

TEST_F(CreatorsTest, AnExistingDataFileUnderDisposition1) {
  // The first user set would get the name vak0100, so its creation meets this file. The call
  // returns 7866 while the raised message is 1036.
  db.write("vak0100", "taken");
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("Emp", DD_KIND_ENTITY_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  EXPECT_EQ(DIRInitStructure(s, o, 0), 7866);
  EXPECT_EQ(lastRaised(), 1036);
  EXPECT_EQ(TempDir::read(db.file("vak0100")), "taken");
}

// The template generator's sets take system data files below 100: no
// allocation, no entry in the used-number list, and giving one back
// leaves the list alone. A relationship without data gets a structure
// record without a data file.
TEST_F(CreatorsTest, SystemDataFilesAndRelationshipsWithoutData) {
  // While this is not 0, a new structure takes that number. It is set back right after the call so
  // that Emp below gets a user number.
  DIRDefinition().systemFile = 4;
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("fields", DD_KIND_ENTITY_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  ASSERT_EQ(DIRInitStructure(s, o, 3000), 0);
  DIRDefinition().systemFile = 0;
  EXPECT_EQ(BYTGet16LE(s->record + SR_FILE), 4);
  EXPECT_EQ(access(db.file("vak0004").c_str(), F_OK), 0);
  int16_t code = 0;
  // Reads the root's descriptor afresh for each count. A failed read gives -1, which cannot pass
  // for an empty list.
  auto used = [&] {
    DescriptorSlot *d = DIRReadDescriptor(root(), 0, &code);
    return d ? DDListCount(d->record + DD_DIRDESC_FILE_LIST) : -1;
  };
  EXPECT_EQ(used(), 0);
  EXPECT_EQ(DDFreeFileNumber(4, 1), 0);
  EXPECT_EQ(used(), 0);
  // The next user set still takes the first user number.
  ASSERT_EQ(DIRAddObject("Emp", DD_KIND_ENTITY_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  ASSERT_EQ(DIRInitStructure(s, o, 0), 0);
  EXPECT_EQ(BYTGet16LE(s->record + SR_FILE), 100);
  EXPECT_EQ(used(), 1);

  ASSERT_EQ(DIRAddObject("entfields", DD_KIND_RELATIONSHIP, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
  // The structure record is added separately from the relationship's object. Its file number is 0,
  // unlike the -1 of an in-core entity.
  DescriptorSlot *structure = DIRAddStructure(s, &code);
  ASSERT_NE(structure, nullptr);
  ASSERT_EQ(DIRInitStructure(structure, o, 0), 0);
  EXPECT_EQ(BYTGet16LE(structure->record + SR_FILE), 0);
  EXPECT_EQ(structure->record[SR_SERVER], 1);
  EXPECT_EQ(used(), 1);
}

TEST_F(CreatorsTest, VariablesOfEveryTypeWord) {
  struct Case {
    const char *type;
    int length;
    int16_t code, size;
  } cases[] = {{"char    ", 5, 1, 5},     {"numeric ", 6, 2, 6},  {"int     ", 0, 3, 2},    {"longint ", 0, 4, 4},
               {"vastint ", 0, 5, 8},     {"date    ", 0, 6, 8},  {"varchar ", 30, 7, 30}, {"alpha   ", 2, 8, 2},
               {"varalpha", 9, 9, 9},     {"object  ", 0, 10, 256}};
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "Var" + std::to_string(n++);
    DictObject *v = nullptr;
    ASSERT_EQ(DWVariable(name.c_str(), c.type, c.length, root(), &v, 0), 0) << c.type;
    EXPECT_EQ(v->kind, DD_KIND_VARIABLE);
    EXPECT_EQ(v->owner, root()->id);
    const uint8_t *d = descriptor(v);
    // The codes run from 1 to 10 and agree with the positions in the type word list, as for char
    // at 1 and object at 10. Types of fixed size give their own size although the length passed is
    // 0.
    EXPECT_EQ(d[VD_TYPE], c.code) << c.type;
    EXPECT_EQ(BYTGet16LE(d + VD_LENGTH), c.size) << c.type;
    EXPECT_EQ(BYTGet16LE(d + VD_OCCURS), 1) << c.type;
  }
  DictObject *v = nullptr;
  EXPECT_EQ(DWVariable("Bad", "string  ", 4, root(), &v), 7851);
  // 40000 exceeds the longest length, 32762, and is refused instead of being wrapped to 16 bits.
  EXPECT_EQ(DWVariable("Long", "char    ", 40000, root(), &v), 7857);
}

}  // namespace
