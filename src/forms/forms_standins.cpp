// STAND-IN for the parts of the forms run time not built yet: the form
// buffers of the start (a ready flag only), the release of a window's form
// and menu buffers (nothing to release), and every form and menu statement
// other than the start (100) and the window statements (220 to 256), which
// do nothing. The forms issues replace these one by one.
#include "forms/form_statements.h"
#include "forms/windows/window_start.h"

static bool started = false;

void FMStartup() { started = true; }
bool FMIsStarted() { return started; }

void FMReleaseWindowForms(int) {}

int16_t FMRunStandInStatement(int16_t) { return 0; }
