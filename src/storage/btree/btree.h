// B-tree indexes in the index sub-files 20 to 219 of a database file. An
// entry is a key value of fixed length followed by the record address it
// indexes; entries are ordered by key (the value comparison, under the
// collating table) and among equal keys by address, and sit in inner nodes
// as well as in leaves. Every node is reached through the block-access
// interface, so the same code runs with or without transactions.
#pragma once
#include <cstdint>
#include <vector>

#include "storage/files/block_access.h"
#include "storage/records/record_address.h"
#include "runtime/values/values.h"

enum : int {
  // The longest key accepted (2508 above); a key must also leave room for
  // two entries in a node at the index's page usage (BTNHasRoom).
  BT_MAX_KEY = 496,
  // The path stack holds the block numbers from the root down, at most 20:
  // a deeper descent gives 2500.
  BT_MAX_DEPTH = 20,
  BT_OP_RANGE = 210,  // BTFind operator: from the key up to the second key
};

// A key value (only state 1 is indexed) and the record address of the entry.
struct BTKey {
  ValueDescriptor value{};
  RecordAddress address;
};

// An open index.
struct BTHandle {
  XFILE *file = nullptr;
  int16_t index = 0;
  int32_t root = -1;          // from header block 0 (again in read transactions)
  ValueDescriptor key{};      // the index's key type, state 1, scale, length
  int16_t keyLength = 0;
  std::vector<uint8_t> keyBuffer;  // key of the entry last loaded into a cursor
};

// A position in an index.
struct BTCursor {
  int32_t block = -1;
  BlockHandle *handle = nullptr;
  int16_t change = 0;     // the node's change counter when the cursor was placed
  int16_t position = 0;
  int16_t keyFound = 0;   // an entry with an equal key was met
  int16_t exact = 0;      // key and address equal
  BTKey entry;            // value.data points into the handle's key buffer
};

// Opens index n of a database file for keys described by key (type, length,
// scale). 2506 for a number outside 20..219, 2508 for a key type without an
// index length or a key length that does not fit two entries in a node,
// 2505 when the index does not exist, 2507 when there is no memory for the
// key buffer. On failure the file is closed and handle->file is null.
int16_t BTOpen(const char *name, int index, const ValueDescriptor &key, int mode, BTHandle *handle);
// Frees the key buffer and closes the file.
int16_t BTClose(BTHandle *handle);
// Creates index n as an empty root after dropping an old index of that
// number. With a key, its length is checked first (2508).
int16_t BTCreate(const char *name, int index, const ValueDescriptor *key = nullptr);
// Creates the temporary work file 40..49 with indexes 20 to highestIndex;
// 7512 (raised) for a number that names no temporary work file.
int16_t BTCreateWorkFile(int fileNumber, int highestIndex);

// Inserts the entry. 2504 when the same key and address exist; with unique 1
// and the key present under another address the entry is added and 2501
// returned. A key that is not a value is not indexed (0).
int16_t BTAdd(BTHandle *handle, const BTKey &key, int unique);
// Deletes the entry with that key and address; 2503 when there is none.
int16_t BTDelete(BTHandle *handle, const BTKey &key);
// Places the cursor on the first entry that satisfies the operator: 40 last
// below the key, 42 last not above it, 41 first above it, 43 first not below
// it, 44 first equal, 48 and 49 first equal under that comparison, 210 first
// not below the key and not above key2. 2502 when none does.
int16_t BTFind(BTHandle *handle, const BTKey &key, int op, const BTKey *key2, BTCursor *cursor);
// Moves to the next entry in the operator's direction (backward for 40 and
// 42) and checks it; 2502 at the end or when it no longer qualifies (the
// cursor then stands on it all the same).
int16_t BTFindNext(BTHandle *handle, int op, const BTKey *key2, BTCursor *cursor);

// Takes the option "index page usage" (30..100; 100 until it has run).
void BTSetPageUsage();
int BTPageUsage();
// 0, or 2508 for a key length outside 1..496 or one that does not fit two
// entries in a node at the page usage taken.
int16_t BTCheckKeyLength(int length);
// The index length of a key of this type and declared length; -1 for types
// that cannot be index keys (packed decimal, date-time, object).
int BTKeyLength(uint8_t type, int declaredLength);
