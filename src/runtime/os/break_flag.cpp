// The process-wide statement break and hang-up flags.
#include "runtime/os/break_flag.h"

#include <time.h>

#include <csignal>

// Holds the break and hang-up flags in variables a signal handler can store into, beside the
// callbacks that go with them. Reading the break flag may first run the installed poll, so a break
// set by the poll is returned by that same read.
static volatile sig_atomic_t breakFlag = 0;
static volatile sig_atomic_t hangupPending = 0;
static void (*hangupAction)() = nullptr;

static void (*breakPoll)() = nullptr;
static int64_t nextPollMs = 0;

// The coarse clock costs a few nanoseconds, cheap enough for every record.
static int64_t nowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int16_t RTBreakFlag() {
  if (breakPoll && breakFlag == 0) {
    int64_t now = nowMs();
    if (now >= nextPollMs) {
      // Set before the poll runs, so a poll that reads the flag itself does not start another poll
      // inside this one.
      nextPollMs = now + kRTBreakPollMs;
      breakPoll();
    }
  }
  return int16_t(breakFlag);
}
void RTSetBreakPoll(void (*poll)()) {
  breakPoll = poll;
  nextPollMs = 0;
}
void RTSetBreakFlag(int16_t value) { breakFlag = value; }
int16_t RTHangupPending() { return int16_t(hangupPending); }
void RTSetHangupPending(int16_t value) { hangupPending = value; }
void RTSetHangupAction(void (*action)()) { hangupAction = action; }
void RTPollHangup() {
  if (hangupPending && hangupAction) hangupAction();
}
bool RTHangupWatched() { return hangupAction != nullptr; }
