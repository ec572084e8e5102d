// vakrun's entry (RUNMain): its start-up defaults, the configuration files,
// the database path, the directory list and the dictionary header check in
// their fixed order, the session, and the shutdown that always leaves the
// terminal in line mode with a visible cursor.
#pragma once
#include <cstdint>
#include <string>

#include "startup/dictionary_header.h"

// The start-up values of the process.
struct RUNStartupValues {
  // The start-up record: its first byte is the session mode character.
  char sessionKind[2] = "1";
  char runtimeMode[2] = "1";
  char secondFlag[2] = "1";   // kept beside the key field
  int16_t productCode = 3;    // `$vakproduct` (the agent gives 9)
  char terminalName[21] = {};  // a 20-character field: "/dev/tty"
  uint8_t sessionKey[VSV_KEY_SIZE + 1] = {};  // never shown or logged
  int16_t vakicgDataSize = 0;  // option "vakicg datasize"
  const char *workPath = "";   // option "work path", as it is written
  // Options 9 "maximum form fields" and 8 "maximum forms", which size the
  // painter's in-memory sets.
  std::string maximumFormFields, maximumForms;
};
RUNStartupValues &RUNStartup();

// Results of RUNMain beside the session's: -1 (exit status 255) when the
// database path cannot be entered or the dictionary header is refused.
enum : int16_t { RUN_RESULT_START_FAILED = -1 };

// The start program when none is named.
constexpr const char kRUNDefaultStartProgram[] = "vakprof";

// Fills the start-up record, the second flag and the program-kind code.
void RUNSetStartDefaults();
// The process entry: the only argument read is the first after the program
// name, the start program. The session's result.
int16_t RUNMain(int argc, char **argv);
