// The entry of the form, window and menu statements at run time: the start
// of the forms run time, the form statement hook that the compiler's
// dispatcher and the code loader call, and the delivery of the window
// messages a statement posted.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/memory/tree_pool.h"

// Opens the installed terminal, creates the buffer tables and sets the
// run-time-ready flag.
void FMStartup();
// Whether FMStartup has run.
bool FMIsStarted();
// Runs a form, window or menu statement. The start (100) starts the forms
// and windows run time and answers the screen's height and width in the
// node's eleventh and twelfth words; the window statements 220 to 256 go to
// the window manager. A failure is raised; the result is 0 but for a node
// that cannot be read. The codes run are recorded (FMRunCodes, cleared by
// the caller; also the test hook VAK_TEST_STATEMENTS of
// interpreter/statement_trace.h).
int16_t FMRunCodeStatement(TreePoolHandle statement);
std::vector<int16_t> &FMRunCodes();
// Delivers the window messages posted while a statement ran (paints and the
// like; no input is read).
void FMDeliverWindowMessages();
// The stand-in's answer to the form and menu statements whose parts are not
// built yet (0).
int16_t FMRunStandInStatement(int16_t code);
