// The check of the header of the dictionary's database file 99 at start-up,
// which also takes the database's 13-byte key field as the session key.
// Both programs check it: the agent the whole header, vakrun only the
// version byte and the block size.
#pragma once
#include <cstdint>

// Bytes read and checked, and the key field's place and size.
enum : int { VSV_HEADER_CHECKED = 992, VSV_KEY_OFFSET = 978, VSV_KEY_SIZE = 13 };

// What the check reads: the whole header (owner word, kind byte, block
// size, version byte), or only the block size and the version byte.
enum VSVHeaderCheck : int { VSV_CHECK_FULL, VSV_CHECK_VERSION_AND_BLOCK };

// Checks the file (a leading flag byte of a system name is stepped over):
// owner word -1, kind byte 1 or 2, block size 1024, version byte 4. 0 with
// the key (13 bytes and a NUL) in key, or -1 after its message on standard
// error.
int VSVCheckDictionaryHeader(const char *path, uint8_t key[VSV_KEY_SIZE + 1],
                             VSVHeaderCheck check = VSV_CHECK_FULL);

// The exit status for a start-up's result: its low 8 bits, except that a
// failure whose low 8 bits are 0 exits with 1 (a failure never exits as
// success); -1 gives 255.
int VSVExitStatus(int16_t result);
