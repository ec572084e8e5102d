// COMPILE through the real vakdbagent on a database made by vakinit with
// "multiuser create" yes: the code file in the ".ws" folder of the
// program's database file, the compiled mark, compile time and stamp in the
// program's descriptor, the dependencies recorded while it compiles, its
// $compilestatus, and compilations that fail (an IF left open, no ".ws"
// folder, no right, definitions fixed) without changing what was there.
// v1 is a longint variable of the root directory.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "storage/btree/btree.h"
#include "interpreter/compiled/code_check.h"
#include "dictionary/changes/dependencies.h"
#include "storage/files/file_names.h"
#include "loop_program.h"
#include "users_fixture.h"

namespace {

namespace fs = std::filesystem;

class AgentCompileTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    enter([] { ASSERT_EQ(DWVariable("v1", "longint ", 0, DIRRootObject()), 0); });
    documents({{"PR", kLoop}, {"Ages", {"FIND Emp WHERE age > 26 AND age < 99", "OUTPUT $SetCount"}},
               {"Finds", {"FIND Emp WHERE age > 26", "OUTPUT $SetCount"}}});
    folder = db_ + "/vak0001.ws";
    ::mkdir(folder.c_str(), 0770);
  }
  std::string folder;

  // The program's descriptor fields: compiled mark, compile time, stamp.
  struct Marks {
    int16_t mark = -1;
    int32_t compiled = -1, stamp = -1;
    std::vector<int32_t> used;  // its dependency entries' used ids
  };
  Marks marks(const std::string &program) {
    Marks m;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *o = DIRFindByName(program.c_str(), root, &code);
      ASSERT_NE(o, nullptr);
      DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
      ASSERT_NE(s, nullptr);
      m.mark = int16_t(BYTGet16LE(s->record + 28));
      m.compiled = int32_t(BYTGet32LE(s->record + 8));
      m.stamp = int32_t(BYTGet32LE(s->record + 12));
      ASSERT_EQ(DEPOpen(), 0);
      auto collect = [](int32_t used, int, void *c) {
        static_cast<std::vector<int32_t> *>(c)->push_back(used);
        return true;
      };
      ASSERT_EQ(DEPEntries(o->id, collect, &m.used), 0);
      DEPClose();
    });
    return m;
  }
  int32_t idOf(const std::string &name) {
    int32_t id = 0;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *o = DIRFindByName(name.c_str(), root, &code);
      ASSERT_NE(o, nullptr);
      id = o->id;
    });
    return id;
  }
  std::vector<uint8_t> bytes(const std::string &path) const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(AgentCompileTest, CompileWritesTheCodeFileAndMarksTheProgram) {
  auto c = session();
  EXPECT_EQ(run(*c, "PR").lines, loopLines());
  Outcome o = run(*c, "COMPILE PR");
  EXPECT_EQ(o.code, 0);
  EXPECT_TRUE(o.lines.empty());
  endSession(*c);
  std::vector<uint8_t> code = bytes(folder + "/PR.vak");
  ASSERT_GE(code.size(), 2048u);
  int32_t first = int32_t(BYTGet32LE(code.data() + 32));
  EXPECT_EQ(int32_t(BYTGet32LE(code.data() + 16)), 701);
  EXPECT_EQ(code.size(), size_t(BYTGet32LE(code.data() + 20) + 1) * 1024);
  // The run time's check takes what the compiler wrote.
  CodeFileView view;
  EXPECT_EQ(RTCheckCodeFile(code.data(), code.size(), &view), 0);
  EXPECT_EQ(view.first, first);
  Marks m = marks("PR");
  EXPECT_EQ(m.mark, first);
  EXPECT_GT(m.compiled, 0);
  EXPECT_GE(m.stamp, m.compiled);
  // Only the code file is in the folder; the work file is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);

  c = session();
  EXPECT_EQ(number(*c, "$compilestatus(PR)"), "0");
  endSession(*c);
  // The source touched after the compile: newer than its code.
  struct utimbuf later{m.compiled + 3600, m.compiled + 3600};
  ASSERT_EQ(::utime((db_ + "/PR.vak").c_str(), &later), 0);
  c = session();
  EXPECT_EQ(number(*c, "$compilestatus(PR)"), "4");
  endSession(*c);
}

TEST_F(AgentCompileTest, AFieldLookedUpTwiceIsOneDependency) {
  EXPECT_EQ(as("super", "COMPILE Ages").code, 0);
  Marks m = marks("Ages");
  EXPECT_GT(m.mark, 0);
  // Emp, and its field age (entered as its owner) twice: one entry.
  EXPECT_EQ(m.used, std::vector<int32_t>{idOf("Emp")});
  auto c = session();
  EXPECT_EQ(number(*c, "$compilestatus(Ages)"), "0");
  EXPECT_EQ(run(*c, "DEPENDENCY FOR Ages").lines.size(), 1u);
  endSession(*c);
}

TEST_F(AgentCompileTest, AFailedCompileLeavesTheOldCodeAndMark) {
  EXPECT_EQ(as("super", "COMPILE PR").code, 0);
  Marks before = marks("PR");
  std::vector<uint8_t> old = bytes(folder + "/PR.vak");
  // An IF left open, and a statement that does not parse between two that do.
  for (const char *source : {"IF 1 = 1\nOUTPUT 1\n", "OUTPUT 1\nOUTPUT (\nOUTPUT 2\n"}) {
    SCOPED_TRACE(source);
    writeFile(db_ + "/PR.vak", source);
    Outcome o = as("super", "COMPILE PR");
    EXPECT_NE(o.code, 0);
    Marks after = marks("PR");
    EXPECT_EQ(after.mark, before.mark);
    EXPECT_EQ(after.compiled, before.compiled);
    EXPECT_EQ(bytes(folder + "/PR.vak"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1);
  }
}

// A condition that does not compile fails the compilation with its own
// error, not with the ENDIF or ENDWHILE after it; no code is written and
// the program runs from its source, taking no branch of the failed IF.
TEST_F(AgentCompileTest, AConditionThatDoesNotCompileFailsTheCompile) {
  writeFile(db_ + "/PR.vak", "IF nosuch(1) = 1\nOUTPUT \"then\"\nENDIF\nWHILE nosuch(1) = 1\nOUTPUT \"in\"\n"
                             "ENDWHILE\nOUTPUT \"after\"\n");
  EXPECT_EQ(as("super", "COMPILE PR").code, 4001);
  EXPECT_EQ(marks("PR").mark, 0);
  EXPECT_FALSE(fs::exists(folder + "/PR.vak"));
  auto c = session();
  Outcome o = run(*c, "PR");
  EXPECT_EQ(o.lines, std::vector<std::string>{"after"});
  EXPECT_EQ(o.code, 0);
  endSession(*c);
}

TEST_F(AgentCompileTest, WithoutTheWorkFolderTheFileErrorComesBack) {
  fs::remove_all(folder);
  Outcome o = as("super", "COMPILE PR");
  EXPECT_NE(o.code, 0);
  EXPECT_EQ(marks("PR").mark, 0);
  EXPECT_FALSE(fs::exists(folder));
  // The lock was given back: another statement changes the dictionary.
  EXPECT_EQ(as("super", "SET Emp.age 99 5").code, 0);
}

TEST_F(AgentCompileTest, RightsAndFixedDefinitions) {
  EXPECT_EQ(as("clerk", "COMPILE PR").code, 9985);
  EXPECT_EQ(as("super", "COMPILE Emp").code, 7505);
  EXPECT_EQ(marks("PR").mark, 0);
  EXPECT_FALSE(fs::exists(folder + "/PR.vak"));
  writeFile(db_ + "/config.db", "multiuser create no\n");
  EXPECT_EQ(as("super", "COMPILE PR").code, 4411);
  EXPECT_EQ(marks("PR").mark, 0);
  EXPECT_TRUE(marks("PR").used.empty());
}

TEST_F(AgentCompileTest, TwoAgentsStartingAtOnceWriteNothingIntoTheIndex) {
  EXPECT_EQ(as("super", "COMPILE Ages").code, 0);
  Marks before = marks("Ages");
  std::vector<uint8_t> root = bytes(db_ + "/vak0001");
  std::thread other([&] {
    auto c = session();
    endSession(*c);
  });
  auto c = session();
  endSession(*c);
  other.join();
  EXPECT_EQ(marks("Ages").used, before.used);
  EXPECT_EQ(bytes(db_ + "/vak0001"), root);
}

TEST_F(AgentCompileTest, ParseOfAProgramRecordsItsDependencies) {
  EXPECT_EQ(as("super", "PARSE Finds").code, 0);
  Marks m = marks("Finds");
  EXPECT_EQ(m.mark, 0);
  EXPECT_GT(m.stamp, 0);
  EXPECT_EQ(m.used, std::vector<int32_t>{idOf("Emp")});
  // The lock was given back.
  EXPECT_EQ(as("super", "SET Emp.age 99 5").code, 0);
}

TEST_F(AgentCompileTest, AUsedObjectThatIsGoneGivesStatusSeven) {
  EXPECT_EQ(as("super", "COMPILE Ages").code, 0);
  writeDictionary([&](DictObject *root) {
    int16_t code = 0;
    DictObject *ages = DIRFindByName("Ages", root, &code);
    ASSERT_NE(ages, nullptr);
    ASSERT_EQ(DEPOpen(), 0);
    int32_t key = ages->id;
    BTKey entry;
    entry.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, reinterpret_cast<uint8_t *>(&key)};
    entry.address.TblockNum = DEP_SYSTEM_IDS + 5000;  // no such object
    entry.address.TOffset = DEP_MODE_PROGRAM;
    ASSERT_EQ(BTAdd(DEPIndexHandle(), entry, 0), 0);
    ASSERT_EQ(XFFlush(DEPIndexHandle()->file), 0);
    DEPClose();
  });
  auto c = session();
  EXPECT_EQ(number(*c, "$compilestatus(Ages)"), "7");
  endSession(*c);
}

}  // namespace
