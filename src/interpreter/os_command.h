// Operating-system commands and pauses (statement code 91): SYSTEM, SYSTEM
// RESET and CLOSE, GRAPH, HELP and SLEEP. A command runs in a child process
// of the shell runner (shell_process.h); the interpreter waits for it with
// the interrupt, hang-up and quit signals ignored, so that a break meant
// for the command never reaches the interpreter. Whether the session may
// run one at all is the run-time layer's shell-command check.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

enum : int16_t {
  XS_ERR_SHELL_COMMAND = 8011,  // the session may not run shell commands
  XS_ERR_NO_CHILD = 8012,       // no child process could be started
};

// The command text of a statement of the kind: GRAPH puts the graphics
// command (or "vi" without one) and a blank in front, a leading "!" is
// skipped, and BACKGROUND runs the rest in the background as one group
// ("(" text ") &", the ")" on a line of its own). The text is cut at 256
// characters first.
std::string XSCommandText(int kind, bool background, const std::string &text, const std::string *graphics);

// Runs the command with "sh -c" in a child process and waits for it; its
// wait status, or -1 when no child could be started. A non-zero exit code
// of the child is left in errno.
int XSRunShell(const char *command);

// The handler of code 91: the statement's code becomes the command's exit
// code (128 plus the signal for a command ended by a signal).
int16_t XSOSCommand(TreePoolHandle node, TreePoolHandle *out);
