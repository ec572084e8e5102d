// A hang-up that arrives while a commit copies its blocks back, in a forked
// process with the real signal handler: the commit completes, the deferred
// hang-up line is written and the process ends with exit status 98; the
// break switch and the dispositions found at start.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "runtime/os/break_flag.h"
#include "exec_fixture.h"
#include "storage/records/record_store.h"
#include "interpreter/signals.h"

namespace {

// The records of sub-file 0 of a file, read afresh from the disk.
int recordCount(const char *file) {
  ESFILE es;
  if (EIOOpen(file, 0, 0, &es) != 0) return -1;
  int n = 0;
  RecordAddress at;
  uint8_t buffer[64];
  int length = int(sizeof buffer);
  while (EIONext(&es, &at, buffer, &length) == 0) {
    ++n;
    length = int(sizeof buffer);
  }
  EIOClose(&es);
  return n;
}

TEST_F(ExecTest, HangupDuringACommitEndsTheProcessAfterIt) {
  // With recovery the commit copies its shadow blocks back.
  MUShutdown();
  configureDb("automatic recovery yes\nmaximum users 3\n");
  ASSERT_EQ(startAgent(), 0);
  int status = inChild(db.path(), [] {
    RTIgnoreSignals();
    XSTransactions().statementTransactions = true;
    MUSetFaultHook([](const char *point) {
      if (std::strcmp(point, "block") == 0 && MUCopyBackRunning()) raise(SIGHUP);
    });
    XSTestReplaceHandler(XS_ADD, [](TreePoolHandle, TreePoolHandle *) -> int16_t {
      ESFILE es;
      RecordAddress at;
      const uint8_t data[24] = {7, 7, 7};
      if (EIOOpen("vak0005", 0, 2, &es) == 0) {
        EIOAdd(&es, &at, data, int(sizeof data));
        EIOClose(&es);
      }
      return XS_GROUP1;
    });
    run(XS_ADD);
    return 0;  // not reached: the hang-up ends the process
  });
  EXPECT_EQ(status, 98);
  EXPECT_NE(TempDir::read(work.file("xxx.trc")).find("ruzuzo 8195\n"), std::string::npos);
  // The commit completed: another start of the layer reads the record.
  MUShutdown();
  BIOTerm();
  start();
  EXPECT_EQ(recordCount("vak0005"), 1);
}

TEST_F(ExecTest, HangupOutsideAStatementEndsTheProcessAtTheNextPoll) {
  int status = inChild(db.path(), [] {
    RTIgnoreSignals();
    raise(SIGHUP);
    // Only the flag is set; the poll acts.
    if (!XSHangupPending()) return 1;
    RTPollHangup();
    return 2;
  });
  EXPECT_EQ(status, 98);
}

}  // namespace

namespace {

// Runs fn in a forked child; its exit status.
int forked(int (*fn)()) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) _exit(fn() & 0xFF);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Signals, BreakKeysFollowTheSwitchAHangupAlwaysCounts) {
  EXPECT_EQ(forked([] {
              EVInitSysVars();
              RTIgnoreSignals();
              RTDisableBreak();
              raise(SIGINT);
              if (RTBreakFlag() != 0) return 1;
              raise(SIGHUP);
              if (!XSHangupPending()) return 2;
              RTEnableBreak();
              raise(SIGQUIT);
              if (RTBreakFlag() != 1) return 3;
              if (EVSysCell(SV_BREAK_FLAG)->data[0] != '1') return 4;
              // The alarm only sets its flag.
              raise(SIGALRM);
              return RTAlarmPending() ? 0 : 5;
            }),
            0);
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnored) {
  EXPECT_EQ(forked([] {
              signal(SIGINT, SIG_IGN);
              RTIgnoreSignals();
              struct sigaction now {};
              sigaction(SIGINT, nullptr, &now);
              if (now.sa_handler != SIG_IGN) return 1;
              sigaction(SIGHUP, nullptr, &now);
              return now.sa_handler == RTOnSignal ? 0 : 2;
            }),
            0);
}

// After the quit key the next poll opens the terminal of standard error
// again on descriptor 0 (a real pseudo-terminal here), unless descriptor 0
// is a socket, as the agent's client connection is.
int quitWithTerminalOnStandardError(bool socketInput) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 10;
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0) return 11;
  dup2(slave, 2);
  int sockets[2];
  if (socketInput) {
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0) return 12;
    dup2(sockets[0], 0);
  } else {
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
  }
  struct stat before {}, terminal {};
  fstat(0, &before);
  fstat(slave, &terminal);
  EVInitSysVars();
  RTIgnoreSignals();
  raise(SIGQUIT);
  if (RTBreakFlag() != 1) return 13;
  // The handler only notes the key; the next poll opens the terminal.
  struct stat noted {};
  if (fstat(0, &noted) != 0 || noted.st_ino != before.st_ino || noted.st_dev != before.st_dev) return 17;
  RTPollQuit();
  struct stat after {};
  if (fstat(0, &after) != 0) return 14;
  bool onTerminal = S_ISCHR(after.st_mode) && after.st_rdev == terminal.st_rdev;
  bool unchanged = after.st_ino == before.st_ino && after.st_dev == before.st_dev;
  if (socketInput) return unchanged ? 0 : 15;
  return onTerminal ? 0 : 16;
}

TEST(Signals, QuitOpensTheTerminalAgainUnlessTheInputIsASocket) {
  EXPECT_EQ(forked([] { return quitWithTerminalOnStandardError(false); }), 0);
  EXPECT_EQ(forked([] { return quitWithTerminalOnStandardError(true); }), 0);
}

}  // namespace
