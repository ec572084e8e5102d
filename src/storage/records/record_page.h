// Layout of a record page (one block of a record sub-file) and the work done
// inside one page: checking a page read from disk, initialising an empty
// page, placing a fragment below the low mark, removing a fragment with
// compaction, and reading slot entries and continuation links.
//
// Offsets of fragments and of the low mark count from byte 18, the start of
// the slot directory; fragments are stored from the end of the block down.
#pragma once
#include <cstdint>

#include "runtime/values/bytes.h"
#include "storage/records/record_address.h"

enum : int {
  RP_OWNER = 0,      // int16 sub-file number 0..19
  RP_COUNTER = 2,    // int16 write counter
  RP_PREV = 4,       // int32 previous page, -1 first
  RP_NEXT = 8,       // int32 next page, -1 last
  RP_LOW = 12,       // int16 low mark; RP_EMPTY_LOW when empty, -1 while being rewritten
  RP_DIR_SIZE = 14,  // int16 bytes of the slot directory (6 x slots)
  RP_SLOTS = 16,     // int16 number of slots
  RP_DIR = 18,       // slot directory; fragment offsets count from here
  RP_EMPTY_LOW = 1006,
  RP_SLOT_SIZE = 6,
  RP_LINK_SIZE = 8,
  RP_RESERVE = 204,  // a new record's first fragment needs this much room unless it fits whole
};

// Slot flags.
enum : uint8_t { RP_FIRST = 1, RP_CONTINUED = 2 };

struct RecordSlot {
  int16_t offset;  // from byte 18; -1 = free
  int16_t length;  // bytes including a continuation link
  uint8_t flags;   // RP_FIRST, RP_CONTINUED
};

// The readers of a page's header and slots are inlined: a scan reads them
// at every record.
inline int16_t RPOwner(const uint8_t *page) { return BYTGet16LE(page + RP_OWNER); }
inline int32_t RPPrev(const uint8_t *page) { return BYTGet32LE(page + RP_PREV); }
inline int32_t RPNext(const uint8_t *page) { return BYTGet32LE(page + RP_NEXT); }
inline int16_t RPLow(const uint8_t *page) { return BYTGet16LE(page + RP_LOW); }
inline int16_t RPDirSize(const uint8_t *page) { return BYTGet16LE(page + RP_DIR_SIZE); }
inline int16_t RPSlotCount(const uint8_t *page) { return BYTGet16LE(page + RP_SLOTS); }
void RPSetPrev(uint8_t *page, int32_t block);
void RPSetNext(uint8_t *page, int32_t block);
void RPSetLow(uint8_t *page, int16_t low);
inline RecordSlot RPSlot(const uint8_t *page, int slot) {
  const uint8_t *p = page + RP_DIR + RP_SLOT_SIZE * slot;
  return RecordSlot{BYTGet16LE(p), BYTGet16LE(p + 2), p[4]};
}
void RPSetSlot(uint8_t *page, int slot, const RecordSlot &entry);
// The bytes of a fragment (link included) at its offset.
inline uint8_t *RPFragment(uint8_t *page, const RecordSlot &entry) { return page + RP_DIR + entry.offset; }
inline const uint8_t *RPFragment(const uint8_t *page, const RecordSlot &entry) {
  return page + RP_DIR + entry.offset;
}
// Free space of the page for a new record: low mark - (directory size + 6).
int RPFreeForNewSlot(const uint8_t *page);
// True when no slot holds a fragment.
bool RPIsEmpty(const uint8_t *page);

// Makes the block an empty page of the sub-file (the write counter stays).
void RPInitPage(uint8_t *page, int16_t subfile, int32_t prev, int32_t next);

// 0 when the page's header and every used slot lie inside the block and
// agree with each other, else 2002. A page being rewritten (low mark -1)
// passes when its slots do.
int16_t RPCheckPage(const uint8_t *page);

// Places one fragment of *remaining bytes at *data into the page. target -1
// takes a new slot at the end of the directory, else the existing slot is
// refilled. firstOfNew marks the first fragment of a new record, which is
// refused (result 1) when it does not fit whole and the free space is below
// the reserve; any fragment is refused when it neither fits whole nor leaves
// room for a link and one data byte. When the rest does not fit, the
// fragment fills the free space: an 8-byte link (block -1, slot -1) and as
// much data as fits; *linkOffset then gets the link's offset in the block
// (else -1). *data and *remaining advance past the placed data; *slot gets
// the slot used. Result 0 placed, 1 refused.
int RPPutFragment(uint8_t *page, const uint8_t **data, int *remaining, int target, bool firstOfNew, int *slot,
                  int *linkOffset);
// Puts a fragment of exactly `length` bytes (link included when continued)
// into an existing, free-offset slot below the low mark; the caller checked
// the room. Returns the fragment's bytes.
uint8_t *RPPlaceInSlot(uint8_t *page, int slot, int length, uint8_t flags);
// Removes the slot's fragment: the fragments below it move up by its length,
// the low mark rises, the slot's offset becomes -1 (its length stays).
void RPRemoveFragment(uint8_t *page, int slot);
