// Loading a display's component forms into the live buffer: the reuse of
// cached entries, the compaction, and the build of the run-time field
// definitions of a component from its compiled records (read through the
// executor's definition read, statement 42).
#pragma once
#include <cstdint>
#include <vector>

#include "forms/cache/form_buffer.h"
#include "runtime/memory/tree_pool.h"

// One component record of a display (a form is its own one component).
struct FMComponent {
  uint32_t object = 0;
  int16_t row = 0, column = 0, down = 1, across = 1, tabNumber = 0;
  char layout = 'R';
  bool loaded = false;
};
// The components of the FDLoadForm chain (at most max + 1 are read).
std::vector<FMComponent> FMComponentsOf(TreePoolHandle first, int max);

// Loads every component into the buffer (reusing cached entries at state 0
// or 1) and lists the entries in tab order. 0 or the first error (the
// entries loaded so far stay, state 1).
int16_t FMLoadDisplay(FormBuffer *buffer, std::vector<FMComponent> &components, std::vector<UICacheEntry *> &list);
// Builds one component not cached. 3501 when the records read do not match
// the header's field count, 3502 when the units run out.
int16_t FMLoadComponent(FormBuffer *buffer, const FMComponent &component, UICacheEntry **out);

// The number of components whose field definitions were built (the reads
// of definitions; for tests).
int &FMDefinitionBuilds();
