// Starting, waiting for and killing test child processes (see child_process.h).
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

// Runs one child program per object and keeps its pid until the child has been reaped; from then
// on pid_ is -1 and status_ holds the last known wait status. The constructor opens the
// descriptors, forks and redirects; wait polls, and kill, which the destructor and move assignment
// also go through, ends a child that still runs. Whichever of wait and kill reaps the child clears
// pid_, so a later call cannot signal a process that has since received the same number.
ChildProcess::ChildProcess(const ChildSpec &spec) {
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::vector<char *> argv, envp;
  argv.push_back(const_cast<char *>(spec.program.c_str()));
  for (const std::string &a : spec.args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string &e : spec.env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  int outFd = -1;
  if (!spec.outputPath.empty()) {
    // O_APPEND puts each write at the end of the file, so several children can share one log
    // without overwriting each other.
    outFd = ::open(spec.outputPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
    if (outFd < 0) throw std::runtime_error("cannot open " + spec.outputPath);
  }
  int inFd = spec.stdinFd;
  int nullFd = -1;
  if (inFd < 0) {
    nullFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    inFd = nullFd;
  }

  pid_t pid = ::fork();
  if (pid < 0) {
    if (outFd >= 0) ::close(outFd);
    if (nullFd >= 0) ::close(nullFd);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    if (!spec.cwd.empty() && ::chdir(spec.cwd.c_str()) != 0) ::_exit(127);
    if (inFd >= 0 && ::dup2(inFd, 0) < 0) ::_exit(127);
    if (outFd >= 0 && (::dup2(outFd, 1) < 0 || ::dup2(outFd, 2) < 0)) ::_exit(127);
    // No descriptor of the test (another child's socket, say) leaks in.
    ::close_range(3, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (outFd >= 0) ::close(outFd);
  if (nullFd >= 0) ::close(nullFd);
  pid_ = pid;
}

ChildProcess::~ChildProcess() { kill(); }

// The source is left with pid -1, so its destructor does not kill the child that has moved.
ChildProcess::ChildProcess(ChildProcess &&other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_) {}

ChildProcess &ChildProcess::operator=(ChildProcess &&other) noexcept {
  if (this != &other) {
    kill();
    pid_ = std::exchange(other.pid_, -1);
    status_ = other.status_;
  }
  return *this;
}

int ChildProcess::wait(int timeoutMs) {
  if (pid_ < 0) return status_;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int st = 0;
    pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      status_ = st;
      return st;
    }
    if (r < 0 && errno != EINTR) {
      pid_ = -1;
      return status_;
    }
    // Tested after waitpid, so a timeout of 0 still polls once; with 25 the polls come at about 0,
    // 10, 20 and 30 ms.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool ChildProcess::signal(int sig) { return pid_ > 0 && ::kill(pid_, sig) == 0; }

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int st = 0;
  // Blocks until the killed child is reaped; a signal arriving in the test itself only repeats the
  // call.
  while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  status_ = st;
  pid_ = -1;
}
