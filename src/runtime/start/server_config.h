// The server configuration zivaroro.cfg, shared with the server daemon:
// "server command", "Port number" and "Blocking Factor".
#pragma once
#include <string>

enum ServerOptionNumber : int { SRV_SERVER_COMMAND = 0, SRV_PORT_NUMBER = 1, SRV_BLOCKING_FACTOR = 2, SRV_OPTION_COUNT = 3 };

// The server configuration file's name.
constexpr const char kServerConfigName[] = "zivaroro.cfg";

// Sets every server option to its default, then reads zivaroro.cfg from the
// current directory, or else from the VAK directory ("./" when VAK is unset).
// A missing file leaves the defaults. Returns the path of the file read,
// empty when there was none.
std::string NETReadServerConfig();
// Reads the options from the file at path (after setting the defaults);
// false when it cannot be opened.
bool NETReadServerConfigFile(const char *path);
// Frees the three values; until the next read they have none.
void NETFreeServerConfig();

// The current value text of a server option, or null when the configuration
// has not been read (or was freed).
const char *NETServerValue(int option);
// A number option read as a decimal number; its default's number when the
// configuration has not been read.
int NETServerNumber(int option);

// A text read as a decimal number: leading blanks, an optional sign, digits;
// no digits count as 0. The result stays within the int range.
int NETDecimal(const char *text);
