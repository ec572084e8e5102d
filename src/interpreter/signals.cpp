// The interpreter's signal dispositions and handler (see signals.h).
#include "interpreter/signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "runtime/os/break_flag.h"
#include "interpreter/sys_vars.h"

namespace {

volatile sig_atomic_t breakEnabled = 1;
volatile sig_atomic_t alarmPending = 0;
volatile sig_atomic_t quitPending = 0;
volatile sig_atomic_t quitAsks = 0;
volatile sig_atomic_t quitAsked = 0;
bool ignoredAtStart[3] = {};
constexpr int kBreakSignals[3] = {SIGINT, SIGQUIT, SIGHUP};
// The terminal of standard error, which the quit key opens again for
// reading; empty when standard error is no terminal or when descriptor 0 is
// a socket (the agent's client connection is never replaced).
char quitTerminal[256] = {};

void noteQuitTerminal() {
  quitTerminal[0] = 0;
  struct stat input {};
  if (fstat(0, &input) == 0 && S_ISSOCK(input.st_mode)) return;
  if (!isatty(2) || ttyname_r(2, quitTerminal, sizeof quitTerminal) != 0) quitTerminal[0] = 0;
}

// The terminal on descriptor 0 again.
void reopenQuitTerminal() {
  struct termios modes {};
  if (quitTerminal[0] == 0 || tcgetattr(2, &modes) != 0) return;
  int fd = open(quitTerminal, O_RDONLY | O_NOCTTY);
  if (fd < 0) return;
  if (fd != 0) {
    dup2(fd, 0);
    close(fd);
  }
}

void install(int signal) {
  struct sigaction handler {};
  handler.sa_handler = RTOnSignal;
  sigemptyset(&handler.sa_mask);
  // The break keys wait while the handler runs.
  sigaddset(&handler.sa_mask, SIGINT);
  sigaddset(&handler.sa_mask, SIGQUIT);
  handler.sa_flags = 0;  // no SA_RESTART: a wait ends and its caller polls
  sigaction(signal, &handler, nullptr);
}

void ignore(int signal, struct sigaction *before) {
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  sigemptyset(&ignoring.sa_mask);
  sigaction(signal, &ignoring, before);
}

}  // namespace

void RTIgnoreSignals() {
  for (int i = 0; i < 3; ++i) {
    struct sigaction before {};
    ignore(kBreakSignals[i], &before);
    ignoredAtStart[i] = before.sa_handler == SIG_IGN;
  }
  ignore(SIGPIPE, nullptr);
  ignore(SIGURG, nullptr);
  noteQuitTerminal();
  RTEnableBreak();
}

void RTInstallSignals() {
  for (int i = 0; i < 3; ++i)
    if (!ignoredAtStart[i]) install(kBreakSignals[i]);
  install(SIGALRM);
}

void RTEnableBreak() {
  breakEnabled = 1;
  RTInstallSignals();
}

void RTDisableBreak() {
  breakEnabled = 0;
  RTInstallSignals();
}

int16_t RTBreakEnabled() { return int16_t(breakEnabled); }
int16_t RTAlarmPending() { return int16_t(alarmPending); }
void RTClearAlarm() { alarmPending = 0; }

void RTOnSignal(int signal) {
  if (signal == SIGALRM) {
    alarmPending = 1;
    return;
  }
  if (!breakEnabled && signal != SIGHUP) return;
  if (signal == SIGQUIT && quitAsks && quitTerminal[0] != 0) {
    quitAsked = 1;
    return;
  }
  if (signal == SIGINT || signal == SIGQUIT) RTSetBreakFlag(1);
  // A plain store of one byte: safe in the handler.
  if (SysVarCell *cell = EVSysCell(SV_BREAK_FLAG)) {
    cell->data[0] = '1';
    cell->state = SV_VALUE;
  }
  if (signal == SIGHUP) RTSetHangupPending(1);
  if (signal == SIGQUIT) quitPending = 1;
}

void RTPollQuit() {
  if (!quitPending) return;
  quitPending = 0;
  reopenQuitTerminal();
}

void RTSetQuitAsks(bool on) { quitAsks = on ? 1 : 0; }
bool RTQuitAsked() { return quitAsked != 0; }
void RTClearQuitAsked() { quitAsked = 0; }
const char *RTQuitTerminal() { return quitTerminal; }
