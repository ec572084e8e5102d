// Copying the templates of the installation: the init directory path below
// the VAK home, the copy of a file or of a folder's contents from there into
// the current directory, and running a fixed program with an argument
// vector (never through a shell).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Install modes.
enum : int { INI_COPY_FILE = 1, INI_COPY_FOLDER = 2, INI_COPY_PLAIN = 5 };

// Builds the init directory path into INI().initDir: VAK (blanks around it
// removed; "/" when unset), backslashes turned into '/', a '/' added, "init/".
// 0, or 6104 (its argument pushed) when it would be longer than 244 characters.
int16_t INIInitDirectory();

// Runs program (found on PATH) with the arguments; the wait status of the
// program as a 16-bit number (256 for exit code 1). A non-zero status writes
// "System command (shown) failed: RC=%d." on standard error. An empty
// argument vector runs nothing and gives 0.
int16_t INIRunCommand(const std::vector<std::string> &argv, const std::string &shown);

// Copies name (mode 1 or 5), or the contents of the folder name (mode 2),
// from the init directory into name in the current directory, after writing
// "Installing file name". A failed copy asks "Continue": yes gives 0, no or
// an empty answer the copy's status.
int16_t INIInstall(int mode, const std::string &name);
