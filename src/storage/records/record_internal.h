// Helpers shared by the record-storage files: reading a page of a sub-file
// with its checks, marking a changed block dirty without giving up a pin
// that a caller holds, the bound on chain walks that keeps a damaged
// file from looping, and the hand-over of in-memory sets to their
// operations.
#pragma once
#include <cstdint>

#include "storage/files/block_access.h"
#include "storage/records/record_store.h"

// Reads block `block` as a page of the sub-file. 2005 when it belongs to
// another owner, 2002 when its layout is damaged (a pin taken by this read
// is given back in both cases).
BlockHandle *eioReadPage(ESFILE *file, int32_t block, int biomode, int access, int16_t *error);
// Marks the handle's buffer dirty; a pinned buffer stays pinned.
void eioMarkDirtyKeepPin(BlockHandle *handle);
// Largest number of pages (or fragments) a walk over the file may visit.
int64_t eioWalkLimit(const XFILE *file);
// Adds the record; forUpdate leaves the first fragment unmarked (the rest
// of a rewritten record).
int16_t eioAdd(ESFILE *file, RecordAddress *address, const uint8_t *data, int length, bool forUpdate);
// Counts one record added, rewritten or deleted (see EIOChangeCount).
void eioCountChange();
// Reads the record starting with a page already at hand (null: read it).
int16_t eioReadFrom(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length, BlockHandle *first);
// The open of an in-memory set by its system name: *handled false when the
// name is no such set (or none are installed), else the set's refusal or 0
// with the sub-file filled in.
int16_t eioOpenMemorySet(const char *name, ESFILE *file, bool *handled);
// The record operations of a sub-file with a negative number.
int16_t eioMemoryAdd(ESFILE *file, RecordAddress *address, const uint8_t *data, int length);
int16_t eioMemoryUpdate(ESFILE *file, const RecordAddress &address, const uint8_t *data, int length);
int16_t eioMemoryRead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length);
int16_t eioMemoryNext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length);
int16_t eioMemoryDelete(ESFILE *file, const RecordAddress &address);
