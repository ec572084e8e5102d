// Operating-system commands through the real vakdbagent on a database made
// by vakinit: who may run them ("shell commands" in config.db and the
// session's group), their exit codes, their standard input and output,
// BACKGROUND, GRAPH with $Graphics, signals while a command runs, and
// SLEEP, HELP, EDIT and PRINT.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "users_fixture.h"

namespace {

class AgentShellTest : public UsersAgentTest {
 protected:
  void SetUp() override {
    UsersAgentTest::SetUp();
    documents({{"PS", {"SYSTEM \"exit 3\"", "OUTPUT $ErrCode"}}, {"PR", {"RETURN"}}});
    writeDictionary([&](DictObject *root) { ASSERT_EQ(DWDocument("Doc1", "\"doc1.txt", root), 0); });
  }
  // config.db with the setting (the fixture's "multiuser create yes" kept).
  void shellSetting(int setting) {
    writeFile(db_ + "/config.db", "multiuser create yes\nshell commands " + std::to_string(setting) + "\n");
  }
  bool exists(const std::string &name) const { return std::filesystem::exists(db_ + "/" + name); }
  static std::vector<std::string> noLines() { return {}; }
};

TEST_F(AgentShellTest, DefaultSettingRefusesCommandsButSleepsAndHelps) {
  auto c = session();
  Outcome o = run(*c, "SYSTEM \"touch s1\"");
  EXPECT_EQ(o.code, 8011);
  EXPECT_EQ(lastErrorText(*c), "Shell commands are not allowed in this session.");
  EXPECT_EQ(run(*c, "GRAPH \"data\"").code, 8011);
  auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(run(*c, "SLEEP 1").code, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(990));
  before = std::chrono::steady_clock::now();
  EXPECT_EQ(run(*c, "SLEEP NULL").code, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(900));
  EXPECT_EQ(run(*c, "HELP").code, 0);
  EXPECT_EQ(run(*c, "EDIT PR").code, 0);
  EXPECT_EQ(run(*c, "PRINT Doc1").code, 0);
  EXPECT_EQ(run(*c, "PRINT Emp").code, 4431);
  endSession(*c);
  EXPECT_FALSE(exists("s1"));
}

TEST_F(AgentShellTest, GroupZeroRunsCommandsWithSetting1) {
  shellSetting(1);
  auto c = session();
  EXPECT_EQ(run(*c, "PS").lines, std::vector<std::string>{right("3", 12)});
  struct Case {
    const char *command;
    int code;
  } cases[] = {
      {"SYSTEM \"!\"", 0},
      {"SYSTEM \"\"", 0},
      {"SYSTEM \"kill -9 $$\"", 137},
      {"SYSTEM \"x\" 27", 4001},
      // Its standard input is /dev/null, never the client connection.
      {"SYSTEM \"cat\"", 0},
      {"SYSTEM \"echo hi\"", 0},
      {"LET $Graphics = \"echo\"", 0},
      {"GRAPH \"data\"", 0},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.command);
    EXPECT_EQ(o.code, k.code) << k.command;
    EXPECT_EQ(o.lines, noLines()) << k.command;
  }
  EXPECT_EQ(run(*c, "SYSTEM \"!\"").code, 0);
  EXPECT_EQ(number(*c, "$ErrCode"), "0");
  // BACKGROUND answers before the command is done.
  EXPECT_EQ(run(*c, "SYSTEM \"sleep 2; touch s2\" BACKGROUND").code, 0);
  EXPECT_FALSE(exists("s2"));
  for (int i = 0; i < 200 && !exists("s2"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(exists("s2"));
  endSession(*c);
  std::string out = output();
  EXPECT_NE(out.find("hi\n"), std::string::npos) << out;
  EXPECT_NE(out.find("data\n"), std::string::npos) << out;
}

// SIGINT while a command runs is not a break: the command ends, $BreakFlag
// stays "0" and the next statement runs.
TEST_F(AgentShellTest, InterruptDuringACommandIsNoBreak) {
  shellSetting(1);
  documents({{"PW", {"SYSTEM \"sleep 1\"", "OUTPUT \"next\""}}});
  auto c = session();
  ASSERT_TRUE(send(*c, "PW"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(::kill(c->child().pid(), SIGINT), 0);
  Outcome o = outcome(*c);
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.lines, std::vector<std::string>{"next"});
  EXPECT_EQ(run(*c, "OUTPUT $BreakFlag").lines, std::vector<std::string>{"0"});
  endSession(*c);
}

TEST_F(AgentShellTest, SettingsAndGroups) {
  struct Case {
    int setting;
    const char *login;  // "" stays VAK of group 0; "fail" leaves no group
    int code;
  } cases[] = {
      {1, "clerk", 8011}, {2, "clerk", 0}, {2, "", 0}, {0, "", 8011},
      {0, "fail", 8011},  {1, "fail", 8011},  {2, "fail", 8011},
  };
  int n = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(std::to_string(k.setting) + " " + k.login);
    shellSetting(k.setting);
    auto c = session();
    std::string login = k.login;
    if (login == "clerk") {
      ASSERT_EQ(run(*c, "LOGIN \"clerk\"").code, 0);
    }
    if (login == "fail") {
      ASSERT_EQ(run(*c, "LOGIN \"super\" \"x\"").code, 9980);
    }
    std::string file = "t" + std::to_string(++n);
    EXPECT_EQ(run(*c, "SYSTEM \"touch " + file + "\"").code, k.code);
    endSession(*c);
    EXPECT_EQ(exists(file), k.code == 0);
  }
}

TEST_F(AgentShellTest, SettingInConfigVakIsRefused) {
  writeFile(db_ + "/config.vak", "banner no\nshell commands 2\n");
  auto c = session();
  EXPECT_EQ(run(*c, "SYSTEM \"touch v1\"").code, 8011);
  endSession(*c);
  EXPECT_FALSE(exists("v1"));
  EXPECT_NE(output().find("Option \"shell commands 2\" can only be set in the config.db file.\n"), std::string::npos)
      << output();
}

}  // namespace
