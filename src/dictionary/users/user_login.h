// The session's user: the login from the users file (database file 14 of
// directory 1: record sub-file 0 of UserRecords, index 20 on the user name),
// the change of the session user's password, and the session copies of the
// user and group numbers, which every new statement's context takes over.
//
// UserRecord: 0 1 | 1 user name, 18 bytes blank-padded | 19 1 | 20 user
// number, 3 decimal characters | 23 1 | 24 group number, 3 characters;
// 27 bytes without password; with one, 27 1 | 28 the password in one of the
// two forms of user_password.h.
#pragma once
#include <cstdint>

#include "storage/records/record_address.h"

enum : int16_t { OBJ_ERR_LOGIN = 9980, OBJ_ERR_PASSWORD = 9981 };
enum : uint8_t { OBJ_NO_USER = 255 };
enum : int { OBJ_USER_NAME_SIZE = 18 };

// The user that the execution start logs in (no password is given).
constexpr const char *OBJ_STARTUP_USER = "VAK";

struct SessionUser {
  uint8_t user = OBJ_NO_USER;
  uint8_t group = OBJ_NO_USER;
  RecordAddress record;  // the logged-in user's record, for PASSWORD
  // The logged-in user's name without its trailing blanks; empty with no user.
  char name[OBJ_USER_NAME_SIZE + 1] = {};
};
SessionUser &OBJSessionUser();

// The start-up login (no statement): reads the start-up user's record and
// sets the session's user and group in the copies and the current
// StmtContext. A record with a password fails: no password is given at
// start-up. 0, or 9980 with user and group 255.
int16_t OBJSetStartupUser();
// LOGIN: the user of the 18-byte blank-padded name, with the 18-byte
// password or none (null: no value, or a null one). A record without
// password refuses a given password, one with a password needs it (letter
// case aside). A user or group number above 254 refuses the login. 0, or
// 9980 with user and group 255 (errors of the storage layer other than
// "not found" are raised first).
int16_t OBJSetUser(const uint8_t *name, const uint8_t *password);
// PASSWORD: the session user's password becomes newPassword (null removes
// it), allowed when the record has none or oldPassword matches the stored
// one. 0 or 9981 (a storage error is raised first).
int16_t OBJSetPassword(const uint8_t *oldPassword, const uint8_t *newPassword);
