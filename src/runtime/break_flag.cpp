// The process-wide statement break and hang-up flags.
#include "break_flag.h"

#include <csignal>

// The setters only store a flag and the work waits for RTPollHangup, which runs the registered
// action at every poll while a hang-up is pending, since it does not clear the flag itself.
static volatile sig_atomic_t breakFlag = 0;
static volatile sig_atomic_t hangupPending = 0;
static void (*hangupAction)() = nullptr;

int16_t RTBreakFlag() { return int16_t(breakFlag); }
void RTSetBreakFlag(int16_t value) { breakFlag = value; }
int16_t RTHangupPending() { return int16_t(hangupPending); }
void RTSetHangupPending(int16_t value) { hangupPending = value; }
void RTSetHangupAction(void (*action)()) { hangupAction = action; }
void RTPollHangup() {
  if (hangupPending && hangupAction) hangupAction();
}
bool RTHangupWatched() { return hangupAction != nullptr; }
