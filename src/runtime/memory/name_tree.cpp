// The name tree (see name_tree.h). The tree is not balanced, so names
// inserted in order form a list: every walk is a loop, never a recursion.
#include "runtime/memory/name_tree.h"

#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"

// The name as it is stored: at most 18 characters.
static void cutName(const char *name, char out[SYM_NAME_MAX + 1]) {
  UTCopyBounded(name != nullptr ? name : "", out, SYM_NAME_MAX + 1);
}

static void *copyBlock(const void *data, int length) {
  if (data == nullptr) return nullptr;
  size_t n = length > 0 ? size_t(length) : 0;
  void *p = MEMAlloc(n > 0 ? n : 1);
  if (p != nullptr && n > 0) std::memcpy(p, data, n);
  return p;
}

int16_t SYMInsert(NameTree *root, const char *name, uint8_t kind, uint32_t value, const void *data1,
                  int length1, const void *data2, int length2, int raiseDuplicate, NameTreeNode **node) {
  char key[SYM_NAME_MAX + 1];
  cutName(name, key);
  NameTreeNode **place = root;
  while (*place != nullptr) {
    int order = UTCompareNoCaseZ(key, (*place)->name);
    if (order == 1) {
      if (node != nullptr) *node = *place;
      if (raiseDuplicate) {
        ERRPushText(ERR_SLOT_VALUE, key);
        ERRRaise(EC_NAME_DEFINED);
      }
      return EC_NAME_DEFINED;
    }
    place = order == 2 ? &(*place)->left : &(*place)->right;
  }
  auto *n = static_cast<NameTreeNode *>(MEMAlloc(sizeof(NameTreeNode)));
  void *p1 = n != nullptr ? copyBlock(data1, length1) : nullptr;
  void *p2 = n != nullptr ? copyBlock(data2, length2) : nullptr;
  if (n == nullptr || (data1 != nullptr && p1 == nullptr) || (data2 != nullptr && p2 == nullptr)) {
    MEMFree(p1);
    MEMFree(p2);
    MEMFree(n);
    if (node != nullptr) *node = nullptr;
    ERRRaise(EC_NO_NAME_MEMORY);
    return EC_NO_NAME_MEMORY;
  }
  n->kind = kind;
  std::memcpy(n->name, key, sizeof key);
  n->value = value;
  n->payload1 = p1;
  n->payload2 = p2;
  n->left = nullptr;
  n->right = nullptr;
  *place = n;
  if (node != nullptr) *node = n;
  return 0;
}

int16_t SYMFind(const char *name, NameTree root, NameTreeNode **node) {
  char key[SYM_NAME_MAX + 1];
  cutName(name, key);
  NameTreeNode *n = root;
  while (n != nullptr) {
    int order = UTCompareNoCaseZ(key, n->name);
    if (order == 1) break;
    n = order == 2 ? n->left : n->right;
  }
  if (node != nullptr) *node = n;
  return n != nullptr ? 0 : 4201;
}

void SYMFreeNode(NameTreeNode *node) {
  // Rotating each left child up until a node has none, then freeing that node
  // and going on with its right subtree, frees every node once without a
  // stack or recursion (a degenerate tree can be very deep).
  while (node != nullptr) {
    if (node->left != nullptr) {
      NameTreeNode *l = node->left;
      node->left = l->right;
      l->right = node;
      node = l;
      continue;
    }
    NameTreeNode *next = node->right;
    MEMFree(node->payload1);
    MEMFree(node->payload2);
    MEMFree(node);
    node = next;
  }
}

void SYMFreeTree(NameTree *root) {
  if (root == nullptr) return;
  SYMFreeNode(*root);
  *root = nullptr;
}
