// The language windows through the real vakdbagent on a database made by
// vakinit: the screen the test hook VAK_TEST_SCREEN writes after each
// request (compared with goldens in tests/e2e/golden/forms/), the window
// system variables and "$iswinopen", and an operating-system command run
// with the window screen reset around it.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "create_fixture.h"

namespace {

// Starts sessions whose screen is dumped to a text file in the database folder, and compares that
// file with stored goldens. The dump shows the state after the latest request, so a test runs a
// statement first and reads the screen next; any request in between replaces what is compared.
// Window numbers and open states are read separately, through OUTPUT.
class AgentWindowsTest : public CreateTest {
 protected:
  std::unique_ptr<ProtoClient> screenSession() { return session({"VAK_TEST_SCREEN=" + screenPath()}); }
  std::string screenPath() const { return db_ + "/screen.txt"; }
  std::string screen() const { return TempDir::read(screenPath()); }
  static std::string goldenPath(const std::string &name) {
    return std::string(VAK_TEST_SOURCE_DIR) + "/tests/e2e/golden/forms/" + name;
  }
  static std::string golden(const std::string &name) { return TempDir::read(goldenPath(name)); }
  // The screen against its golden (VAK_UPDATE_GOLDEN=1 rewrites the golden).
  void expectScreen(const std::string &name) const {
    // In this mode the function returns before the comparison, so a run with the variable set says
    // nothing about whether the screen is right.
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      writeFile(goldenPath(name), screen());
      return;
    }
    EXPECT_EQ(screen(), golden(name)) << name;
  }
  static std::string line(ProtoClient &c, const std::string &command) {
    Outcome o = run(c, command);
    // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
    // form. The caller goes on with whatever came back.
    EXPECT_EQ(o.code, 0) << command;
    // The marker keeps a reply without lines apart from a reply whose first line is blank.
    return o.lines.empty() ? std::string("<none>") : o.lines[0];
  }
};

TEST_F(AgentWindowsTest, AfterTheStartTheBackgroundWindowIsShownAndCurrentOnABlankScreen) {
  auto c = screenSession();
  EXPECT_EQ(line(*c, "OUTPUT $CurrentWindowNum"), "       0");
  expectScreen("start.txt");
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('backscreen')"), "1");
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('W1')"), "0");
  EXPECT_EQ(line(*c, "OUTPUT $ScreenHeight"), "      24");
  EXPECT_EQ(line(*c, "OUTPUT $ScreenWidth"), "      80");
  endSession(*c);
}

TEST_F(AgentWindowsTest, ASystemCommandLeavesTheScreenAsItWas) {
  // Appended before the session starts, so that the agent finds the setting when it comes up.
  writeFile(db_ + "/config.db", TempDir::read(db_ + "/config.db") + "shell commands 2\n");
  auto c = screenSession();
  // Any harmless request will do here: it has the dump written, so there is a screen to compare
  // with after SYSTEM.
  ASSERT_EQ(run(*c, "OUTPUT 1").code, 0);
  const std::string before = screen();
  ASSERT_EQ(run(*c, "SYSTEM \"true\"").code, 0);
  EXPECT_EQ(screen(), before);
  endSession(*c);
}

// A session with the windows W1 (a character window) and F1 (a framed
// window with a border and a title) defined and created, the screen hook on.
class AgentWindowStatementsTest : public AgentWindowsTest {
 protected:
  // Adds the extra settings before the agent starts, then defines and creates five windows in that
  // session. Only W1 has a border and a title. KID names NOPARENT, which is not among the windows
  // defined here; the refusal test relies on that.
  std::unique_ptr<ProtoClient> windowSession(const std::string &extraConfig = "") {
    if (!extraConfig.empty()) writeFile(db_ + "/config.db", TempDir::read(db_ + "/config.db") + extraConfig);
    auto c = screenSession();
    const std::vector<std::string> define = {
        "ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30 WinBorder = \"yes\"" +
            " WdgClass = 1 WinModeB = 1 WinText1 = \"First\"",
        "CREATE WINDOW W1 IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("CW") + "\" WinHght = 6 WinWdth = 30",
        "CREATE WINDOW CW IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("W2") + "\" WinHght = 4 WinWdth = 20",
        "CREATE WINDOW W2 IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("W3") + "\" WinHght = 3 WinWdth = 10",
        "CREATE WINDOW W3 IN VAK",
        "ADD windows LET UniqueWinDirName = \"" + key("KID") + "\" WinHght = 3 WinWdth = 10 WdgClass = 1" +
            " WinNameA = \"NOPARENT\"",
        "CREATE WINDOW KID IN VAK",
        "ENDTRANSACTION",
    };
    // A failed definition is reported with its command but does not stop the set-up, so later
    // failures in a test may stem from here.
    for (const std::string &command : define) EXPECT_EQ(run(*c, command).code, 0) << command;
    return c;
  }
};

TEST_F(AgentWindowStatementsTest, OpenMoveClearAndCloseChangeTheScreenAsTheGoldensSay) {
  auto c = windowSession();
  ASSERT_EQ(run(*c, "WINDOW OPEN W1 AT 5 10 SIZE 6 30").code, 0);
  expectScreen("open.txt");
  EXPECT_EQ(line(*c, "OUTPUT $CurrentWindowNum"), "       1");
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('W1')"), "1");
  ASSERT_EQ(run(*c, "WINDOW MOVE W1 TO 2 2").code, 0);
  expectScreen("move.txt");
  ASSERT_EQ(run(*c, "WINDOW CLEARSCREEN W1").code, 0);
  expectScreen("clear.txt");
  ASSERT_EQ(run(*c, "WINDOW CLOSE W1").code, 0);
  // The same golden as right after the start: closing the window must give back every cell it
  // covered, at both the old and the new position.
  expectScreen("start.txt");
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('W1')"), "0");
  endSession(*c);
}

TEST_F(AgentWindowStatementsTest, AWindowOfTheCharacterKindOwnsItsCellsWithoutAFrame) {
  auto c = windowSession();
  ASSERT_EQ(run(*c, "WINDOW OPEN CW AT 3 5").code, 0);
  expectScreen("character.txt");
  endSession(*c);
}

// The window line of the dump for window 1.
std::string windowLine(const std::string &dump) {
  // The blank after the number keeps "window 10" from matching. Without a newline after the match,
  // the length is larger than what is left and substr stops at the end of the dump.
  const size_t at = dump.find("window 1 ");
  return at == std::string::npos ? std::string() : dump.substr(at, dump.find('\n', at) - at);
}

TEST_F(AgentWindowStatementsTest, NameOperandsPositionCodesAndAttributesFromStatementText) {
  auto c = windowSession();
  ASSERT_EQ(run(*c, "WINDOW OPEN W1 AT 1 1").code, 0);
  // A name in parentheses is a text value, and its letter case does not matter: 'w1' finds W1.
  // MOVE takes AT as well as TO.
  ASSERT_EQ(run(*c, "WINDOW MOVE ('w1') AT 5 6").code, 0);
  EXPECT_EQ(windowLine(screen()), "window 1 name=W1 tag=0 row=5 col=6 height=6 width=30 shown=1 framed=1 current=1");
  // Centred on the 24 by 80 screen with 1-based positions: row (24 - 6) / 2 + 1 = 10 and column
  // (80 - 30) / 2 + 1 = 26. The size 6 by 30 comes from the definition, as OPEN gave none.
  ASSERT_EQ(run(*c, "WINDOW MOVE W1 AT CENTRE").code, 0);
  EXPECT_EQ(windowLine(screen()), "window 1 name=W1 tag=0 row=10 col=26 height=6 width=30 shown=1 framed=1 current=1");
  ASSERT_EQ(run(*c, "WINDOW SET (HEADINGS 'Renamed') W1").code, 0);
  EXPECT_NE(screen().find("Renamed"), std::string::npos);
  // The new heading replaces the defined title, so the old text must be gone from the whole dump.
  EXPECT_EQ(screen().find("First"), std::string::npos);
  EXPECT_EQ(run(*c, "WINDOW MOVE ('NOSUCH') AT 5 6").code, 3806);
  ASSERT_EQ(run(*c, "WINDOW CLOSE ('W1')").code, 0);
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('W1')"), "0");
  endSession(*c);
}

TEST_F(AgentWindowStatementsTest, TheRefusalsComeBackWithTheirCodesAndMessages) {
  auto c = windowSession("maximum open windows 3\n");
  // No window is open yet and none is named, so the statement falls on the background window,
  // which is current.
  Outcome o = run(*c, "WINDOW CLOSE");
  EXPECT_EQ(o.code, 3811);
  EXPECT_EQ(lastErrorText(*c), "The background window BACKSCREEN cannot be closed.");
  EXPECT_EQ(run(*c, "WINDOW OPEN KID").code, 3816);
  EXPECT_EQ(line(*c, "OUTPUT $iswinopen('KID')"), "0");
  EXPECT_EQ(run(*c, "WINDOW OPEN W1 AT 1 1").code, 0);
  EXPECT_EQ(run(*c, "WINDOW OPEN W2 AT 1 1").code, 0);
  // The background window counts towards the limit of 3: with W1 and W2 open it is reached, and W3
  // is refused.
  EXPECT_EQ(run(*c, "WINDOW OPEN W3 AT 1 1").code, 3801);
  endSession(*c);
}

TEST_F(AgentWindowStatementsTest, ASystemCommandWithAWindowOpenLeavesTheScreenAsItWas) {
  auto c = windowSession("shell commands 2\n");
  ASSERT_EQ(run(*c, "WINDOW OPEN W1 AT 5 10").code, 0);
  // Taken with W1 on display, so the comparison covers its frame and title as well as the
  // background.
  const std::string before = screen();
  ASSERT_EQ(run(*c, "SYSTEM \"true\"").code, 0);
  EXPECT_EQ(screen(), before);
  endSession(*c);
}

TEST_F(AgentWindowStatementsTest, ALongLoopOfWindowStatementsNeverFillsTheMessageQueue) {
  enter([] { ASSERT_EQ(DWVariable("wn", "longint ", 0, DIRRootObject()), 0); });
  // One request runs 20000 rounds of open, clear and close, 60000 window statements in all.
  // Messages left behind by each round would pile up within that single request.
  documents({{"WLOOP",
              {"LET wn = 0", "WHILE wn < 20000", "WINDOW OPEN W1 AT 5 10", "WINDOW CLEARSCREEN W1", "WINDOW CLOSE W1",
               "LET wn = wn + 1", "ENDWHILE", "OUTPUT wn"}}});
  auto c = windowSession();
  Outcome o = run(*c, "WLOOP");
  EXPECT_EQ(o.code, 0);
  ASSERT_FALSE(o.lines.empty());
  // Searches within the line because the number is padded to its column width. The value shows
  // that the loop ran to its end.
  EXPECT_NE(o.lines[0].find("20000"), std::string::npos) << o.lines[0];
  endSession(*c);
  EXPECT_EQ(serverLog().find("No more slots for messages"), std::string::npos);
}

}  // namespace
