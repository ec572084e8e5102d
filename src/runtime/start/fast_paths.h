// The switch of the fast paths (record bytes carried through a sort, a
// sort in a total order merging many runs at a time, one page check per page,
// a scan's page and an index's node used again while the block layer's epoch
// stays, the kept roundings of a comparison's operands, a
// comparison's number constant converted once, expression nodes and set
// views decoded once per pool generation): on,
// unless the environment variable VAKSLOWPATHS is set when
// the process first asks. Each fast path gives the same output as the slow
// one; the tests run both and compare.
#pragma once

#include <cstdint>

// -1 until the process first asks, then 1 (on) or 0 (off); asked in every
// per-record loop, so the answer is kept here and read inline.
extern int8_t rtFastPathsState;
bool rtAskFastPaths();
inline bool RTFastPaths() { return rtFastPathsState >= 0 ? rtFastPathsState == 1 : rtAskFastPaths(); }
