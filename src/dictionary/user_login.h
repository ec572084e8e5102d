// The session's user: the login from the users file (database file 14 of
// directory 1: record sub-file 0 of UserRecords, index 20 on the user name)
// and the session copies of the user and group numbers, which every new
// statement's context takes over.
//
// UserRecord: 0 1 | 1 user name, 18 bytes blank-padded | 19 1 | 20 user
// number, 3 decimal characters | 23 1 | 24 group number, 3 characters |
// 27 1 | 28 password, 18 bytes enciphered (46-byte records only; a record
// without password is 27 bytes).
#pragma once
#include <cstdint>

#include "record_address.h"

enum : int16_t { OBJ_ERR_LOGIN = 9980 };
enum : uint8_t { OBJ_NO_USER = 255 };

// The user that the execution start logs in (no password is given).
constexpr const char *OBJ_STARTUP_USER = "VAK";

struct SessionUser {
  uint8_t user = OBJ_NO_USER;
  uint8_t group = OBJ_NO_USER;
  RecordAddress record;  // the logged-in user's record, for PASSWORD
};
SessionUser &OBJSessionUser();

// The start-up login (no statement): reads the start-up user's record and
// sets the session's user and group in the copies and the current
// StmtContext. A record with a password fails: no password is given at
// start-up. 0, or 9980 with user and group 255.
int16_t OBJSetStartupUser();
