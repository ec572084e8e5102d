// The installation script vakinit.dat in the init directory: one action a
// line (copy and stamp a database file, make a work folder, copy a folder,
// make a folder, copy a plain file), run in the directory being initialised.
#pragma once
#include <cstdint>
#include <string>

enum : int {
  INI_SCRIPT_LINE_READ = 127,  // characters read at a time
  INI_SCRIPT_NAME_MAX = 39,
  INI_SCRIPT_NUMBER_MAX = 9,   // characters of an integer field
};

// Actions.
enum : int {
  INI_ACTION_STAMPED_FILE = 1,
  INI_ACTION_WORK_FOLDER = 2,
  INI_ACTION_FOLDER_COPY = 3,
  INI_ACTION_FOLDER = 4,
  INI_ACTION_PLAIN_FILE = 5,
};

struct INIScriptLine {
  int32_t numbers[4] = {};  // read and not used
  int32_t action = 0;
  std::string name;
  int fileNumber = -1;      // characters 4 to 7 of the name; -1 when they are no number
};

// Removes trailing blanks, tabs, carriage returns and line feeds in place;
// returns the first character that is not a blank or a tab.
char *INITrim(char *line);
// Splits a trimmed line: four integers, the action code and the name, each
// separated by exactly one blank. False for a line of another form, and for
// actions 1 and 2 whose name holds no database file number.
bool INIParseScriptLine(const char *line, INIScriptLine *parsed);

// The number of non-empty lines of the script; -1 after its message when
// the script cannot be opened.
int INICountScript();
// Runs count non-empty lines of the script: 0, or the code of the step that
// stopped it (-1 when the script cannot be read again or ends early).
int16_t INIRunScript(int count);
// Counts and runs the script; 0 or the code that stopped it.
int16_t INIInstallFiles();
