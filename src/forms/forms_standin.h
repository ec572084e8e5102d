// STAND-IN for the forms run time, used until it is built: its start-up call
// with its real name. The forms' own issue replaces this file by the real
// code.
#pragma once

// Sizes the form-buffer tables and sets the run-time-ready flag.
void FMStartup();
// Whether FMStartup has run.
bool FMIsStarted();
