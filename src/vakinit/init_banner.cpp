// The start-up banner of vakinit (see init_main.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "init_main.h"

namespace {

std::string centred(const std::string &line) {
  size_t pad = line.size() < 80 ? (80 - line.size()) / 2 : 0;
  return std::string(pad, ' ') + line + "\n";
}

}  // namespace

int16_t VSVPrintBanner(const char *programName, int) {
  const char *value = std::getenv("VAK");
  std::string home = value ? value : "";
  size_t first = home.find_first_not_of(' ');
  home = first == std::string::npos ? "" : home.substr(first);
  while (!home.empty() && home.back() == ' ') home.pop_back();
  if (home.empty()) {
    std::fputs("*** Error *** The VAK Environment Variable must be set to run VAK.\n", stderr);
    std::fflush(stderr);
    std::exit(1);
  }
  // Everything that reads VAK from now on (messages file, init directory,
  // collate.vak) sees the home without the blanks.
  setenv("VAK", home.c_str(), 1);
  std::string mode = programName ? programName : "";
  std::string text;
  text += centred("");
  text += centred(mode + " Version 7.12 - UNIX");
  text += centred("(Build Number: 2914 on 2020-03-03 10:34 by build)");
  text += centred("");
  text += std::string(22, ' ') + "VAK database system, by its makers.\n";
  text += std::string(17, ' ') + "All rights reserved; this software is protected.\n";
  text += std::string(18, ' ') + "Use only under the terms of your licence.\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  return 0;
}
