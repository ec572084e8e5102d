// CREATE from definition records through the real vakdbagent: a database
// made by vakinit whose root holds the dictionary's own definition sets
// (made with the template generator's rows and creators), definition
// records added by the client, then CREATE of an entity set, a field, a
// directory, a variable, a constant and a role, their refusals, and the
// data statements on the new entity set.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "mktemplates.h"

namespace {

class CreateTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      // A database whose installation ships the definition sets has them
      // already; otherwise they are made here and their joins get their
      // conditions in the session.
      for (const MKTSetRow &row : MKTDefinitionSets()) {
        int16_t code = 0;
        if (DIRFindByName(row.name, root, &code)) continue;
        DictObject *set = nullptr;
        const char *step = "";
        ASSERT_EQ(MKTCreateDefinitionSet(row, root, &set, &step), 0) << row.name << " " << step;
      }
      for (const MKTJoinRow &join : MKTJoinRelationships()) {
        int16_t code = 0;
        if (DIRFindByName(join.name, root, &code)) continue;
        ASSERT_EQ(DWRelationship(join.name, root), 0);
        joinsMade_ = true;
      }
      // The makers leave explicit ids and system files behind them.
      DIRDefinition() = DefinitionState();
    });
  }

  using Status = DataStatus;
  static Status statusOf(const Outcome &o) { return DataStatusOf(o); }
  bool joinsMade_ = false;
  // A session whose join relationships have their conditions.
  std::unique_ptr<ProtoClient> session() {
    auto c = start();
    expectSessionStarted(*c);
    if (!joinsMade_) return c;
    for (const MKTJoinRow &join : MKTJoinRelationships())
      EXPECT_EQ(run(*c, std::string("! create$$ VAK.") + join.name + " " + join.condition).code, 0) << join.name;
    return c;
  }
  static std::string field(int sn, const char *name, const char *owner, const char *type, int length,
                           const char *extra = "") {
    std::string padded = std::string(owner) + std::string(18 - std::strlen(owner), ' ') + "VAK";
    return "ADD fields LET SN = " + std::to_string(sn) + " fieldname = \"" + name + "\" OwnerDirName = \"" + padded +
           "\" virtual = \"no\" type = \"" + type + "\" length = " + std::to_string(length) + " " + extra;
  }
  static std::string entity(const char *name) {
    return "ADD ents LET UniqueEntDirName = \"" + std::string(name) + std::string(18 - std::strlen(name), ' ') +
           "VAK\" EstCount = 100";
  }
  static std::vector<int> codes(ProtoClient &c, const std::vector<std::string> &commands) {
    std::vector<int> out;
    for (const std::string &t : commands) out.push_back(run(c, t).code);
    return out;
  }
};

TEST_F(CreateTest, AnEntitySetFromItsDefinitionRecordsTakesData) {
  auto c = session();
  EXPECT_EQ(codes(*c, {entity("Emp"),
                       field(1, "name", "Emp", "char", 10, "NullMode = \"yes\" IndexKind = \"unique\""),
                       field(2, "dept", "Emp", "char", 3), field(3, "age", "Emp", "int", 0)}),
            (std::vector<int>{0, 0, 0, 0}))
      << serverLog();
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Emp IN VAK").code, 0) << serverLog();
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0100"));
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
  // A file number taken by the users file.
  EXPECT_EQ(run(*c, "CREATE ENTITYSET Late IN VAK $FN 14 DELETE").code, 3041);
  // Names the generated queries use are refused everywhere.
  EXPECT_EQ(run(*c, "CREATE VARIABLE fieldname IN VAK").code, 7854);
  EXPECT_EQ(run(*c, "CREATE ENTITYSET abcdefghijklmnopqrs IN VAK").code, 7779);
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

}  // namespace
