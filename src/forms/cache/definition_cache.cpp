// The definition cache: slots, units, eviction, levels and value buffers.
#include "forms/cache/definition_cache.h"

#include <algorithm>
#include <cstring>

#include "forms/fields/field_table.h"
#include "runtime/errors/language_file.h"
#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"

namespace {

// Stores form definitions in an array of slots, with each slot's fields in a run of consecutive
// units. Slots are taken at the end, and their runs lie in the same order as the slots without
// gaps, so freeing one moves the later slots and units down. Three counters must agree with this:
// the last used slot, the next free unit and the highest allocated unit. Each definition points
// back at its slot, so code that moves slots must set these pointers again. A slot's state tells
// whether it is merely cached or in use at the current or an outer level, which decides what
// eviction may take.
constexpr uint8_t kNotEnterable = 1;  // bit of the first flags byte: the field holds no value
enum : uint8_t { kMarkerDefault = 1, kMarkerEmpty = 2 };

// Units are constructed in memory from MEMAlloc, so they must go through freeUnit and not through
// delete.
DefinitionUnit *newUnit() {
  void *p = MEMAlloc(sizeof(DefinitionUnit));
  return new (p) DefinitionUnit();
}
void freeUnit(DefinitionUnit *u) {
  if (!u) return;
  u->~DefinitionUnit();
  MEMFree(u);
}

// The unit at index exists (invariant 1: allocated in order).
void ensureUnit(FormBuffer *b, int index) {
  // Fills every place up to the index, without holes: with the mark at 0 and index 2, units 1 and
  // 2 are allocated.
  while (b->bufHWM < index) {
    // Allocated first: a shortage that unwinds leaves invariant 1 whole.
    DefinitionUnit *u = newUnit();
    b->units[size_t(++b->bufHWM)] = u;
  }
}

// The slot owns these three blocks. Code that moves a slot must therefore blank the old place by
// assignment, since emptying it would free blocks the new place now uses.
void emptySlot(UICacheEntry *e) {
  MEMFree(e->texts);
  MEMFree(e->values);
  MEMFree(e->eventCode);
  *e = UICacheEntry{};
}

int usedUnits(const FormBuffer *b) { return b->nextFreeUnit; }

}  // namespace

// The quotient picks the unit within the slot's run and the remainder the field in it; with 10
// fields to a unit, field 23 would be number 3 of the third unit. The index is not checked against
// the field count.
FieldDefinition *FMFieldOf(FormBuffer *buffer, const UICacheEntry &entry, int i) {
  return &buffer->units[size_t(entry.firstUnit + i / FM_UNIT_FIELDS)]->fields[i % FM_UNIT_FIELDS];
}

// Both arrays get their full size here and do not grow later, so a slot's address stays valid
// while its contents may move.
void FMInitBufferStorage(FormBuffer *buffer, int maxForms) {
  buffer->slots.assign(size_t(maxForms), UICacheEntry{});
  buffer->units.assign(size_t(maxForms * FM_UNITS_PER_FORM + FM_UNITS_SPARE), nullptr);
  buffer->bufHWM = -1;
  ensureUnit(buffer, 0);
  buffer->lastUsed = -1;
  buffer->nextFreeUnit = 0;
  buffer->level = 1;
}

void FMFreeBufferStorage(FormBuffer *buffer) {
  for (size_t i = 0; i < buffer->units.size(); ++i) {
    if (buffer->units[i] && int(i) > buffer->bufHWM) std::fputs("!!*********** Buffer beyond BufHWM.\n", stderr);
    freeUnit(buffer->units[i]);
    buffer->units[i] = nullptr;
  }
  for (UICacheEntry &e : buffer->slots) emptySlot(&e);
  buffer->bufHWM = -1;
  buffer->lastUsed = -1;
  buffer->nextFreeUnit = 0;
}

int16_t FMTakeSlot(FormBuffer *b, uint32_t object, int fields, UICacheEntry **out) {
  *out = nullptr;
  // Eviction can move entries down, so the slot number is worked out only after it.
  FMCacheEvict(b, fields, FM_EVICT_ROOM, 0, 0);
  int slot = b->lastUsed + 1;
  if (slot >= int(b->slots.size())) return FM_ERR_FEW_SLOTS;
  int units = FMUnitsFor(fields);
  if (b->nextFreeUnit + units > int(b->units.size())) return FM_ERR_UNITS_FULL;
  UICacheEntry &e = b->slots[size_t(slot)];
  emptySlot(&e);
  e.object = object;
  // The current display owns the new entry; FMCacheFreeObject uses this to free all components of
  // a display together.
  e.owner = b->currentDisplay;
  e.state = FM_STATE_CURRENT;
  e.firstUnit = b->nextFreeUnit;
  e.fieldCount = int16_t(fields);
  // The counters change only after this allocation, so a shortage that unwinds here leaves the
  // slot uncounted.
  ensureUnit(b, e.firstUnit + units - 1);
  // Units are used again after FMGiveBackSlot, so old definitions are cleared first.
  for (int u = 0; u < units; ++u) *b->units[size_t(e.firstUnit + u)] = DefinitionUnit();
  b->nextFreeUnit = int16_t(b->nextFreeUnit + units);
  b->lastUsed = int16_t(slot);
  *out = &e;
  return 0;
}

// Undoes the latest FMTakeSlot. Only the last slot can be given back this way, as nothing is
// moved; its units stay allocated for the next one.
void FMGiveBackSlot(FormBuffer *b) {
  if (b->lastUsed < 0) return;
  UICacheEntry &e = b->slots[size_t(b->lastUsed)];
  b->nextFreeUnit = int16_t(b->nextFreeUnit - FMUnitsFor(e.fieldCount));
  emptySlot(&e);
  --b->lastUsed;
}

// Leaves null places in the middle of the array while the high mark drops by the number freed. The
// caller must close the gap, as FMCacheEntryFree does.
void FMFreeSegments(FormBuffer *b, int firstUnit, int units) {
  for (int u = firstUnit; u < firstUnit + units && u < int(b->units.size()); ++u) {
    if (!b->units[size_t(u)]) continue;
    freeUnit(b->units[size_t(u)]);
    b->units[size_t(u)] = nullptr;
    --b->bufHWM;
  }
}

// The slots must be neighbours and the units exactly their runs. Afterwards a pointer to one of
// the later slots names a different entry.
void FMCacheEntryFree(FormBuffer *b, int firstUnit, int units, int firstSlot, int slots) {
  if (slots <= 0) return;
  for (int s = firstSlot; s < firstSlot + slots; ++s) emptySlot(&b->slots[size_t(s)]);
  FMFreeSegments(b, firstUnit, units);
  // The freed places go behind the allocated units (invariant 1); the
  // following entries' units move down as pointers.
  int allocatedEnd = b->bufHWM + units + 1;
  // With five units allocated, freeing units 1 and 2 drops the high mark from 4 to 2, and the end
  // is 2 + 2 + 1 = 5. Units 3 and 4 rotate to places 1 and 2, and the null places go to 3 and 4.
  std::rotate(b->units.begin() + firstUnit, b->units.begin() + firstUnit + units, b->units.begin() + allocatedEnd);
  b->nextFreeUnit = int16_t(b->nextFreeUnit - units);
  int last = b->lastUsed;
  for (int s = firstSlot + slots; s <= last; ++s) {
    UICacheEntry &moved = b->slots[size_t(s - slots)];
    moved = b->slots[size_t(s)];
    moved.firstUnit = int16_t(moved.firstUnit - units);
    // Blanked and not emptied, because the moved entry now holds the blocks.
    b->slots[size_t(s)] = UICacheEntry{};
  }
  b->lastUsed = int16_t(last - slots);
  // The moved entries' definitions point at their entries.
  for (int s = firstSlot; s <= b->lastUsed; ++s) {
    UICacheEntry &e = b->slots[size_t(s)];
    for (int i = 0; i < e.fieldCount; ++i) FMFieldOf(b, e, i)->entry = &e;
  }
}

// Returns the slot index of the first match, or -1 if nothing matched or the kind is unknown.
int FMCacheFreeObject(FormBuffer *b, uint32_t object, int kind) {
  if (kind != FM_KIND_FORM && kind != FM_KIND_DISPLAY) return -1;
  // The open display is closed while its definitions still exist.
  if (object == b->currentDisplay && object != 0) {
    FMCloseInstance(true);
    b->currentDisplay = 0;
    b->open = 0;
  }
  int first = -1;
  // The owner is passed by value, because the slot it was read from may be freed during the walk.
  auto freeOwnedBy = [&](uint32_t owner) {
    for (int s = 0; s <= b->lastUsed;) {
      UICacheEntry &e = b->slots[size_t(s)];
      if (e.owner == owner) {
        if (first < 0) first = s;
        // The index is not advanced here: the next entry has moved into this place.
        FMCacheEntryFree(b, e.firstUnit, FMUnitsFor(e.fieldCount), s, 1);
      } else {
        ++s;
      }
    }
  };
  if (kind == FM_KIND_DISPLAY) {
    freeOwnedBy(object);
    return first;
  }
  for (int s = 0; s <= b->lastUsed;) {
    UICacheEntry &e = b->slots[size_t(s)];
    if (e.object != object) {
      ++s;
      continue;
    }
    if (first < 0) first = s;
    if (e.owner == e.object) {
      FMCacheEntryFree(b, e.firstUnit, FMUnitsFor(e.fieldCount), s, 1);
    } else {
      // A component of a display: the whole display goes.
      freeOwnedBy(e.owner);
      // The walk starts again, since entries before this slot may have gone and shifted the rest.
      s = 0;
    }
  }
  return first;
}

int16_t FMCacheEvict(FormBuffer *b, int size, int mode, uint32_t object, int kind) {
  int target = 0;
  uint8_t inUse = 0;  // the lowest state a walk stops at (0: none stops it)
  switch (mode) {
    case FM_EVICT_OBJECT:
      // Object 0 means no single object: every entry goes, whatever its state. For a given object
      // the result depends only on whether the kind is known, not on whether something was found.
      if (object != 0) {
        const bool known = kind == FM_KIND_FORM || kind == FM_KIND_DISPLAY;
        FMCacheFreeObject(b, object, kind);
        const int16_t rc = known ? int16_t(0) : int16_t(-1);
        for (size_t s = size_t(b->lastUsed + 1); s < b->slots.size(); ++s) emptySlot(&b->slots[s]);
        return rc;
      }
      target = usedUnits(b);
      b->currentDisplay = 0;
      break;
    case FM_EVICT_ROOM: {
      int needed = FMUnitsFor(size);
      int remaining = int(b->units.size()) - b->nextFreeUnit;
      // Nothing is evicted while a slot is free and more units remain than needed; an exact fit
      // still evicts.
      if (needed < remaining && b->lastUsed < int(b->slots.size()) - 1) return 0;
      target = needed;
      inUse = 1;
      break;
    }
    case FM_EVICT_ALL:
      // A single cached entry is kept.
      if (b->lastUsed <= 0) return 0;
      target = usedUnits(b);
      inUse = 1;
      break;
    case FM_EVICT_UNPINNED:
      target = usedUnits(b);
      // Entries of the current level may go too; those pushed to state 2 or higher stop the walk.
      inUse = 2;
      b->currentDisplay = 0;
      break;
    default:
      return 0;
  }
  int slots = 0, sum = 0;
  for (int s = 0; s <= b->lastUsed && sum < target; ++s) {
    const UICacheEntry &e = b->slots[size_t(s)];
    // The walk starts at the first slot and ends at the first entry in use, so cached entries
    // behind it stay and less than the target may be freed. FMTakeSlot therefore checks the room
    // again.
    if (inUse && e.state >= inUse) break;
    sum += FMUnitsFor(e.fieldCount);
    ++slots;
  }
  if (slots) FMCacheEntryFree(b, 0, std::min(usedUnits(b), sum), 0, slots);
  for (size_t s = size_t(b->lastUsed + 1); s < b->slots.size(); ++s) emptySlot(&b->slots[s]);
  return 0;
}

// Ends the use of the current level's entries but keeps their definitions and values cached; only
// the attached code is dropped.
void FMReleaseLevel(FormBuffer *b, bool withRepetitions) {
  for (int s = 0; s <= b->lastUsed; ++s) {
    UICacheEntry &e = b->slots[size_t(s)];
    if (e.state != FM_STATE_CURRENT) continue;
    MEMFree(e.eventCode);
    e.eventCode = nullptr;
    e.codeAttached = e.codeFollowUp = e.codeMarked = 0;
    e.state = FM_STATE_CACHED;
    if (withRepetitions) e.down = e.across = 0;
  }
}

// Entries in use move one level outward, which shelters them from eviction, while cached ones stay
// as they are.
void FMPushLevelSlots(FormBuffer *b) {
  for (int s = 0; s <= b->lastUsed; ++s)
    if (b->slots[size_t(s)].state > 0) ++b->slots[size_t(s)].state;
  b->currentDisplay = 0;
  ++b->level;
}

// Reverses FMPushLevelSlots. Entries still current are skipped, so the inner level should be
// released first or both levels end up current together. The display is taken from the owner of
// the entries that return, and the result tells whether there were any.
bool FMPopLevelSlots(FormBuffer *b, void (*reregister)(UICacheEntry *)) {
  bool current = false;
  for (int s = 0; s <= b->lastUsed; ++s) {
    UICacheEntry &e = b->slots[size_t(s)];
    if (e.state <= FM_STATE_CURRENT) continue;
    if (--e.state == FM_STATE_CURRENT) {
      b->currentDisplay = e.owner;
      current = true;
      if (reregister) reregister(&e);
    }
  }
  if (b->level > 1) --b->level;
  return current;
}

void FMInitValues(FormBuffer *b, UICacheEntry *e) {
  // The buffer holds two copies of the values, each with one record per occurrence. With record
  // length 10 and 3 occurrences, a field at offset 4 has its marker at byte 4 and its text at 5,
  // the second occurrence's text at 15, and the second copy starts at 35.
  const uint32_t half = uint32_t(e->recordLength) * uint32_t(e->occurrences);
  for (int i = 0; i < e->fieldCount; ++i) {
    FieldDefinition *d = FMFieldOf(b, *e, i);
    d->entry = e;
    if (d->valueOffset < 0) {
      d->value = d->value2 = nullptr;
      continue;
    }
    d->value = e->values + d->valueOffset + 1;
    d->value2 = d->value + half;
    const int width = BYTGet16LE(d->record + CFR_LENGTH);
    // A default longer than the field is cut to its width.
    const int fill = std::min<int>(width, d->defaultText.length);
    for (int o = 0; o < e->occurrences; ++o) {
      for (uint8_t *v : {d->value, d->value2}) {
        uint8_t *at = v + uint32_t(o) * e->recordLength;
        at[-1] = d->defaultText.length > 0 ? kMarkerDefault : kMarkerEmpty;
        std::memset(at, ' ', size_t(width));
        if (fill > 0) std::memcpy(at, d->defaultText.text, size_t(fill));
      }
    }
  }
}

void FMAllocValues(FormBuffer *b, UICacheEntry *e) {
  MEMFree(e->values);
  e->values = nullptr;  // a shortage below unwinds with no stale pointer left
  // Room for at least one occurrence is kept, and the extra byte allows for the marker that shifts
  // each text by one: 10 by 3 gives 61 bytes.
  e->valueLength = uint32_t(e->recordLength) * uint32_t(std::max<int16_t>(e->occurrences, 1)) * 2 + 1;
  e->values = static_cast<uint8_t *>(MEMAlloc(e->valueLength));
  std::memset(e->values, ' ', e->valueLength);
  FMInitValues(b, e);
}

// The list must already be sorted. Equal numbers keep their order of arrival: a new 2 in 1, 2, 2,
// 5 goes before the 5.
void FMInsertByTabOrder(std::vector<UICacheEntry *> &list, UICacheEntry *entry) {
  auto at = std::upper_bound(list.begin(), list.end(), entry, [](const UICacheEntry *a, const UICacheEntry *c) {
    return a->tabNumber < c->tabNumber;
  });
  list.insert(at, entry);
}

void FMLocaliseMask(char *text, int length, int kind, bool framed) {
  // The string is indexed up to 8, so it needs at least nine characters.
  const char *m = LNGMaskCharacters();
  enum { kMonth = 0, kDay = 1, kYear = 2, kThousands = 3, kDecimal = 4, kCurrency = 7, kPlaceholder = 8 };
  for (int i = 0; i < length; ++i) {
    char &c = text[i];
    switch (kind) {
      case FM_MASK_TEXT:
      case FM_MASK_OTHER:
        if (c == '?') c = m[kPlaceholder];
        break;
      // Each character is replaced at most once, so swapped separators do not collide: where the
      // thousands mark is a period and the decimal mark a comma, #,###.## becomes #.###,##. Framed
      // masks keep their separators.
      case FM_MASK_NUMBER:
        if (c == '$') c = m[kCurrency];
        else if (!framed && c == ',') c = m[kThousands];
        else if (!framed && c == '.') c = m[kDecimal];
        break;
      case FM_MASK_DATE:
        if (c == 'M') c = m[kMonth];
        else if (c == 'D') c = m[kDay];
        else if (c == 'Y') c = m[kYear];
        break;
      default:
        break;
    }
  }
}

// Uses the twips only if both are given and either twips are switched on or the cell geometry is
// missing. With neither twips nor cells the result is 1, 1 and an error; with cells alone it is
// FM_TWIP_NONE and 0.
int16_t FMTwipPosition(int, int, int32_t twipRow, int32_t twipColumn, int32_t *x, int32_t *y, bool geometryMissing,
                       bool twipDimensions) {
  if (twipRow != FM_TWIP_NONE && twipColumn != FM_TWIP_NONE && (twipDimensions || geometryMissing)) {
    *x = twipRow;
    *y = twipColumn;
    return 0;
  }
  if (geometryMissing) {
    *x = 1;
    *y = 1;
    return FM_ERR_NO_CELLS;
  }
  *x = *y = FM_TWIP_NONE;
  return 0;
}

// Moves the entries with the lowest state to the front, where FMCacheEvict begins, so that cached
// entries are no longer held back by one in use. States 1, 0, 2, 0 give the slot order 1, 3, 0, 2;
// the stable sort keeps older entries first among equals.
void FMCompactCache(FormBuffer *b) {
  const int n = b->lastUsed + 1;
  if (n <= 1) return;
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return b->slots[size_t(x)].state < b->slots[size_t(y)].state; });
  std::vector<UICacheEntry> slots;
  std::vector<DefinitionUnit *> units;
  slots.reserve(size_t(n));
  for (int idx : order) {
    UICacheEntry e = b->slots[size_t(idx)];
    const int count = FMUnitsFor(e.fieldCount);
    const int16_t first = int16_t(units.size());
    // The unit pointers follow their slot, so the runs are again in slot order without gaps, and
    // the counters need no change.
    for (int u = 0; u < count; ++u) units.push_back(b->units[size_t(e.firstUnit + u)]);
    e.firstUnit = first;
    slots.push_back(e);
  }
  std::copy(units.begin(), units.end(), b->units.begin());
  std::copy(slots.begin(), slots.end(), b->slots.begin());
  // The entries have changed places, so every definition is pointed at its new slot.
  for (int s = 0; s < n; ++s) {
    UICacheEntry &e = b->slots[size_t(s)];
    for (int i = 0; i < e.fieldCount; ++i) FMFieldOf(b, e, i)->entry = &e;
  }
}
