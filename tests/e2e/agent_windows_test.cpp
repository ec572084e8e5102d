// The language windows through the real vakdbagent on a database made by
// vakinit: the screen the test hook VAK_TEST_SCREEN writes after each
// request (compared with goldens in tests/e2e/golden/forms/), the window
// system variables and "$iswinopen", and an operating-system command run
// with the window screen reset around it.
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

class AgentWindowsTest : public CreateTest {
 protected:
  std::unique_ptr<ProtoClient> screenSession() { return session({"VAK_TEST_SCREEN=" + screenPath()}); }
  std::string screenPath() const { return db_ + "/screen.txt"; }
  std::string screen() const { return TempDir::read(screenPath()); }
  static std::string golden(const std::string &name) {
    return TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/tests/e2e/golden/forms/" + name);
  }
  static std::string line(ProtoClient &c, const std::string &command) {
    Outcome o = run(c, command);
    EXPECT_EQ(o.code, 0) << command;
    return o.lines.empty() ? std::string("<none>") : o.lines[0];
  }
};

TEST_F(AgentWindowsTest, AfterTheStartTheBackgroundWindowIsShownAndCurrentOnABlankScreen) {
  auto c = screenSession();
  EXPECT_EQ(line(*c, "OUTPUT $CurrentWindowNum"), "       0");
  EXPECT_EQ(screen(), golden("start.txt"));
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('backscreen')"), "1");
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('W1')"), "0");
  EXPECT_EQ(line(*c, "OUTPUT $ScreenHeight"), "      24");
  EXPECT_EQ(line(*c, "OUTPUT $ScreenWidth"), "      80");
  endSession(*c);
}

TEST_F(AgentWindowsTest, ASystemCommandLeavesTheScreenAsItWas) {
  writeFile(db_ + "/config.db", TempDir::read(db_ + "/config.db") + "shell commands 2\n");
  auto c = screenSession();
  ASSERT_EQ(run(*c, "OUTPUT 1").code, 0);
  const std::string before = screen();
  ASSERT_EQ(run(*c, "SYSTEM \"true\"").code, 0);
  EXPECT_EQ(screen(), before);
  endSession(*c);
}

}  // namespace
