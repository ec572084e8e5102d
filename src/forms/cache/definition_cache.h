// The definition cache of a form buffer: slots and units, eviction, levels,
// the value buffers of the entries, tab order, mask localisation and twip
// positions.
#pragma once
#include <cstdint>
#include <vector>

#include "forms/cache/form_buffer.h"

// Eviction modes.
enum : int {
  FM_EVICT_OBJECT = 1,  // one object's entries (with an object), else everything
  FM_EVICT_ROOM = 2,    // room for n fields
  FM_EVICT_UNPINNED = 3,  // everything not pushed out (state 1 too)
  FM_EVICT_ALL = 4,     // release-all of the allocator's shortage
};
// Object kinds of a release request.
enum : int { FM_KIND_FORM = 11, FM_KIND_DISPLAY = 14, FM_KIND_MENU = 19 };

// The slot array and unit table of a new buffer (unit 0 allocated,
// nesting level 1); FMFreeBufferStorage gives back everything of them.
void FMInitBufferStorage(FormBuffer *buffer, int maxForms);
void FMFreeBufferStorage(FormBuffer *buffer);

// Takes the slot after the last used one for a component of fields field
// definitions after making room (mode 2), gives it its units (allocated on
// demand) and state 1. 3502 when the unit table cannot hold them (the slot
// stays empty), 3517 when no slot is left.
int16_t FMTakeSlot(FormBuffer *buffer, uint32_t object, int fields, UICacheEntry **out);
// Gives the last taken slot back (a load that failed before it was filled).
void FMGiveBackSlot(FormBuffer *buffer);

// The eviction of the definition cache (modes above); 0, or -1 for a
// release request of a kind other than form and display.
int16_t FMCacheEvict(FormBuffer *buffer, int size, int mode, uint32_t object, int kind);
// Frees the entries of one object (kind 11 or 14); the first matching slot, -1 none.
int FMCacheFreeObject(FormBuffer *buffer, uint32_t object, int kind);
// Frees slots [firstSlot, firstSlot + slots) with their units [firstUnit,
// firstUnit + units), closing both gaps.
void FMCacheEntryFree(FormBuffer *buffer, int firstUnit, int units, int firstSlot, int slots);
// Frees the allocated units of the range (bufHWM decreases).
void FMFreeSegments(FormBuffer *buffer, int firstUnit, int units);

// Every entry at state 1 drops its attached code and goes to state 0
// (withRepetitions: its repetitions become 0 too).
void FMReleaseLevel(FormBuffer *buffer, bool withRepetitions);
// The slot halves of the level statements: push moves every slot in use
// one level out; pop brings every slot above state 1 one level in and
// makes the owner of a slot reaching state 1 the current display again
// (registered again through reregister when given). Pop answers whether a
// display became current.
void FMPushLevelSlots(FormBuffer *buffer);
bool FMPopLevelSlots(FormBuffer *buffer, void (*reregister)(UICacheEntry *entry));

// The value buffer of an entry: allocated (record length x occurrences x 2
// + 1) and filled: per value-holding field a marker (1 default text, 2
// empty) and the field's width in bytes, in every occurrence and both
// halves; each definition's owner and value pointers set.
void FMAllocValues(FormBuffer *buffer, UICacheEntry *entry);
void FMInitValues(FormBuffer *buffer, UICacheEntry *entry);

// Inserts the entry into the list by tab number (after equal numbers).
void FMInsertByTabOrder(std::vector<UICacheEntry *> &list, UICacheEntry *entry);

// Mask kinds of FMLocaliseMask.
enum : int { FM_MASK_TEXT = 1, FM_MASK_NUMBER = 2, FM_MASK_DATE = 3, FM_MASK_OTHER = 4 };
// Replaces mask letters by the language file's mask characters: "?" the
// placeholder (kinds 1 and 4); "$" the currency, and outside framed
// windows "," and "." the thousands and decimal characters (kind 2); "M",
// "D" and "Y" the month, day and year letters (kind 3).
void FMLocaliseMask(char *text, int length, int kind, bool framed);
// The twip position of a component: the twip values when both are given
// and twip dimensions are on or the cell geometry is missing; else none,
// and 3530 (returned) with 1 and 1 when the cell geometry is missing.
int16_t FMTwipPosition(int row, int column, int32_t twipRow, int32_t twipColumn, int32_t *x, int32_t *y,
                       bool geometryMissing, bool twipDimensions);

// Reorders the slots so that states ascend (state 0 first) and moves the
// units after them in slot order (as pointers), keeping invariant 2.
void FMCompactCache(FormBuffer *buffer);
