// SET SIZE and SET SELECTIVITY through the real vakdbagent on a database
// made by vakinit: the bytes they store in the descriptors of Emp and of
// its field name, the values and objects they refuse, the change log that
// lets a second agent see them, and the refusals where definitions may not
// be changed or the directory is open for reading only. v1 is a longint
// variable of the fixture writer, Doc1 a Document.
#include <cstring>
#include <string>
#include <vector>

#include "users_fixture.h"

namespace {

class AgentSetStatisticsTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWVariable("v1", "longint ", 0, root), 0);
      ASSERT_EQ(DWDocument("Doc1", "\"doc1.txt", root), 0);
    });
  }

  // What the dictionary holds of Emp and its field name.
  struct Figures {
    double count = -1;                 // Emp's structure record at 92
    std::vector<uint8_t> memoryList;   // its 20 bytes at 48, which stay as they are
    float factors[3] = {-1, -1, -1};   // name's descriptor at 60, 64, 68
    int32_t firstText = 0;             // block of Emp's first auxiliary text (-1 none)
    int32_t logSequence = 0;           // the change log's next sequence number
  };
  Figures figures() {
    Figures out;
    readEmpDescriptors([&](const uint8_t *emp, const uint8_t *name) {
      out.count = BYTGetDoubleLE(emp + 92);
      out.memoryList.assign(emp + 48, emp + 68);
      out.firstText = BYTGet32LE(emp + 112);
      for (int i = 0; i < 3; ++i) {
        uint32_t bits = BYTGetU32LE(name + 60 + 4 * i);
        std::memcpy(&out.factors[i], &bits, sizeof bits);
      }
      out.logSequence = DIRRootEntry()->header.changeLogSequence;
    });
    return out;
  }
  std::string commands(const std::vector<std::string> &list) {
    auto c = session();
    std::string got = codes(*c, list);
    endSession(*c);
    return got;
  }
};

TEST_F(AgentSetStatisticsTest, SizeAndSelectivityStored) {
  Figures before = figures();
  EXPECT_EQ(before.count, 10.0);
  EXPECT_EQ(commands({"SET SIZE Emp 5000", "SET SELECTIVITY Emp.name 0.5 0.2 0.1"}), "0 0");
  Figures after = figures();
  EXPECT_EQ(after.count, 5000.0);
  EXPECT_EQ(after.memoryList, before.memoryList);
  EXPECT_EQ(after.factors[0], 0.5f);
  EXPECT_EQ(after.factors[1], 0.2f);
  EXPECT_EQ(after.factors[2], 0.1f);
  // One change record each (the field's is its owner's).
  EXPECT_EQ(after.logSequence, before.logSequence + 2);

  // The object may stand first too; a refused statement changes nothing.
  EXPECT_EQ(commands({"SET Emp SIZE 6000", "SET Emp.name SELECTIVITY 0.25 0.5 1", "SET SELECTIVITY Emp.name 0.5 1.5 0.1",
                      "SET SIZE v1 5", "SET SIZE nosuch 5"}),
            "0 0 7035 7036 4008");
  after = figures();
  EXPECT_EQ(after.count, 6000.0);
  EXPECT_EQ(after.factors[0], 0.25f);
  EXPECT_EQ(after.factors[1], 0.5f);
  EXPECT_EQ(after.factors[2], 1.0f);
  EXPECT_EQ(after.logSequence, before.logSequence + 4);
}

TEST_F(AgentSetStatisticsTest, RefusalsNameTheObject) {
  auto c = session();
  expectRefused(*c, "SET SELECTIVITY Emp.name 0.5 1.5 0.1", 7035, "A selectivity factor of name is greater than 1.0.");
  expectRefused(*c, "SET SIZE v1 5", 7036, "v1: the object takes no such option, or the field belongs to a set that is on no server.");
  endSession(*c);
}

// A second agent that had read Emp before takes the new count with its
// next dictionary lock: its own change to Emp's descriptor keeps it.
TEST_F(AgentSetStatisticsTest, SecondAgentReadsTheCountAfterItsNextDictionaryLock) {
  auto second = session();
  ASSERT_EQ(run(*second, "LOGIN \"super\"").code, 0);
  ASSERT_EQ(run(*second, "FIND Emp").code, 0);
  EXPECT_EQ(commands({"SET SIZE Emp 5000"}), "0");
  EXPECT_EQ(run(*second, "SET Emp 43 \"text\"").code, 0);
  endSession(*second);
  Figures after = figures();
  EXPECT_EQ(after.count, 5000.0);
  EXPECT_NE(after.firstText, -1);
}

// A Document keeps its count in its linked structure record; a named set
// of the session in its own descriptor, which no other agent sees: that
// change is not logged.
TEST_F(AgentSetStatisticsTest, SizeOfADocumentAndOfANamedSet) {
  int32_t before = figures().logSequence;
  EXPECT_EQ(commands({"SET SIZE Doc1 5", "FIND 2 Emp -> TWO", "SET SIZE TWO 7"}), "0 0 0");
  double count = -1;
  writeDictionary([&](DictObject *root) {
    int16_t code = 0;
    DictObject *doc = DIRFindByName("Doc1", root, &code);
    ASSERT_NE(doc, nullptr);
    DescriptorSlot *d = DIRReadDescriptor(doc, 0, &code);
    ASSERT_NE(d, nullptr);
    DescriptorSlot *s = DIRReadLinkedDescriptor(d, 0, &code);
    ASSERT_NE(s, nullptr);
    count = BYTGetDoubleLE(s->record + 92);
  });
  EXPECT_EQ(count, 5.0);
  EXPECT_EQ(figures().logSequence, before + 1);
}

// Sales is a directory of its own, made and then opened for reading only.
TEST_F(AgentSetStatisticsTest, RefusedInADirectoryOpenForReadingOnly) {
  EXPECT_EQ(commands({"ADD directories LET UniqueDirOwnerName = \"Sales             VAK\" LinkWord = \"no\" "
                      "AccessWord = \"update\"",
                      "CREATE DIRECTORY Sales IN VAK", "ACCESS Sales UPDATE",
                      "ADD variables LET UniqueVarDirName = \"Cnt               Sales\" type = \"int\"",
                      "CREATE VARIABLE Cnt IN Sales", "SET SIZE Sales.Cnt 5", "RELEASE Sales", "ACCESS Sales READ",
                      "SET SIZE Sales.Cnt 5"}),
            "0 0 0 0 0 7036 0 0 7037");
}

TEST_F(AgentSetStatisticsTest, RefusedWhereDefinitionsMayNotBeChanged) {
  writeFile(db_ + "/config.db", "multiuser create no\n");
  EXPECT_EQ(commands({"SET SIZE Emp 5000", "SET SELECTIVITY Emp.name 0.5 0.2 0.1"}), "7038 7038");
  Figures after = figures();
  EXPECT_EQ(after.count, 10.0);
  EXPECT_EQ(after.factors[0], 1.0f);
}

}  // namespace
