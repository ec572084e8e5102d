// Records in the record sub-files 0 to 19 of a database file: a sub-file is
// a doubly linked chain of record pages; a record lives in one fragment or
// in a chain of fragments joined by continuation links, and is addressed by
// its first fragment's (page, slot), which stays valid until it is deleted.
// Every block is reached through the block-access interface, so the same
// code runs with or without transactions.
#pragma once
#include <cstdint>

#include "storage/files/block_access.h"
#include "storage/records/record_address.h"

struct ESFILE {
  XFILE *pfcb = nullptr;   // the open file
  int32_t block1 = -1;     // first page of the sub-file, -1 empty
  int32_t blockn = -1;     // fill page: adds start looking for room here
  RecordAddress CurrPos;   // scan position; TblockNum -1 = not started
  int16_t SubFileNo = 0;   // 0..19; -1 to -5 an in-memory set (no file)
  int16_t CryptFlag = 0;   // 1 = records are enciphered
};

// Opens sub-file n (0..19) of a database file (mode 0 read, 2 read and
// write) and checks its header: version not 4 gives 2006, block size not
// 1024 gives 2008, kind 1 gives 2001. On failure the file is closed again,
// pfcb is null and the name is error argument 5. While in-memory sets are
// installed (storage_hooks.h), the system name of one of them opens that
// set whatever n is: no file, cipher flag 0, the set's negative number as
// sub-file, or the set's refusal.
int16_t EIOOpen(const char *name, int subfile, int mode, ESFILE *file);
// The in-memory set (-1 to -5) that a system name stands for, 0 for none:
// "9999 " to "9995 ", the names of database files 9999 to 9995.
int16_t EIOMemorySetOf(const char *name);
// Writes the sub-file's database file back (XFFlush); an in-memory set has
// none and gives 0.
int16_t EIOFlushSubFile(ESFILE *file);
// Closes the sub-file's reference to its file.
// Add, read, update, delete and next of an in-memory set go to its
// operations (storage_hooks.h); with none installed they give 2005.
int16_t EIOClose(ESFILE *file);
// Stores a new record and gives its address.
int16_t EIOAdd(ESFILE *file, RecordAddress *address, const uint8_t *data, int length);
// Reads the record into buffer: *length in is the room (a negative value is
// taken as its magnitude), out the bytes read; a longer record is cut.
int16_t EIORead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length);
// Rewrites the record with new contents of any length; its address stays.
int16_t EIOUpdate(ESFILE *file, const RecordAddress &address, const uint8_t *data, int length);
// Deletes the record with all its fragments; a page left empty is unlinked and freed.
int16_t EIODelete(ESFILE *file, const RecordAddress &address);
// The next record of a sequential scan in chain and slot order; 2003 at
// the end, after which the scan starts again at the first record.
int16_t EIONext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length);
// Sets the scan position.
void EIOSetPosition(ESFILE *file, const RecordAddress &address);
// The records this process has added, rewritten or deleted so far: bytes
// of a record kept by a reader are what a new read gives while it stays.
int64_t EIOChangeCount();
// Frees every block of index n (20..219) of the file and clears its root.
int16_t EIODropIndex(XFILE *file, int index);
