// The program vakinit: its start-up banner, its dialogue and the numbered
// stages through which a storage failure ends it.
#pragma once
#include <cstdint>

// The banner's program name.
constexpr const char *kINIProgramName = "Vakinit";

// Takes VAK without its leading and trailing blanks as the installation home
// (unset or blank: the message on standard error and exit status 1), then
// writes the banner with the program name to standard error. flags: not used.
int16_t VSVPrintBanner(const char *programName, int flags);

// The program: "vakinit [directory_name] [encryption_key]". The result code.
int16_t INIMain(int argc, char **argv);

// INIMain's result when the dialogue is left without a directory name
// (the highest message code: nothing is shown for it).
enum : int16_t { INI_NO_DIRECTORY_GIVEN = 9999 };

// Shows the message of code, writes "*****ERROR*****:-- Return code %d from
// stage %d", stops the record layer and ends the process with a non-zero
// status made from the code.
[[noreturn]] void INIFatalStage(int stage, int16_t code);

// The exit status of a result: its low 8 bits, 1 when those are 0 for a
// non-zero result.
int INIExitStatus(int result);

// Where the agent reaches its console window; vakinit has none.
void INIFlushStub();
