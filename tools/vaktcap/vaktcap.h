// vaktcap: writes a terminal description (".vtcap", terminal_description.h)
// from a terminal's terminfo entry, so that the terminal driver of vakrun
// writes and recognises what the terminal really uses.
#pragma once
#include <string>

#include "runtime/terminal/terminal_description.h"

// The description of the terminfo entry of name: true, or false with the
// reason in *why (no entry; a cursor address the driver cannot write).
bool VTCDescribe(const char *name, TerminalDescription *out, std::string *why);
// Writes the record into directory/name.vtcap (mode 0644); false with the
// reason in *why.
bool VTCWrite(const std::string &directory, const char *name, const TerminalDescription &d, std::string *why);
