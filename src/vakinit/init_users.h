// The two initial users of a new database, "VAK" and "super", written into
// the users file (database file 14: records in sub-file 0, index 20 on the
// 18-character user name).
#pragma once
#include <cstdint>
#include <string>

enum : int { INI_USER_NAME_SIZE = 18, INI_USER_RECORD_SIZE = 27 };

// The 27-byte record of a user without password: state byte 1, the name
// blank-padded to 18, state byte 1, the user number and, after state byte 1,
// the group number, each 3 characters right-aligned and blank-filled.
std::string INIUserRecord(const char *name, int user, int group);

// Writes the users VAK and super (user 0, group 0, no password). Each
// failing storage step ends the program at its stage (710, 701 to 706).
void INIWriteUsers();
