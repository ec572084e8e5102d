// Descriptor slots handed out in rotation, the sizes of descriptor records
// by kind, and the closing of a directory's sub-files.
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"

// Hands out a directory's descriptor slots, sizes descriptor records and closes the directory's
// files. DDAllocSlot goes round the slots in a circle and empties the one it takes through
// DDFreeSlot, so a slot keeps its content only until the circle returns, unless it is flagged for
// update. Kinds outside 0 to 21, or with size 0 in the table such as 15, give -1.
int DDRecordSize(int kind, int16_t *code) {
  static const int sizes[22] = {0, 0, 40, 40, 128, 84, 80, 80, 60, 44, 100, 20, 32, 40, 12, 0, 0, 44, 24, 20, 128, 0};
  int size = kind >= 0 && kind < 22 ? sizes[kind] : 0;
  if (size == 0) {
    if (code) *code = EC_NO_DESCRIPTOR;
    return -1;
  }
  if (code) *code = 0;
  return size;
}

void DDFreeSlot(DescriptorSlot *s) {
  // The object may already point to another slot, and that link must stay.
  if (s->object && s->object->slot == s) s->object->slot = nullptr;
  s->object = nullptr;
  s->entry = -1;
  s->kind = DD_SLOT_FREE;
  s->address = RecordAddress{};
  s->flags = 0;
}

DescriptorSlot *DDAllocSlot(DirEntry *e, int16_t *code) {
  int count = int(e->slots.size());
  for (int tries = 0; tries < count; ++tries) {
    int i = e->slotCursor % count;
    DescriptorSlot &s = e->slots[size_t(i)];
    // With 4 slots and the cursor at 3, slot 3 is tried and the cursor wraps to 0.
    e->slotCursor = int16_t((i + 1) % count);
    if (s.flags & DD_SLOT_FOR_UPDATE) continue;
    DDFreeSlot(&s);
    if (code) *code = 0;
    return &s;
  }
  if (code) *code = EC_NO_DESCRIPTOR_SLOT;
  return nullptr;
}

int16_t DDCloseDirectoryFiles(DirEntry *e) {
  int16_t first = 0;
  auto close = [&](ESFILE &f) {
    if (!f.pfcb) return;
    int16_t rc = EIOClose(&f);
    f.pfcb = nullptr;
    if (rc && !first) first = rc;
  };
  // For the session entry only the descriptor file is closed here.
  if (DIRPlaceOf(e) != DIRTable().order[DD_SESSION_ENTRY]) {
    close(e->headerFile);
    close(e->indexFile);
  }
  close(e->descriptorFile);
  return first;
}
