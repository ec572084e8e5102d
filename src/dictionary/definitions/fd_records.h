// The compiled definition records of an object (a form, display, menu or
// window): sub-file 0 of database file 99 of the object's directory, found
// through index 20 under a 5-byte key {int32 object id (little-endian),
// digit}. The header record has the digit '1', every further record '9';
// the records of one object are the key range {id, '1'} to {id, '9'}.
#pragma once
#include <cstdint>
#include <vector>

#include "storage/btree/btree.h"
#include "storage/records/record_store.h"

enum : int {
  FD_DEFINITIONS_FILE = 99,
  FD_RECORD_SUBFILE = 0,
  FD_RECORD_INDEX = 20,
  FD_KEY_LENGTH = 5,
};
enum : char { FD_HEADER_DIGIT = '1', FD_RECORD_DIGIT = '9' };

// The open records of one object and the keys of its range.
struct FDRecords {
  ESFILE file;
  BTHandle index;
  uint8_t first[FD_KEY_LENGTH] = {};  // {id, '1'}
  uint8_t last[FD_KEY_LENGTH] = {};   // {id, '9'}
  bool open = false;
};

// The key of the object's records for the digit, and its descriptor.
void FDKey(int32_t id, char digit, uint8_t *key5);
BTKey FDKeyOf(uint8_t *key5);

// Opens the object's records for reading (mode 0) or update (mode 2) in the
// definitions file of the object's directory (the root's when the id names
// no object); 0 or the failing code (not raised).
int16_t FDOpenById(int mode, int32_t id, FDRecords *records);
// Closes them, the file flushed first when flush is set; 0 or the code.
int16_t FDCloseById(bool flush, FDRecords *records);

// Stores the object's compiled records: the header under {id, '1'}, every
// further record under {id, '9'} in order; the file is flushed. 0 or the
// failing code (not raised).
int16_t FDStoreCompiled(int32_t id, const uint8_t *header, int headerLength,
                        const std::vector<std::vector<uint8_t>> &records);
// Removes every compiled record of the object; 0 (also for none) or the
// failing code.
int16_t FDDeleteCompiled(int32_t id);
