// Auxiliary records and record lists in the descriptor sub-file of a
// directory, and the shared buffer that listed records are read into.
#include <cstring>
#include <new>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"

namespace {

// Stores extra records beside a directory's descriptors and keeps lists of them. A list lies
// inside the slot's record and holds two values per stored record: length and slot number packed
// together, then the block. Reading goes through DDOpenRecordList, then DDNextRecordLength and
// DDReadListedRecord in turn for each record, then DDCloseRecordList; the two middle calls share
// the list's cursor, so their order matters. The record comes back in this one buffer, which the
// next read overwrites.
std::vector<uint8_t> listBuffer;

// When the place in entry gives no directory, home is tried; null means that neither does.
DirEntry *directoryOf(const DescriptorSlot *slot) {
  DirEntry *e = DIRPoolEntry(slot->entry);
  return e ? e : DIRPoolEntry(slot->home);
}

uint8_t *recordList(DescriptorSlot *slot) { return slot->record + 8; }

}  // namespace

int16_t DDAddAuxRecord(DescriptorSlot *slot, RecordAddress *address, const uint8_t *data, int length) {
  DirEntry *e = directoryOf(slot);
  if (!e) return EC_ID_LIST_CLOSED;
  return EIOAdd(&e->descriptorFile, address, data, length);
}

uint8_t *DDReadAuxRecord(DescriptorSlot *slot, const RecordAddress *address, uint8_t *buffer, int *length,
                         int16_t *code) {
  DirEntry *e = directoryOf(slot);
  if (!e) {
    *code = EC_ID_LIST_CLOSED;
    return nullptr;
  }
  // The caller's buffer must hold 257 bytes whatever the record's size, as this is the room
  // EIORead is told of.
  int room = 257;
  *code = EIORead(&e->descriptorFile, *address, buffer, &room);
  if (*code) return nullptr;
  *length = room;
  return buffer;
}

int16_t DDDeleteAuxRecord(DescriptorSlot *slot, const RecordAddress *address) {
  // Block -1 stands for no record, so this succeeds even without an open directory.
  if (address->TblockNum == -1) return 0;
  DirEntry *e = directoryOf(slot);
  if (!e) return EC_ID_LIST_CLOSED;
  return EIODelete(&e->descriptorFile, *address);
}

int16_t DDAllocRecordListBuffer() {
  try {
    listBuffer.assign(30, 0);
  } catch (const std::bad_alloc &) {
    return EC_NO_DICTIONARY_MEMORY;
  }
  return 0;
}

void DDFreeRecordListBuffer() { std::vector<uint8_t>().swap(listBuffer); }

int16_t DDAddListedRecord(DescriptorSlot *slot, const uint8_t *data, int length) {
  DirEntry *e = directoryOf(slot);
  if (!e) return EC_ID_LIST_CLOSED;
  RecordAddress at;
  if (length > 0) {
    int16_t rc = EIOAdd(&e->descriptorFile, &at, data, length);
    if (rc) return rc;
  }
  // The length goes in the high half and the slot number in the low: 40 bytes at slot 3 give 40 *
  // 65536 + 3 = 2621443. A length of 0 stores no record but still appends both values, which keeps
  // the pairs in step.
  int16_t rc = DDListAppend(recordList(slot), int32_t((uint32_t(length) << 16) | uint16_t(at.TOffset)));
  if (rc == 0) rc = DDListAppend(recordList(slot), at.TblockNum);
  return rc;
}

int16_t DDOpenRecordList(DescriptorSlot *slot) { return DDListOpen(slot, recordList(slot)); }

int16_t DDNextRecordLength(DescriptorSlot *slot, int *length) {
  int16_t code = 0;
  uint8_t *place = DDListNext(recordList(slot), &code);
  if (!place) return code;
  *length = int(uint32_t(DDListValue(place)) >> 16);
  return 0;
}

uint8_t *DDReadListedRecord(DescriptorSlot *slot, int length, int16_t *code) {
  uint8_t *list = recordList(slot);
  if (length < 0) length = 0;
  if (listBuffer.size() < size_t(length)) {
    try {
      listBuffer.assign(size_t(length), 0);
    } catch (const std::bad_alloc &) {
      *code = EC_NO_DICTIONARY_MEMORY;
      return nullptr;
    }
  }
  // A null result means failure, so a record of length 0 also needs a buffer that exists.
  if (listBuffer.empty()) listBuffer.assign(30, 0);
  // The value read last (by DDNextRecordLength) gives the slot, the next one the block.
  *code = 0;
  // Seeking to the cursor's own position fetches the packed value again; DDListNext then steps on
  // to the block.
  uint8_t *first = DDListSeek(list, int16_t(BYTGet16LE(list + IDL_CURSOR)), code);
  if (!first) return nullptr;
  RecordAddress at;
  at.TOffset = int16_t(DDListValue(first) & 0xFFFF);
  uint8_t *second = DDListNext(list, code);
  if (!second) return nullptr;
  at.TblockNum = DDListValue(second);
  // An empty record is not read, but its block value has been passed, so the next
  // DDNextRecordLength starts on a new pair.
  if (length > 0) {
    DirEntry *e = directoryOf(slot);
    int room = length;
    *code = e ? EIORead(&e->descriptorFile, at, listBuffer.data(), &room) : 3014;
    if (*code) return nullptr;
  }
  return listBuffer.data();
}

int16_t DDCloseRecordList(DescriptorSlot *slot) { return DDListClose(recordList(slot)); }

int16_t DDDeleteRecordList(DescriptorSlot *slot) {
  uint8_t *list = recordList(slot);
  if (list[IDL_MODE] == IDL_NO_STORAGE) return 0;
  int16_t rc = DDListOpen(slot, list);
  if (rc) return rc;
  DirEntry *e = directoryOf(slot);
  int16_t first = 0;
  int n = DDListCount(list);
  for (int p = 0; p + 1 < n; p += 2) {
    int16_t code = 0;
    uint8_t *a = DDListSeek(list, p, &code);
    uint8_t *b = a ? DDListSeek(list, p + 1, &code) : nullptr;
    if (!b) break;
    RecordAddress at;
    at.TOffset = int16_t(DDListValue(a) & 0xFFFF);
    at.TblockNum = DDListValue(b);
    if (at.TblockNum != -1 && e) {
      // A failed deletion does not stop the loop; the first error is kept for the result.
      int16_t d = EIODelete(&e->descriptorFile, at);
      if (d && !first) first = d;
    }
  }
  // The list is freed last because it holds the addresses the loop needs.
  int16_t f = DDListFree(list);
  return first ? first : f;
}
