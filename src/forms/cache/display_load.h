// Loading a display's component forms into the live buffer: the reuse of
// cached entries, the compaction, and the build of the run-time field
// definitions of a component from its compiled records (read through the
// executor's definition read, statement 42).
#pragma once
#include <cstdint>
#include <vector>

#include "forms/cache/form_buffer.h"
#include "runtime/memory/tree_pool.h"

constexpr uint16_t FM_EXPLICIT_GEOMETRY = 0x8000;

// One component record of a display (a form is its own one component).
struct FMComponent {
  uint32_t object = 0;
  uint16_t flags = 0;                   // its top bit: explicit geometry
  int16_t row = 0, column = 0, down = 1, across = 1, tabNumber = 0;
  char layout = 'R';
  int32_t twipRow = FM_TWIP_NONE, twipColumn = FM_TWIP_NONE;
  int16_t height = 0, width = 0;        // cells, 0 not given
  int32_t twipHeight = FM_TWIP_NONE, twipWidth = FM_TWIP_NONE;
  bool framedOnly = false;              // the form shows only in a framed window
  TreePoolHandle definition = TR_NULL_HANDLE;  // its record chain, or none (read by statement 42)
  bool loaded = false;
  bool explicitGeometry() const { return (flags & FM_EXPLICIT_GEOMETRY) != 0; }
};
// The components of the FDLoadForm chain (at most max + 1 are read).
std::vector<FMComponent> FMComponentsOf(TreePoolHandle first, int max);

// Loads every component into the buffer (reusing cached entries at state 0
// or 1) and lists the entries in tab order. 0 or the first error (the
// entries loaded so far stay, state 1).
int16_t FMLoadDisplay(FormBuffer *buffer, std::vector<FMComponent> &components, std::vector<UICacheEntry *> &list);
// Builds one component not cached, from its record chain (statement 42's
// answer: nodes {record handle, next}, the header first) or, without one,
// from the records statement 42 reads. 3501 when the records do not match
// the header's field count, 3502 when the units run out, 3523 for a form
// of explicit geometry that shows only in a framed window when the output
// window is not framed (its slot given back).
int16_t FMLoadComponent(FormBuffer *buffer, const FMComponent &component, UICacheEntry **out);

// The number of components whose field definitions were built (the reads
// of definitions; for tests).
int &FMDefinitionBuilds();
