// Fixture of the multi-user tests: the test's own database folder as the
// current directory, the options read from config.vak and config.db, and
// agents: forked child processes that run prepared steps on request and
// answer each step's result through a pipe. Locks of one process never
// conflict with each other, so every lock test runs its agents in children
// and looks at their locks from the test process with F_GETLK.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "storage/files/block_access.h"
#include "storage/multiuser/mu_counters.h"
#include "storage/multiuser/mu_dictlock.h"
#include "storage/multiuser/mu_escalate.h"
#include "storage/multiuser/mu_filetable.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_slots.h"
#include "storage/multiuser/mu_startup.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_trace.h"
#include "runtime/start/runtime_hooks.h"
#include "stderr_capture.h"
#include "storage/storage_engine.h"
#include "storage_fixture.h"

class Agent {
 public:
  using Step = std::function<int()>;
  static constexpr int kNoAnswer = -99999;

  explicit Agent(std::vector<Step> steps) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) throw std::runtime_error("pipe");
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      close(toChild[1]);
      close(toParent[0]);
      serve(steps, toChild[0], toParent[1]);
    }
    close(toChild[0]);
    close(toParent[1]);
    out_ = toChild[1];
    in_ = toParent[0];
  }
  ~Agent() {
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !reaped_) {
      // The child ends when its request pipe closes; a hung one is killed.
      for (int i = 0; i < 100 && !reaped_; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
        else usleep(20000);
      }
      if (!reaped_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (in_ >= 0) close(in_);
  }
  Agent(const Agent &) = delete;
  Agent &operator=(const Agent &) = delete;

  pid_t pid() const { return pid_; }
  void start(int step) { ASSERT_EQ(write(out_, &step, sizeof step), ssize_t(sizeof step)); }
  // Whether the answer of the running step arrives within ms.
  bool answered(int ms) {
    struct pollfd p = {in_, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  }
  int result(int ms = 15000) {
    if (!answered(ms)) return kNoAnswer;
    int value = kNoAnswer;
    if (read(in_, &value, sizeof value) != ssize_t(sizeof value)) return kNoAnswer;
    return value;
  }
  int run(int step, int ms = 15000) {
    start(step);
    return result(ms);
  }
  // Sends a real signal and reaps the child.
  void kill(int sig) {
    ::kill(pid_, sig);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  [[noreturn]] static void serve(std::vector<Step> &steps, int in, int out) {
    int step = 0;
    while (read(in, &step, sizeof step) == ssize_t(sizeof step)) {
      int value = step >= 0 && size_t(step) < steps.size() ? steps[size_t(step)]() : kNoAnswer;
      if (write(out, &value, sizeof value) != ssize_t(sizeof value)) break;
    }
    std::fflush(nullptr);
    _exit(0);
  }
  pid_t pid_ = -1;
  int out_ = -1, in_ = -1;
  bool reaped_ = false;
};

class MultiUserTest : public StorageTest {
 protected:
  ScopedChdir cd{db.path()};

  void SetUp() override {
    StorageTest::SetUp();
    MUInstall();
    configureDb("");
  }
  void TearDown() override {
    if (MU().started) MUShutdown();
    MUCloseLockFiles();
    EIOSetEngine(nullptr);
    RTHooks().eioSetLockPath = nullptr;
    StorageTest::TearDown();
  }

  // config.vak (work path, no error trace) then config.db with the lines
  // given; the options that only config.db may set go there.
  void configureDb(const std::string &lines) {
    MUCloseLockFiles();
    configure("");
    std::string p = work.write("config.db", lines);
    CNFReadConfigFile(p.c_str(), 1);
    MUReadOptions();
  }

  // The pid of the process whose lock conflicts with length bytes at offset
  // of the file, 0 when none.
  static pid_t holder(const std::string &file, int64_t offset, int64_t length) {
    int fd = open(file.c_str(), O_RDWR);
    if (fd < 0) return -1;
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(offset);
    fl.l_len = off_t(length);
    pid_t pid = fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? fl.l_pid : 0;
    close(fd);
    return pid;
  }
  static pid_t holder(int64_t offset, int64_t length) { return holder("vaklock.vak", offset, length); }

  // The step that starts an agent as the executor would: the layer, then
  // the "timeout" option as the lock time-out.
  static int startAgent() {
    int rc = MUStartup();
    MUSetLockTimeout(int16_t(CNFNumber(OPT_TIMEOUT)));
    return rc;
  }
  static int stopAgent() {
    MUShutdown();
    return 0;
  }
  // An update transaction with a fresh lock state.
  static int beginUpdate(int32_t number) {
    MUSetTransaction(number, MU_UPDATE_TRANSACTION);
    MUBeginLockState();
    return 0;
  }
  static int raised() { return TRCurrentContext()->errorCode; }

  static double secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }
};

// A file under locking without an open descriptor (the lock layer reads
// only its number and lock record).
inline XFILE numberedFile(int16_t number) {
  XFILE f;
  f.filenum = number;
  return f;
}
