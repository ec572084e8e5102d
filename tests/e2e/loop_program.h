// The program of the compile tests: a WHILE loop around IF ... ELSE with a
// longint variable v1, and the lines it writes ("1" and "3" right-aligned
// in 12, as OUTPUT writes a longint).
#pragma once
#include <string>
#include <vector>

inline const std::vector<std::string> kLoop = {"LET v1 = 0",   "WHILE v1 < 3", "LET v1 = v1 + 1", "IF v1 = 2",
                                               "OUTPUT \"two\"", "ELSE",         "OUTPUT v1",       "ENDIF",
                                               "ENDWHILE",      "OUTPUT \"end\""};

inline std::vector<std::string> loopLines() {
  return {std::string(11, ' ') + "1", "two", std::string(11, ' ') + "3", "end"};
}
