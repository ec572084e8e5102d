// The compiler's session-wide tree of interned names.
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/string_utils.h"

namespace {
// Holds names in one binary tree ordered without regard to case, so spellings that differ just in
// case share the node entered first. Nodes stay at their address until DDFreeInternedNames empties
// the tree.
DDNameNode *root = nullptr;
}

DDNameNode *DDInternName(const char *name, int length, bool enter) {
  if (length < 0) length = int(std::strlen(name));
  DDNameNode *node = root, *last = nullptr;
  int side = 0;
  while (node) {
    int c = UTCompareNoCase(name, length, node->name, node->length);
    if (c == 1) return node;
    last = node;
    side = c;
    node = c == 3 ? node->higher : node->lower;
  }
  if (!enter) return nullptr;
  // Room for the fields up to the name, its characters and a NUL; a 5-letter name takes 6 bytes
  // after the offset.
  void *memory = ::operator new(offsetof(DDNameNode, name) + size_t(length) + 1, std::nothrow);
  if (!memory) {
    ERRRaise(EC_NO_DICTIONARY_MEMORY);
    return nullptr;
  }
  DDNameNode *n = new (memory) DDNameNode;
  n->length = int16_t(length);
  std::memcpy(n->name, name, size_t(length));
  n->name[length] = '\0';
  if (!last)
    root = n;
  else if (side == 3)
    last->higher = n;
  else
    last->lower = n;
  return n;
}

void DDFreeInternedNames() {
  // An explicit stack replaces recursion, since the tree is not rebalanced and may grow deep.
  std::vector<DDNameNode *> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    DDNameNode *n = stack.back();
    stack.pop_back();
    if (n->lower) stack.push_back(n->lower);
    if (n->higher) stack.push_back(n->higher);
    n->~DDNameNode();
    ::operator delete(n);
  }
  root = nullptr;
}
