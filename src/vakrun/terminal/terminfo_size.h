// The screen size that the terminfo database gives a terminal, for a
// description that gives none. Kept apart from the driver: the terminfo
// header defines macros ("lines", "columns") that other code must not see.
#pragma once

// tgetent of the name, then tgetnum of "li" and "co": each number replaces
// *rows or *columns when the entry has it. Nothing changes without an entry.
void TRMTerminfoSize(const char *name, int *rows, int *columns);
