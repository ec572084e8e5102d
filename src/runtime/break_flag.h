// The statement break flag: set by the interrupt signals, by the agent when
// the client breaks an output block, and by the error service for error 1011
// (a broken channel). The running statement stops at its next check. It is
// kept here, in the lowest layer, so that every layer can read it.
#pragma once
#include <cstdint>

int16_t RTBreakFlag();
// Async-signal-safe: a plain store into a volatile sig_atomic_t.
void RTSetBreakFlag(int16_t value);
