// The canvas of the painter as a built display: the form-open statement of
// the painter forms and fields that an operation shows, run through the
// forms run time, and the loader that turns its nodes into the run time's
// field definitions.
#pragma once
#include <cstdint>
#include <vector>

#include "forms/cache/form_buffer.h"
#include "runtime/memory/tree_pool.h"

// What an operation shows and how (see the painter commands): '1' the live
// forms but the canvas, '3' the forms being restored, '4' and '5' the
// canvas, '8' the forms in state 'E' at 1, 1, the others the live forms.
struct MOBCanvasRequest {
  uint8_t colour1 = 0, colour2 = 0;
  bool redisplay = false;
  int rowOffset = 0, columnOffset = 0;
  char operation = '1';
  // Operation '7' during a stretch: the slot of the field stretched (-1
  // none), drawn as one highlighted blank segment over its cells.
  int stretchSlot = -1;
};
// Builds the form-open statement of the operation and runs it (the pool
// mark set back afterwards). *forms is the number of forms taken; *slot
// the field slot that operations '5' and '8' give back (-1 none). 0, 3601
// or the runner's code; operation '3' without forms runs nothing.
int16_t MOBShowCanvas(const MOBCanvasRequest &request, int *forms, int *slot);
// The forms run time's loader of a built display (installed by vakrun's
// start of the run time, and by tests).
int16_t MOBLoadBuiltDisplay(FormBuffer *buffer, TreePoolHandle statement, std::vector<UICacheEntry *> &list);
