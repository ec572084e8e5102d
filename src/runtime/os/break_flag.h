// The statement break flag: set by the interrupt signals, by the agent when
// the client breaks an output block, and by the error service for error 1011
// (a broken channel). The running statement stops at its next check. It is
// kept here, in the lowest layer, so that every layer can read it.
//
// Beside it the hang-up-pending flag: set only by the hang-up signal's
// handler; the places that wait or run long (the statement loop, statement
// execution, block reads, reads of client requests) poll it, and the action
// that the interpreter installs ends the process there.
#pragma once
#include <cstdint>

// Every statement's record steps read the flag; with a poll installed
// (RTSetBreakPoll), a read also runs the poll, at most once every
// kRTBreakPollMs, so that a break can come from outside the process too
// (the agent watches its client's connection there).
int16_t RTBreakFlag();
// Async-signal-safe: a plain store into a volatile sig_atomic_t.
void RTSetBreakFlag(int16_t value);

// Milliseconds between two runs of the poll, at least.
constexpr int kRTBreakPollMs = 50;
// Installs the poll (null: none). It may set the flag; it is never run
// from a signal handler.
void RTSetBreakPoll(void (*poll)());

int16_t RTHangupPending();
// Async-signal-safe like RTSetBreakFlag.
void RTSetHangupPending(int16_t value);
// The action of a pending hang-up (the interpreter's fatal exit, which may
// decline while a commit copies its blocks back); RTPollHangup runs it when
// a hang-up is pending. Without an action nothing happens.
void RTSetHangupAction(void (*action)());
void RTPollHangup();
// Whether an action is installed (waits then watch for a hang-up).
bool RTHangupWatched();
