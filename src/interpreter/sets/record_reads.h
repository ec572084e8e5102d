// The record bytes an expression reads: each field reference of the tree
// as the byte range of its item's record buffer it stands on (the state
// byte before the value, then the value). A sort uses them to carry only
// what the nodes after it read.
#pragma once
#include <vector>

#include "runtime/memory/tree_pool.h"

struct RecordRange {
  int item = 0;              // the set item whose record buffer is read
  int first = 0, end = 0;    // bytes [first, end) of that buffer
};

// Adds the ranges the tree reads to *ranges; false when the tree reads
// something that is not such a range (a whole record, a derived field, a
// document field, an indirect or deferred reference, a subquery, a tree
// deeper than the walk follows): then no subset of the records can stand
// for them. context is the set's slot context (XSContextOf).
bool XSRecordReads(TreePoolHandle expression, int context, std::vector<RecordRange> *ranges);
