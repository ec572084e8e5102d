// A checker of a whole B-tree index for tests and for checking files after
// a crash: every node reached from the header's root belongs to the index
// and fits its block, entries are in key and address order within and
// across nodes, no node below the root is empty, no node is reached twice, every block owned by the index is reached, and no node is on the
// file's free list.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/btree/btree.h"

struct BTCheckResult {
  std::string problem;             // empty when the tree is sound
  int64_t entries = 0;             // entries in the tree
  int height = 0;                  // levels of the deepest path
  std::vector<int32_t> nodes;      // blocks of the tree, in visiting order
  // The entries in order: key bytes followed by the stored address.
  std::vector<std::vector<uint8_t>> ordered;
};

// Checks the index open in handle; 0 with result->problem empty when sound,
// the code of a failed block read otherwise. keepEntries fills result->ordered.
int16_t BTCheckTree(BTHandle *handle, BTCheckResult *result, bool keepEntries = false);
