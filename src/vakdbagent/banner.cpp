// VSVPrintBanner (see banner.h).
#include "vakdbagent/banner.h"

#include <cstdio>

#include "runtime/start/options.h"
#include "runtime/start/start_banner.h"

std::string VSVBannerText(const char *modeName) { return BNRText(modeName, "2020-03-03 10:33", true); }

int16_t VSVPrintBanner(const char *modeName) {
  // Everything that reads VAK from now on (messages file, server log, the
  // '#' prefix) sees the home without the blanks.
  BNRTakeHome();
  const char *banner = CNFValue(OPT_BANNER);
  if (banner && (banner[0] == 'y' || banner[0] == 'Y')) {
    std::string text = VSVBannerText(modeName);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  return 0;
}
