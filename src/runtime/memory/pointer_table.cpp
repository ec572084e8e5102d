// The process-wide pointer table: slots with a generation, a scope, a kind
// and a short name; released slots are kept on a free list for reuse.
#include "runtime/memory/pointer_table.h"

#include <cstring>
#include <new>
#include <vector>

PtrEntry *ptSlots = nullptr;
uint32_t ptSlotCount = 0;

namespace {

// Slot 0 is never handed out (index 0 is none). ptSlots and ptSlotCount
// follow the vector whenever it grows.
std::vector<PtrEntry> &entries() {
  static std::vector<PtrEntry> table(1);
  return table;
}
std::vector<uint16_t> &freeSlots() {
  static std::vector<uint16_t> slots;
  return slots;
}
// Indexes registered under the statement scope since the last statement
// reset, so that the reset touches only those (some may be released already).
std::vector<PtrIndex> &statementIndexes() {
  static std::vector<PtrIndex> indexes;
  return indexes;
}
int liveCount = 0;

void releaseSlot(uint16_t slot) {
  PtrEntry &e = entries()[slot];
  e.object = nullptr;
  e.scope = 0;
  e.kind = 0;
  e.name[0] = '\0';
  --liveCount;
  freeSlots().push_back(slot);
}

}  // namespace

PtrIndex PTRegister(void *object, PtrScope scope, PtrKind kind, const char *name) {
  if (object == nullptr || (scope != PT_SCOPE_STATEMENT && scope != PT_SCOPE_SESSION)) return PT_NONE;
  std::vector<PtrEntry> &t = entries();
  uint16_t slot;
  try {
    if (!freeSlots().empty()) {
      slot = freeSlots().back();
      freeSlots().pop_back();
    } else {
      if (t.size() > size_t(PT_MAX_SLOTS)) return PT_NONE;
      t.emplace_back();
      ptSlots = t.data();
      ptSlotCount = uint32_t(t.size());
      slot = uint16_t(t.size() - 1);
    }
  } catch (const std::bad_alloc &) {
    return PT_NONE;
  }
  PtrEntry &e = t[slot];
  // Generation 0 never names a live entry.
  e.generation = uint16_t(e.generation == 0xFFFF ? 1 : e.generation + 1);
  e.object = object;
  e.scope = scope;
  e.kind = kind;
  e.name[0] = '\0';
  if (name != nullptr) {
    std::strncpy(e.name, name, PT_NAME_MAX);
    e.name[PT_NAME_MAX] = '\0';
  }
  PtrIndex index = PtrIndex(slot) | (PtrIndex(e.generation) << 16);
  if (scope == PT_SCOPE_STATEMENT) {
    try {
      statementIndexes().push_back(index);
    } catch (const std::bad_alloc &) {
      e.scope = 0;
      e.object = nullptr;
      freeSlots().push_back(slot);
      return PT_NONE;
    }
  }
  ++liveCount;
  return index;
}

bool PTIsLive(PtrIndex index) { return PTLiveEntry(index) != nullptr; }

const char *PTName(PtrIndex index) {
  PtrEntry *e = PTLiveEntry(index);
  return e != nullptr ? e->name : nullptr;
}

PtrKind PTKind(PtrIndex index) {
  PtrEntry *e = PTLiveEntry(index);
  return e != nullptr ? PtrKind(e->kind) : PT_KIND_ANY;
}

void PTRelease(PtrIndex index) {
  if (PTLiveEntry(index) != nullptr) releaseSlot(PTSlotOf(index));
}

void PTEndScope(PtrScope scope) {
  if (scope == PT_SCOPE_SESSION) {
    std::vector<PtrEntry> &t = entries();
    for (size_t slot = 1; slot < t.size(); ++slot)
      if (t[slot].scope != 0) releaseSlot(uint16_t(slot));
  } else if (scope == PT_SCOPE_STATEMENT) {
    for (PtrIndex index : statementIndexes()) {
      PtrEntry *e = PTLiveEntry(index);
      if (e != nullptr && e->scope == PT_SCOPE_STATEMENT) releaseSlot(PTSlotOf(index));
    }
  }
  statementIndexes().clear();
}

bool PTAdoptStatementEntries(std::vector<PtrIndex> *owned) {
  std::vector<PtrIndex> &list = statementIndexes();
  size_t live = 0;
  for (PtrIndex index : list) {
    PtrEntry *e = PTLiveEntry(index);
    if (e != nullptr && e->scope == PT_SCOPE_STATEMENT) ++live;
  }
  try {
    owned->reserve(owned->size() + live);
  } catch (const std::bad_alloc &) {
    return false;
  }
  for (PtrIndex index : list) {
    PtrEntry *e = PTLiveEntry(index);
    if (e == nullptr || e->scope != PT_SCOPE_STATEMENT) continue;
    e->scope = PT_SCOPE_OWNED;
    owned->push_back(index);
  }
  list.clear();
  return true;
}

int PTLiveCount() { return liveCount; }
