// The key stamp: the scrambled key of the new database written into the
// 13-byte key field (bytes 978 to 990) of a database file's header block.
#pragma once
#include <cstdint>

// Writes INI().key into the header of database file n of directory 1;
// nothing else of the header changes. 0, or the storage code after its
// message (the file name as argument 5).
int16_t INIStampKey(int n);
