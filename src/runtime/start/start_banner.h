// The start-up banner shared by the programs (agent, vakinit): the check of
// the VAK variable that names the installation home, and the banner's text.
#pragma once
#include <string>

// Ends the process with exit status 1, after its message on standard error,
// when VAK is unset (or holds only blanks). Otherwise sets VAK to its value
// without leading and trailing blanks, so that everything that reads it from
// then on sees the home without the blanks.
void BNRTakeHome();

// The banner's lines, each centred in 80 columns, with their line feeds:
// "<modeName> Version 7.12 - UNIX", the build line with buildTime
// ("YYYY-MM-DD hh:mm"), "(Multi-User Mode)" when multiUser, then the notice.
std::string BNRText(const char *modeName, const char *buildTime, bool multiUser);
