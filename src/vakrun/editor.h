// vakrun's editor statement (XSRunEditor): the editor of `$Editor` ("vi"
// when it holds none) on a file, reading from the console, run through the
// shell with the terminal in line mode and the cursor visible.
#pragma once
#include <cstdint>
#include <string>

// The editor used when `$Editor` holds none.
constexpr const char kRUNDefaultEditor[] = "vi";

// The command: the editor as it is (it is the user's own command), then
// the file path and, after "<", the console device, each quoted for the
// shell so that no file name can run a command.
std::string RUNEditorCommand(const std::string &editor, const std::string &path, const std::string &device);
// Runs the editor on the file (its name with a prefix, of the directory);
// the editor's exit code, the statement's status.
int16_t XSRunEditor(const char *fileName, int directory);
