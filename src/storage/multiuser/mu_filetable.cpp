// The table of per-file lock records.
#include "storage/multiuser/mu_filetable.h"

#include <new>
#include <vector>

#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_state.h"

namespace {
// Keeps the lock records in a flat array that is searched from the front. A FileNum of -1 ends
// each search, and MUFileEntryFor claims that first free entry for a new file. Pointers to entries
// are handed out, so the table must not be allocated anew or freed while they are in use.
std::vector<FLEntry> table;
}

int16_t MUAllocFileTable(int size) {
  try {
    table.assign(size_t(size > 0 ? size : 1), FLEntry{});
  } catch (const std::bad_alloc &) {
    table.clear();
    ERRRaise(EC_NO_LOCK_MEMORY);
    return EC_NO_LOCK_MEMORY;
  }
  return 0;
}

void MUFreeFileTable() {
  table.clear();
  table.shrink_to_fit();
}

void MUClearFileEntries() {
  for (FLEntry &e : table) {
    if (e.FileNum == -1) break;
    e = FLEntry{};
  }
}

FLEntry *MUFindFileEntry(int16_t f) {
  for (FLEntry &e : table) {
    if (e.FileNum == -1) return nullptr;
    if (e.FileNum == f) return &e;
  }
  return nullptr;
}

FLEntry *MUFileEntryFor(int16_t f, int16_t *error) {
  for (FLEntry &e : table) {
    if (e.FileNum == f) return &e;
    // Used entries have no gaps, so reaching a free one proves that f has no entry yet.
    if (e.FileNum == -1) {
      e = FLEntry{};
      e.FileNum = f;
      return &e;
    }
  }
  *error = MULockFailure(MU_REASON_NO_FILE_ENTRY);
  return nullptr;
}

FLEntry *MUFileEntry(XFILE *file, int16_t *error) {
  FLEntry *e = MUFileEntryFor(file->filenum, error);
  file->lockEntry = e;
  return e;
}
