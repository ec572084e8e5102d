// The record operations of the painter's sets as the record layer calls
// them for sub-files -1 to -5 (installed by MOBInstall), and the open check.
// A record address is block 1 and the slot (or row) number; block -1 means
// before the first record.
#pragma once
#include <cstdint>

#include "storage/records/record_store.h"

// Whether set n may be opened: -3 always, the others after command I (3608).
int16_t MOBOpen(int16_t set);
// -1 and -2: a new field or form in the freed chain's head or the slot at
// the high-water mark (3603 / 3606 when full, 3601 when memory is short,
// the slot then empty and the table as it was); other sets nothing.
int16_t MOBAdd(ESFILE *file, RecordAddress *address, const uint8_t *image, int length);
// -1 and -2 rewrite the slot's field or form, -3 runs a command, -4 takes
// the settings, -5 nothing.
int16_t MOBUpdate(ESFILE *file, const RecordAddress &address, const uint8_t *image, int length);
// The image of the addressed record; 2005 for an empty slot or a row
// outside the table.
int16_t MOBRead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length);
// The next record of the sub-file's scan; 2003 at the end (the position
// then before the first again).
int16_t MOBNext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length);
// -1 and -2 free the field or form and push its slot on the chain (3601
// when the chain node cannot be allocated); other sets nothing.
int16_t MOBDelete(ESFILE *file, const RecordAddress &address);

// Hands the record layer's in-memory sets to these operations.
void MOBInstall();
