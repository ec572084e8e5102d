// Upward calls of the storage layer: the record sub-files that a higher
// layer keeps in memory instead of in a database file (the interactive
// program's painter sets). The table is empty unless a program installs
// one; every upward call of this layer is listed here.
#pragma once
#include <cstdint>

#include "storage/records/record_address.h"

struct ESFILE;

// The in-memory record sets. Sub-files of these sets carry the negative
// set number (-1 to -5) and no file; the record layer hands their records
// over unchanged: no packing, no cipher, no block, lock or journal record.
struct EIOMemorySets {
  // Whether the set may be opened now: 0, or the refusal's code.
  int16_t (*open)(int16_t set);
  int16_t (*add)(ESFILE *file, RecordAddress *address, const uint8_t *image, int length);
  int16_t (*update)(ESFILE *file, const RecordAddress &address, const uint8_t *image, int length);
  // *length: in the room of the buffer, out the bytes given.
  int16_t (*read)(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length);
  int16_t (*next)(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length);
  int16_t (*remove)(ESFILE *file, const RecordAddress &address);
};

// Installs the sets (null: none again, as in the agent, where the system
// names of the sets are ordinary file names).
void EIOSetMemorySets(const EIOMemorySets *sets);
const EIOMemorySets *EIOMemorySetsInstalled();
