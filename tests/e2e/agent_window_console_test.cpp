// The console in window 0 through the real vakdbagent on a database made by
// vakinit with "store backscreen yes": the session's console output (FIND's
// "N selected.") goes into window 0's rows of the screen that the test hook
// VAK_TEST_SCREEN writes, instead of the agent's standard output, and
// scrolls after the last row.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

std::string golden(const std::string &name) {
  return TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/tests/e2e/golden/forms/" + name);
}

// Turns "store backscreen" on in a database's config.db.
void storeBackscreen(const std::string &db) {
  std::ofstream(db + "/config.db", std::ios::app) << "store backscreen yes\n";
}

class AgentWindowConsoleTest : public DataAgentTest {
 protected:
  void SetUp() override {
    DataAgentTest::SetUp();
    storeBackscreen(db_);
  }
  std::string screenPath() const { return db_ + "/screen.txt"; }
  std::unique_ptr<ProtoClient> screenSession() {
    auto c = start(environment(home_.c_str(), {"VAK_TEST_SCREEN=" + screenPath()}));
    expectSessionStarted(*c);
    return c;
  }
  // The rows of the dump's virtual screen.
  std::vector<std::string> virtualRows() const {
    std::istringstream in(TempDir::read(screenPath()));
    std::string line;
    std::vector<std::string> rows;
    bool inside = false;
    while (std::getline(in, line)) {
      if (line == "[virtual]") {
        inside = true;
        continue;
      }
      if (inside && line == "[owners]") break;
      if (inside) rows.push_back(line);
    }
    return rows;
  }
};

TEST_F(AgentWindowConsoleTest, ConsoleOutputAppearsInWindowZero) {
  auto c = screenSession();
  EXPECT_EQ(run(*c, "FIND Emp").code, 0);
  EXPECT_EQ(run(*c, "FIND Emp WHERE dept = \"A\"").code, 0);
  EXPECT_EQ(run(*c, "FIND Emp WHERE age > 100").code, 0);
  EXPECT_EQ(TempDir::read(screenPath()), golden("console_find.txt"));
  endSession(*c);
  EXPECT_EQ(output().find("selected."), std::string::npos) << output();
}

TEST_F(AgentWindowConsoleTest, ConsoleOutputScrollsAfterTheLastRow) {
  auto c = screenSession();
  const int lines = 26;
  for (int i = 0; i < lines; ++i) ASSERT_EQ(run(*c, i % 2 ? "FIND Emp" : "FIND Emp WHERE dept = \"A\"").code, 0);
  const std::vector<std::string> rows = virtualRows();
  ASSERT_EQ(rows.size(), 24u);
  // Line k (0-based) ends with a newline: after 26 lines rows 1 to 23 hold
  // lines 3 to 25 and the last row is blank.
  for (int r = 0; r < 23; ++r) EXPECT_EQ(rows[size_t(r)], (r + 3) % 2 ? "3 selected." : "2 selected.") << r;
  EXPECT_EQ(rows[23], "");
  endSession(*c);
}

// With a window W1 defined (the definition sets of vakinit's database).
class AgentWindowOutputTest : public CreateTest {
 protected:
  void SetUp() override {
    CreateTest::SetUp();
    storeBackscreen(db_);
  }
  std::string screenPath() const { return db_ + "/screen.txt"; }
};

TEST_F(AgentWindowOutputTest, WithOutputInTheCurrentWindowConsoleOutputGoesIntoItAndBackAfterwards) {
  auto c = session({"VAK_TEST_SCREEN=" + screenPath()});
  for (const std::string &command :
       {"ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30 WinBorder = \"yes\"",
        std::string("CREATE WINDOW W1 IN VAK"), std::string("ENDTRANSACTION")})
    ASSERT_EQ(run(*c, command).code, 0) << command;
  ASSERT_EQ(run(*c, "WINDOW OPEN W1 AT 5 10 SIZE 6 30").code, 0);
  ASSERT_EQ(run(*c, "FIND windows").code, 0);
  ASSERT_EQ(run(*c, "WINDOW SET OUTPUT 1").code, 0);
  ASSERT_EQ(run(*c, "FIND windows").code, 0);
  ASSERT_EQ(run(*c, "WINDOW SET OUTPUT 0").code, 0);
  ASSERT_EQ(run(*c, "FIND windows").code, 0);
  EXPECT_EQ(TempDir::read(screenPath()), golden("console_output_window.txt"));
  endSession(*c);
}

}  // namespace
