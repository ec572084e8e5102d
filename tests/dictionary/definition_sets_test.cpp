// The dictionary's own definition sets in the build's template root
// directory and the services directory file, against bytes written out by
// hand (time fields aside): the root's header and index entries, the
// structure record of a set, the descriptors of its fields, the join
// relationships with their stored conditions, and the services directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "definition_sets_table.h"
#include "mktemplates.h"
#include "dictionary_fixture.h"
#include "dictionary/objects/id_list.h"
#include "storage/records/record_store.h"
#include "temp_dir.h"

namespace {


// Checks the generated dictionary files in two ways: as raw records read through the record store,
// and as objects looked up in the started dictionary. The helpers return whole records as byte
// vectors, and the expected side comes from entry(), literal bytes and the tables of
// definition_sets_table.h and mktemplates.h. The fixture puts the generated files into the test's
// own database folder. Lookups need start() first, while raw reads work on the files without it.
// Index entries are compared with their descriptor addresses blanked, since those depend on where
// the records were placed.
std::string homeFile(const std::string &name) { return std::string(VAK_TEST_HOME_DIR) + "/" + name; }

// One stored record of a sub-file.
struct Stored {
  RecordAddress at;
  std::vector<uint8_t> bytes;
};
// Walks a sub-file from its start and keeps the address and the bytes of each record. Any nonzero
// return of EIONext ends the walk, so callers check the count or the contents of what comes back.
std::vector<Stored> records(const std::string &file, int subfile) {
  std::vector<Stored> out;
  ESFILE f;
  EXPECT_EQ(EIOOpen(file.c_str(), subfile, 0, &f), 0) << file;
  for (;;) {
    uint8_t buffer[512];
    // The length goes in as the buffer's capacity and comes back as the record's length. It is set
    // anew in each round, or a short record would limit the next read.
    int length = sizeof buffer;
    Stored s;
    if (EIONext(&f, &s.at, buffer, &length) != 0) break;
    s.bytes.assign(buffer, buffer + length);
    out.push_back(s);
  }
  EIOClose(&f);
  return out;
}
// Fetches one record by its address, usually taken from bytes 12 to 19 of an index entry. The
// checks here do not stop the test, so callers assert the size before they look at single bytes.
std::vector<uint8_t> readAt(const std::string &file, int subfile, RecordAddress at) {
  ESFILE f;
  EXPECT_EQ(EIOOpen(file.c_str(), subfile, 0, &f), 0);
  uint8_t buffer[512];
  int length = sizeof buffer;
  EXPECT_EQ(EIORead(&f, at, buffer, &length), 0);
  EIOClose(&f);
  return std::vector<uint8_t>(buffer, buffer + length);
}

// An index entry by hand: kind, subkind, id, owner, the name length at 20,
// the name and two zero bytes (the descriptor address at 12 left out).
std::vector<uint8_t> entry(int kind, int subkind, int32_t id, int32_t owner, const char *name) {
  // The fixed part is 22 bytes, so an entry is 22 + n + 2 bytes long: 27 for "VAK". Bytes 12 to 19
  // stay zero, which is what withoutAddress() makes of a stored entry.
  std::vector<uint8_t> e(22, 0);
  e[0] = uint8_t(kind);
  e[1] = uint8_t(subkind);
  BYTPut32LE(e.data() + 4, uint32_t(id));
  BYTPut32LE(e.data() + 8, uint32_t(owner));
  int n = int(std::strlen(name));
  BYTPut16LE(e.data() + 20, uint16_t(n));
  e.insert(e.end(), name, name + n);
  e.insert(e.end(), {0, 0});
  return e;
}
// Works on its own copy, so the caller still has the address for reading the descriptor. An entry
// under 20 bytes comes back unchanged and then fails the comparison.
std::vector<uint8_t> withoutAddress(std::vector<uint8_t> e) {
  if (e.size() >= 20) std::fill(e.begin() + 12, e.begin() + 20, 0);
  return e;
}

// The dictionary is not started in SetUp, because the root file has to be replaced first. Tests
// that use find() or make() call start() themselves.
class DefinitionSetsTest : public DictionaryTest {
 protected:
  DefinitionSetsTest() { startAtSetUp = false; }
  void SetUp() override {
    DictionaryTest::SetUp();
    // The build's template root over the fixture's, its data files with it.
    ASSERT_EQ(XFCloseByName("vak0001"), 0);
    // The base SetUp has just written its own small vak0001, hence the closing by name above and
    // overwrite_existing here. The names are relative to the home's init folder on one side and
    // the database folder on the other.
    for (const char *name : {"vak0001", "vak0002", "vak0003", "vak0004", "vak0005", "vak0006", "vak0007", "vak0009",
                             "vak0010", "vak0011", "vak0012", "vak0013", "vak0015", "vak0016", "vak0017", "vak0018"})
      std::filesystem::copy_file(homeFile(std::string("init/") + name), db.file(name),
                                 std::filesystem::copy_options::overwrite_existing);
  }
  // Without an owner the search is in the root directory; with a set as owner it finds that set's
  // fields. The code is dropped, so the tests check the pointer.
  static DictObject *find(const char *name, DictObject *owner = nullptr) {
    int16_t code = 0;
    return DIRFindByName(name, owner ? owner : root(), &code);
  }
  // Reads a list of ids or packed numbers whose header lies inside the descriptor at the given
  // offset. The header is copied out first, so opening and stepping work on the copy and not on
  // the slot's record. An empty list returns before the open and needs no close.
  static std::vector<int32_t> listValues(DescriptorSlot *s, int offset) {
    std::vector<int32_t> values;
    uint8_t list[IDL_HEADER_SIZE];
    std::memcpy(list, s->record + offset, sizeof list);
    if (DDListCount(list) == 0) return values;
    EXPECT_EQ(DDListOpen(s, list), 0);
    int16_t code = 0;
    for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) values.push_back(DDListValue(p));
    DDListClose(list);
    return values;
  }
  // Collects the variable-length records attached to a descriptor. Each round asks for the next
  // length and then reads that many bytes. A failed open gives an empty result, which the caller's
  // size check catches.
  static std::vector<std::vector<uint8_t>> listedRecords(DescriptorSlot *s) {
    std::vector<std::vector<uint8_t>> out;
    if (DDOpenRecordList(s) != 0) return out;
    int length = 0;
    int16_t code = 0;
    while (DDNextRecordLength(s, &length) == 0) {
      uint8_t *r = DDReadListedRecord(s, length, &code);
      if (!r) break;
      out.emplace_back(r, r + length);
    }
    DDCloseRecordList(s);
    return out;
  }
};

// Numbers in the header are little-endian: 0x29, 0x01 is 0x0129 = 297 objects, and 0xE9, 0x03 is
// 1001.
TEST_F(DefinitionSetsTest, RootHeaderAndIndexEntries) {
  std::vector<Stored> header = records("vak0001", 2);
  ASSERT_EQ(header.size(), 1u);
  // 297 objects (209 of the definitions, the painter's 5 sets with their 83
  // fields), root mark 1, directory 1, next sequence 1001, counter 101,
  // next user file number 100, change-log sequence number 1.
  EXPECT_EQ(header[0].bytes, DictBytes({'V', 'A', 'K', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x29, 0x01, 1, 0,
                                40, 0, 1, 0, 0xE9, 0x03, 101, 0, 100, 0, 0, 0, 1, 0, 0, 0}));

  // VAK, each set followed by its fields, the painter's sets likewise (their
  // fields numbered after them), then the relationships.
  std::vector<std::vector<uint8_t>> expected = {entry(3, 2, 65537, 2, "VAK")};
  // An id holds the directory number in its upper 16 bits and the sequence in the lower 16. In
  // directory 1 sequence 14 becomes 65536 + 14 = 65550, and VAK itself, sequence 1, is 65537, the
  // owner of each set.
  for (const ExpectedSet &s : ExpectedDefinitionSets()) {
    expected.push_back(entry(4, 3, 65536 + s.sequence, 65537, s.name));
    for (const ExpectedField &f : s.fields) expected.push_back(entry(5, 4, 65536 + f.sequence, 65536 + s.sequence, f.name));
  }
  for (const MKTSetRow &s : MKTPainterSets()) {
    expected.push_back(entry(4, 3, 65536 + s.sequence, 65537, s.name));
    // The painter's field rows are numbered by counting on from their set: the increment comes
    // before the use, so the first field gets the set's sequence plus one.
    int sequence = s.sequence;
    for (const MKTFieldRow &f : s.fields) expected.push_back(entry(5, 4, 65536 + ++sequence, 65536 + s.sequence, f.name));
  }
  for (const ExpectedJoin &j : ExpectedJoinRelationships()) expected.push_back(entry(6, 3, 65536 + j.sequence, 65537, j.name));
  ASSERT_EQ(expected.size(), 297u);
  // The comparison below is sensitive to order, so the entries must be stored in the sequence in
  // which expected was filled.
  std::vector<Stored> index = records("vak0001", 0);
  std::vector<std::vector<uint8_t>> entries;
  for (const Stored &s : index) entries.push_back(withoutAddress(s.bytes));
  EXPECT_EQ(entries, expected);

  // VAK's descriptor as stage 1 writes it, its used-file-number list empty.
  ASSERT_FALSE(index.empty());
  // The first entry is VAK's, as the comparison above has shown; bytes 12 to 19 of it lead to the
  // descriptor in sub-file 1.
  std::vector<uint8_t> vak = readAt("vak0001", 1, RAGet(index[0].bytes.data() + 12));
  ASSERT_EQ(vak.size(), 40u);
  EXPECT_EQ(vak[0], 1);
  EXPECT_EQ(BYTGet16LE(vak.data() + 8), 1);
  EXPECT_EQ(BYTGet16LE(vak.data() + 32), 1);
  EXPECT_EQ(vak[38], 7);
  EXPECT_EQ(BYTGet16LE(vak.data() + 12 + IDL_COUNT), 0);
}

// Raw reads come first, at literal offsets for the structure record, so that a shifted layout
// shows even if the SR_ constants move with it. The lists need the dictionary's list reader and
// are checked after start().
TEST_F(DefinitionSetsTest, StructureRecordOfFieldsAndTheDescriptorOfFieldname) {
  std::vector<Stored> index = records("vak0001", 0);
  auto addressOf = [&](const char *name) {
    // Compares names in the raw index; strcmp can be used because zero bytes follow each name. The
    // first match wins, so a field name shared by several sets gives the field stored first.
    for (const Stored &s : index)
      if (s.bytes.size() > 22 && std::strcmp(reinterpret_cast<const char *>(s.bytes.data() + 22), name) == 0)
        return RAGet(s.bytes.data() + 12);
    ADD_FAILURE() << name;
    return RecordAddress{};
  };
  std::vector<uint8_t> sr = readAt("vak0001", 1, addressOf("fields"));
  ASSERT_EQ(sr.size(), 128u);
  EXPECT_EQ(sr[0], 1);  // a system object
  EXPECT_EQ(BYTGet16LE(sr.data() + 88), 784);
  EXPECT_EQ(BYTGet16LE(sr.data() + 90), 784);
  EXPECT_EQ(BYTGetDoubleLE(sr.data() + 92), 3000.0);
  EXPECT_EQ(BYTGet16LE(sr.data() + 100), 4);
  EXPECT_EQ(BYTGet16LE(sr.data() + 102), 20);
  EXPECT_EQ(sr[104], 1);
  EXPECT_EQ(sr[105], 0);
  EXPECT_EQ(sr[106], 0);
  EXPECT_EQ(BYTGet16LE(sr.data() + 108), 31);
  EXPECT_EQ(BYTGet32LE(sr.data() + 112), uint32_t(-1));
  EXPECT_EQ(BYTGet32LE(sr.data() + 120), uint32_t(-1));

  std::vector<uint8_t> d = readAt("vak0001", 1, addressOf("fieldname"));
  ASSERT_EQ(d.size(), 84u);
  EXPECT_EQ(d[0], 1);
  EXPECT_EQ(d[FD_TYPE], 8);
  EXPECT_EQ(BYTGet16LE(d.data() + FD_OFFSET), 5);
  EXPECT_EQ(BYTGet16LE(d.data() + FD_LENGTH), 18);
  EXPECT_EQ(d[FD_NULL_MODE], 2);
  EXPECT_EQ(d[FD_INDEX_KIND], 1);
  EXPECT_EQ(d[FD_VIRTUAL], 0);
  EXPECT_EQ(d[FD_ACCESS], 7);

  // The lists, read through the dictionary.
  ASSERT_EQ(start(), 0);
  DictObject *fields = find("fields");
  ASSERT_NE(fields, nullptr);
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(fields, 0, &code);
  ASSERT_NE(s, nullptr);
  // A counted piece has its offset in the lower half and 0xFFFF in the upper one, where a fixed
  // piece has its length. Offset 130 gives 0xFFFF0082, which is -65406 as a signed value.
  auto counted = [](int offset) { return int32_t(uint32_t(offset) | 0xFFFF0000u); };
  EXPECT_EQ(listValues(s, SR_RECORD_LIST), (std::vector<int32_t>{counted(130), counted(262), counted(394), counted(526)}));
  std::vector<int32_t> members;
  // Sequences 14 to 30 make 17 member ids, 65550 to 65566, in the order of the fields.
  for (int i = 14; i <= 30; ++i) members.push_back(65536 + i);
  EXPECT_EQ(listValues(s, SR_MEMBERS), members);
}

TEST_F(DefinitionSetsTest, EveryFieldAndSetAsTheTableHasThem) {
  ASSERT_EQ(start(), 0);
  for (const ExpectedSet &e : ExpectedDefinitionSets()) {
    SCOPED_TRACE(e.name);
    DictObject *set = find(e.name);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->id, 65536 + e.sequence);
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
    ASSERT_NE(s, nullptr);
    uint8_t *sr = s->record;
    EXPECT_EQ(BYTGet16LE(sr + SR_RECORD_LENGTH), e.recordLength);
    // The offset counter equals the record length, so the next free offset is the end of the
    // record.
    EXPECT_EQ(BYTGet16LE(sr + SR_OFFSET_COUNTER), e.recordLength);
    EXPECT_EQ(BYTGetDoubleLE(sr + SR_COUNT), e.count);
    EXPECT_EQ(BYTGet16LE(sr + SR_FILE), e.file);
    EXPECT_EQ(BYTGet16LE(sr + SR_INDEX_COUNTER), 20);
    std::vector<int32_t> stored;
    // Counted pieces are listed before the fixed ones. A fixed piece packs its length above its
    // offset: offset 4 with length 2 would be 0x00020004.
    for (int offset : e.storedOffsets) stored.push_back(int32_t(uint32_t(offset) | 0xFFFF0000u));
    for (auto [offset, length] : e.storedFixed) stored.push_back(int32_t(uint32_t(offset) | uint32_t(length) << 16));
    EXPECT_EQ(listValues(s, SR_RECORD_LIST), stored);
    for (const ExpectedField &f : e.fields) {
      SCOPED_TRACE(f.name);
      // Searching under the set keeps fields of the same name in different sets apart.
      DictObject *field = find(f.name, set);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(field->id, 65536 + f.sequence);
      DescriptorSlot *fs = DIRReadDescriptor(field, 0, &code);
      ASSERT_NE(fs, nullptr);
      const uint8_t *d = fs->record;
      EXPECT_EQ(d[FD_TYPE], f.type);
      EXPECT_EQ(BYTGet16LE(d + FD_OFFSET), f.offset);
      EXPECT_EQ(BYTGet16LE(d + FD_LENGTH), f.length);
      EXPECT_EQ(d[FD_NULL_MODE], f.nullMode);
      EXPECT_EQ(d[FD_INDEX_KIND], f.indexKind);
      // Index number 20 is stored just for index kinds above 1; kinds 0 and 1 have 0 here.
      EXPECT_EQ(BYTGet16LE(d + FD_INDEX_NUMBER), f.indexKind > 1 ? 20 : 0);
      // Fields whose names begin with "Sel" are expected with 6 decimals, the others with 0. The
      // comparison heeds upper and lower case.
      EXPECT_EQ(BYTGet16LE(d + FD_DECIMALS), std::strncmp(f.name, "Sel", 3) == 0 ? 6 : 0);
    }
  }
}

TEST_F(DefinitionSetsTest, JoinRelationshipsKeepTheirRolesAndConditions) {
  ASSERT_EQ(start(), 0);
  for (const ExpectedJoin &j : ExpectedJoinRelationships()) {
    SCOPED_TRACE(j.name);
    DictObject *rel = find(j.name);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->kind, DD_KIND_RELATIONSHIP);
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(rel, 0, &code);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->record[0], 1);
    // The order matters: the owner's role comes first, then the member's.
    EXPECT_EQ(listValues(s, RD_ROLES), (std::vector<int32_t>{65536 + j.owner, 65536 + j.member}));
    EXPECT_EQ(BYTGet16LE(s->record + RD_ROLE_COUNT), 2);
    std::vector<std::vector<uint8_t>> condition = listedRecords(s);
    ASSERT_EQ(condition.size(), 3u);
    // The comparison, then the owner's key (stored slot 0, unique index 20)
    // and the member's join key (slot 1, index 20 "yes").
    EXPECT_EQ(condition[0], DictBytes({44, 0, 0, 0, 0, 0, 0xFF, 0x01, 0, 0}));
    // Builds the 40-byte record of one field reference in a condition. The id is stored twice: for
    // 65550 the bytes at 26 hold the lower half, 14, and those at 32 the whole number.
    auto reference = [](int offset, int slot, int keyMode, int32_t id) {
      std::vector<uint8_t> r(40, 0);
      BYTPut16LE(r.data() + 0, 2);
      r[2] = 65;  // alpha
      BYTPut16LE(r.data() + 4, 36);
      BYTPut16LE(r.data() + 8, uint16_t(offset));
      BYTPut16LE(r.data() + 16, uint16_t(slot));
      r[18] = uint8_t(keyMode);
      BYTPut16LE(r.data() + 20, 20);
      BYTPut16LE(r.data() + 22, 511);
      BYTPut16LE(r.data() + 26, uint16_t(id & 0xFFFF));  // the field's sequence while a definition compiles
      BYTPut32LE(r.data() + 32, uint32_t(id));
      return r;
    };
    // The owner's key is its first field, the member's join key its field
    // with the index "yes".
    auto keyOf = [&](int set, int indexKind) -> const ExpectedField & {
      for (const ExpectedSet &e : ExpectedDefinitionSets())
        for (const ExpectedField &f : e.fields)
          if (e.sequence == set && f.indexKind == indexKind) return f;
      // An exception fails the test, so a table without the wanted index kind cannot pass
      // unnoticed.
      throw std::runtime_error("no key");
    };
    // Index kind 3 marks the owner's key and kind 2 the member's join key. The owner's reference
    // is expected at offset 1, while the member's takes its offset from the table.
    const ExpectedField &key = keyOf(j.owner, 3), &joinKey = keyOf(j.member, 2);
    EXPECT_EQ(condition[1], reference(1, 0, 1, 65536 + key.sequence));
    EXPECT_EQ(condition[2], reference(joinKey.offset, 1, 2, 65536 + joinKey.sequence));
    // The linked structure record: no data file, this database.
    DescriptorSlot *linked = DIRReadLinkedDescriptor(s, 0, &code);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->record[0], 1);
    EXPECT_EQ(BYTGet16LE(linked->record + SR_FILE), 0);
    EXPECT_EQ(linked->record[SR_SERVER], 1);
    EXPECT_EQ(BYTGet16LE(linked->record + SR_ACCESS), 31);
  }
  // The root's next object is a user object from 1001.
  DictObject *made = make("Emp", DD_KIND_ENTITY_SET);
  ASSERT_NE(made, nullptr);
  // The header's next sequence, 1001, is used for the new object, so its id is 66537 and lies
  // above those of the definitions.
  EXPECT_EQ(made->id, 65536 + 1001);
}

TEST_F(DefinitionSetsTest, DataFilesOfTheSetsHoldNoRecordsAndTheirIndex) {
  for (const ExpectedSet &e : ExpectedDefinitionSets()) {
    SCOPED_TRACE(e.name);
    char name[16];
    // The file number is padded to four digits: file 2 is vak0002, file 10 is vak0010. The name
    // has no path, since the test runs in the database folder.
    std::snprintf(name, sizeof name, "vak%04d", e.file);
    EXPECT_TRUE(records(name, 0).empty());
    std::string bytes = TempDir::read(db.file(name));
    ASSERT_GE(bytes.size(), 1024u);
  }
}

// This file is read where the build put it, in the home's services folder, and the dictionary is
// never started.
TEST_F(DefinitionSetsTest, ServicesDirectoryFile) {
  std::string path = homeFile("services/vak0098");
  std::vector<Stored> header = records(path, 2);
  ASSERT_EQ(header.size(), 1u);
  // "_RIZUvavices", 1 object, root mark -1, directory 32767, next sequence
  // 2, counter 65535, next file number -1.
  EXPECT_EQ(header[0].bytes, DictBytes({'_', 'R', 'I', 'Z', 'U', 'v', 'a', 'v', 'i', 'c', 'e', 's', 0, 0, 0, 0, 0, 0,
                                12, 0, 1, 0, 0xFF, 0xFF, 40, 0, 0xFF, 0x7F, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                0, 0, 0, 0}));
  std::vector<Stored> index = records(path, 0);
  ASSERT_EQ(index.size(), 1u);
  // The id is again directory number and sequence: 32767 << 16 | 1 = 2147418113.
  EXPECT_EQ(withoutAddress(index[0].bytes), entry(3, 2, 2147418113, 3, "_RIZUvavices"));
  std::vector<uint8_t> d = readAt(path, 1, RAGet(index[0].bytes.data() + 12));
  ASSERT_EQ(d.size(), 40u);
  // Starting from zeros makes the final comparison cover the bytes not set below, which have to be
  // 0.
  std::vector<uint8_t> expected(40, 0);
  expected[0] = 1;
  BYTPut16LE(expected.data() + 8, 98);
  BYTPut16LE(expected.data() + 32, 32767);
  expected[34] = 1;
  expected[38] = 7;
  // No used-number list: its place at 12 stays as the writer leaves it.
  std::copy(d.begin() + 12, d.begin() + 32, expected.begin() + 12);
  EXPECT_EQ(d, expected);
}

}  // namespace
