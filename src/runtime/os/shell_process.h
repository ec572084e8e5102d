// Child processes that run a shell command ("sh -c text", found on the
// search path), for the language's shell statements and for channels whose
// name begins with "|". The child takes the real group id, then the real
// user id (each checked: after the user id a privileged process could no
// longer change its group), reads the descriptor it is given or /dev/null
// (never the client connection on descriptor 0) and writes to the one it
// is given or to the process's own standard output; every other descriptor
// is closed. Whether a session may start one at all is
// OSShellCommandAllowed (os_services.h).
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <string>

// Exit statuses of a child that could not run the command.
enum : int { OS_SHELL_ID_FAILED = 126, OS_SHELL_NOT_RUN = 127 };

// The process calls of the shell starter; tests replace them to make one
// fail (all set at process start).
struct ShellCalls {
  pid_t (*fork)();
  int (*setgid)(gid_t);
  int (*setuid)(uid_t);
};
ShellCalls &OSShellCalls();

// The signals a waiting caller ignores while its command runs.
constexpr int OS_SHELL_SIGNALS[3] = {SIGINT, SIGHUP, SIGQUIT};

// Starts the command in a child process: input and output are the
// descriptors it gets as standard input and output (-1: /dev/null and the
// process's own standard output). The child runs the shell with the
// default action for every signal the process catches or ignores and no
// signal blocked. The child's pid, or -1 when no child could be made.
pid_t OSStartShell(const char *command, int input, int output);
// Waits for the child (again after an interruption by a signal); its wait
// status, or -1 when it cannot be waited for.
int OSWaitChild(pid_t pid);
// The status a wait status stands for: the exit code, or 128 plus the
// signal number for a child ended by a signal (its exit-code bits are 0
// then, which would read as success).
int OSExitCode(int waitStatus);
// A text as one word of the shell: in single quotes, a quote inside as '\''.
std::string OSShellQuoted(const std::string &text);
