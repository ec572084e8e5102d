// Variables and the set work file through the real vakdbagent on a database
// made by vakinit: LET stores into the variables v1 (longint) and t1
// (char 10) of the fixture writer and OUTPUT reads them back, `$Editor`
// holds what the session start stored, values live as long as their
// session, and each agent keeps a set work file of its own that its end
// removes.
#include <dirent.h>
#include <signal.h>

#include "document_fixture.h"

namespace {

class AgentVariablesTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    enter([] {
      ASSERT_EQ(DWVariable("v1", "longint ", 0, DIRRootObject()), 0);
      ASSERT_EQ(DWVariable("t1", "char    ", 10, DIRRootObject()), 0);
    });
  }

  std::string line(ProtoClient &c, const std::string &command) {
    Outcome o = run(c, command);
    EXPECT_EQ(o.code, 0) << command;
    return o.lines.size() == 1 ? o.lines[0] : "?" + std::to_string(o.lines.size());
  }

  // The names of the set work files in a folder.
  static std::vector<std::string> setFiles(const std::string &folder) {
    std::vector<std::string> names;
    if (DIR *d = ::opendir(folder.c_str())) {
      while (dirent *e = ::readdir(d))
        if (std::string(e->d_name).rfind("vaksett", 0) == 0) names.push_back(e->d_name);
      ::closedir(d);
    }
    return names;
  }
};

TEST_F(AgentVariablesTest, LetStoresConvertedValuesThatOutputReads) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    std::string let;
    int code;
    std::string output;
    std::string expected;
  };
  const Case cases[] = {
      {"LET v1 = 2.5", 0, "OUTPUT v1", right("3", 12)},
      {"LET v1 = -2.5", 0, "OUTPUT v1", right("-3", 12)},
      {"LET v1 = \"42\"", 0, "OUTPUT v1", right("42", 12)},
      {"LET t1 = \"abcdefghijkl\"", 0, "OUTPUT t1", "abcdefghij"},
      {"LET t1 = 12.5", 0, "OUTPUT t1", "      12.5"},
      {"LET v1, t1 = 7, \"x\"", 0, "OUTPUT v1, t1", right("7", 12) + " x"},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(run(*c, k.let).code, k.code) << k.let;
    EXPECT_EQ(line(*c, k.output), k.expected) << k.let;
  }
  EXPECT_EQ(run(*c, "LET v1 = 3000000000").code, 5506);
  endSession(*c);
}

TEST_F(AgentVariablesTest, EditorIsStoredAtSessionStartAndTakesAssignments) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(line(*c, "OUTPUT $Editor"), "vi");
  EXPECT_EQ(run(*c, "LET $Editor = \"ed\"").code, 0);
  EXPECT_EQ(line(*c, "OUTPUT $Editor"), "ed");
  endSession(*c);
}

// The agent reads the editor from the profile in its work path (here the
// database folder it runs in): section "VAK", key "Editor".
TEST_F(AgentVariablesTest, EditorComesFromTheProfileInTheWorkPath) {
  writeFile(db_ + "/vak.inz", "[VAK]\nEditor=myed\n");
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(line(*c, "OUTPUT $Editor"), "myed");
  endSession(*c);
}

TEST_F(AgentVariablesTest, AValueLivesAsLongAsItsSession) {
  {
    auto c = start();
    expectSessionStarted(*c);
    EXPECT_EQ(run(*c, "LET t1 = \"kept\"").code, 0);
    EXPECT_EQ(line(*c, "OUTPUT t1"), "kept");
    endSession(*c);
  }
  auto c = start();
  expectSessionStarted(*c);
  // A variable never assigned in this session is null: an empty column.
  EXPECT_EQ(line(*c, "OUTPUT t1"), "");
  endSession(*c);
}

TEST_F(AgentVariablesTest, TwoAgentsOnOneWorkPathKeepSetWorkFilesOfTheirOwn) {
  const std::string work = root_.path() + "/work";
  ASSERT_EQ(::mkdir(work.c_str(), 0770), 0);
  writeFile(db_ + "/config.vak", "banner no\nwork path " + work + "\n");
  auto a = start();
  expectSessionStarted(*a);
  auto b = start();
  expectSessionStarted(*b);
  EXPECT_EQ(run(*a, "LET v1 = 1").code, 0);
  EXPECT_EQ(run(*b, "LET v1 = 2").code, 0);
  std::vector<std::string> both = setFiles(work);
  ASSERT_EQ(both.size(), 2u);
  for (const std::string &name : both) EXPECT_NE(name.find("vaksett."), std::string::npos) << name;
  EXPECT_EQ(line(*a, "OUTPUT v1"), right("1", 12));
  endSession(*a);
  EXPECT_EQ(setFiles(work).size(), 1u);
  ASSERT_EQ(::kill(b->child().pid(), SIGHUP), 0);
  EXPECT_EQ(exitStatus(*b), 98) << output();
  EXPECT_TRUE(setFiles(work).empty());
}

}  // namespace
