// The compiler's part of a session through the real agent on a database
// made by vakinit: the start-up statements and the end-of-session
// statement as the executor's and the forms run time's stand-ins are given
// them, and the compile work file of each agent, made only when
// "multiuser create" is yes and gone after the session's end, also with two
// agents on one work path at once.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "vakinit_fixture.h"

namespace {

class CompilerSessionTest : public VakinitTest {
 protected:
  CompilerSessionTest() {
    work_ = root_.path() + "/work";
    ::mkdir(work_.c_str(), 0770);
  }

  // A database made by vakinit, served from the work folder; the option is
  // one of the database's own (config.db).
  void prepare(bool multiUserCreate) {
    InitRun init = runDefault();
    ASSERT_EQ(init.status, 0) << init.out << init.err;
    writeFile(work_ + "/config.vak", "database path " + db_ + "\nwork path " + work_ + "\nbanner no\n");
    std::string options = TempDir::read(db_ + "/config.db");
    writeFile(db_ + "/config.db", options + "multiuser create " + (multiUserCreate ? "yes" : "no") + "\n");
  }
  std::unique_ptr<ProtoClient> startAgent() {
    return start(environment(home_.c_str(), {"VAK_TEST_STATEMENTS=" + statementsPath()}), work_);
  }

  std::string statementsPath() const { return root_.path() + "/statements.log"; }
  std::string statements() const { return TempDir::read(statementsPath()); }
  // The compile work files in the work folder, sorted.
  std::vector<std::string> workFiles() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(work_)) {
      std::string name = e.path().filename().string();
      if (name.rfind("vakcomp", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string workFileOf(ProtoClient &c) { return "vakcomp." + std::to_string(c.child().pid()); }

  std::string work_;
};

// The executor opens the output channels (55), the forms run time starts
// (100); the window start-up (120) is kept, not run; the session's end
// reaches the executor as 90.
constexpr const char *kSessionStatements = "executor 55\nforms 100\nexecutor 90\n";

TEST_F(CompilerSessionTest, WithMultiuserCreateTheAgentHasAWorkFileOfItsOwnUntilItsEnd) {
  prepare(true);
  auto c = startAgent();
  expectSessionStarted(*c);
  EXPECT_EQ(statements(), "executor 55\nforms 100\n");
  EXPECT_EQ(workFiles(), std::vector<std::string>{workFileOf(*c)});
  endSession(*c);
  EXPECT_EQ(statements(), kSessionStatements);
  EXPECT_TRUE(workFiles().empty());
}

TEST_F(CompilerSessionTest, TwoAgentsOnOneWorkPathKeepTheirWorkFilesApart) {
  prepare(true);
  auto first = startAgent();
  expectSessionStarted(*first);
  auto second = startAgent();
  expectSessionStarted(*second);
  std::vector<std::string> both = {workFileOf(*first), workFileOf(*second)};
  std::sort(both.begin(), both.end());
  ASSERT_NE(both[0], both[1]);
  EXPECT_EQ(workFiles(), both);
  endSession(*first);
  EXPECT_EQ(workFiles(), std::vector<std::string>{workFileOf(*second)});
  endSession(*second);
  EXPECT_TRUE(workFiles().empty());
  EXPECT_EQ(statements(), "executor 55\nforms 100\nexecutor 55\nforms 100\nexecutor 90\nexecutor 90\n");
}

TEST_F(CompilerSessionTest, WithoutMultiuserCreateNoWorkFileIsMade) {
  prepare(false);
  auto c = startAgent();
  expectSessionStarted(*c);
  EXPECT_TRUE(workFiles().empty());
  endSession(*c);
  EXPECT_EQ(statements(), kSessionStatements);
  EXPECT_TRUE(workFiles().empty());
}

}  // namespace
