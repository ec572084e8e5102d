// The run time's own operations between its files (see run_time.h).
#pragma once
#include <cstdint>

#include "interpreter/compiled/run_time.h"

// Copies the tree of a statement entry into the tree pool (pages 0 to its
// front page, the fronts as they stood when it was compiled) and gives its
// statement handle; 0, 9330 for an entry whose bytes or handle lie outside
// the code area, or the pool's error.
int16_t RTLoadTree(const RTFrame &f, const uint8_t *entry, TreePoolHandle *statement);
// Loads a statement entry (type 15 or 16) and runs it; the outcome is saved
// for the next instruction. 0, 5003, 5006 or the load's error.
int16_t RTLoadStatement(RTFrame &f, const uint8_t *entry, int type);
// Runs the control node {code, 511} with the saved error and class; 0 or 5003.
int16_t RTRunControlNode(int16_t code);
// "[rt-%d] %s %s - %s compiled procedure." on the trace channel with the
// depth and the frame's trace name.
void RTTraceLine(const RTFrame &f, const char *arrow, const char *what);
