// vakrun's console pager and its callers at a real terminal (tmux): the
// statement loop after a statement that counted an error, PAUSE, a paged
// LIST and a report's pause count; and the pager while keys are replayed.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forms/capture/capture_file.h"
#include "interpreter/interpreter_hooks.h"
#include "vakrun/console_pause.h"
#include "vakrun_fixture.h"

namespace {

// The prompts as the screen shows them (capture-pane drops trailing blanks).
constexpr const char *kOrQuit = "Press <Return> to continue, \"q\" to quit:";
constexpr const char *kReturnOnly = "Press <Return> to continue:";

class VakrunPager : public VakrunTest {};

TEST_F(VakrunPager, ACountedErrorPausesAndQLeavesTheStatementLoop) {
  documents({{"vadere", {"OUTPUT \"vadere ran\""}}});
  for (const char *answer : {"q", "Q"}) {
    SCOPED_TRACE(answer);
    startVakrun();
    ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
    tmux().line("FIND NoSuchSet");
    // The error lines, one empty line, the prompt.
    ASSERT_TRUE(tmux().waitFor("can stand her\ne.\n\n" + std::string(kOrQuit))) << tmux().screen();
    // Return: the prompt again, and the loop goes on.
    tmux().key("Enter");
    ASSERT_TRUE(tmux().waitFor(std::string(kOrQuit) + "\n>")) << tmux().screen();
    tmux().line("OUTPUT \"still here\"");
    ASSERT_TRUE(tmux().waitFor("\nstill here\n>")) << tmux().screen();
    tmux().line("FIND NoSuchSet");
    ASSERT_TRUE(tmux().waitForCount(kOrQuit, 2)) << tmux().screen();
    EXPECT_EQ(TmuxCount(tmux().screen(), "vadere ran"), 0);
    tmux().line(answer);
    ASSERT_TRUE(tmux().waitFor("vadere ran")) << tmux().screen();
    EXPECT_EQ(endedWithTerminalRestored(), 0);
  }
}

TEST_F(VakrunPager, PauseWaitsForReturn) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("PAUSE");
  ASSERT_TRUE(tmux().waitFor(std::string("> PAUSE\n\n") + kReturnOnly)) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), std::string(kReturnOnly) + "\n>"), 0) << tmux().screen();
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitFor(std::string(kReturnOnly) + "\n>")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// 200 members of Emp listed with paging on: a page holds 24 - 3 heading
// rows - 2 = 19 rows; an empty line or any text but q goes on with the
// heading again, "Q" stops the listing at once.
class VakrunPagedList : public VakrunTest {
 protected:
  void SetUp() override {
    empRows.clear();
    for (int i = 1; i <= 200; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "n%03d", i);
      empRows.push_back({name, "A", std::to_string(i)});
    }
    VakrunTest::SetUp();
  }
};

TEST_F(VakrunPagedList, StopsAfterEachPageAndQStopsTheListing) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("SET PAUSE ON");
  ASSERT_TRUE(tmux().waitForCount(">", 2)) << tmux().screen();
  tmux().line("LIST ALL Emp FORMAT name");
  ASSERT_TRUE(tmux().waitFor(std::string("n019\n\n") + kOrQuit)) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), "n020"), 0);
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitFor(std::string("n038\n\n") + kOrQuit)) << tmux().screen();
  tmux().line("x");
  ASSERT_TRUE(tmux().waitFor(std::string("n057\n\n") + kOrQuit)) << tmux().screen();
  tmux().line("Q");
  ASSERT_TRUE(tmux().waitFor(std::string(kOrQuit) + " Q\n>")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
  std::string out = vakrunOutput();
  EXPECT_EQ(TmuxCount(out, "n057"), 1);
  EXPECT_EQ(TmuxCount(out, "n058"), 0) << "the listing went on after Q";
  // The heading before each of the three pages.
  EXPECT_EQ(TmuxCount(out, "\r\nname"), 3) << out;
}

// A report with PAUSE 2: the pager before pages 3 and 5; q raises 6512.
class VakrunReportPause : public VakrunTest {
 protected:
  void SetUp() override {
    empRows = {{"Ann", "A", "30"}, {"Cid", "A", "25"}, {"Bob", "B", "41"}, {"Dan", "B", "33"}, {"Eve", "C", "22"}};
    VakrunTest::SetUp();
  }
};

TEST_F(VakrunReportPause, PagerBeforePagesThreeAndFiveAndQRaises6512) {
  documents({{"rep", {"REPORT FROM Emp PAGESIZE 1 PAUSE 2", "DETAIL LINE COLUMN HEADINGS OFF name", "ENDREPORT"}}});
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("rep");
  ASSERT_TRUE(tmux().waitFor(std::string("Ann\nCid\n\n") + kOrQuit)) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), "Bob"), 0);
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitFor(std::string("Bob\nDan\n\n") + kOrQuit)) << tmux().screen();
  tmux().line("q");
  ASSERT_TRUE(tmux().waitFor("The report was stopped at the pager.")) << tmux().screen();
  EXPECT_EQ(TmuxCount(tmux().screen(), "Eve"), 0);
}

// While keys are replayed from the forms capture file the pager writes its
// prompt but reads nothing: a "q" waiting on standard input stays there;
// once playback is off the pager reads though the loop's flag is still set.
TEST(ConsolePause, NeitherWaitsNorStopsWhileKeysAreReplayed) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  ASSERT_EQ(write(pipeFds[1], "q\n", 2), 2);
  close(pipeFds[1]);
  int savedIn = dup(0);
  ASSERT_GE(savedIn, 0);
  dup2(pipeFds[0], 0);
  close(pipeFds[0]);
  std::clearerr(stdin);
  // The flag counts while playback is on (the pager opens no capture file).
  FMCapture().playback = true;
  RUNSetKeysReplayed(true);
  EXPECT_EQ(RUNConsolePause(XS_PAUSE_OR_QUIT), 0);
  FMCapture().playback = false;
  // Playback turned off before the next key was read: the pager reads, and
  // the line is still there for it.
  EXPECT_EQ(RUNConsolePause(XS_PAUSE_OR_QUIT), 1);
  RUNSetKeysReplayed(false);
  EXPECT_EQ(RUNConsolePause(XS_PAUSE_OR_QUIT), 0) << "at the end of input";
  dup2(savedIn, 0);
  close(savedIn);
  std::clearerr(stdin);
}

}  // namespace
