// The option table: 124 configuration options filled at start-up from the
// configuration files config.vak, config.db, config.def and #config.def, and
// read by number by every subsystem afterwards.
#pragma once
#include <cstdint>

// Option numbers used across subsystems (the number is the option's place in the table).
enum OptionNumber : int {
  OPT_DATABASE_PATH = 0,
  OPT_WORK_PATH = 1,
  OPT_BUFFERS = 3,
  OPT_FILES = 4,
  OPT_DIRECTORIES = 6,
  OPT_BANNER = 10,
  OPT_ERROR_TRACE = 11,
  OPT_COMPILER_STACK = 12,
  OPT_TIMEOUT = 26,
  OPT_AUDIT_PATH = 43,
  OPT_MAXIMUM_USERS = 38,
  OPT_AUTOMATIC_RECOVERY = 39,
  OPT_MULTIUSER_CREATE = 40,
  OPT_LOCK_PATH = 71,
  OPT_SERVER_REQUEST_TRACING = 104,
  OPT_INDEX_PAGE_USAGE = 122,
  OPT_COUNT = 124
};

// Reads one configuration file into the table (override 1 for config.vak and
// config.db, 0 for the defaults files). Problems are reported on standard error.
void CNFReadConfigFile(const char *name, int overrideFlag);

// The current value text of option n (the default text until a file sets it).
const char *CNFValue(int n);
// The value of option n read as a decimal number.
int CNFNumber(int n);
// Sets *flag to 1 when option n's value starts with "yes" in any case, else 0.
void CNFIsYes(int n, int16_t *flag);
// Convenience: CNFIsYes as a bool.
bool CNFYes(int n);
// Page-fill percentage for B-tree pages.
int CNFIndexPageUsage();
