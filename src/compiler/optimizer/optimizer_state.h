// The planner's per-statement state, shared by its source files: the
// items of the context being planned with their own predicates and
// estimates, the join links, and the order found. Not for use outside the
// planner.
#pragma once
#include <cstdint>
#include <vector>

#include "compiler/builders/set_contexts.h"
#include "compiler/optimizer/optimizer.h"

struct OptItem {
  TreePoolHandle handle = TR_NULL_HANDLE;  // the set item record
  SetItemRecord record;
  DictObject *object = nullptr;
  TreePoolHandle own = TR_NULL_HANDLE;        // the item's own predicate
  TreePoolHandle indexPredicate = TR_NULL_HANDLE;
  float selectivity = 1.0f;
  int16_t indexField = CMP_ACCESS_NONE;
  bool onPath = false;
  std::vector<int> links;     // links leaving the item
  std::vector<int16_t> slots;  // its slots in the slot table
};

struct OptLink {
  TreePoolHandle handle = TR_NULL_HANDLE;  // its JoinLink record
  int from = 0, to = 0, reverse = 0;
  TreePoolHandle predicate = TR_NULL_HANDLE;
  TreePoolHandle indexPredicate = TR_NULL_HANDLE;
  float selectivity = 1.0f;
  int16_t indexField = CMP_ACCESS_NONE;
  bool visited = false;
};

// The join condition of one relationship item, waiting for the order of
// its context to be chosen.
struct PendingJoin {
  int context = 0;
  TreePoolHandle condition = TR_NULL_HANDLE;
  std::vector<int16_t> positions;  // the table positions of the sets it connects
};
std::vector<PendingJoin> &OPTPendingJoins();

struct OptimizerState {
  std::vector<OptItem> items;
  std::vector<OptLink> links;
  int context = 0;
  double bestCost = -1;
  int emitted = 0;  // steps emitted of the order
};
OptimizerState &OPTState();

// The item and link of handles, or null.
OptItem *OPTFindItem(TreePoolHandle handle);
OptLink *OPTFindLink(TreePoolHandle handle);
