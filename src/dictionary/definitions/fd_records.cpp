// Opening and closing an object's definition records (see fd_records.h).
#include "dictionary/definitions/fd_records.h"

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"

namespace {

constexpr int16_t kRootDirectory = 1;

int16_t directoryOf(int32_t id) {
  int16_t code = 0;
  DictObject *object = DIRFindById(nullptr, id, &code);
  DirEntry *entry = object ? DIREntryOf(object) : nullptr;
  return entry ? entry->header.directoryNumber : kRootDirectory;
}

}  // namespace

void FDKey(int32_t id, char digit, uint8_t *key5) {
  BYTPut32LE(key5, uint32_t(id));
  key5[4] = uint8_t(digit);
}

BTKey FDKeyOf(uint8_t *key5) {
  BTKey k;
  k.value = ValueDescriptor{uint8_t(VAL_CHAR | VAL_NOCOLLATE_BIT), VAL_STATE_VALUE, 0, FD_KEY_LENGTH, key5};
  return k;
}

int16_t FDOpenById(int mode, int32_t id, FDRecords *r) {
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
    EIOClose(&r->file);
    return rc;
  }
  r->open = true;
  return 0;
}

int16_t FDCloseById(bool flush, FDRecords *r) {
  if (!r->open) return 0;
  r->open = false;
  int16_t rc = flush && r->file.pfcb ? XFFlush(r->file.pfcb) : int16_t(0);
  int16_t closed = BTClose(&r->index);
  int16_t done = EIOClose(&r->file);
  return rc != 0 ? rc : closed != 0 ? closed : done;
}
