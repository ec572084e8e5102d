// The start-up banner of vakinit (see init_main.h).
#include <cstdio>
#include <string>

#include "vakinit/init_main.h"
#include "runtime/start/start_banner.h"

int16_t VSVPrintBanner(const char *programName, int) {
  // Everything that reads VAK from now on (messages file, init directory,
  // collate.vak) sees the home without the blanks.
  BNRTakeHome();
  std::string text = BNRText(programName, "2020-03-03 10:34", false);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return 0;
}
