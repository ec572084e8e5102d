// The directory table: start-up with the three directories, the session
// directory's file, opening and closing directories, creating one, the list
// of open directories, and shutdown.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dictionary_fixture.h"
#include "dictionary/directory/dir_layout.h"

namespace {

std::string openList() {
  int length = 0;
  std::unique_ptr<char[]> text(DIROpenList(&length));
  EXPECT_EQ(int(std::strlen(text.get())), length);
  return text.get();
}

bool exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

class StartupTest : public DictionaryTest {
 protected:
  StartupTest() { startAtSetUp = false; }
  std::string sessionFile() const { return work.file("vaksetd." + std::to_string(long(::getpid()))); }
};

TEST_F(StartupTest, WithoutServicesFileWarns3038AndTheRootIsEntryOne) {
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(lastRaised(), 3038);
  EXPECT_EQ(DIREntryCount(), 2);
  EXPECT_EQ(DIRTable().rootIndex, 1);
  EXPECT_EQ(openList(), ";VAK(U);_$session$_(U);");
  ASSERT_NE(root(), nullptr);
  EXPECT_EQ(root()->id, 65537);
  EXPECT_EQ(root()->kind, DD_KIND_DIRECTORY);
}

TEST_F(StartupTest, ThreeDirectoriesWithTheServicesFile) {
  ::mkdir(home.file("services").c_str(), 0770);
  ASSERT_EQ(WriteDirectoryFile(home.file("services/vak0098"), "_RIZUvavices", 32767, -1, 3), 0);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(lastRaised(), 0);
  EXPECT_EQ(DIRTable().rootIndex, 2);
  EXPECT_EQ(openList(), ";VAK(U);_RIZUvavices(R);_$session$_(U);");
  // The session directory: its own object and the two links, ids 1 to 3.
  int16_t code = 0;
  EXPECT_EQ(DDLookupId(nullptr, 1, false, &code), DIRSessionObject());
  DictObject *vakLink = DDLookupId(nullptr, 2, false, &code);
  ASSERT_NE(vakLink, nullptr);
  EXPECT_STREQ(vakLink->name, "VAK");
  EXPECT_EQ(vakLink->kind, DD_KIND_DIRECTORY_LINK);
  EXPECT_EQ(vakLink->owner, 1);
  DictObject *services = DDLookupId(nullptr, 3, false, &code);
  ASSERT_NE(services, nullptr);
  EXPECT_STREQ(services->name, "_RIZUvavices");
  // The services directory's own object is owned by the object that opened it.
  DirEntry *e = DIREntryAt(1);
  EXPECT_EQ(e->readOnly, 1);
  EXPECT_EQ(e->own->owner, 3);
  // "VAK" by name finds the root's own object: the link met first is the
  // session's, and the root's own object is owned by it.
  EXPECT_EQ(DDLookupName("vak", 0, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code), root());
  // Entries up to the root cannot be closed.
  EXPECT_EQ(DIRClose(DIRSessionObject()), 3005);
  EXPECT_EQ(DIRClose(services), 3005);
  EXPECT_EQ(DIRClose(root()), 3005);
}

TEST_F(StartupTest, SessionFileOfThisProcessIsRemovedAtShutdown) {
  ASSERT_EQ(start(), 0);
  EXPECT_TRUE(exists(sessionFile()));
  EXPECT_TRUE(DIRIsOpen());
  EXPECT_EQ(DIRShutdown(), 0);
  EXPECT_FALSE(exists(sessionFile()));
  EXPECT_FALSE(DIRIsOpen());
}

TEST_F(StartupTest, SessionFileKeptWhenSetExecutionBrokeIt) {
  DDHooks().setFileBroken = [] { return true; };
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(DIRShutdown(), 0);
  EXPECT_TRUE(exists(sessionFile()));
}

TEST_F(StartupTest, MissingRootFailsAndLeavesNothingOpen) {
  ::unlink("vak0001");
  EXPECT_EQ(start(), 1015);
  EXPECT_FALSE(DIRIsOpen());
  EXPECT_FALSE(exists(sessionFile()));
}

TEST_F(StartupTest, RootHeaderOf38BytesOpensWithSequenceOne) {
  ::unlink("vak0001");
  ASSERT_EQ(WriteDirectoryFile("vak0001", "VAK", 1, 1, 2, 38), 0);
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(rootEntry()->header.changeLogSequence, 1);
  EXPECT_EQ(DIRTable().cachedSequence, 1);
}

TEST_F(StartupTest, AFileThatIsNoDirectoryGives3026) {
  ::unlink("vak0001");
  ASSERT_EQ(WriteDirectoryFile("vak0001", "VAK", 1, 1, 2), 0);
  // Record length field 30 instead of 40.
  ASSERT_EQ(start(), 0);
  DIRShutdown();
  {
    ESFILE h;
    ASSERT_EQ(BIOInitWith(BIOSettings{}), 0);
    ASSERT_EQ(EIOOpen("vak0001", 2, 2, &h), 0);
    uint8_t b[40];
    RecordAddress at;
    int length = 40;
    ASSERT_EQ(EIONext(&h, &at, b, &length), 0);
    b[24] = 30;
    ASSERT_EQ(EIOUpdate(&h, at, b, 40), 0);
    EIOClose(&h);
  }
  EXPECT_EQ(start(), 3026);
}

TEST_F(StartupTest, ReadOnlyWhenMultiuserCreateIsNo) {
  configure("multiuser create no\n");
  ASSERT_EQ(start(), 0);
  EXPECT_EQ(DIRCompilingDisabled(), 1);
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  EXPECT_NE(DIRAddObject("Cust", DD_KIND_ENTITY_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
}

TEST_F(DictionaryTest, CreateOpenAndCloseDirectories) {
  DictObject *a = makeDirectory("Alpha");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->kind, DD_KIND_DIRECTORY_LINK);
  EXPECT_EQ(a->owner, 65537);
  int16_t fileNumber = 0;
  ASSERT_EQ(DIRFileNumber(a, &fileNumber), 0);
  EXPECT_EQ(fileNumber, 100);  // the first user file number
  EXPECT_TRUE(exists("vak0100"));
  EXPECT_TRUE(exists("vak0100.ws"));
  DirEntry *e = DIREntryAt(2);
  ASSERT_NE(e, nullptr);
  // Without a number the directory number is the file number.
  EXPECT_EQ(e->header.directoryNumber, 100);
  EXPECT_EQ(e->header.nextSequence, 2);
  EXPECT_EQ(e->header.objectCount, 1);
  EXPECT_EQ(e->own->id, (100 << 16) | 1);
  EXPECT_EQ(e->own->owner, a->id);
  EXPECT_EQ(openList(), ";Alpha(U);VAK(U);_$session$_(U);");
  // The root's header went to disk with the object counted.
  EXPECT_EQ(rootEntry()->header.objectCount, 2);
  EXPECT_EQ(rootEntry()->header.nextFileNumber, 101);

  // The same directory again: 3004.
  EXPECT_EQ(DIROpen(a, fileNumber, 2), 3004);
  // Another object naming an open directory number: 3036.
  DictObject *twin = nullptr;
  DescriptorSlot *slot = nullptr;
  ASSERT_EQ(DIRCreate("Twin", 5, root(), 100, 1, &twin, &slot, 0, 1), 0);
  EXPECT_EQ(DIROpen(twin, 100, 1), 3036);
  EXPECT_EQ(DIREntryCount(), 3);
}

TEST_F(DictionaryTest, ClosingAMiddleDirectoryKeepsTheOthersReachable) {
  DictObject *a = makeDirectory("Alpha");
  DictObject *b = makeDirectory("Beta");
  DictObject *c = makeDirectory("Gamma");
  ASSERT_TRUE(a && b && c);
  DirEntry *ea = DDFindDirectory("alpha", 0, nullptr);
  DirEntry *ec = DDFindDirectory("GAMMA", 0, nullptr);
  ASSERT_TRUE(ea && ec);
  DictObject *inA = make("InAlpha", DD_KIND_VARIABLE, ea->own);
  DictObject *inC = make("InGamma", DD_KIND_VARIABLE, ec->own);
  ASSERT_TRUE(inA && inC);
  int32_t idA = inA->id, idC = inC->id;
  DescriptorSlot *slotC = inC->slot;

  EXPECT_EQ(DIRClose(b), 0);
  EXPECT_EQ(openList(), ";Gamma(U);Alpha(U);VAK(U);_$session$_(U);");
  EXPECT_EQ(DDFindDirectory("Beta", 0, nullptr), nullptr);
  // Entries keep their places: objects and slots still lead to them.
  EXPECT_EQ(DDFindDirectory("Gamma", 0, nullptr), ec);
  int16_t code = 0;
  EXPECT_EQ(DIRFindById(nullptr, idA, &code), inA);
  EXPECT_EQ(DIRFindById(nullptr, idC, &code), inC);
  EXPECT_EQ(DIRFindByName("ingamma", ec->own, &code), inC);
  EXPECT_EQ(DIREntryOf(inC), ec);
  DescriptorSlot *again = DIRReadDescriptor(inC, 2, &code);
  EXPECT_EQ(again, slotC);
  again->record[5] = 42;
  EXPECT_EQ(DIRWriteDescriptor(again), 0);
  // Reopened, the closed directory comes last again.
  int16_t fileNumber = 0;
  ASSERT_EQ(DIRFileNumber(b, &fileNumber), 0);
  EXPECT_EQ(DIROpen(b, fileNumber, 1), 0);
  EXPECT_EQ(openList(), ";Beta(R);Gamma(U);Alpha(U);VAK(U);_$session$_(U);");
}

TEST_F(DictionaryTest, FullTableGives3007) {
  DIRShutdown();
  ASSERT_EQ(start(3, 10), 0);  // session, root and one more
  DictObject *a = makeDirectory("Alpha");
  ASSERT_NE(a, nullptr);
  DictObject *b = nullptr;
  DescriptorSlot *s = nullptr;
  ASSERT_EQ(DIRCreate("Beta", 5, root(), 0, 0, &b, &s, 0, 1), 0);
  int16_t fileNumber = 0;
  ASSERT_EQ(DIRFileNumber(b, &fileNumber), 0);
  EXPECT_EQ(DIROpen(b, fileNumber, 2), 3007);
  EXPECT_EQ(DIREntryCount(), 3);
}

TEST_F(DictionaryTest, AccessRightsOfOrdinaryUsersAndOfSessionsWithoutUser) {
  DictObject *a = makeDirectory("Alpha");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(DIRClose(a), 0);
  int16_t fileNumber = 0;
  ASSERT_EQ(DIRFileNumber(a, &fileNumber), 0);
  // Access 7: the owner (user 0, group 0) reads and writes, the group reads.
  setUser(9, 0 + 3);
  EXPECT_EQ(DIROpen(a, fileNumber, 1), 9978);
  setUser(0, 3);
  EXPECT_EQ(DIROpen(a, fileNumber, 2), 0);
  ASSERT_EQ(DIRClose(a), 0);
  // A session without a user has no more rights than others.
  setUser(255, 255);
  EXPECT_EQ(DIROpen(a, fileNumber, 1), 9978);
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  EXPECT_EQ(DIRCreate("Beta", 5, root(), 0, 0, &o, &s, 0, 1), 9979);
}

TEST_F(DictionaryTest, DropDirectory) {
  DictObject *a = makeDirectory("Alpha");
  ASSERT_NE(a, nullptr);
  DirEntry *e = DDFindDirectory("Alpha", 0, nullptr);
  DictObject *own = e->own;
  ASSERT_NE(make("Inside", DD_KIND_VARIABLE, own), nullptr);
  EXPECT_EQ(DIRDropDirectory(own, nullptr, 1), 3021);
  EXPECT_EQ(DIRDropDirectory(own, nullptr, 3), 0);
  EXPECT_EQ(DDFindDirectory("Alpha", 0, nullptr), nullptr);
  EXPECT_EQ(a->state, DD_ERASED);
  // File number 100 is free again.
  int16_t code = 0;
  EXPECT_EQ(DDAllocFileNumber(&code, 100), 100);
}
