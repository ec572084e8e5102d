// Opening and closing, storing and removing an object's compiled definition
// records (see fd_records.h).
#include "dictionary/definitions/fd_records.h"

#include "dictionary/changes/outside_transaction.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"

namespace {

// Stores and removes compiled records through a record file and an index that are opened and
// closed as a pair. FDOpenById prepares the key range and opens both, FDCloseById closes both, and
// storing and deleting do their work in between. Storing only adds, so an object's earlier records
// remain until FDDeleteCompiled is called.
constexpr int16_t kRootDirectory = 1;

int16_t directoryOf(int32_t id) {
  int16_t code = 0;
  DictObject *object = DIRFindById(nullptr, id, &code);
  DirEntry *entry = object ? DIREntryOf(object) : nullptr;
  return entry ? entry->header.directoryNumber : kRootDirectory;
}

}  // namespace

// Id 258 with digit '1' gives the bytes 02 01 00 00 31 in hexadecimal.
void FDKey(int32_t id, char digit, uint8_t *key5) {
  BYTPut32LE(key5, uint32_t(id));
  key5[4] = uint8_t(digit);
}

BTKey FDKeyOf(uint8_t *key5) {
  BTKey k;
  // The descriptor points at key5 instead of copying it, so the buffer must outlive the key.
  k.value = ValueDescriptor{uint8_t(VAL_CHAR | VAL_NOCOLLATE_BIT), VAL_STATE_VALUE, 0, FD_KEY_LENGTH, key5};
  return k;
}

int16_t FDOpenById(int mode, int32_t id, FDRecords *r) {
  // Cleared first, so that FDCloseById does nothing after a failed open.
  r->open = false;
  FDKey(id, FD_HEADER_DIGIT, r->first);
  FDKey(id, FD_RECORD_DIGIT, r->last);
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, FD_DEFINITIONS_FILE, directoryOf(id));
  if (rc != 0) return rc;
  rc = EIOOpen(name, FD_RECORD_SUBFILE, mode, &r->file);
  if (rc != 0) return rc;
  rc = BTOpen(name, FD_RECORD_INDEX, FDKeyOf(r->first).value, mode, &r->index);
  if (rc != 0) {
    // The file is already open at this point; closing it leaves nothing half open.
    EIOClose(&r->file);
    return rc;
  }
  r->open = true;
  return 0;
}

int16_t FDCloseById(bool flush, FDRecords *r) {
  if (!r->open) return 0;
  r->open = false;
  // Flush and both closes are all attempted whatever fails, and the earliest failure is returned.
  int16_t rc = flush && r->file.pfcb ? XFFlush(r->file.pfcb) : int16_t(0);
  int16_t closed = BTClose(&r->index);
  int16_t done = EIOClose(&r->file);
  return rc != 0 ? rc : closed != 0 ? closed : done;
}

namespace {

int16_t addCompiled(FDRecords *r, const uint8_t *data, int length, char digit) {
  RecordAddress address;
  // The record goes in first because its address becomes part of the index entry. Records with
  // digit '9' share one key and differ only by that address.
  int16_t rc = EIOAdd(&r->file, &address, data, length);
  if (rc != 0) return rc;
  uint8_t key[FD_KEY_LENGTH];
  // The id is read back from the range's first key, which FDOpenById filled.
  FDKey(int32_t(BYTGet32LE(r->first)), digit, key);
  BTKey k = FDKeyOf(key);
  k.address = address;
  return BTAdd(&r->index, k, 0);
}

}  // namespace

int16_t FDStoreCompiled(int32_t id, const uint8_t *header, int headerLength,
                        const std::vector<std::vector<uint8_t>> &records) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDRecords r;
  int16_t rc = FDOpenById(2, id, &r);
  if (rc != 0) return rc;
  rc = addCompiled(&r, header, headerLength, FD_HEADER_DIGIT);
  for (size_t i = 0; rc == 0 && i < records.size(); ++i)
    rc = addCompiled(&r, records[i].data(), int(records[i].size()), FD_RECORD_DIGIT);
  // Closed after a failure as well, but flushed only when every record went in.
  int16_t closed = FDCloseById(rc == 0, &r);
  return rc ? rc : closed;
}

int16_t FDDeleteCompiled(int32_t id) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDRecords r;
  int16_t rc = FDOpenById(2, id, &r);
  if (rc != 0) return rc;
  // Both keys point into r, which has to stay in place during the search.
  BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
  // The keys are gathered first: deleting under a cursor would move it.
  std::vector<RecordAddress> addresses;
  std::vector<std::vector<uint8_t>> keys;
  BTCursor cursor;
  rc = BTFind(&r.index, low, BT_OP_RANGE, &high, &cursor);
  while (rc == 0) {
    // The key bytes are copied because the cursor moves on. An object with a header and two
    // further records yields three keys, the last two equal.
    keys.emplace_back(cursor.entry.value.data, cursor.entry.value.data + FD_KEY_LENGTH);
    addresses.push_back(cursor.entry.address);
    rc = BTFindNext(&r.index, BT_OP_RANGE, &high, &cursor);
  }
  // Running out of entries is the normal end of the search, also when the object has no records.
  rc = rc == EC_NO_INDEX_ENTRY ? int16_t(0) : rc;
  for (size_t i = 0; rc == 0 && i < keys.size(); ++i) {
    BTKey k = FDKeyOf(keys[i].data());
    // The address picks the right entry among equal keys.
    k.address = addresses[i];
    rc = EIODelete(&r.file, k.address);
    if (rc == 0) rc = BTDelete(&r.index, k);
  }
  int16_t closed = FDCloseById(rc == 0, &r);
  return rc ? rc : closed;
}
