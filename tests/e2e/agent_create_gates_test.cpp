// CREATE and ERASE through the real vakdbagent where they meet other
// agents, transactions, programs and directories: the change log and a
// second agent while the creating transaction is open, QUITTRANSACTION,
// a directory open for reading, a program being compiled, "syser" before
// erasing a system object, and a directory that still holds objects.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "dictionary/changes/change_log.h"
#include "create_fixture.h"
#include "storage/records/record_store.h"

namespace {

// Runs CREATE and ERASE in agent sessions under conditions that restrict them, and checks both the
// codes and what remains afterwards. empDefinition supplies the definition statements without the
// CREATE, so each test decides when and by whom Emp is made. changeLog reads the log through its
// index and is called once the sessions have ended. Several tests prove a result indirectly, by a
// later statement whose code depends on whether the earlier one took effect.
class CreateGatesTest : public CreateTest {
 protected:
  // Four statements; with the CREATE a test appends they make the five codes it expects. Only name
  // is defined with an index, which the compile test relies on.
  std::vector<std::string> empDefinition() {
    return {entity("Emp"), field(1, "name", "Emp", "char", 10, "IndexKind = \"unique\""),
            field(2, "dept", "Emp", "char", 3), field(3, "age", "Emp", "int", 0)};
  }
  // The change log's records in sequence order, each as "kind name".
  std::vector<std::string> changeLog() {
    std::vector<std::string> out;
    writeDictionary([&](DictObject *) {
      char name[AR_NAME_SIZE];
      ASSERT_EQ(ARDbFileName(name, CHANGE_LOG_FILE, 1), 0);
      ESFILE records;
      ASSERT_EQ(EIOOpen(name, 0, 0, &records), 0);
      BTHandle bySequence;
      ValueDescriptor type{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr};
      ASSERT_EQ(BTOpen(name, CHANGE_LOG_BY_SEQUENCE, type, 0, &bySequence), 0);
      // Four zero bytes are sequence number 0, so the search for greater or equal starts at the
      // front of the log.
      uint8_t from[4] = {};
      BTKey key;
      key.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, from};
      BTCursor cursor;
      // The index gives the order; each entry's address then leads to the record itself in the
      // data file.
      for (int16_t step = BTFind(&bySequence, key, VAL_OP_GREATER_EQUAL, nullptr, &cursor); step == 0;
           step = BTFindNext(&bySequence, VAL_OP_GREATER_EQUAL, nullptr, &cursor)) {
        uint8_t record[CR_BUFFER_SIZE];
        // Set anew for each record, because the read takes the length by address.
        int length = CR_BUFFER_SIZE;
        ASSERT_EQ(EIORead(&records, cursor.entry.address, record, &length), 0);
        std::string object(reinterpret_cast<const char *>(record + CR_NAME), 18);
        // Cuts the blanks that fill the name: for Emp the last other character is at 2, so
        // everything from 3 on goes. An all-blank name becomes empty, as npos + 1 is 0.
        object.erase(object.find_last_not_of(' ') + 1);
        out.push_back(std::to_string(BYTGet16LE(record + CR_KIND)) + " " + object);
      }
      BTClose(&bySequence);
      EIOClose(&records);
    });
    return out;
  }
};

TEST_F(CreateGatesTest, TheOtherAgentSeesTheSetWhileTheTransactionIsOpen) {
  auto c = session();
  std::vector<std::string> commands = empDefinition();
  commands.push_back("CREATE ENTITYSET Emp IN VAK");
  EXPECT_EQ(codes(*c, commands), std::vector<int>(5, 0)) << serverLog();
  // The second agent starts while the first still has its transaction open; it finds Emp, with no
  // records in it yet.
  auto d = start();
  expectSessionStarted(*d);
  EXPECT_EQ(statusOf(run(*d, "FIND Emp")), (Status{0, 0, 0})) << serverLog();
  endSession(*d);
  // Taking the transaction back takes the definition records, not Emp.
  EXPECT_EQ(run(*c, "QUITTRANSACTION").code, 0);
  EXPECT_EQ(statusOf(run(*c, "FIND ents")), (Status{0, 0, 0}));
  EXPECT_EQ(statusOf(run(*c, "FIND fields WHERE OwnerDirName = \"" + key("Emp") + "\"")), (Status{0, 0, 0}));
  // Emp outlived the QUITTRANSACTION not just by name: it still takes records, and the agent
  // started below finds this one.
  EXPECT_EQ(run(*c, "ADD Emp LET name = \"Ann\" age = 30").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  // An ERASE that erased nothing logs nothing.
  EXPECT_EQ(run(*c, "ERASE RELATIONSHIP Emp").code, 7783);
  endSession(*c);
  auto e = start();
  expectSessionStarted(*e);
  EXPECT_EQ(statusOf(run(*e, "FIND Emp WHERE age = 30")), (Status{0, 0, 1}));
  endSession(*e);
  std::vector<std::string> created, erased;
  for (const std::string &r : changeLog()) {
    // The blank after the digit keeps kinds such as 10 from matching, and rfind from 0 accepts the
    // text only at the start.
    if (r.rfind("1 ", 0) == 0) created.push_back(r);
    if (r.rfind("2 ", 0) == 0) erased.push_back(r);
  }
  // The set comes first and its fields follow in the order of their SN, each once. QUITTRANSACTION
  // did not take these entries back.
  EXPECT_EQ(created, (std::vector<std::string>{"1 Emp", "1 name", "1 dept", "1 age"}));
  EXPECT_TRUE(erased.empty());
}

TEST_F(CreateGatesTest, NothingIsCreatedInADirectoryOpenForReading) {
  auto c = session();
  EXPECT_EQ(codes(*c, {"ADD directories LET UniqueDirOwnerName = \"" + key("Sales") + "\"",
                       "CREATE DIRECTORY Sales IN VAK", "ACCESS Sales READ", "CREATE VARIABLE Cnt IN Sales",
                       "RELEASE Sales"}),
            (std::vector<int>{0, 0, 0, 4404, 0}))
      << serverLog();
  endSession(*c);
}

TEST_F(CreateGatesTest, AProgramBeingCompiledChangesNoDefinition) {
  documents({{"Maker", {"CREATE ENTITYSET X IN VAK"}}, {"Indexer", {"CREATE IN Emp.dept"}},
             {"Dropper", {"ERASE IN Emp.name"}}});
  ::mkdir((db_ + "/vak0001.ws").c_str(), 0770);
  auto c = session();
  std::vector<std::string> commands = empDefinition();
  commands.push_back("CREATE ENTITYSET Emp IN VAK");
  EXPECT_EQ(codes(*c, commands), std::vector<int>(5, 0)) << serverLog();
  // Creating a set makes the compile fail, while the two index statements compile with 0 and leave
  // only a line in the server log.
  EXPECT_EQ(run(*c, "COMPILE Maker").code, 4445);
  EXPECT_EQ(run(*c, "COMPILE Indexer").code, 0) << serverLog();
  EXPECT_EQ(run(*c, "COMPILE Dropper").code, 0) << serverLog();
  // Neither index changed: dept has none, name still has its own.
  EXPECT_EQ(codes(*c, {"ERASE IN Emp.dept", "CREATE IN Emp.name"}), (std::vector<int>{7886, 7885}));
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find("dept of Emp is not made while a program is compiled"), std::string::npos) << log;
  EXPECT_NE(log.find("name of Emp is not dropped while a program is compiled"), std::string::npos) << log;
}

TEST_F(CreateGatesTest, ASystemObjectIsErasedOnlyRightAfterSyser) {
  // One @syser is followed by two ERASEs; only the first may succeed, so constants goes and roles
  // stays.
  documents({{"Wipe", {"@syser", "ERASE ENTITYSET constants KEEP", "ERASE ENTITYSET roles KEEP"}}});
  auto c = session();
  EXPECT_NE(run(*c, "ERASE ENTITYSET variables KEEP").code, 0);
  // The program's own code is left open; the FINDs below show what it did.
  run(*c, "Wipe");
  EXPECT_NE(run(*c, "FIND constants").code, 0);
  EXPECT_EQ(run(*c, "FIND roles").code, 0);
  EXPECT_EQ(run(*c, "FIND variables").code, 0);
  endSession(*c);
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0018"));
}

TEST_F(CreateGatesTest, ADirectoryHoldingObjectsIsErasedOnlyWithKeep) {
  auto c = session();
  // Cnt is what makes Sales non-empty, so the plain ERASE is refused with 3021.
  EXPECT_EQ(codes(*c, {"ADD directories LET UniqueDirOwnerName = \"" + key("Sales") + "\"",
                       "CREATE DIRECTORY Sales IN VAK", "ACCESS Sales UPDATE",
                       "ADD variables LET UniqueVarDirName = \"" + key("Cnt", "Sales") + "\" type = \"int\"",
                       "CREATE VARIABLE Cnt IN Sales", "ERASE DIRECTORY Sales"}),
            (std::vector<int>{0, 0, 0, 0, 0, 3021}))
      << serverLog();
  EXPECT_EQ(run(*c, "ERASE DIRECTORY Sales KEEP").code, 0) << serverLog();
  // After ERASE with KEEP the directory can no longer be accessed, yet the file checked below is
  // still on disk.
  EXPECT_NE(run(*c, "ACCESS Sales UPDATE").code, 0);
  endSession(*c);
  EXPECT_TRUE(std::filesystem::exists(db_ + "/vak0100"));
}

}  // namespace
