// A child process for tests: started with fork/exec, an argument vector and
// exactly the environment the test gives; killed and reaped when the object
// goes, so that no test leaves a process behind.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

struct ChildSpec {
  std::string program;               // path of the executable
  std::vector<std::string> args;     // argv[1...]
  std::vector<std::string> env;      // "NAME=VALUE": the child's whole environment
  std::string cwd;                   // working directory; empty: the test's own
  int stdinFd = -1;                  // descriptor 0 of the child; -1: /dev/null
  std::string outputPath;            // stdout and stderr appended here; empty: the test's own
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts the child; throws std::runtime_error when fork fails. A program
  // that cannot be executed ends at once with status 127.
  explicit ChildProcess(const ChildSpec &spec);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  ChildProcess(ChildProcess &&other) noexcept;
  ChildProcess &operator=(ChildProcess &&other) noexcept;

  pid_t pid() const { return pid_; }
  // Waits at most timeoutMs for the child to end. Returns its wait status
  // (as waitpid gives it), or -1 when it is still running.
  int wait(int timeoutMs);
  // Sends a signal; false when the child has already been reaped.
  bool signal(int sig);
  // SIGKILL and reap (nothing when already reaped).
  void kill();

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};
