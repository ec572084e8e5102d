// Tree utilities over conditions for the set builder and the planner: the
// field-reference test, the split of a condition into the part that
// depends on given set slots and the rest, the mirror of a comparison, the
// removal of one conjunct from an AND tree and the estimate of how well a
// condition restricts one slot through its index.
//
// A conjunct holding a node kind without a rule of its own here (result
// variables, argument numbers, name-tree references, computed fields and
// indirect operands) counts as depending on every set: a split never takes
// it out, so it is tested once every set is bound.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Whether the tree holds a field reference (kinds 2, 3) or a set-slot
// reference (10) anywhere.
bool CMPHasFieldRef(TreePoolHandle node);
// Whether the tree refers to the slot (a field or set-slot reference).
bool CMPRefersToSlot(TreePoolHandle node, int slot);
// Splits condition over the slots: *independent the part that does not
// depend on them, *dependent the part that does (each 511 when empty).
// 0, or 5002 when the pool is full (raised).
int16_t CMPSplitCondition(TreePoolHandle condition, const int16_t *slots, int count, TreePoolHandle *independent,
                          TreePoolHandle *dependent);
// A comparison whose right operand is a field reference of the slot gets
// its operands swapped and its direction turned; other nodes stay.
void CMPMirrorComparison(TreePoolHandle node, int slot);
// The condition without the conjunct (a node of its AND tree); an AND with
// one side removed is replaced by its other side. 511 when nothing is left.
TreePoolHandle CMPRemoveConjunct(TreePoolHandle condition, TreePoolHandle conjunct);
// AND of two conditions (either may be 511); 511 when the pool is full.
TreePoolHandle CMPAndConditions(TreePoolHandle a, TreePoolHandle b);

// The planner's selectivity factors of comparisons over indexed fields.
struct SelectivityFactors {
  float range = 0.5f;
  float between = 0.2f;
  float equality = 0.002f;
};

// Index access codes of CMPEstimateSelectivity.
enum : int16_t { CMP_ACCESS_NONE = -1, CMP_ACCESS_UNUSABLE = -2 };

struct SelectivityEstimate {
  int16_t access = CMP_ACCESS_NONE;      // the index number, or one of the codes above
  TreePoolHandle node = TR_NULL_HANDLE;  // the conjunct giving the access
  float selectivity = 1.0f;
};

// Whether the condition offers an index access to the set of the slot, and
// how selective it is; defaults are the planner's factors for a field
// whose own stored factor is exactly 1.0.
SelectivityEstimate CMPEstimateSelectivity(TreePoolHandle node, int slot, const SelectivityFactors &defaults);
