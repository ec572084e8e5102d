// The window system's services to the run-time layer: SendMessage and the
// mouse pointer on a return to normal terminal mode, the screen buffer for
// OSClearScreenCells, and InitColors after a session statement changed a
// colour setting, and the profile's editor for the interpreter's `$Editor`.
// WINInstallRuntimeHooks puts them into the run-time and interpreter hooks
// (the programs' start-up calls it).
#pragma once

void WINInstallRuntimeHooks();
