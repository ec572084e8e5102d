// The pointer list: a growable array of pointers (owned by the caller) with a
// built-in iteration cursor; it holds open forms, windows, fields, lock paths
// and similar sets of objects.
#pragma once
#include <cstdint>

struct PointerList {
  void **items;      // the entries (the list frees only this array)
  int16_t capacity;  // slots in the array
  int16_t count;     // entries in use
  int16_t step;      // slots added or removed at a time; at least 5
  int16_t added;     // entries added since the counter was last cleared
  int16_t removed;   // entries removed since the list was last emptied
  int16_t cursor;    // place of the iteration; -1 when none runs
};

// A new list with capacity and step both the given number, at least 5; null
// when memory runs out.
PointerList *PLCreate(int capacity);
// Frees the array and the list, not the entries (null: nothing).
void PLFree(PointerList *list);
// Appends: 1; 0 for no list or when the array cannot grow (nothing added).
int PLPush(PointerList *list, void *entry);
// Inserts before the entry at index, or appends when index equals the count:
// 1; 0 for an index outside 0..count, no list or no memory (nothing changes).
int PLInsertAt(PointerList *list, int index, void *entry);
// Removes the first occurrence of the pointer, if any.
void PLRemove(PointerList *list, void *entry);
// Removes and returns the entry at index; null when index is not below the count.
void *PLRemoveAt(PointerList *list, int index);
// Count and both counters to 0, cursor to -1; the array is kept.
void PLReset(PointerList *list);
// The count; 0 for no list.
int PLCount(const PointerList *list);
// The entry at index 0..count-1, else null.
void *PLItemAt(const PointerList *list, int index);
// Index of the first occurrence, or -1.
int PLIndexOf(const PointerList *list, const void *entry);
// Forward iteration: entry 0 (null for an empty list), then the next ones;
// null with the cursor -1 at the end or when no iteration runs.
void *PLFirst(PointerList *list);
void *PLNext(PointerList *list);
// Backward iteration from entry count-1 down to entry 0.
void *PLLast(PointerList *list);
void *PLPrev(PointerList *list);
// The growth step (shrink 0: capacity grows by step) or the shrink step
// (shrink 1: when step is below the capacity and the count below capacity
// minus step); 1 when the array is as wanted, 0 when it could not grow.
int PLResize(PointerList *list, int shrink);
