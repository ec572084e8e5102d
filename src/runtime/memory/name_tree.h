// The name tree: an unbalanced binary search tree of names of up to 18
// characters, compared without regard to case, each with a kind, a 32-bit
// value and up to two private copies of caller data (local names and labels
// of a running program, among others).
#pragma once
#include <cstdint>

constexpr int SYM_NAME_MAX = 18;

struct NameTreeNode {
  uint8_t kind;
  char name[SYM_NAME_MAX + 1];  // cut to 18 characters, NUL-terminated
  uint32_t value;
  void *payload1;  // the node's own copy of the first data block, or null
  void *payload2;  // the node's own copy of the second data block, or null
  NameTreeNode *left;   // names that order before this one
  NameTreeNode *right;  // names that order after it
};

// A tree is the address of its root node (null: empty).
using NameTree = NameTreeNode *;

// Inserts a new node: 0 with the node; 4204 when the name is present (the
// existing node is given back; raised only when raiseDuplicate is set); 4200
// (raised, no node) when memory runs out. node may be null.
int16_t SYMInsert(NameTree *root, const char *name, uint8_t kind, uint32_t value, const void *data1,
                  int length1, const void *data2, int length2, int raiseDuplicate, NameTreeNode **node);
// 0 with the node, or 4201 (not raised) with null. The name is cut to 18
// characters as on insertion.
int16_t SYMFind(const char *name, NameTree root, NameTreeNode **node);
// Frees the node's subtree (the node and everything below it) with the payloads.
void SYMFreeNode(NameTreeNode *node);
// Frees the whole tree and sets the root to null.
void SYMFreeTree(NameTree *root);
