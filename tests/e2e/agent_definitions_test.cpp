// The dictionary commands through the real vakdbagent on a database made
// by vakinit: ERASE of objects with their data files, its refusals, the
// index forms CREATE IN and ERASE IN with the rewrite that fills a new
// index, RENAME as a statement, and the gates of "multiuser create", the
// logged-in user and the owner.
#include <filesystem>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "users_fixture.h"

namespace {

using DefinitionsTest = DataAgentTest;
using DefinitionUsersTest = UsersAgentTest;

// Pads the number to four digits, so file 100 becomes "vak0100".
std::string empFileName(int16_t file) {
  char name[16];
  std::snprintf(name, sizeof name, "vak%04d", file);
  return name;
}

TEST_F(DefinitionsTest, EraseRemovesTheSetAndItsDataFileUnlessKept) {
  std::string empFile = db_ + "/" + empFileName(empFile_);
  ASSERT_TRUE(std::filesystem::exists(empFile));
  auto c = start();
  expectSessionStarted(*c);
  // The kind named must match the object's. Emp is an entity set, so this is refused and leaves it
  // in place for the next statement to erase.
  EXPECT_EQ(run(*c, "ERASE RELATIONSHIP Emp").code, 7783);
  EXPECT_EQ(run(*c, "ERASE ENTITYSET Emp").code, 0) << serverLog();
  EXPECT_FALSE(std::filesystem::exists(empFile));
  EXPECT_NE(run(*c, "FIND Emp").code, 0);
  // The fixture gives Depts the file number right after Emp's.
  std::string deptsFile = db_ + "/" + empFileName(int16_t(empFile_ + 1));
  ASSERT_TRUE(std::filesystem::exists(deptsFile));
  // KEEP drops the definition only: the set can no longer be found, but its file stays in the
  // database folder.
  EXPECT_EQ(run(*c, "ERASE ENTITYSET Depts KEEP").code, 0);
  EXPECT_TRUE(std::filesystem::exists(deptsFile));
  endSession(*c);
  // Another session finds neither.
  auto d = start();
  expectSessionStarted(*d);
  EXPECT_NE(run(*d, "FIND Depts").code, 0);
  endSession(*d);
}

TEST_F(DefinitionsTest, CreateInMakesTheIndexAndTheRewriteFillsIt) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "CREATE IN Emp.dept").code, 0) << serverLog();
  // Each refusal has its own code: 7885 for an index that already exists, 7886 for one that does
  // not, 7887 for an unknown option. Emp.age has no index, so the last cannot be mistaken for a
  // duplicate.
  EXPECT_EQ(run(*c, "CREATE IN Emp.dept").code, 7885);
  EXPECT_EQ(run(*c, "ERASE IN Emp.age").code, 7886);
  EXPECT_EQ(run(*c, "CREATE IN Emp.age bogus").code, 7887);
  // Ann and Cid are in dept A, Bob in B, hence two members.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE dept = \"A\"")), (Status{0, 0, 2}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Index 21 of Emp's file holds every record's key; the records are unchanged.
  EXPECT_EQ(indexKeys(nameIndex_ + 1, 3), (std::vector<std::string>{"A", "A", "B"}));
  EXPECT_EQ(nameKeys(), (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(run(*d, "LIST ALL Emp WHERE dept = \"A\" FORMAT name age").lines,
            (std::vector<std::string>{"", "name            age", "", "Ann              30", "Cid              25"}));
  EXPECT_EQ(run(*d, "ERASE IN Emp.dept").code, 0);
  EXPECT_EQ(run(*d, "ERASE IN Emp.dept").code, 7886);
  endSession(*d);
}

TEST_F(DefinitionsTest, RenameThroughItsStatement) {
  auto c = start();
  expectSessionStarted(*c);
  // Depts is already taken. The refusals come first, so the rename further down also shows that
  // none of them changed Emp's name.
  EXPECT_EQ(run(*c, "RENAME ENTITYSET Emp AS Depts").code, 7854);
  EXPECT_EQ(run(*c, "RENAME ROLE Emp AS Staff").code, 3034);
  EXPECT_EQ(run(*c, "RENAME FIELD Emp age AS years").code, 3033);
  EXPECT_EQ(run(*c, "RENAME DIRECTORY VAK AS Upper").code, 7784);
  EXPECT_EQ(run(*c, "RENAME ENTITYSET Emp AS Staff").code, 0) << serverLog();
  // The three records are reached under the new name.
  EXPECT_EQ(statusOf(run(*c, "FIND Staff")), (Status{0, 0, 3}));
  endSession(*c);
}

TEST_F(DefinitionsTest, WithoutMultiuserCreateNothingIsDefined) {
  writeFile(db_ + "/config.db", "multiuser create no\n");
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "CREATE ENTITYSET X IN VAK").code, 4403);
  EXPECT_EQ(run(*c, "ERASE ENTITYSET Emp").code, 4403);
  EXPECT_EQ(run(*c, "CREATE IN Emp.dept").code, 4403);
  EXPECT_EQ(run(*c, "RENAME ENTITYSET Emp AS Staff").code, 4413);
  // Emp is still found under its old name with its three records, so neither the erase nor the
  // rename took effect.
  EXPECT_EQ(statusOf(run(*c, "FIND Emp")), (Status{0, 0, 3}));
  endSession(*c);
}

TEST_F(DefinitionUsersTest, OnlyTheOwnerErasesAndASessionWithoutUserCreatesNothing) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"LOGIN \"clerk\"", "ERASE ENTITYSET Emp", "RENAME ENTITYSET Emp AS Staff"}), "0 9985 9985");
  // The failed login also ends clerk's: CREATE is answered with 9979, for no user, and not with
  // the 9985 clerk got for lacking ownership.
  EXPECT_EQ(codes(*c, {"LOGIN \"super\" \"x\"", "CREATE ENTITYSET X IN VAK"}), "9980 9979");
  EXPECT_EQ(codes(*c, {"LOGIN \"super\"", "FIND Emp"}), "0 0");
  endSession(*c);
}

}  // namespace
