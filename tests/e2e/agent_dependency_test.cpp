// The DEPENDENCY statement through the real vakdbagent: the listing lines
// of a program's entries with their marks, the whole index with and
// without the system ids, and RESET with its rights and with "multiuser
// create" no. The entries are entered by the test before the agent starts.
#include <sys/stat.h>
#include <utime.h>

#include "storage/btree/btree.h"
#include "storage/files/file_names.h"
#include "dictionary/changes/dependencies.h"
#include "users_fixture.h"

namespace {

constexpr int32_t kUserId = DEP_SYSTEM_IDS + 100;
constexpr int32_t kCompileTime = 1000000000, kLater = 2000000000, kEarlier = 500;

class AgentDependencyTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    documents({{"Payroll", {"LIST Emp"}}});
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *payroll = DIRFindByName("Payroll", root, &code);
      DictObject *emp = DIRFindByName("Emp", root, &code);
      ASSERT_NE(payroll, nullptr);
      ASSERT_NE(emp, nullptr);
      DictObject *age = DIRFindByName("age", emp, &code);
      ASSERT_NE(age, nullptr);
      setTime(payroll, 8, kCompileTime);
      setTime(emp, 4, kEarlier);
      setTime(age, 4, kLater);
      ASSERT_EQ(DEPOpen(), 0);
      enter(payroll->id, emp->id, DEP_MODE_PROGRAM);
      enter(payroll->id, age->id, DEP_MODE_PROGRAM);
      // The root's own id is a system id; the objects users make (from
      // sequence 1001) and kUserId are above them (the recording object
      // need not exist).
      enter(root->id, emp->id, DEP_MODE_DEFINITION);
      enter(kUserId, emp->id, DEP_MODE_DEFINITION);
      ASSERT_EQ(XFFlush(DEPIndexHandle()->file), 0);
      DEPClose();
    });
  }
  static void setTime(DictObject *o, int offset, int32_t time) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
    ASSERT_NE(s, nullptr);
    BYTPut32LE(s->record + offset, time);
    ASSERT_EQ(DIRWriteDescriptor(s), 0);
  }
  static void enter(int32_t key, int32_t used, int mode) {
    BTKey entry;
    entry.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&key)};
    entry.address.TblockNum = used;
    entry.address.TOffset = int16_t(mode);
    ASSERT_EQ(BTAdd(DEPIndexHandle(), entry, 0), 0);
  }
  // One object's text of a listing line.
  static std::string text(const std::string &name, const std::string &kind, const std::string &directory) {
    char out[64];
    std::snprintf(out, sizeof out, " %-18.18s %-12.12s %-18.18s", name.c_str(), kind.c_str(), directory.c_str());
    return out;
  }
  std::string root() const { return rootName_; }
  // A listing line of Payroll's entry for a used object of the root.
  std::string payrollLine(char second, const std::string &used, const std::string &kind, const std::string &owner,
                         const std::string &ownerKind) {
    std::string line = std::string("P") + second + text("Payroll", "Document", root()) +
                       text(root(), "Directory", root()) + text(used, kind, root()) + text(owner, ownerKind, root());
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  std::vector<std::string> payrollLines() {
    return {payrollLine(' ', "Emp", "EntitySet", root(), "Directory"), payrollLine('x', "age", "Field", "Emp", "EntitySet")};
  }
};

TEST_F(AgentDependencyTest, ListsTheEntriesOfAProgramWithTheirMarks) {
  // Emp changed before the compile time, age after it: its line is marked.
  for (const char *command : {"DEPENDENCY FOR Payroll", "DEPENDENCY Payroll"}) {
    Outcome o = as("super", command);
    EXPECT_EQ(o.code, 0) << command;
    EXPECT_EQ(o.lines, payrollLines()) << command;
  }
}

TEST_F(AgentDependencyTest, TheWholeIndexLeavesOutSystemIdsUnlessAsked) {
  std::string user = "O " + text("", "", "") + text("", "", "") + text("Emp", "EntitySet", root()) +
                     text(root(), "Directory", root());
  while (user.back() == ' ') user.pop_back();
  Outcome plain = as("super", "DEPENDENCY");
  EXPECT_EQ(plain.code, 0);
  std::vector<std::string> userLines = payrollLines();
  userLines.push_back(user);
  EXPECT_EQ(plain.lines, userLines);
  Outcome system = as("super", "DEPENDENCY SYSTEM");
  EXPECT_EQ(system.code, 0);
  ASSERT_EQ(system.lines.size(), 4u);
  // In key order: the root's definition entry (marked 'S'), Payroll's, the
  // user object's.
  EXPECT_EQ(system.lines[0].substr(0, 2), "S ");
  EXPECT_EQ(std::vector<std::string>(system.lines.begin() + 1, system.lines.end() - 1), payrollLines());
  EXPECT_EQ(system.lines.back(), user);
}

TEST_F(AgentDependencyTest, ResetNeedsTheOwnerOrGroupZero) {
  // "clerk" owns neither Payroll nor the index as a whole.
  for (const char *command : {"DEPENDENCY RESET FOR Payroll", "DEPENDENCY RESET"}) {
    EXPECT_EQ(as("clerk", command).code, 9985) << command;
  }
  EXPECT_EQ(as("super", "DEPENDENCY FOR Payroll").lines, payrollLines());
  // A plain listing stays open to all.
  EXPECT_EQ(as("clerk", "DEPENDENCY FOR Payroll").lines, payrollLines());

  Outcome reset = as("super", "DEPENDENCY RESET FOR Payroll");
  EXPECT_EQ(reset.code, 0);
  EXPECT_TRUE(reset.lines.empty());
  EXPECT_TRUE(as("super", "DEPENDENCY FOR Payroll").lines.empty());
  // The other entries stay.
  EXPECT_EQ(as("super", "DEPENDENCY SYSTEM").lines.size(), 2u);
  EXPECT_EQ(as("super", "DEPENDENCY RESET").code, 0);
  EXPECT_TRUE(as("super", "DEPENDENCY SYSTEM").lines.empty());
}

TEST_F(AgentDependencyTest, WithDefinitionsFixedResetDeletesNothing) {
  writeFile(db_ + "/config.db", "multiuser create no\n");
  EXPECT_EQ(as("super", "DEPENDENCY RESET").code, 0);
  EXPECT_EQ(as("super", "DEPENDENCY SYSTEM").lines.size(), 4u);
}

// $compilestatus over programs in each state the check tells apart, and
// $objstatus over an object.
class AgentCompileStatusTest : public AgentDependencyTest {
 protected:
  // Compiled programs: mark 1, the compile time, the stamp; with a code
  // file whose time is set against the source's.
  struct Compiled {
    const char *name;
    bool codeFile;
    bool codeNewer;
    int32_t stamp;
    int status;
  };
  const std::vector<Compiled> compiled = {
      {"Gone", false, false, 0, 2},       {"NoCode", false, false, 0, 3},
      {"Stale", true, false, 0, 4},       {"Unstamped", true, true, 0, 5},
      {"Early", true, true, kCompileTime - 1, 6}, {"Payroll", true, true, kCompileTime, 8},
  };
  void SetUp() override {
    AgentDependencyTest::SetUp();
    documents({{"Fresh", {"LIST Emp"}}, {"NoCode", {"LIST Emp"}}, {"Stale", {"LIST Emp"}},
               {"Unstamped", {"LIST Emp"}}, {"Early", {"LIST Emp"}}},
              {"Gone"});
    writeDictionary([&](DictObject *root) {
      for (const Compiled &p : compiled) {
        int16_t code = 0;
        DictObject *o = DIRFindByName(p.name, root, &code);
        ASSERT_NE(o, nullptr) << p.name;
        DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
        ASSERT_NE(s, nullptr);
        BYTPut16LE(s->record + 28, 1);
        BYTPut32LE(s->record + 8, kCompileTime);
        BYTPut32LE(s->record + 12, p.stamp);
        ASSERT_EQ(DIRWriteDescriptor(s), 0);
        if (!p.codeFile) continue;
        int16_t number = 1;
        if (DIRFileNumber(o, &number) != 0) number = 1;
        char path[AR_NAME_SIZE];
        std::string source = std::string(p.name) + ".vak";
        ASSERT_EQ(ARWorkFolderPath(path, number, source.c_str(), DIREntryOf(o)->header.directoryNumber), 0);
        std::string file = path;
        ::mkdir(file.substr(0, file.rfind('/')).c_str(), 0755);
        writeFile(file, "code\n");
        // The source at a fixed time; the code file an hour after or before.
        struct utimbuf sourceTime{kCompileTime, kCompileTime};
        ASSERT_EQ(::utime((db_ + "/" + p.name + ".vak").c_str(), &sourceTime), 0);
        time_t codeTime = p.codeNewer ? kCompileTime + 3600 : kCompileTime - 3600;
        struct utimbuf codeTimes{codeTime, codeTime};
        ASSERT_EQ(::utime(file.c_str(), &codeTimes), 0) << file;
      }
    });
  }
};

TEST_F(AgentCompileStatusTest, TellsEachStateOfAProgram) {
  auto c = session();
  EXPECT_EQ(number(*c, "$compilestatus(Fresh)"), "1");
  for (const Compiled &p : compiled)
    EXPECT_EQ(number(*c, std::string("$compilestatus(") + p.name + ")"), std::to_string(p.status)) << p.name;
  // Not a document: refused.
  EXPECT_EQ(run(*c, "OUTPUT $compilestatus(Emp)").code, 5035);
  // $objstatus of an object without entries, and of a program measured
  // against its compile time (its source kind 2).
  EXPECT_EQ(number(*c, "$objstatus(Emp)"), "0");
  EXPECT_EQ(number(*c, "$objstatus(Payroll)"), "0");
  endSession(*c);
}

}  // namespace
