// Work inside one record page: header and slot access, the page check,
// placing and removing fragments.
#include "storage/records/record_page.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

// Manages the bytes of a 1024-byte record page. The slot directory grows up from RP_DIR while
// fragments are placed downward from the end, and the low mark is the offset, counted from RP_DIR,
// where the fragment area begins. Placing a fragment lowers the mark and removing one closes the
// gap and raises it, so the free space stays in one piece between directory and mark. A new page
// needs RPInitPage first, and callers mark the block dirty themselves.
void RPSetPrev(uint8_t *page, int32_t block) { BYTPut32LE(page + RP_PREV, uint32_t(block)); }
void RPSetNext(uint8_t *page, int32_t block) { BYTPut32LE(page + RP_NEXT, uint32_t(block)); }
void RPSetLow(uint8_t *page, int16_t low) { BYTPut16LE(page + RP_LOW, uint16_t(low)); }

void RPSetSlot(uint8_t *page, int slot, const RecordSlot &entry) {
  uint8_t *p = page + RP_DIR + RP_SLOT_SIZE * slot;
  BYTPut16LE(p, uint16_t(entry.offset));
  BYTPut16LE(p + 2, uint16_t(entry.length));
  p[4] = entry.flags;
}

// Negative when not even the directory entry of a new slot would fit.
int RPFreeForNewSlot(const uint8_t *page) { return RPLow(page) - (RPDirSize(page) + RP_SLOT_SIZE); }

bool RPIsEmpty(const uint8_t *page) {
  const int n = RPSlotCount(page);
  // Removed fragments keep their slots with offset -1, so the slot count alone cannot tell.
  for (int i = 0; i < n; ++i)
    if (RPSlot(page, i).offset >= 0) return false;
  return true;
}

void RPInitPage(uint8_t *page, int16_t subfile, int32_t prev, int32_t next) {
  std::memset(page + RP_PREV, 0, 1024 - RP_PREV);
  BYTPut16LE(page + RP_OWNER, uint16_t(subfile));
  RPSetPrev(page, prev);
  RPSetNext(page, next);
  RPSetLow(page, RP_EMPTY_LOW);
  BYTPut16LE(page + RP_DIR_SIZE, 0);
  BYTPut16LE(page + RP_SLOTS, 0);
}

int16_t RPCheckPage(const uint8_t *page) {
  const int n = RPSlotCount(page);
  const int dir = RPDirSize(page);
  const int low = RPLow(page);
  // Checked before the loop, because the slot count decides how far the directory is read.
  if (n < 0 || dir != n * RP_SLOT_SIZE || dir > RP_EMPTY_LOW) return EC_BAD_RECORD_PAGE;
  if (low != -1 && (low < dir || low > RP_EMPTY_LOW)) return EC_BAD_RECORD_PAGE;
  const int floor = low == -1 ? dir : low;
  for (int i = 0; i < n; ++i) {
    RecordSlot s = RPSlot(page, i);
    if (s.offset == -1) continue;
    if (s.offset < floor || s.length < 0 || s.offset + s.length > RP_EMPTY_LOW) return EC_BAD_RECORD_PAGE;
    // A continued fragment begins with its link, which readers take without checking the length
    // again.
    if ((s.flags & RP_CONTINUED) && s.length < RP_LINK_SIZE) return EC_BAD_RECORD_PAGE;
  }
  return 0;
}

static void setHeader(uint8_t *page, int low, int dir, int slots) {
  RPSetLow(page, int16_t(low));
  BYTPut16LE(page + RP_DIR_SIZE, uint16_t(dir));
  BYTPut16LE(page + RP_SLOTS, uint16_t(slots));
}

// Returns 1 with the page and the caller's data untouched when the fragment cannot go here; target
// -1 asks for a new slot.
int RPPutFragment(uint8_t *page, const uint8_t **data, int *remaining, int target, bool firstOfNew, int *slot,
                  int *linkOffset) {
  *linkOffset = -1;
  const bool newSlot = target == -1;
  const int slots = RPSlotCount(page);
  const int index = newSlot ? slots : target;
  const int dir = RPDirSize(page) + (newSlot ? RP_SLOT_SIZE : 0);
  const int low = RPLow(page);
  const int free = low - dir;
  const bool whole = *remaining <= free;
  if (!whole && firstOfNew && free < RP_RESERVE) return 1;
  // A split fragment must carry at least one data byte behind its link, or the record would not
  // advance.
  if (!whole && free <= RP_LINK_SIZE) return 1;
  if (newSlot && index >= 32767) return 1;

  // A reused slot keeps its first-fragment mark; the continued mark is decided afresh below.
  uint8_t flags = newSlot ? 0 : uint8_t(RPSlot(page, index).flags & RP_FIRST);
  const int length = whole ? *remaining : free;
  const int offset = low - length;
  uint8_t *fragment = page + RP_DIR + offset;
  if (whole) {
    if (length) std::memcpy(fragment, *data, size_t(length));
    *data += length;
    *remaining = 0;
  } else {
    // With 100 bytes free and 250 remaining, the fragment takes all 100, the link included, and
    // the low mark meets the directory.
    const int placed = free - RP_LINK_SIZE;
    // The next fragment has no address yet; *linkOffset tells the caller where to write it later.
    RecordAddress none;
    none.TblockNum = -1;
    none.TOffset = -1;
    RAPut(fragment, none);
    std::memcpy(fragment + RP_LINK_SIZE, *data, size_t(placed));
    *data += placed;
    *remaining -= placed;
    flags |= RP_CONTINUED;
    *linkOffset = RP_DIR + offset;
  }
  RPSetSlot(page, index, RecordSlot{int16_t(offset), int16_t(length), flags});
  setHeader(page, offset, dir, newSlot ? slots + 1 : slots);
  *slot = index;
  return 0;
}

// Checks nothing: the caller must make sure that the length fits the free space, and fills the
// returned bytes itself.
uint8_t *RPPlaceInSlot(uint8_t *page, int slot, int length, uint8_t flags) {
  const int offset = RPLow(page) - length;
  RPSetSlot(page, slot, RecordSlot{int16_t(offset), int16_t(length), flags});
  RPSetLow(page, int16_t(offset));
  return page + RP_DIR + offset;
}

void RPRemoveFragment(uint8_t *page, int slot) {
  RecordSlot x = RPSlot(page, slot);
  if (x.offset < 0) return;
  const int o = x.offset, n = x.length, low = RPLow(page);
  const int count = RPSlotCount(page);
  if (n > 0) {
    // The bytes between the low mark and the fragment move up over it.
    if (o > low) std::memmove(page + RP_DIR + low + n, page + RP_DIR + low, size_t(o - low));
    // With low mark 400 and a fragment of 30 bytes at 420, the 20 bytes at 400 move to 430; a slot
    // at 400 becomes 430, and so does the low mark.
    for (int i = 0; i < count; ++i) {
      if (i == slot) continue;
      RecordSlot s = RPSlot(page, i);
      // A fragment below this one, or an empty one placed right at its start.
      if (s.offset >= 0 && (s.offset < o || (s.offset == o && s.length == 0))) {
        s.offset = int16_t(s.offset + n);
        RPSetSlot(page, i, s);
      }
    }
    RPSetLow(page, int16_t(low + n));
  }
  // The slot stays in the directory, so the other slot numbers, which are parts of record
  // addresses, remain valid.
  x.offset = -1;
  RPSetSlot(page, slot, x);
}
