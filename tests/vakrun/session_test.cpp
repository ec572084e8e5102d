// vakrun's start-up and session at a real terminal (tmux): the start
// program, the prompt, the end program, the failed start-ups, and the
// terminal left in line mode with a visible cursor after every exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vakrun_fixture.h"

namespace {

class VakrunSession : public VakrunTest {};

TEST_F(VakrunSession, RunsVakprofThenTheConsoleThenVadere) {
  documents({{"vakprof", {"OUTPUT \"profile ran\""}}, {"vadere", {"OUTPUT \"vadere ran\""}}});
  startVakrun();
  ASSERT_TRUE(tmux().waitFor("profile ran\n>")) << tmux().screen();
  tmux().line("OUTPUT \"hello\"");
  ASSERT_TRUE(tmux().waitFor("\nhello\n>")) << tmux().screen();
  tmux().line("OUTPUT $vakproduct");
  ASSERT_TRUE(tmux().waitFor("OUTPUT $vakproduct\n           3\n>")) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), "vadere ran"), 0);
  tmux().key("C-d");
  ASSERT_TRUE(tmux().waitFor("vadere ran")) << tmux().screen();
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// The number is written right-aligned in its width of 12.
TEST_F(VakrunSession, TheAgentStillGivesItsOwnProductCode) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "OUTPUT $vakproduct").lines, std::vector<std::string>{"           9"});
  endSession(*c);
}

TEST_F(VakrunSession, TheFirstArgumentIsTheStartProgramAndTheRestIsIgnored) {
  documents({{"vakprof", {"OUTPUT \"profile ran\""}}, {"x", {"OUTPUT \"x ran\""}}, {"y", {"OUTPUT \"y ran\""}}});
  startVakrun({"x", "y"});
  ASSERT_TRUE(tmux().waitFor("x ran\n>")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  std::string out = vakrunOutput();
  EXPECT_EQ(TmuxCount(out, "profile ran"), 0) << out;
  EXPECT_EQ(TmuxCount(out, "y ran"), 0) << out;
}

TEST_F(VakrunSession, WithoutVakprofAndVadereTheSessionIsThePromptAlone) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  std::string out = vakrunOutput();
  EXPECT_EQ(TmuxCount(out, "Error"), 0) << out;
  EXPECT_EQ(TmuxCount(out, "ERROR"), 0) << out;
}

// Start-ups that fail before the session: the message on standard error,
// no prompt, exit status 255; the terminal as it was.
TEST_F(VakrunSession, FailedStartUpsEndWithTheirMessageAndStatus255) {
  std::string header = TempDir::read(dbFile("vak0099"));
  ASSERT_GE(header.size(), 1024u);
  struct Case {
    const char *name;
    std::string config;       // config.vak of the start folder ("": the fixture's)
    int at;                   // a header byte changed (-1 none)
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"no database path", "database path " + root_.path() + "/missing\n", -1, {},
       "Unable to CHDIR to database path " + root_.path() + "/missing, RC = 1015.\r\n"},
      {"DBIO version 3", "", 9, {3},
       "*** ERROR *** This Database was created with DBIO version 3 of VAK.\r\n"},
      {"block size 512", "", 10, {0, 2}, "appears to be corrupt"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    writeFile(start_ + "/config.vak", k.config.empty() ? "database path " + db_ + "\nbanner no\n" : k.config);
    std::string changed = header;
    for (size_t i = 0; i < k.bytes.size(); ++i) changed[size_t(k.at) + i] = char(k.bytes[i]);
    writeFile(dbFile("vak0099"), changed);
    startVakrun();
    EXPECT_EQ(endedWithTerminalRestored(), 255);
    std::string out = vakrunOutput();
    EXPECT_NE(out.find(k.message), std::string::npos) << out;
    EXPECT_EQ(out.find("VAK: "), std::string::npos) << out;
    EXPECT_EQ(out.find("> "), std::string::npos) << out;
  }
}

// A step of the session's start that fails (the compiler's work file in a
// folder that config.db names and that does not exist): the text of its
// code from the messages file, and the code as the exit status (its low
// byte). An option out of range does not fail: its default is taken.
TEST_F(VakrunSession, AFailedStartUpStepEndsWithItsMessageAndCode) {
  writeFile(db_ + "/config.db", "work path " + root_.path() + "/no-such-folder\n");
  startVakrun();
  EXPECT_EQ(endedWithTerminalRestored(), 1015 & 0xFF);
  std::string out = vakrunOutput();
  EXPECT_NE(out.find("*** Error *** The file " + root_.path() + "/no-such-folder/vaksett."), std::string::npos) << out;
  EXPECT_NE(out.find(" does not exist."), std::string::npos) << out;
  EXPECT_EQ(out.find("> "), std::string::npos) << out;
}

// vakrun's header check reads only the version byte and the block size: a
// kind byte the agent refuses starts the session.
TEST_F(VakrunSession, AnotherKindByteWithBlockSize1024IsAccepted) {
  std::string header = TempDir::read(dbFile("vak0099"));
  ASSERT_GE(header.size(), 1024u);
  header[8] = char(5);
  writeFile(dbFile("vak0099"), header);
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// Ctrl-\ during a long loop asks; y lets the loop go on (the question comes
// again at the next Ctrl-\), n ends the program at once: line mode, the
// cursor visible, error 9014, exit status 98.
TEST_F(VakrunSession, QuitKeyAsksAndNEndsTheProgramAtOnce) {
  documents({{"spin", {"WHILE 1 = 1", "ENDWHILE", "OUTPUT \"loop ended\""}}});
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("spin");
  tmux().key("C-\\");
  constexpr const char *kQuestion = "Continue in VAK (y or n)?";
  ASSERT_TRUE(tmux().waitFor(kQuestion)) << tmux().screen();
  tmux().line("y");
  tmux().key("C-\\");
  ASSERT_TRUE(tmux().waitForCount(kQuestion, 2)) << tmux().screen();
  tmux().line("n");
  ASSERT_TRUE(tmux().waitForRecorded(kEnded)) << tmux().screen();
  std::string out = vakrunOutput();
  size_t second = out.rfind("Continue in VAK (y or n)? ");
  std::string visible(description().text(TD_AT_CURSOR_VISIBLE));
  size_t shown = out.find(visible, second == std::string::npos ? 0 : second);
  size_t fatal = out.find("The session ends at once.");
  EXPECT_NE(shown, std::string::npos) << out;
  EXPECT_NE(fatal, std::string::npos) << out;
  EXPECT_LT(shown, fatal) << "the cursor is shown before the last message";
  EXPECT_EQ(out.find("loop ended"), std::string::npos) << out;
  tmux().line("typed-after-exit");
  EXPECT_TRUE(tmux().waitFor("typed-after-exit")) << tmux().screen();
  EXPECT_NE(tmux().recorded().find(std::string(kEnded) + "98]"), std::string::npos) << tmux().recorded();
  EXPECT_EQ(tmux().exitStatus(), 98) << tmux().recorded();
}

}  // namespace
