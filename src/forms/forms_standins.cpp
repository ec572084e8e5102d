// STAND-IN for the parts of the forms run time not built yet: the form
// buffers of the start (the terminal opened and a ready flag only), the release of a window's form
// and menu buffers (nothing to release), and every form and menu statement
// other than the start (100) and the window statements (220 to 256), which
// do nothing. The forms issues replace these one by one.
#include "forms/form_statements.h"
#include "forms/windows/window_start.h"
#include "runtime/io/null_terminal.h"

static bool started = false;

// The forms start-up opens the installed terminal (the agent's null
// terminal; vakrun's driver loads the terminal description). Its result
// is not looked at: a missing description leaves a screen of 1 by 1.
void FMStartup() {
  TRMTerminal().open();
  started = true;
}
bool FMIsStarted() { return started; }

void FMReleaseWindowForms(int) {}

int16_t FMRunStandInStatement(int16_t) { return 0; }
