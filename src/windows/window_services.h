// The window system's services to the run-time layer: SendMessage and the
// mouse pointer on a return to normal terminal mode, the screen buffer for
// OSClearScreenCells, and InitColors after a session statement changed a
// colour setting. WINInstallRuntimeHooks puts them into the run-time hooks
// (the programs' start-up calls it).
#pragma once

void WINInstallRuntimeHooks();
