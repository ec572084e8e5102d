// The terminfo screen size (see terminfo_size.h).
#include "vakrun/terminal/terminfo_size.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace {
// Loads a terminal's entry by name and copies its row and column counts to the caller; a number
// the entry lacks leaves that output as it was.
constexpr int kEntryBuffer = 1024;
}

void TRMTerminfoSize(const char *name, int *rowsOut, int *columnsOut) {
  char *buffer = static_cast<char *>(std::malloc(kEntryBuffer));
  if (buffer && tgetent(buffer, name) == 1) {
    char li[] = "li", co[] = "co";
    int n = tgetnum(li);
    if (n != -1) *rowsOut = n;
    n = tgetnum(co);
    if (n != -1) *columnsOut = n;
  }
  std::free(buffer);
}
