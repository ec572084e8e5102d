// The in-memory record sets behind their system names: the installed
// operations and the five names that stand for the sets.
#include <cstring>

#include "runtime/errors/errors.h"
#include "storage/records/record_internal.h"
#include "storage/records/record_store.h"
#include "storage/storage_hooks.h"

namespace {

const EIOMemorySets *installed = nullptr;

// The system names of database files 9999 to 9995 and their sets -1 to -5.
constexpr const char *kSetNames[] = {"9999 ", "9998 ", "9997 ", "9996 ", "9995 "};

// A sub-file of an in-memory set while no sets are installed.
int16_t none() { return EC_NO_RECORD; }

}  // namespace

void EIOSetMemorySets(const EIOMemorySets *sets) { installed = sets; }

const EIOMemorySets *EIOMemorySetsInstalled() { return installed; }

int16_t EIOMemorySetOf(const char *name) {
  for (size_t i = 0; i < sizeof kSetNames / sizeof kSetNames[0]; ++i)
    if (std::strcmp(name, kSetNames[i]) == 0) return int16_t(-1 - int(i));
  return 0;
}

int16_t eioOpenMemorySet(const char *name, ESFILE *file, bool *handled) {
  *handled = false;
  if (!installed) return 0;
  const int16_t set = EIOMemorySetOf(name);
  if (set == 0) return 0;
  *handled = true;
  if (int16_t rc = installed->open(set)) return rc;
  file->pfcb = nullptr;
  file->CryptFlag = 0;
  file->SubFileNo = set;
  file->CurrPos = RecordAddress{};
  return 0;
}

int16_t eioMemoryAdd(ESFILE *file, RecordAddress *address, const uint8_t *data, int length) {
  return installed ? installed->add(file, address, data, length) : none();
}

int16_t eioMemoryUpdate(ESFILE *file, const RecordAddress &address, const uint8_t *data, int length) {
  return installed ? installed->update(file, address, data, length) : none();
}

int16_t eioMemoryRead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length) {
  return installed ? installed->read(file, address, buffer, length) : none();
}

int16_t eioMemoryNext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length) {
  return installed ? installed->next(file, address, buffer, length) : none();
}

int16_t eioMemoryDelete(ESFILE *file, const RecordAddress &address) {
  return installed ? installed->remove(file, address) : none();
}

int16_t EIOFlushSubFile(ESFILE *file) {
  if (file->SubFileNo < 0 || !file->pfcb) return 0;
  return XFFlush(file->pfcb);
}
