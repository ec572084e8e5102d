// The dictionary's session start: its session flags cleared, the lock
// state reset and the 116 system variables entered into the session
// directory.
#pragma once
#include <cstdint>

// 0 or the first failure of DIRBuildSystemVariables.
int16_t DIRSessionInit();
// Enters the system variables ("$Stack" then gets id 32200 and the next
// session id is 218); the first failure.
int16_t DIRBuildSystemVariables();
// The number of rows of the table.
int DIRSystemVariableCount();
