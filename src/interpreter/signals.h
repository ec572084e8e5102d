// Signals of the interpreter: the start-up dispositions, the one handler
// RTOnSignal and the break switch. The handler only sets flags: the break
// flag for the interrupt and quit keys, `$BreakFlag`, the hang-up-pending
// flag for a hang-up (acted on where it is polled), and an alarm flag (the
// agent reads no keys, so the alarm never ends a key read). After the quit
// key the next poll (RTPollQuit, before each statement) opens the terminal
// of standard error again for reading on descriptor 0, when standard error
// is a terminal and descriptor 0 was no socket at start-up.
#pragma once
#include <cstdint>

// Ignores SIGINT, SIGQUIT, SIGHUP, SIGPIPE and SIGURG (keeping the first
// three's start-up dispositions), notes the terminal of standard error,
// enables breaks and installs the handler.
void RTIgnoreSignals();
// Installs RTOnSignal for SIGINT, SIGQUIT and SIGHUP unless they were
// ignored at start-up, and always for SIGALRM; without SA_RESTART, so that a
// wait ends and polls the flags.
void RTInstallSignals();
void RTEnableBreak();
void RTDisableBreak();
int16_t RTBreakEnabled();
void RTOnSignal(int signal);
// The terminal reopened after a quit key (see above); nothing otherwise.
void RTPollQuit();
// vakrun: the quit key, while breaks are enabled and standard error is a
// terminal, asks whether to go on instead of breaking: the handler only
// notes it (RTQuitAsked), and the question is put where breaks are polled.
void RTSetQuitAsks(bool on);
bool RTQuitAsked();
void RTClearQuitAsked();
// The terminal of standard error noted at start-up ("" none).
const char *RTQuitTerminal();
// Set by SIGALRM.
int16_t RTAlarmPending();
void RTClearAlarm();
