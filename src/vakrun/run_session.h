// vakrun's session (RUNSession): the run-time services started in their
// fixed order, the two runs of the program runner on the console (the start
// program and then the statements the user types; then "vadere"), and the
// end of the session.
#pragma once
#include <cstdint>

// The program run at the end of the session.
constexpr const char kRUNEndProgram[] = "vadere";
// The runner's caller name of a console run.
constexpr const char kRUNConsoleCaller[] = "terminal";
// The console: standard input, read as lines in line mode.
constexpr const char kRUNConsoleInput[] = "$stdin$";
constexpr const char kRUNConsoleOutput[] = "$stdout$";

// 0 after a normal session, else the code of the start-up step that failed
// (raised with its text, except the run-time initialisation's, which writes
// its own line).
int16_t RUNSession(const char *startupRecord, const char *terminalName, const char *startProgram,
                   const uint8_t *key);
