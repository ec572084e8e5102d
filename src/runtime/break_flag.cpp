// The process-wide statement break flag.
#include "break_flag.h"

#include <csignal>

static volatile sig_atomic_t breakFlag = 0;

int16_t RTBreakFlag() { return int16_t(breakFlag); }
void RTSetBreakFlag(int16_t value) { breakFlag = value; }
