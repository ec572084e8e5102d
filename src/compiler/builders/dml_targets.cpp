// The target tree of ADD and CHANGE and the check of an assignment's target
// (see dml_builders.h for the tree node's bytes).
#include <cstring>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "runtime/os/string_utils.h"

namespace {

constexpr int kArgName = 2;
// The null mode that makes GSAssignItem leave an assignment out unless the statement is a rewrite.
constexpr uint8_t kReadOnly = 3;
// These match the results of UTCompareNoCase, which compare passes on unchanged when the names
// differ.
constexpr int kEqual = 1, kLess = 2;

// The comparison of the field with the node: by name ignoring case, then
// by owner id (1 equal, 2 less, 3 greater).
int compare(const DictObject *field, const uint8_t *node) {
  int length = BYTGet16LE(node + GS_TARGET_LENGTH);
  int c = UTCompareNoCase(field->name, field->nameLength, reinterpret_cast<const char *>(node + GS_TARGET_NAME),
                          length);
  if (c != kEqual) return c;
  // The owner separates fields of the same name in different sets. With equal names, owner 7
  // against a node with owner 9 gives 2, less.
  int32_t owner = int32_t(BYTGet32LE(node + GS_TARGET_OWNER));
  return field->owner == owner ? kEqual : field->owner < owner ? kLess : 3;
}

}  // namespace

// One state for the whole process, created on the first call. It holds the target tree, the index
// update list and the rewrite switch, and callers change it through the reference.
DmlBuildState &GSDml() {
  static DmlBuildState state;
  return state;
}

// Only the root is forgotten; the nodes stay in the pool. Without this call, fields noted for an
// earlier statement would count as assigned twice.
void GSClearTargets() { GSDml().targets = TR_NULL_HANDLE; }

// Besides the match, the search reports where a new node belongs: parent is the last node passed
// and comparison the field's side of it. Both keep their start values for an empty tree.
TreePoolHandle GSFindTarget(DictObject *field, TreePoolHandle *parent, int *comparison) {
  *parent = TR_NULL_HANDLE;
  *comparison = 0;
  for (TreePoolHandle h = GSDml().targets; h != TR_NULL_HANDLE;) {
    const uint8_t *node = NDPeek(h, GS_TARGET_NODE_SIZE);
    if (!node) return TR_NULL_HANDLE;
    *comparison = compare(field, node);
    if (*comparison == kEqual) return h;
    *parent = h;
    // GSNoteTarget must pick the side by the same rule, or later searches would miss its nodes.
    h = BYTGetU16LE(node + (*comparison == kLess ? GS_TARGET_LEFT : GS_TARGET_RIGHT));
  }
  return TR_NULL_HANDLE;
}

// Adds the field to the tree, or reports through error that it is already there. It raises nothing
// itself; GSAssignItem pushes the field name and raises the code.
TreePoolHandle GSNoteTarget(DictObject *field, int16_t *error) {
  *error = 0;
  TreePoolHandle parent = TR_NULL_HANDLE;
  int comparison = 0;
  if (GSFindTarget(field, &parent, &comparison) != TR_NULL_HANDLE) {
    *error = GS_ERR_ASSIGNED_TWICE;
    return TR_NULL_HANDLE;
  }
  TreePool *pool = TRCurrentPool();
  // Region 2 is the persistent one, which CMPPersistPair uses for chain pairs too.
  TreePoolHandle h = TRAlloc(2, GS_TARGET_NODE_SIZE, &pool->front2);
  uint8_t *node = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, GS_TARGET_NODE_SIZE);
  if (!node) {
    *error = EC_NO_DICTIONARY_MEMORY;
    return TR_NULL_HANDLE;
  }
  // The name is cut to DD_NAME_MAX bytes, which leaves room for the zero byte written behind it.
  int length = field->nameLength > int(DD_NAME_MAX) ? int(DD_NAME_MAX) : int(field->nameLength);
  std::memcpy(node + GS_TARGET_NAME, field->name, size_t(length));
  node[GS_TARGET_NAME + length] = 0;
  BYTPut16LE(node + GS_TARGET_LENGTH, uint16_t(length));
  BYTPut32LE(node + GS_TARGET_OWNER, uint32_t(field->owner));
  BYTPut16LE(node + GS_TARGET_LEFT, TR_NULL_HANDLE);
  BYTPut16LE(node + GS_TARGET_RIGHT, TR_NULL_HANDLE);
  if (parent == TR_NULL_HANDLE) {
    GSDml().targets = h;
  } else if (uint8_t *p = NDPeek(parent, GS_TARGET_NODE_SIZE)) {
    // The comparison left by the failed search tells which link of the parent was empty.
    BYTPut16LE(p + (comparison == kLess ? GS_TARGET_LEFT : GS_TARGET_RIGHT), h);
  }
  return h;
}

// Puts an assignment at the head of the chain. In every case of refusal or error the old chain
// comes back, so the caller can go on with the next item. Targets that aren't fields are chained
// without a check.
TreePoolHandle GSAssignItem(TreePoolHandle assignment, DictObject *target, TreePoolHandle chain) {
  if (assignment == TR_NULL_HANDLE) return chain;
  if (target && target->kind == DD_KIND_FIELD) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(target, 0, &code);
    if (!s) {
      ERRRaise(code);
      return chain;
    }
    bool dropped = s->record[FD_VIRTUAL] != 0 || s->record[FD_NULL_MODE] == kReadOnly;
    // The assignment is left out silently and before it is noted, so a repeated one raises no
    // error either. In a rewrite it is noted and chained like the others.
    if (dropped && !GSDml().rewrite) return chain;
    if (GSNoteTarget(target, &code) == TR_NULL_HANDLE) {
      ERRPushText(kArgName, target->name);
      ERRRaise(code);
      return chain;
    }
  }
  TreePoolHandle pair = CMPPersistPair(assignment, chain);
  return pair == TR_NULL_HANDLE ? chain : pair;
}
