// Dictionary objects: creation with ids and descriptor records by kind,
// finding by name (namesakes, newest directory first, link preference) and
// by id, deletion into placeholders, renaming, and the object sequence.
#include <gtest/gtest.h>

#include <string>

#include "runtime/values/bytes.h"
#include "dictionary_fixture.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dm_directives.h"
#include "storage/files/file_names.h"
#include "storage/records/record_store.h"

namespace {

// The stored descriptor record of an object, read from its file.
int storedLength(DictObject *o) {
  DirEntry *e = DIREntryOf(o);
  uint8_t buffer[256];
  int length = sizeof buffer;
  EXPECT_EQ(EIORead(&e->descriptorFile, o->descriptorAddress, buffer, &length), 0);
  return length;
}

}  // namespace

TEST_F(DictionaryTest, DescriptorRecordsBySizeOfKind) {
  struct Case {
    int kind;
    int size;
  } cases[] = {{2, 40}, {4, 128}, {5, 84}, {6, 80}, {7, 80}, {8, 60}, {9, 44}, {10, 100}, {11, 20},
               {12, 32}, {13, 40}, {14, 12}, {17, 44}, {18, 24}, {19, 20}, {20, 128}};
  int n = 0;
  for (const Case &c : cases) {
    std::string name = "Obj" + std::to_string(n++);
    DictObject *o = make(name.c_str(), c.kind);
    ASSERT_NE(o, nullptr) << c.kind;
    EXPECT_EQ(DDRecordSize(c.kind), c.size);
    EXPECT_EQ(storedLength(o), c.size) << c.kind;
    EXPECT_EQ(o->slot->record[0], DD_ORIGIN_USER);
  }
  for (int kind : {15, 16, 21, 0, 1, 22}) {
    int16_t code = 0;
    EXPECT_EQ(DDRecordSize(kind, &code), -1);
    EXPECT_EQ(code, 3013);
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject("NoDesc", kind, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 3013);
  }
}

TEST_F(DictionaryTest, IdsIndexEntriesAndFinding) {
  DictObject *cust = make("Customer", DD_KIND_ENTITY_SET);
  ASSERT_NE(cust, nullptr);
  EXPECT_EQ(cust->id, (1 << 16) | 2);
  EXPECT_EQ(rootEntry()->header.nextSequence, 3);
  EXPECT_EQ(rootEntry()->header.objectCount, 2);
  // The index entry on disk is the object's image.
  uint8_t entry[64];
  int length = sizeof entry;
  ASSERT_EQ(EIORead(&rootEntry()->indexFile, cust->indexAddress, entry, &length), 0);
  EXPECT_EQ(length, 24 + 8);
  EXPECT_EQ(entry[0], DD_KIND_ENTITY_SET);
  EXPECT_EQ(BYTGet32LE(entry + 4), cust->id);
  EXPECT_EQ(BYTGet32LE(entry + 8), 65537);

  int16_t code = 0;
  EXPECT_EQ(DIRFindByName("CUSTOMER", root(), &code), cust);
  EXPECT_EQ(DIRFindById(nullptr, cust->id, &code), cust);
  EXPECT_EQ(DIRFindById(nullptr, cust->id + 100, &code), nullptr);
  EXPECT_EQ(code, 3023);
  EXPECT_EQ(DIRFindByName("Nobody", root(), &code), nullptr);
  EXPECT_EQ(code, 3003);

  // A field under the entity set; looked up under another owner: 3006.
  DictObject *name = make("Name", DD_KIND_FIELD, cust);
  DictObject *order = make("Order", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(name && order);
  EXPECT_EQ(DIRFindByName("name", cust, &code), name);
  EXPECT_EQ(DIRFindByName("name", order, &code), nullptr);
  EXPECT_EQ(code, 3006);
  // A role stands for the object whose id is its owner.
  DictObject *role = make("Buyer", DD_KIND_ROLE);
  ASSERT_NE(role, nullptr);
  role->owner = cust->id;
  EXPECT_EQ(DIRFindByName("Buyer", root(), &code), cust);

  // Reopening the root loads the same objects from the index.
  EXPECT_EQ(DIRWriteHeader(root()), 0);
}

TEST_F(DictionaryTest, NamesWithNineteenCharactersAreRefused) {
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  EXPECT_EQ(DIRAddObject("ABCDEFGHIJKLMNOPQRS", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr),
            3009);
  EXPECT_EQ(DIRAddObject("", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 3009);
  EXPECT_NE(make("ABCDEFGHIJKLMNOPQR", DD_KIND_VARIABLE), nullptr);
  int16_t code = 0;
  EXPECT_EQ(DDLookupName("ABCDEFGHIJKLMNOPQRS", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code), nullptr);
  EXPECT_EQ(code, 3003);
  // Creating a present name again: 3011.
  EXPECT_EQ(DIRAddObject("abcdefghijklmnopqr", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr),
            3011);
}

TEST_F(DictionaryTest, NewestDirectoryFirstAndTheLinkPreference) {
  DictObject *alpha = makeDirectory("Alpha");
  ASSERT_NE(alpha, nullptr);
  DirEntry *a = DDFindDirectory("Alpha", 0, nullptr);
  // "Shared" as a variable in the root and in the newer directory: the newer one wins.
  DictObject *older = make("Shared", DD_KIND_VARIABLE);
  DictObject *newer = make("Shared", DD_KIND_VARIABLE, a->own);
  int16_t code = 0;
  EXPECT_EQ(DDLookupName("shared", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code), newer);
  EXPECT_EQ(DDLookupName("shared", 0, root(), DD_LOOKUP_FIND, DD_KIND_ANY, &code), older);
  // A name that is a link in the newer directory and an entity set in the
  // older one gives the entity set; only a link gives the link.
  DictObject *set = make("Stock", DD_KIND_ENTITY_SET);
  DictObject *link = nullptr;
  DescriptorSlot *slot = nullptr;
  ASSERT_EQ(DIRCreate("Stock", 6, a->own, 5000, 1, &link, &slot, 0, 1), 0);
  EXPECT_EQ(DDLookupName("Stock", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code), set);
  EXPECT_EQ(DDLookupName("Stock", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_DIRECTORY_LINK, &code), link);
  // Kind filter: a variable kind finds no entity set.
  EXPECT_EQ(DDLookupName("Stock", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_VARIABLE, &code), nullptr);
  EXPECT_EQ(code, 3003);
}

TEST_F(DictionaryTest, NamesakeChainsWithinOneDirectory) {
  DictObject *cust = make("Cust", DD_KIND_ENTITY_SET);
  DictObject *order = make("Orders", DD_KIND_ENTITY_SET);
  // Fields are entered in mode 1: a present name gets a namesake.
  DictObject *f1 = make("Id", DD_KIND_FIELD, cust, DD_LOOKUP_ENTER);
  DictObject *f2 = make("Id", DD_KIND_FIELD, order, DD_LOOKUP_ENTER);
  ASSERT_TRUE(f1 && f2);
  // The newest namesake hangs right after the tree node.
  EXPECT_EQ(f1->nextNamesake, f2);
  int16_t code = 0;
  EXPECT_EQ(DIRFindByName("ID", order, &code), f2);
  EXPECT_EQ(DIRFindByName("ID", cust, &code), f1);
  EXPECT_EQ(DDNextNamesake(f1, &code), f2);
  EXPECT_EQ(DDNextNamesake(f2, &code), nullptr);
  EXPECT_EQ(code, 3012);
  EXPECT_TRUE(DIRNameTaken(f1));
  EXPECT_FALSE(DIRNameTaken(cust));
}

TEST_F(DictionaryTest, DeleteAndCreateAgainKeepsIdAndFileNumber) {
  DictObject *cust = make("Cust", DD_KIND_ENTITY_SET);
  ASSERT_NE(cust, nullptr);
  int16_t code = 0;
  int16_t fileNumber = DDAllocFileNumber(&code, 0);
  ASSERT_EQ(fileNumber, 100);
  DescriptorSlot *s = DIRReadDescriptor(cust, 2, &code);
  BYTPut16LE(s->record + 100, uint16_t(fileNumber));
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  int32_t id = cust->id;
  int16_t count = rootEntry()->header.objectCount;

  // The erase frees the file number (it becomes the pending one) before the object goes.
  ASSERT_EQ(DDFreeFileNumber(fileNumber, 1), 0);
  DIRTable().pendingFileNumber = fileNumber;
  ASSERT_EQ(DIRDeleteObject(cust), 0);
  DIRTable().pendingFileNumber = 0;
  EXPECT_EQ(cust->state, DD_ERASED);
  EXPECT_EQ(cust->indexAddress.TOffset, -fileNumber);
  EXPECT_EQ(rootEntry()->header.objectCount, count - 1);
  EXPECT_EQ(DIRFindByName("Cust", root(), &code), nullptr);
  EXPECT_EQ(DIRFindById(nullptr, id, &code), nullptr);
  EXPECT_EQ(DDLookupId(nullptr, id, true, &code), cust);

  // Another file number is handed out meanwhile.
  EXPECT_EQ(DDAllocFileNumber(&code, 0), 101);

  DictObject *again = make("CUST", DD_KIND_ENTITY_SET);
  ASSERT_EQ(again, cust) << "the placeholder is reused";
  EXPECT_EQ(again->id, id);
  EXPECT_EQ(again->state, DD_PRESENT);
  EXPECT_EQ(DDAllocFileNumber(&code, 0), fileNumber);
  EXPECT_EQ(DIRFindById(nullptr, id, &code), again);
}

TEST_F(DictionaryTest, DeletingVakAndTheOwnerCheck) {
  DictObject *owner = make("Owner", DD_KIND_ENTITY_SET);
  DictObject *vakField = make("vAk", DD_KIND_FIELD, owner, DD_LOOKUP_ENTER);
  ASSERT_NE(vakField, nullptr);
  EXPECT_EQ(DIRDeleteObject(vakField), 3020);
  EXPECT_EQ(DIRDeleteObject(root()), 3020);
  // An entity set records its owner user at offset 105 of its descriptor.
  DictObject *cust = make("Cust", DD_KIND_ENTITY_SET);
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(cust, 2, &code);
  s->record[105] = 4;
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  setUser(5, 3);
  EXPECT_EQ(DIRDeleteObject(cust), 9985);
  setUser(255, 255);
  EXPECT_EQ(DIRDeleteObject(cust), 9985);
  setUser(4, 3);
  EXPECT_EQ(DIRDeleteObject(cust), 0);
}

TEST_F(DictionaryTest, RenameLeavesAPlaceholderWithIdZero) {
  DictObject *a = make("Alpha", DD_KIND_ENTITY_SET);
  ASSERT_NE(a, nullptr);
  int32_t id = a->id;
  int16_t code = 0;
  EXPECT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, a, "Beta", 4, root()), 0);
  EXPECT_EQ(a->state, DD_RENAMED);
  EXPECT_EQ(a->id, 0);
  DictObject *b = DIRFindByName("beta", root(), &code);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->id, id);
  EXPECT_EQ(DIRFindById(nullptr, id, &code), b);
  EXPECT_EQ(DIRFindByName("Alpha", root(), &code), nullptr);
  // The index holds the new name, not the old one.
  uint8_t entry[64];
  int length = sizeof entry;
  ASSERT_EQ(EIORead(&rootEntry()->indexFile, b->indexAddress, entry, &length), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(entry + 22), 4), "Beta");
  // A new Alpha reuses the placeholder with a new id, and the id tree is rebuilt.
  DictObject *again = make("Alpha", DD_KIND_ENTITY_SET);
  ASSERT_EQ(again, a);
  EXPECT_NE(again->id, id);
  EXPECT_NE(again->id, 0);
  EXPECT_EQ(DIRFindById(nullptr, again->id, &code), again);
  EXPECT_EQ(DIRFindById(nullptr, id, &code), b);
}

TEST_F(DictionaryTest, RenameRefusals) {
  DictObject *cust = make("Cust", DD_KIND_ENTITY_SET);
  DictObject *field = make("Fld", DD_KIND_FIELD, cust);
  DictObject *list = make("Lst", DD_KIND_LIST);
  DictObject *taken = make("Taken", DD_KIND_VARIABLE);
  ASSERT_TRUE(cust && field && list && taken);
  struct Case {
    int kind;
    DictObject *object;
    const char *name;
    int16_t code;
  } cases[] = {
      {DD_KIND_FIELD, field, "F2", 3033},
      {DD_KIND_LIST, list, "L2", 3033},
      {DD_KIND_FORM, cust, "C2", 3034},
      {DD_KIND_ENTITY_SET, cust, "taken", 7854},
      {DD_KIND_ENTITY_SET, cust, "Fld", 7854},  // present under another owner
      {DD_KIND_ENTITY_SET, cust, "ABCDEFGHIJKLMNOPQRS", 3009},
  };
  for (const Case &c : cases) EXPECT_EQ(DIRRenameObject(c.kind, c.object, c.name, 0, root()), c.code) << c.name;
  // A system object is not renamed unless the one-shot override is set.
  DescriptorSlot *s = DIRReadDescriptor(cust, 2, nullptr);
  s->record[0] = DD_ORIGIN_SYSTEM;
  ASSERT_EQ(DIRWriteDescriptor(s), 0);
  EXPECT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, cust, "C3", 0, root()), 7784);
  DIRSetSysOverride(1);
  EXPECT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, cust, "C3", 0, root()), 0);
  // The override served one rename.
  EXPECT_FALSE(DIRSysOverride());
  EXPECT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, cust, "C4", 0, root()), 7784);
  // Compiling disabled: nothing happens.
  DIRSetCompilingDisabled(1);
  EXPECT_EQ(DIRRenameObject(DD_KIND_ENTITY_SET, list, "Whatever", 0, root()), 0);
  EXPECT_EQ(list->state, DD_PRESENT);
}

TEST_F(DictionaryTest, RenameInTheSessionDirectoryWritesNoIndex) {
  DictObject *v = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("LocalSet", DD_KIND_SET, DIRSessionObject(), DD_LOOKUP_ENTER_NEW, &v, &s, nullptr), 0);
  v->owner = 1;
  ASSERT_EQ(DIRWriteObject(v, s), 0);
  EXPECT_EQ(v->id, 100);
  EXPECT_EQ(v->indexAddress.TblockNum, -1);
  EXPECT_EQ(DIRRenameObject(DD_KIND_SET, v, "Other", 0, DIRSessionObject()), 0);
  int16_t code = 0;
  DictObject *o = DIRFindByName("Other", DIRSessionObject(), &code);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->id, 100);
  EXPECT_EQ(o->indexAddress.TblockNum, -1);
}

TEST_F(DictionaryTest, ObjectSequenceWarnsAbove62000AndEndsAt65535) {
  rootEntry()->header.nextSequence = 62000;
  DictObject *a = make("Seq62000", DD_KIND_VARIABLE);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(lastRaised(), 0);
  DictObject *b = make("Seq62001", DD_KIND_VARIABLE);
  ASSERT_NE(b, nullptr) << "created all the same";
  EXPECT_EQ(lastRaised(), 3029);
  EXPECT_EQ(b->id, (1 << 16) | 62001);
  rootEntry()->header.nextSequence = 65534;
  EXPECT_NE(make("Seq65534", DD_KIND_VARIABLE), nullptr);
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  EXPECT_EQ(DIRAddObject("TooMany", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 3025);
  int16_t code = 0;
  EXPECT_EQ(DIRFindByName("TooMany", root(), &code), nullptr);
}

TEST_F(DictionaryTest, ExplicitIds) {
  uint16_t counter = 500;
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRAddObject("Sys1", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, &counter), 0);
  EXPECT_EQ(o->id, (1 << 16) | 500);
  EXPECT_EQ(counter, 501);
  EXPECT_EQ(s->record[0], DD_ORIGIN_SYSTEM);
  ASSERT_EQ(DIRWriteObject(o, s), 0);
  counter = 500;
  EXPECT_EQ(DIRAddObject("Sys2", DD_KIND_VARIABLE, root(), DD_LOOKUP_ENTER_NEW, &o, &s, &counter), 3032);
}

TEST_F(DictionaryTest, ObjectsSurviveReopeningTheDictionary) {
  DictObject *cust = make("Cust", DD_KIND_ENTITY_SET);
  make("Id", DD_KIND_FIELD, cust);
  int32_t id = cust->id;
  ASSERT_EQ(DIRWriteHeader(root()), 0);
  DIRShutdown();
  ASSERT_EQ(start(), 0);
  int16_t code = 0;
  DictObject *again = DIRFindByName("cust", root(), &code);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, id);
  EXPECT_NE(DIRFindByName("id", again, &code), nullptr);
  EXPECT_EQ(rootEntry()->header.nextSequence, 4);
  EXPECT_EQ(rootEntry()->header.objectCount, 3);
}
