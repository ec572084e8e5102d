// Shell child processes (see shell_process.h).
#include "runtime/os/shell_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

pid_t realFork() { return fork(); }

// The signals the agent catches or ignores; the command gets their defaults.
constexpr int kDefaultSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM, SIGURG, SIGUSR1, SIGUSR2};

// In the child only: puts from on descriptor to (from -1: /dev/null
// opened with the given flags); false when it cannot.
bool place(int from, int to, int nullFlags) {
  if (from == to) return true;
  int fd = from >= 0 ? from : open("/dev/null", nullFlags);
  if (fd < 0) return false;
  if (fd == to) return true;
  return dup2(fd, to) == to;
}

}  // namespace

ShellCalls &OSShellCalls() {
  static ShellCalls calls{realFork, setgid, setuid};
  return calls;
}

pid_t OSStartShell(const char *command, int input, int output) {
  pid_t pid = OSShellCalls().fork();
  if (pid != 0) return pid < 0 ? -1 : pid;
  // The child: only async-signal-safe calls until the shell runs.
  if (OSShellCalls().setgid(getgid()) != 0 || OSShellCalls().setuid(getuid()) != 0) _exit(OS_SHELL_ID_FAILED);
  if (output >= 0 && output != STDOUT_FILENO && !place(output, STDOUT_FILENO, O_WRONLY)) _exit(OS_SHELL_NOT_RUN);
  if (!place(input, STDIN_FILENO, O_RDONLY)) _exit(OS_SHELL_NOT_RUN);
  close_range(3, ~0U, 0);
  for (int sig : kDefaultSignals) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execlp("sh", "sh", "-c", command, static_cast<char *>(nullptr));
  _exit(OS_SHELL_NOT_RUN);
}

int OSWaitChild(pid_t pid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, 0);
    if (r == pid) return status;
    if (r < 0 && errno == EINTR) continue;
    return -1;
  }
}

int OSExitCode(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return WEXITSTATUS(waitStatus);
}

std::string OSShellQuoted(const std::string &text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}
