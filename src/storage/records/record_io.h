// Record writes and reads with packing and enciphering: a record image is
// packed by its packing list and enciphered when its file asks for it before
// it is stored, and deciphered and unpacked when it is read. Sub-files with a
// negative number (the in-memory sets of the interactive program) take and
// give their records unchanged.
#pragma once
#include <cstdint>

#include "storage/records/record_store.h"
#include "runtime/memory/tree_pool.h"

// Stores the record image of n bytes: add 1 adds it (*address gets the new
// address), add 0 rewrites the record at *address. list is the handle of its
// packing list, 511 for none; packed records are stored with at least 8
// bytes. The caller's image is never changed. 0 or the error of the record
// layer (6004 for an image that does not hold its list's fields).
int16_t RCWriteRecord(ESFILE *file, RecordAddress *address, const uint8_t *image, int32_t n, TreePoolHandle list,
                      int add);

// Reads a record into buffer: byAddress 1 reads the record at *address, 0
// the next record of the sub-file's scan (*address gets its address).
// *length: in the room of the buffer, out the stored length. The record is
// deciphered, the buffer filled behind it with byte 2 up to the room, and the
// record unpacked by its list (511: none), so that fields added to the list
// after the record was stored read as null. On failure the buffer and
// *length are left as they were; the code of the record layer, or 6004 when
// the record does not fit the buffer.
int16_t RCReadRecord(ESFILE *file, RecordAddress *address, uint8_t *buffer, int32_t *length, TreePoolHandle list,
                     int byAddress);
