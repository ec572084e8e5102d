// TEST HOOK (tests only, never set in a real installation): when the
// variable VAK_TEST_STATEMENTS names a file, the statement executor and the
// forms run time append one line per statement they are given:
// "executor <code>" or "forms <code>".
#pragma once
#include <cstdint>

// Appends "<runTime> <code>" to the file the variable names, if any.
void RTTestNoteStatement(const char *runTime, int16_t code);
