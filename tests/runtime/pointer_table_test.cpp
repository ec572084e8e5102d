// The pointer table: an index reads back its object while its entry lives;
// after its scope ends, after a release, or when its generation is older,
// the same index reads as none; index 0 is none.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/memory/pointer_table.h"

namespace {

class PointerTableTest : public ::testing::Test {
 protected:
  void SetUp() override { PTEndScope(PT_SCOPE_SESSION); }
  void TearDown() override { PTEndScope(PT_SCOPE_SESSION); }
  int file = 1, channel = 2, object = 3;
};

TEST_F(PointerTableTest, IndexReadsBackItsObjectKindAndName) {
  PtrIndex f = PTRegister(&file, PT_SCOPE_SESSION, PT_KIND_FILE, "vak0021");
  PtrIndex c = PTRegister(&channel, PT_SCOPE_STATEMENT, PT_KIND_CHANNEL, nullptr);
  ASSERT_NE(f, PT_NONE);
  ASSERT_NE(c, PT_NONE);
  EXPECT_NE(f, c);
  EXPECT_EQ(PTGet(f), &file);
  EXPECT_EQ(PTGet(c), &channel);
  EXPECT_EQ(PTGetKind(f, PT_KIND_FILE), &file);
  EXPECT_EQ(PTGetKind(f, PT_KIND_ANY), &file);
  EXPECT_EQ(PTGetKind(f, PT_KIND_CHANNEL), nullptr);
  EXPECT_STREQ(PTName(f), "vak0021");
  EXPECT_STREQ(PTName(c), "");
  EXPECT_EQ(PTKind(c), PT_KIND_CHANNEL);
  EXPECT_EQ(PTLiveCount(), 2);
  // A long name is cut.
  PtrIndex o = PTRegister(&object, PT_SCOPE_SESSION, PT_KIND_DICT_OBJECT, std::string(50, 'x').c_str());
  EXPECT_EQ(std::string(PTName(o)), std::string(PT_NAME_MAX, 'x'));
}

// The lookups read the table inline: they follow it as it grows.
TEST_F(PointerTableTest, IndexesReadBackWhileTheTableGrows) {
  std::vector<int> objects(3000);
  std::vector<PtrIndex> indexes;
  for (int &o : objects) {
    indexes.push_back(PTRegister(&o, PT_SCOPE_SESSION, PT_KIND_OTHER, nullptr));
    ASSERT_EQ(PTGet(indexes.front()), &objects.front());
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(PTGet(indexes[i]), &objects[i]) << i;
    EXPECT_EQ(PTGetKind(indexes[i], PT_KIND_OTHER), &objects[i]) << i;
  }
  EXPECT_EQ(PTGet(PtrIndex(PTSlotOf(indexes.back()) + 1) | (PtrIndex(1) << 16)), nullptr);
}

TEST_F(PointerTableTest, NoneAndRefusedRegistrations) {
  EXPECT_EQ(PTGet(PT_NONE), nullptr);
  EXPECT_FALSE(PTIsLive(PT_NONE));
  EXPECT_EQ(PTName(PT_NONE), nullptr);
  EXPECT_EQ(PTGet(0x00010000u), nullptr);  // slot 0 of generation 1
  EXPECT_EQ(PTGet(0x0001FFFFu), nullptr);  // a slot never used
  EXPECT_EQ(PTRegister(nullptr, PT_SCOPE_SESSION, PT_KIND_OTHER, "x"), PT_NONE);
  EXPECT_EQ(PTRegister(&file, PtrScope(9), PT_KIND_OTHER, "x"), PT_NONE);
  EXPECT_EQ(PTLiveCount(), 0);
}

TEST_F(PointerTableTest, StatementScopeEndsAtTheStatementReset) {
  PtrIndex s = PTRegister(&file, PT_SCOPE_STATEMENT, PT_KIND_SORT_BUFFER, "sort");
  PtrIndex k = PTRegister(&object, PT_SCOPE_SESSION, PT_KIND_DICT_OBJECT, "EMPLOYEE");
  PTEndScope(PT_SCOPE_STATEMENT);
  EXPECT_EQ(PTGet(s), nullptr);
  EXPECT_EQ(PTName(s), nullptr);
  EXPECT_EQ(PTGet(k), &object);
  // The slot is used again under a newer generation: the old index stays none.
  PtrIndex again = PTRegister(&channel, PT_SCOPE_STATEMENT, PT_KIND_CHANNEL, "out");
  EXPECT_EQ(PTSlotOf(again), PTSlotOf(s));
  EXPECT_NE(PTGenerationOf(again), PTGenerationOf(s));
  EXPECT_EQ(PTGet(s), nullptr);
  EXPECT_EQ(PTGet(again), &channel);
  // The session's end takes both scopes.
  PTEndScope(PT_SCOPE_SESSION);
  EXPECT_EQ(PTGet(k), nullptr);
  EXPECT_EQ(PTGet(again), nullptr);
  EXPECT_EQ(PTLiveCount(), 0);
}

TEST_F(PointerTableTest, ReleaseAndOlderGenerations) {
  PtrIndex a = PTRegister(&file, PT_SCOPE_SESSION, PT_KIND_FILE, "a");
  PTRelease(a);
  EXPECT_EQ(PTGet(a), nullptr);
  PTRelease(a);  // a second release does nothing
  EXPECT_EQ(PTLiveCount(), 0);
  PtrIndex b = PTRegister(&channel, PT_SCOPE_SESSION, PT_KIND_CHANNEL, "b");
  ASSERT_EQ(PTSlotOf(b), PTSlotOf(a));
  PTRelease(a);  // the old index does not release the new entry
  EXPECT_EQ(PTGet(b), &channel);
  // An index read from a stored file with a generation that never was.
  PtrIndex forged = PtrIndex(PTSlotOf(b)) | (PtrIndex(PTGenerationOf(b) + 7) << 16);
  EXPECT_EQ(PTGet(forged), nullptr);
  // A statement entry released early is not touched by the reset.
  PtrIndex s = PTRegister(&object, PT_SCOPE_STATEMENT, PT_KIND_OTHER, "s");
  PTRelease(s);
  PtrIndex t = PTRegister(&object, PT_SCOPE_SESSION, PT_KIND_OTHER, "t");
  ASSERT_EQ(PTSlotOf(t), PTSlotOf(s));
  PTEndScope(PT_SCOPE_STATEMENT);
  EXPECT_EQ(PTGet(t), &object);
}

}  // namespace
