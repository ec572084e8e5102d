// The command-line manners of the three programs: "-h" and "--help" print
// the program's usage on standard output, an unknown switch prints it on
// standard error, before the program does anything else.
#pragma once

// Exit statuses shared by the programs.
enum : int { USG_EXIT_OK = 0, USG_EXIT_FAILURE = 1, USG_EXIT_USAGE = 2 };

// Looks at the first `switches` arguments after the program name (all of
// them when negative) for switches (an argument of two or more characters
// that begins with "-"; "--" alone ends them). -1 when the program is to go
// on; otherwise the exit status: USG_EXIT_OK after the usage on standard
// output for "-h" or "--help", USG_EXIT_USAGE after an unknown switch named
// and the usage on standard error.
int USGHandleSwitches(int argc, char **argv, int switches, const char *program, const char *usage);
