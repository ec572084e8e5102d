// The question after the quit key (see quit_question.h).
#include "vakrun/quit_question.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "vakrun/terminal/terminal_driver.h"

namespace {
// Turns a pending quit into a yes-or-no question on the terminal and either lets the program go on
// or ends it through XSFatalExit.
constexpr int kAnswerBytes = 2;  // the letter and the line end
}

void RUNPollQuit() {
  if (!RTQuitAsked()) return;
  RTClearQuitAsked();
  int fd = open(RTQuitTerminal(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  int savedMode = TRMGetTermMode();
  TRMSetTermMode(TRM_LINE_MODE);
  std::fputs(kRUNQuitQuestion, stderr);
  std::fflush(stderr);
  char answer[kAnswerBytes] = {};
  ssize_t got = 0;
  // A read broken off by a signal is repeated; end of input or another error counts as a refusal
  // and ends the program.
  do {
    got = read(fd, answer, sizeof answer);
  } while (got < 0 && errno == EINTR);
  close(fd);
  if (got > 0 && (answer[0] == 'y' || answer[0] == 'Y')) {
    TRMSetTermMode(savedMode);
    return;
  }
  XSFatalExit();
}
