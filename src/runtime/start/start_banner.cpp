// BNRTakeHome and BNRText (see start_banner.h).
#include "runtime/start/start_banner.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string centred(const std::string &line) {
  // The length test keeps the unsigned subtraction from wrapping; a line of 80 or more characters
  // gets no padding. "(Multi-User Mode)" has 17 characters, so it gets (80 - 17) / 2 = 31 blanks.
  size_t pad = line.size() < 80 ? (80 - line.size()) / 2 : 0;
  return std::string(pad, ' ') + line + "\n";
}

}  // namespace

void BNRTakeHome() {
  const char *value = std::getenv("VAK");
  // The value is copied because the setenv below may replace the storage that getenv pointed to.
  std::string home = value ? value : "";
  size_t first = home.find_first_not_of(' ');
  // A value of blanks only gives npos, which substr would reject with an exception, so it becomes
  // empty and takes the error exit.
  home = first == std::string::npos ? "" : home.substr(first);
  while (!home.empty() && home.back() == ' ') home.pop_back();
  if (home.empty()) {
    std::fputs("*** Error *** The VAK Environment Variable must be set to run VAK.\n", stderr);
    std::fflush(stderr);
    std::exit(1);
  }
  setenv("VAK", home.c_str(), 1);
}

std::string BNRText(const char *modeName, const char *buildTime, bool multiUser) {
  std::string mode = modeName ? modeName : "";
  std::string text;
  text += centred("");
  text += centred(mode + " Version 7.12 - UNIX");
  text += centred(std::string("(Build Number: 2914 on ") + buildTime + " by build)");
  if (multiUser) text += centred("(Multi-User Mode)");
  text += centred("");
  text += std::string(22, ' ') + "VAK database system, by its makers.\n";
  text += std::string(17, ' ') + "All rights reserved; this software is protected.\n";
  text += std::string(18, ' ') + "Use only under the terms of your licence.\n";
  return text;
}
