// The pointer list (see pointer_list.h).
#include "runtime/memory/pointer_list.h"

#include <cstring>

#include "runtime/memory/allocator.h"

// Keeps pointers in one contiguous array that grows and shrinks by a step which itself adapts.
// Pushes and single removals go through PLInsertAt and PLRemoveAt, which shift the tail and call
// PLResize; the added and removed counts they keep decide when the step changes by 5. The one
// cursor in the list serves both directions, so a walk begun with PLFirst or PLLast replaces any
// other.
static constexpr int kMinStep = 5;

PointerList *PLCreate(int capacity) {
  if (capacity < kMinStep) capacity = kMinStep;
  if (capacity > INT16_MAX) capacity = INT16_MAX;
  auto *list = static_cast<PointerList *>(MEMAlloc(sizeof(PointerList)));
  if (list == nullptr) return nullptr;
  list->items = static_cast<void **>(MEMAlloc(sizeof(void *) * size_t(capacity)));
  if (list->items == nullptr) {
    MEMFree(list);
    return nullptr;
  }
  list->capacity = int16_t(capacity);
  list->count = 0;
  list->step = int16_t(capacity);
  list->added = 0;
  list->removed = 0;
  list->cursor = -1;
  return list;
}

void PLFree(PointerList *list) {
  if (list == nullptr) return;
  MEMFree(list->items);
  MEMFree(list);
}

int PLResize(PointerList *list, int shrink) {
  if (list == nullptr) return 0;
  if (!shrink) {
    int capacity = list->capacity + list->step;
    if (capacity > INT16_MAX) return 0;  // the count could not be held
    void *grown = MEMRealloc(list->items, sizeof(void *) * size_t(capacity));
    if (grown == nullptr) return 0;
    list->items = static_cast<void **>(grown);
    list->capacity = int16_t(capacity);
    // A list made with 5 slots grows to 10 at the sixth push; added is then 5, so the step becomes
    // 10 and the next growth gives 20 slots.
    if (list->added >= list->step && list->step <= INT16_MAX - 5) list->step = int16_t(list->step + 5);
    return 1;
  }
  // Shrinking needs the count strictly below the reduced capacity, so a free slot remains. With
  // capacity 20 and step 15, it waits until 4 entries are left, then keeps 5 slots.
  if (list->step >= list->capacity || list->count >= list->capacity - list->step) return 1;
  int capacity = list->capacity - list->step;
  void *shrunk = MEMRealloc(list->items, sizeof(void *) * size_t(capacity));
  if (shrunk == nullptr) return 1;  // the larger array stays usable
  list->items = static_cast<void **>(shrunk);
  list->capacity = int16_t(capacity);
  if (list->removed >= list->step) {
    list->step = int16_t(list->step - 5);
    if (list->step < kMinStep) list->step = kMinStep;
  }
  return 1;
}

int PLInsertAt(PointerList *list, int index, void *entry) {
  if (list == nullptr || index < 0 || index > list->count) return 0;
  // Growth comes before the shift, so a failed allocation leaves entries and count untouched.
  if (list->count >= list->capacity && !PLResize(list, 0)) return 0;
  std::memmove(list->items + index + 1, list->items + index, sizeof(void *) * size_t(list->count - index));
  list->items[index] = entry;
  list->count++;
  if (list->added < INT16_MAX) list->added++;
  return 1;
}

int PLPush(PointerList *list, void *entry) {
  if (list == nullptr) return 0;
  return PLInsertAt(list, list->count, entry);
}

void *PLRemoveAt(PointerList *list, int index) {
  if (list == nullptr || index < 0 || index >= list->count) return nullptr;
  void *entry = list->items[index];
  std::memmove(list->items + index, list->items + index + 1, sizeof(void *) * size_t(list->count - index - 1));
  list->count--;
  if (list->removed < INT16_MAX) list->removed++;
  PLResize(list, 1);
  return entry;
}

void PLRemove(PointerList *list, void *entry) {
  int index = PLIndexOf(list, entry);
  if (index >= 0) PLRemoveAt(list, index);
}

// Capacity and the adapted step survive, so a refill starts with the room already gained.
void PLReset(PointerList *list) {
  if (list == nullptr) return;
  list->count = 0;
  list->added = 0;
  list->removed = 0;
  list->cursor = -1;
}

int PLCount(const PointerList *list) { return list != nullptr ? list->count : 0; }

void *PLItemAt(const PointerList *list, int index) {
  if (list == nullptr || index < 0 || index >= list->count) return nullptr;
  return list->items[index];
}

int PLIndexOf(const PointerList *list, const void *entry) {
  if (list == nullptr) return -1;
  for (int i = 0; i < list->count; ++i)
    if (list->items[i] == entry) return i;
  return -1;
}

void *PLFirst(PointerList *list) {
  if (list == nullptr) return nullptr;
  // Starting a walk clears the count of additions, which delays the next increase of the step.
  list->added = 0;
  list->cursor = 0;
  return PLItemAt(list, 0);
}

void *PLNext(PointerList *list) {
  if (list == nullptr) return nullptr;
  if (list->cursor < 0 || list->cursor + 1 >= list->count) {
    list->cursor = -1;
    return nullptr;
  }
  return list->items[++list->cursor];
}

void *PLLast(PointerList *list) {
  if (list == nullptr) return nullptr;
  list->added = 0;
  list->cursor = int16_t(list->count - 1);
  return PLItemAt(list, list->count - 1);
}

void *PLPrev(PointerList *list) {
  if (list == nullptr) return nullptr;
  // The cursor may equal the count: with 3 entries and cursor 2, removing the last leaves count 2,
  // and the step down still returns entry 1.
  if (list->cursor <= 0 || list->cursor > list->count) {
    list->cursor = -1;
    return nullptr;
  }
  return list->items[--list->cursor];
}
