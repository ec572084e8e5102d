// STAND-IN for the forms run time, used until it is built: its start-up call
// with its real name. The forms' own issue replaces this file by the real
// code.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/memory/tree_pool.h"

// Opens the installed terminal and sets the run-time-ready flag.
void FMStartup();
// Whether FMStartup has run.
bool FMIsStarted();
// Runs a form, window or menu statement: the form start-up (100) answers
// the installed terminal's rows and columns (the agent's 24 and 80) in its
// eleventh and twelfth words; every other statement succeeds. The codes run are recorded
// (FMRunCodes, cleared by the caller; also the test hook
// VAK_TEST_STATEMENTS of interpreter/statement_trace.h).
int16_t FMRunCodeStatement(TreePoolHandle statement);
std::vector<int16_t> &FMRunCodes();
