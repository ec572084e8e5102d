// The start of the form run time's own state (part of statement 100): the
// live defaults, the mouse, the twip settings and the colour table.
#pragma once

// Sets the live defaults (window 0's form buffer transmits with key 286),
// starts the mouse unless "Ignore Mouse" is yes, loads the twip settings
// and the colours. The interactive program sets the defaults only.
void FMInitRuntime(bool interactive);
// Whether the mouse was started (for tests).
bool FMMouseStarted();
