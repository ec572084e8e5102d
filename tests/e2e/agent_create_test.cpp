// CREATE from definition records through the real vakdbagent: a database
// made by vakinit whose root holds the dictionary's own definition sets
// (made with the template generator's rows and creators), definition
// records added by the client, then CREATE of an entity set, a field, a
// directory, a variable, a constant and a role, their refusals, and the
// data statements on the new entity set; and what a second agent on the
// same database sees of them.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

// The files and folders below the folders, with their modes.
std::map<std::string, unsigned> modesBelow(const std::vector<std::string> &folders) {
  std::map<std::string, unsigned> modes;
  for (const std::string &folder : folders)
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
      struct stat st;
      if (::lstat(entry.path().c_str(), &st) == 0) modes[entry.path().string()] = st.st_mode & 07777;
    }
  return modes;
}

// Started under a umask of 022, a session makes every file 0660 and every
// folder 0770: the lock file, the sequence file, a new data file, the error
// trace, the server log, whatever it makes.
TEST_F(CreateTest, WhatASessionMakesIsGroupWritableWhateverTheUmask) {
  const std::vector<std::string> folders = {db_, home_};
  ::unlink((db_ + "/errors.trc").c_str());  // the trace of the database's making
  const std::map<std::string, unsigned> before = modesBelow(folders);
  mode_t old = ::umask(022);
  auto c = session();
  ::umask(old);
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  EXPECT_NE(run(*c, "OUTPUT (").code, 0);
  endSession(*c);
  std::set<std::string> made;
  for (const auto &[path, mode] : modesBelow(folders)) {
    if (before.count(path)) continue;
    made.insert(path.substr(path.find_last_of('/') + 1));
    EXPECT_EQ(mode, std::filesystem::is_directory(path) ? 0770u : 0660u) << path;
  }
  for (const char *name : {"vak0100", "vaklock.vak", "sequence.vak", "errors.trc", "vaksvlog.vak"})
    EXPECT_EQ(made.count(name), 1u) << name << " was not made by the session";
}

TEST_F(CreateTest, AnEntitySetFromItsDefinitionRecordsTakesData) {
  auto c = session();
  EXPECT_EQ(codes(*c, {entity("Emp"),
                       field(1, "name", "Emp", "char", 10, "NullMode = \"yes\" IndexKind = \"unique\""),
                       field(2, "dept", "Emp", "char", 3), field(3, "age", "Emp", "int", 0)}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 0) << serverLog();
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0100"));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // The first user object of the root, in the first user file; the fields
  // at 1, 12 and 16 (2-byte alignment for the int), the unique index 20.
  Found emp = find("Emp"), name = find("name", "Emp"), dept = find("dept", "Emp"), age = find("age", "Emp");
  EXPECT_EQ(emp.id, 65536 + 1001);
  EXPECT_EQ(word(emp.descriptor, SR_FILE), 100);
  EXPECT_EQ(word(emp.descriptor, SR_RECORD_LENGTH), 18);
  EXPECT_EQ(word(name.descriptor, FD_OFFSET), 1);
  EXPECT_EQ(word(dept.descriptor, FD_OFFSET), 12);
  EXPECT_EQ(word(age.descriptor, FD_OFFSET), 16);
  EXPECT_EQ(name.descriptor[FD_INDEX_KIND], 3);
  EXPECT_EQ(word(name.descriptor, FD_INDEX_NUMBER), 20);
  EXPECT_EQ(word(dept.descriptor, FD_INDEX_NUMBER), 0);
  c = session();
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Ann\" dept = \"A\" age = 30").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Bob\" dept = \"B\" age = 41").code, 0);
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Ann\" dept = \"C\" age = 50").code, 8007);
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE dept = \"A\"")), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "LIST ALL Emp FORMAT name age").lines,
            (std::vector<std::string>{"", "name            age", "", "Ann              30", "Bob              41"}));
  EXPECT_EQ(statusOf(run(*c, "CHANGE ALL Emp LET age = age + 1")), (Status{0, 0, 2}));
  EXPECT_EQ(statusOf(run(*c, "DELETE Emp WHERE name = \"Bob\"")), (Status{0, 0, 1}));
  // Made already: refused before any query runs.
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 7854);
  // A field added later is laid out behind the stored ones; old records
  // read it as null.
  EXPECT_EQ(run(*c, field(4, "phone", "Emp", "char", 20)).code, 0);
  EXPECT_EQ(run(*c, "CREATE FIELD Emp phone IN VAK").code, 0) << serverLog();
  EXPECT_EQ(statusOf(run(*c, "FIND Emp WHERE phone IS NULL")), (Status{0, 0, 1}));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Another session finds Emp and its record.
  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(run(*d, "LIST ALL Emp FORMAT name age").lines,
            (std::vector<std::string>{"", "name            age", "", "Ann              31"}));
  endSession(*d);
}

TEST_F(CreateTest, FailedCreationsLeaveNothing) {
  auto c = session();
  // No definition records: a warning, nothing made.
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Nobody IN VAK").code, 7782);
  // A misspelt type word: no set, no data file, the file number free.
  EXPECT_EQ(codes(*c, {entity("Bad"), field(1, "a", "Bad", "chr", 4)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Bad IN VAK").code, 7851);
  EXPECT_NE(run(*c, "FIND Bad").code, 0);
  EXPECT_FALSE(std::filesystem::exists(db_ + "/vak0100"));
  EXPECT_EQ(codes(*c, {entity("Good"), field(1, "b", "Good", "char", 4)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Good IN VAK").code, 0);
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0100"));
  // An existing data file under disposition 1.
  writeFile(db_ + "/vak0101", "taken");
  EXPECT_EQ(codes(*c, {entity("Late"), field(1, "c", "Late", "char", 4)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Late IN VAK").code, 7866);
  EXPECT_NE(run(*c, "FIND Late").code, 0);
  EXPECT_EQ(TempDir::read(db_ + "/vak0101"), "taken");
  // A file number taken by the users file, which stays as it was.
  std::string users = TempDir::read(db_ + "/vak0014");
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Late IN VAK $FN 14 DELETE").code, 3041);
  EXPECT_EQ(TempDir::read(db_ + "/vak0014"), users);
  // Names the generated queries use are refused everywhere.
  EXPECT_EQ(run(*c, "CREATE VARIABLE fieldname IN VAK").code, 7854);
  EXPECT_EQ(run(*c, "CREATE ENTITYSET abcdefghijklmnopqrst IN VAK").code, 7779);
  endSession(*c);
}

TEST_F(CreateTest, ErasedAndMadeAgainKeepsItsFileNumber) {
  auto c = session();
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10)}), (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 0);
  EXPECT_EQ(run(*c, "ERASE ENTITYSET Emp").code, 0);
  EXPECT_FALSE(std::filesystem::exists(db_ + "/vak0100"));
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 0);
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0100"));
  endSession(*c);
}

TEST_F(CreateTest, VariablesConstantsRolesAndDirectories) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"ADD variables LET UniqueVarDirName = \"Counter           VAK\" type = \"int\"",
                       "CREATE VARIABLE Counter IN VAK", "LET Counter = 41 + 1"}),
            (std::vector<int>{0, 0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "OUTPUT Counter").lines, std::vector<std::string>{"      42"});
  EXPECT_EQ(codes(*c, {"ADD constants LET UniqueConstDirName = \"Price             VAK\" ConstValue = \" 12.50\"",
                       "CREATE CONSTANT Price IN VAK"}),
            (std::vector<int>{0, 0}));
  EXPECT_EQ(codes(*c, {"ADD constants LET UniqueConstDirName = \"Code              VAK\" ConstValue = \"12a\"",
                       "CREATE CONSTANT Code IN VAK"}),
            (std::vector<int>{0, 0}));
  EXPECT_EQ(run(*c, "OUTPUT Code").lines, std::vector<std::string>{"12a"});
  // A role stands for an entity set.
  EXPECT_EQ(codes(*c, {entity("Emp"), field(1, "name", "Emp", "char", 10), "CREATE ENTITYSET Emp IN VAK",
                       "ADD roles LET UniqueRoleDirName = \"Boss              VAK\" RoleTarget = \"Emp\"",
                       "CREATE ROLE Boss IN VAK"}),
            (std::vector<int>{0, 0, 0, 0, 0}))
      << serverLog();
  // A directory: a database file of the next free number with its folder.
  EXPECT_EQ(codes(*c, {"ADD directories LET UniqueDirOwnerName = \"Sales             VAK\" LinkWord = \"no\" "
                       "AccessWord = \"update\"",
                       "CREATE DIRECTORY Sales IN VAK", "ACCESS Sales UPDATE", "RELEASE Sales"}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0101"));
  EXPECT_TRUE(std::filesystem::is_directory(db_ + "/vak0101.ws"));
  EXPECT_EQ(codes(*c, {"ADD directories LET UniqueDirOwnerName = \"One               VAK\" DirNumber = 1",
                       "CREATE DIRECTORY One IN VAK",
                       "ADD directories LET UniqueDirOwnerName = \"Far               VAK\" DirNumber = 500 "
                       "LinkWord = \"yes\"",
                       "CREATE DIRECTORY Far IN VAK"}),
            (std::vector<int>{0, 7793, 0, 7797}));
  endSession(*c);
}

// Two agents on one database: the sets B creates, renames and erases are
// found, found under their new name and gone in A, which had read the
// dictionary before (B's objects grow the directory file and the change
// log past the ends A last knew).
TEST_F(CreateTest, AnotherAgentSeesTheSetsCreatedRenamedAndErased) {
  auto a = session();
  auto b = session();
  EXPECT_EQ(run(*a, "FIND fields").code, 0);
  EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  const std::vector<std::string> sets = {"Emp", "Dept", "Site", "Room", "Desk", "Shift"};
  for (const std::string &set : sets) {
    std::vector<std::string> made = {entity(set.c_str())};
    for (int sn = 1; sn <= 4; ++sn)
      made.push_back(field(sn, (set + "f" + std::to_string(sn)).c_str(), set.c_str(), "char", 10));
    made.push_back("CREATE ENTITYSET " + set + " IN VAK");
    EXPECT_EQ(codes(*b, made), std::vector<int>(made.size(), 0)) << set << serverLog();
  }
  EXPECT_EQ(run(*b, "ENDTRANSACTION").code, 0);
  EXPECT_EQ(statusOf(run(*a, "ADD Shift LET Shiftf1 = \"early\"")), (Status{0, 0, 1})) << serverLog();
  EXPECT_EQ(statusOf(run(*a, "FIND Emp")), (Status{0, 0, 0}));
  EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  EXPECT_EQ(codes(*b, {"RENAME ENTITYSET Shift AS Turn", "ERASE ENTITYSET Emp", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0}))
      << serverLog();
  EXPECT_EQ(run(*a, "FIND Emp").code, 4008);
  EXPECT_EQ(run(*a, "FIND Shift").code, 4008);
  EXPECT_EQ(run(*a, "LIST ALL Turn FORMAT Shiftf1").lines, withHeading("Shiftf1", {"early"}));
  EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  endSession(*a);
  endSession(*b);
}

// A statement that fails to compile (a name the dictionary lacks) gives the
// shared dictionary lock back: while A waits for its next request, B's
// CREATE takes the exclusive lock, and A's next statement finds the set.
TEST_F(CreateTest, AStatementThatFailsToCompileHoldsBackNoOtherAgentsChange) {
  auto a = session();
  auto b = session();
  EXPECT_EQ(run(*a, "FIND Emp").code, 4008);
  EXPECT_EQ(codes(*b, {entity("Emp"), field(1, "name", "Emp", "char", 10), "CREATE ENTITYSET Emp IN VAK",
                       "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_EQ(statusOf(run(*a, "FIND Emp")), (Status{0, 0, 0}));
  EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  endSession(*a);
  endSession(*b);
}

}  // namespace
