// The agent's banner on standard error, and the check of the VAK variable
// that names the installation home.
#pragma once
#include <cstdint>
#include <string>

// The mode name shown in the banner.
constexpr const char *kVSVModeName = "Vak-Database Agent";

// Ends the process with exit status 1, after its message on standard error,
// when VAK is unset (or holds only blanks). Otherwise makes VAK without its
// leading and trailing blanks the installation home of the process, writes
// the banner when the option "banner" begins with 'y' or 'Y', and returns 0.
int16_t VSVPrintBanner(const char *modeName);

// The banner's lines, each centred in 80 columns, with their line feeds.
std::string VSVBannerText(const char *modeName);
