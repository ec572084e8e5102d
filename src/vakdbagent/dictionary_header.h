// The check of the header of the dictionary's database file 99 at start-up,
// which also takes the database's 13-byte key field as the session key.
#pragma once
#include <cstdint>

// Bytes read and checked, and the key field's place and size.
enum : int { VSV_HEADER_CHECKED = 992, VSV_KEY_OFFSET = 978, VSV_KEY_SIZE = 13 };

// Checks the file (a leading flag byte of a system name is stepped over):
// owner word -1, kind byte 1 or 2, block size 1024, version byte 4. 0 with
// the key (13 bytes and a NUL) in key, or -1 after its message on standard
// error.
int VSVCheckDictionaryHeader(const char *path, uint8_t key[VSV_KEY_SIZE + 1]);
