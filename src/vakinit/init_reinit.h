// Re-initialising a directory: the check that no agent is using it (user
// slots held in vaklock.vak) and the removal of the multi-user files that
// belong to the old database.
#pragma once
#include <cstdint>

// True when some process holds a lock in vaklock.vak of the current
// directory (every agent holds its user slot there for its whole session).
bool INIDirectoryInUse();
// Removes translog.vak, the journals vaktrans.N, the lock files vaklock.vak
// and vaklock.N, and sequence.vak from the current directory.
void INIRemoveMultiUserFiles();
