// Passwords of the users file. A record with a password holds, after the
// 27 bytes of the plain record and a state byte 1 at offset 27, either the
// older form (46 bytes: the password blank-padded to 18 and enciphered with
// the record cipher) or the salted one-way form (longer than 46: the text of
// the system's yescrypt, "$y$...", without a terminating zero). Passwords are
// 18-byte char values; before hashing each byte is ORed with 0x20, as the
// name comparison folds letters, and trailing blanks are cut, so that a
// login accepts exactly what the comparison without regard to case accepts.
// No routine here keeps a password or its folded copy past its call.
#pragma once
#include <cstdint>

enum : int {
  OBJ_PASSWORD_SIZE = 18,
  OBJ_PLAIN_USER_RECORD = 27,     // no password
  OBJ_CIPHER_USER_RECORD = 46,    // the older, enciphered form
  OBJ_PASSWORD_AT = 28,           // the password field of both forms
  OBJ_USER_RECORD_ROOM = 28 + 384 // room for the longest hash text
};

// Whether the user record of length bytes carries a password (either form).
bool OBJRecordHasPassword(const uint8_t *record, int32_t length);
// Whether the given 18-byte password matches the record's: false for a
// record without one, of an unknown form, or for another password. The
// comparison takes the same time wherever the texts differ.
bool OBJPasswordMatches(const uint8_t *record, int32_t length, const uint8_t *given);
// Writes the salted hash form of the 18-byte password behind the first 27
// bytes of record (room OBJ_USER_RECORD_ROOM); the new record length, or -1
// when the system's hashing failed (nothing of the password is left then).
int32_t OBJStorePassword(uint8_t *record, const uint8_t *password);
