// The test hook VAK_TEST_STATEMENTS (see statement_trace.h).
#include "interpreter/statement_trace.h"

#include <cstdio>
#include <cstdlib>

// Appends one line per call, opening and closing the file each time; an unset or empty variable,
// or a failed open, means nothing is written.
void RTTestNoteStatement(const char *runTime, int16_t code) {
  const char *path = std::getenv("VAK_TEST_STATEMENTS");
  if (path == nullptr || *path == 0) return;
  if (std::FILE *f = std::fopen(path, "a")) {
    std::fprintf(f, "%s %d\n", runTime, int(code));
    std::fclose(f);
  }
}
