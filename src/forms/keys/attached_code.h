// Attached event code: statement 14 (FORM SET SCROLL rows form FROM set
// LET ...) attaches itself to a component form of the open display; the
// code runs at once, and again for every scroll of the form (statement
// 161, the input loop), filling the form's occurrences from the set for
// the direction and amount of the scroll kind.
//
// The attached code of a UICacheEntry (MEMAlloc'd, freed with the entry),
// little-endian: 0 u16 page count n | 2 u16 front of the statement region
// at the attachment | 4 u16 handle of the attaching statement | 6 u16 0 |
// then n pages, each: u16 length, then that many bytes of the page (page
// 0 from byte 24, after the statement context; the others whole up to
// the front).
//
// The executor's scroll node built for a run, 10 bytes: 0 14 | 2 511 |
// 4 the move (the attaching statement's NEXT node, its code and count set
// for the scroll) | 6 the occurrences | 8 the CHANGE that fills the form.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct UICacheEntry;

// Direction codes of the move (the position statements' codes).
enum : int16_t { FM_MOVE_NEXT = 0x32, FM_MOVE_PREVIOUS = 0x33, FM_MOVE_TOP = 0x34, FM_MOVE_BOTTOM = 0x35 };

// The direction and amount of a scroll kind over a component.
struct ScrollStep {
  int16_t direction = FM_MOVE_NEXT;
  int32_t amount = 0;
};
ScrollStep FMScrollStep(const UICacheEntry &entry, int kind);

// Statement 14: 3507 when the form is not a component at the current
// level, 3506 when its code cannot be kept; else the result of its run.
int16_t FMAttachEventCode(TreePoolHandle statement);
// Runs the attached code of every component at the current level that has
// some (object 0: all; else that object; attachedOnly: only those whose
// code also runs on such requests); kind 0 is the category of the last key
// of the input loop. The last non-zero result.
int16_t FMRunObjectCode(uint32_t object, int kind, bool attachedOnly, bool display, bool restore);
int16_t FMRunAttachedCode(UICacheEntry *entry, int kind, bool display, bool restore);
