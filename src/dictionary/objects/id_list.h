// Id lists: lists of 32-bit values kept as a 20-byte header inside a
// descriptor record and a chain of 100-byte List records of 22 values in the
// descriptor sub-file of the same directory. While a list is open its List
// records sit in descriptor slots of the directory, read for update; closing
// writes the changed ones back. A list of mode 3 has no storage and never
// holds a value.
//
// A list is addressed by its header: the 20 bytes inside the record of a
// descriptor slot. Values are 4 little-endian bytes; the functions that give
// a value give the place of those bytes.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

enum : int {
  IDL_HEADER_SIZE = 20,
  IDL_NO_STORAGE = 3,    // mode of a list without storage
  IDL_RECORD_SIZE = 100,
  IDL_VALUES = 22,       // values per List record
  // Header offsets.
  IDL_OPEN_SLOT = 0,
  IDL_MODE = 4,
  IDL_FIRST = 8,
  IDL_COUNT = 16,
  IDL_CURSOR = 18,
  // List record offsets.
  IDL_NEXT_SLOT = 0,
  IDL_NEXT = 4,
  IDL_VALUE0 = 12,
};

// A new list in the header (the slot gives the directory); a stored list
// gets its first List record at once and is open.
int16_t DDListCreate(DescriptorSlot *slot, uint8_t *list, int mode);
// Loads the chain; 3016 when the list has no first record.
int16_t DDListOpen(DescriptorSlot *slot, uint8_t *list);
// Writes back the changed List records and releases them; 3014 when not open.
int16_t DDListClose(uint8_t *list);
int16_t DDListAppend(uint8_t *list, int32_t value);
// The place of the next value (the cursor moves); 3017 at the end.
uint8_t *DDListNext(uint8_t *list, int16_t *code);
// The place of the value at a position (the cursor moves there); 3017.
uint8_t *DDListSeek(uint8_t *list, int position, int16_t *code);
// The first position of the value; 3019 and -1 when absent.
int16_t DDListFind(uint8_t *list, int32_t value, int *position);
int16_t DDListDelete(uint8_t *list, int32_t value);
// Deletes every List record: the list is then empty and has none.
int16_t DDListFree(uint8_t *list);

// The header's count, and a value at its place.
int DDListCount(const uint8_t *list);
int32_t DDListValue(const uint8_t *place);
// Writes the header of a list into a record (open slot none, cursor -1).
void DDListPutHeader(uint8_t *list, int mode, const RecordAddress &first, int count);
