// STAND-IN for the forms run time (see forms_standin.h).
#include "forms_standin.h"

static bool started = false;

void FMStartup() { started = true; }
bool FMIsStarted() { return started; }
