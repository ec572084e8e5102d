// Opening, writing, deleting and renaming the definition records of forms,
// displays and menus (see fd_definitions.h).
#include "dictionary/formdefs/fd_definitions.h"

#include "dictionary/changes/outside_transaction.h"
#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"

namespace {

constexpr int kDefinitionsFile = 99;
constexpr int kRootDirectory = 1;
constexpr int kEqual = 44;
constexpr int kUnique = 1, kDuplicates = 0;
constexpr uint8_t kBytes = uint8_t(VAL_CHAR | VAL_NOCOLLATE_BIT);    // type 17
constexpr uint8_t kNoCase = uint8_t(VAL_ALPHA | VAL_NOCOLLATE_BIT);  // type 81
constexpr int kDisplayKind = 14;

// The key points at the caller's bytes and holds no copy, so the buffer must outlive every use of
// the key. The record address is left unset here; whoever adds or deletes an entry fills it in
// first.
BTKey keyOf(uint8_t type, void *data, int length) {
  BTKey k;
  k.value = ValueDescriptor{type, VAL_STATE_VALUE, 0, int16_t(length), static_cast<uint8_t *>(data)};
  return k;
}

// Only 45 in the format word gives 116 bytes; any other value gives 80. The word lies at offset
// 114, beyond the 80 bytes stored for format 40, so the caller's buffer must be 116 bytes long in
// both formats.
int recordLength(const uint8_t *record) {
  return BYTGet16LE(record + DR_FORMAT) == FD_FORMAT_LONG ? FD_LONG_RECORD : FD_SHORT_RECORD;
}

// Adds the key of the bytes at the address; on 2501 the entry is taken out
// again, so the index is as it was.
int16_t addKey(BTHandle *index, BTKey k, RecordAddress at, int unique) {
  k.address = at;
  int16_t rc = BTAdd(index, k, unique);
  // The key still carries the new record's address, which tells this entry from the one of the
  // record that already holds the value.
  if (rc == EC_DUPLICATE_KEY) BTDelete(index, k);
  return rc;
}

// Records of one display share their id and name, so the value alone does not single out an entry;
// the address does.
int16_t removeKey(BTHandle *index, BTKey k, RecordAddress at) {
  k.address = at;
  return BTDelete(index, k);
}

// The addresses of every record of the id (index 21), in key order.
int16_t recordsOf(FDDefinitionFile *f, std::vector<RecordAddress> *out) {
  // Uses the id key that FDOpenFile stored. Callers get the complete list before they change
  // anything, so no cursor walks an index whose entries are being removed.
  BTKey k = FDIdKey(f->idKey);
  BTCursor cursor;
  int16_t rc = BTFind(&f->byId, k, kEqual, nullptr, &cursor);
  while (rc == 0) {
    out->push_back(cursor.entry.address);
    rc = BTFindNext(&f->byId, kEqual, nullptr, &cursor);
  }
  // The loop ends only on a non-zero code. Running out of equal entries is the normal end; any
  // other code is a real failure.
  if (rc != EC_NO_INDEX_ENTRY) return rc;
  if (out->empty()) {
    ERRPushInt16(ERR_SLOT_DETAIL, FD_ID_INDEX);
    return FD_ERR_NO_RECORD;
  }
  return 0;
}

// Replaces the name key of the record at the address; with unique set a
// name held by another record gives 2501 and leaves the old key.
int16_t renameKey(FDDefinitionFile *f, const char *oldName, char *newName, RecordAddress at, int unique) {
  char old[FD_NAME_LENGTH];
  std::memcpy(old, oldName, FD_NAME_LENGTH);
  // The old key goes first because the index ignores case: renaming "Orders" to "ORDERS" with
  // unique set would otherwise collide with the record's own entry.
  int16_t rc = removeKey(&f->byName, FDNameKey(old), at);
  if (rc) return rc;
  rc = addKey(&f->byName, FDNameKey(newName), at, unique);
  // The old name goes back with duplicates allowed, as other records may carry it too. The caller
  // still receives the code of the refused add.
  if (rc) addKey(&f->byName, FDNameKey(old), at, kDuplicates);
  return rc;
}

// Patches 18 bytes at the offset in a full copy of the record and writes it back with the length
// that was read, so an 80-byte record stays 80 bytes long.
int16_t rewriteName(FDDefinitionFile *f, RecordAddress at, int offset, const char *name) {
  uint8_t record[FD_LONG_RECORD] = {};
  int length = sizeof record;
  int16_t rc = EIORead(&f->file, at, record, &length);
  if (rc) return rc;
  std::memcpy(record + offset, name, FD_NAME_LENGTH);
  return EIOUpdate(&f->file, at, record, length);
}

}  // namespace

BTKey FDIdKey(uint8_t *id4) { return keyOf(kBytes, id4, 4); }
BTKey FDNameKey(char *name18) { return keyOf(kNoCase, name18, FD_NAME_LENGTH); }
BTKey FDMemberKey(uint8_t *key8) { return keyOf(kBytes, key8, FD_MEMBER_KEY_LENGTH); }

void FDPadName(const char *name, char out[FD_NAME_LENGTH], int length) {
  // A null name becomes a field of blanks. The search for the NUL stops after 18 characters, so a
  // full field without one can be passed. "ABC" gives ABC and 15 blanks; the result has no NUL.
  if (length <= 0) length = name ? int(strnlen(name, FD_NAME_LENGTH)) : 0;
  if (length > FD_NAME_LENGTH) length = FD_NAME_LENGTH;
  std::memset(out, ' ', FD_NAME_LENGTH);
  if (length > 0) std::memcpy(out, name, size_t(length));
}

// Both halves are stored low byte first, the object id in front: id 0x00010002 with member 5 gives
// 02 00 01 00 05 00 00 00.
void FDMakeFieldKey(int32_t id, int32_t member, uint8_t out[FD_MEMBER_KEY_LENGTH]) {
  BYTPut32LE(out, uint32_t(id));
  BYTPut32LE(out + 4, uint32_t(member));
}

int16_t FDFileName(const int32_t *id, char *name) {
  // Id 0x00030005 selects directory 3. Id 7 has high bits of 0 and a negative id has negative
  // ones, so both fall back to directory 1, as does a null id.
  int directory = id && (*id >> 16) > 0 ? (*id >> 16) : kRootDirectory;
  return ARDbFileName(name, kDefinitionsFile, directory);
}

int16_t FDOpenFile(int mode, const char *name, const int32_t *id, FDDefinitionFile *f) {
  *f = FDDefinitionFile();
  if (id) BYTPut32LE(f->idKey, uint32_t(*id));
  FDPadName(name, f->nameKey, 0);
  char file[AR_NAME_SIZE];
  int16_t rc = FDFileName(id, file);
  if (rc == 0) rc = EIOOpen(file, FD_DEFINITION_SUBFILE, mode, &f->file);
  if (rc) return rc;
  f->fileOpen = true;
  // Writing needs all three indexes whatever the caller passed, since each record has an entry in
  // every one of them. Reading needs just the one it searches.
  bool byName = mode == 2 || name;
  bool byId = mode == 2 || !name;
  if (byName) {
    rc = BTOpen(file, FD_NAME_INDEX, FDNameKey(f->nameKey).value, mode, &f->byName);
    f->nameOpen = rc == 0;
    f->index = FD_NAME_INDEX;
  }
  if (rc == 0 && byId) {
    rc = BTOpen(file, FD_ID_INDEX, FDIdKey(f->idKey).value, mode, &f->byId);
    f->idOpen = rc == 0;
    // When writing, both indexes are open and the name decides which one is noted: 21 without a
    // name, otherwise 22 from above.
    if (!name) f->index = FD_ID_INDEX;
  }
  if (rc == 0 && mode == 2) {
    uint8_t key[FD_MEMBER_KEY_LENGTH] = {};
    rc = BTOpen(file, FD_MEMBER_INDEX, FDMemberKey(key).value, mode, &f->byMember);
    f->memberOpen = rc == 0;
  }
  // Each flag was set only after its own open succeeded, so the close touches just what was really
  // opened.
  if (rc) FDCloseFile(false, f);
  return rc;
}

int16_t FDCloseFile(bool flush, FDDefinitionFile *f) {
  int16_t rc = 0;
  if (flush && f->fileOpen && f->file.pfcb) rc = XFFlush(f->file.pfcb);
  // Keeps the first failure while the remaining closes still run.
  auto keep = [&rc](int16_t c) {
    if (rc == 0) rc = c;
  };
  if (f->memberOpen) keep(BTClose(&f->byMember));
  if (f->idOpen) keep(BTClose(&f->byId));
  if (f->nameOpen) keep(BTClose(&f->byName));
  if (f->fileOpen) keep(EIOClose(&f->file));
  // With the flags cleared, a second close of the same structure does nothing.
  f->memberOpen = f->idOpen = f->nameOpen = f->fileOpen = false;
  return rc;
}

int16_t FDWriteRecord(const uint8_t *record, FDDefinitionFile *f) {
  RecordAddress at;
  // The record is stored first because its keys need the address it receives.
  int16_t rc = EIOAdd(&f->file, &at, record, recordLength(record));
  if (rc) return rc;
  uint8_t member[FD_MEMBER_KEY_LENGTH];
  FDMakeFieldKey(int32_t(BYTGet32LE(record + DR_ID)), int32_t(BYTGet32LE(record + DR_MEMBER)), member);
  // The unique index comes before the other two, so on a duplicate only the record itself has to
  // be taken out again.
  rc = addKey(&f->byMember, FDMemberKey(member), at, kUnique);
  if (rc == EC_DUPLICATE_KEY) {
    EIODelete(&f->file, at);
    return rc;
  }
  if (rc) return rc;
  uint8_t id[4];
  std::memcpy(id, record + DR_ID, 4);
  char name[FD_NAME_LENGTH];
  std::memcpy(name, record + DR_NAME, FD_NAME_LENGTH);
  rc = addKey(&f->byId, FDIdKey(id), at, kDuplicates);
  if (rc == 0) rc = addKey(&f->byName, FDNameKey(name), at, kDuplicates);
  return rc;
}

// The name must be the one the records are indexed under, because the name key is built from this
// argument and not from the record. The member key is built from each record read.
int16_t FDDeleteDefinition(const char *name, int length, int32_t id) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDDefinitionFile f;
  int16_t rc = FDOpenFile(2, nullptr, &id, &f);
  if (rc) return rc;
  std::vector<RecordAddress> records;
  rc = recordsOf(&f, &records);
  char padded[FD_NAME_LENGTH];
  FDPadName(name, padded, length);
  for (RecordAddress at : records) {
    if (rc) break;
    uint8_t record[FD_LONG_RECORD] = {};
    int n = sizeof record;
    if ((rc = EIORead(&f.file, at, record, &n)) != 0) break;
    uint8_t member[FD_MEMBER_KEY_LENGTH];
    FDMakeFieldKey(int32_t(BYTGet32LE(record + DR_ID)), int32_t(BYTGet32LE(record + DR_MEMBER)), member);
    // The three keys go before the record, so no entry is left pointing at a record already
    // deleted.
    rc = removeKey(&f.byMember, FDMemberKey(member), at);
    if (rc == 0) rc = removeKey(&f.byId, FDIdKey(f.idKey), at);
    if (rc == 0) rc = removeKey(&f.byName, FDNameKey(padded), at);
    if (rc == 0) rc = EIODelete(&f.file, at);
  }
  int16_t closed = FDCloseFile(true, &f);
  return rc ? rc : closed;
}

int16_t FDRenameDefinition(const char *oldName, int oldLength, const char *newName, int newLength, int32_t id,
                           int kind) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  FDDefinitionFile f;
  int16_t rc = FDOpenFile(2, nullptr, &id, &f);
  if (rc) return rc;
  std::vector<RecordAddress> records;
  rc = recordsOf(&f, &records);
  char from[FD_NAME_LENGTH], to[FD_NAME_LENGTH];
  FDPadName(oldName, from, oldLength);
  FDPadName(newName, to, newLength);
  bool display = kind == kDisplayKind;
  // A display's records all carry its name; a form's or menu's one record
  // does, and so does every display member that places it.
  for (size_t i = 0; rc == 0 && i < records.size() && (display || i == 0); ++i) {
    // Moving the key before the record means a taken name is refused while the record still holds
    // the old one.
    rc = renameKey(&f, from, to, records[i], display ? kDuplicates : kUnique);
    if (rc == 0) rc = rewriteName(&f, records[i], DR_NAME, to);
  }
  // Index 23 starts with the object id, so it cannot find records by member id alone; the whole
  // file is read in sequence instead.
  if (rc == 0 && !display) {
    RecordAddress at;
    uint8_t record[FD_LONG_RECORD];
    for (;;) {
      // The read replaces n with the record's length, so the room has to be set again on each
      // pass.
      int n = sizeof record;
      int16_t next = EIONext(&f.file, &at, record, &n);
      if (next == EC_END_OF_RECORDS) break;
      if (next) {
        rc = next;
        break;
      }
      // A form's or menu's own header matches too, since its member id is its own id; that renews
      // its own name at offset 37. No index covers this field, so no key changes.
      if (n <= int(DR_MEMBER_NAME) + int(FD_NAME_LENGTH) || int32_t(BYTGet32LE(record + DR_MEMBER)) != id) continue;
      std::memcpy(record + DR_MEMBER_NAME, to, FD_NAME_LENGTH);
      if ((rc = EIOUpdate(&f.file, at, record, n)) != 0) break;
    }
  }
  int16_t closed = FDCloseFile(true, &f);
  // A failure of the work takes precedence over one from closing.
  return rc ? rc : closed;
}
