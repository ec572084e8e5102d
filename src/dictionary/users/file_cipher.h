// ENCRYPT and DECRYPT: every record of record sub-file 0 of a database file
// enciphered or deciphered with the record cipher, and the crypt flag of the
// file's header (int16 at offset 976) set to match. Only the owner of the
// file or a session of group 0 may change it. The key of the record cipher
// sits in every file's header: this hides records from a casual reader, it
// does not protect them from one who has the files.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"

enum : int16_t {
  OBJ_ERR_ENCIPHERED = 9987,
  OBJ_ERR_PLAIN = 9989,
};

// The file of that number in the directory of that number, owned by the
// owner user, whose longest record has longest bytes. Every record's length
// is checked against longest before any is changed; the changes happen
// inside the statement's transaction, which the caller aborts on failure.
// 0 or the code (not raised).
int16_t OBJSetFileCipher(int16_t file, int16_t directory, int16_t owner, int32_t longest, bool encipher);
