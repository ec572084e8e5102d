// Outer-join bookkeeping of a statement: the table of (item, owner) pairs,
// the owners of the fields of outer-join comparisons with their nesting
// level and preserved flag, and the check of their order.
#include <algorithm>

#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/optimizer/optimizer.h"

namespace {

constexpr size_t kMaxPairs = 20;
constexpr int kArgName = 2;

struct OuterPair {
  TreePoolHandle item;
  int32_t owner;
};
struct OuterOwner {
  int32_t owner;
  int level;
  bool preserved;
};

// Both lists grow over a statement and are emptied only by OPTResetOuterJoins.
std::vector<OuterPair> pairs;
std::vector<OuterOwner> owners;

void pushOwnerName(int32_t id) {
  int16_t code = 0;
  DictObject *o = DIRFindById(nullptr, id, &code);
  ERRPushText(kArgName, o ? o->name : "");
}

int32_t fieldId(TreePoolHandle node) {
  FieldRefNode f;
  return NDLoad(node, f) == 0 ? f.objectId : 0;
}

}  // namespace

void OPTResetOuterJoins() {
  pairs.clear();
  owners.clear();
}

// Pairs beyond kMaxPairs are dropped without an error.
void OPTNoteOuterJoin(TreePoolHandle item, int32_t ownerId) {
  if (pairs.size() < kMaxPairs) pairs.push_back({item, ownerId});
}

// Takes the first preserved owner, in the order noted, that has a pair; null when there is none.
TreePoolHandle OPTOuterJoinItem() {
  for (const OuterOwner &o : owners)
    if (o.preserved)
      for (const OuterPair &p : pairs)
        if (p.owner == o.owner) return p.item;
  return TR_NULL_HANDLE;
}

int32_t OPTOuterFieldOwner(TreePoolHandle node) {
  int16_t kind = node == TR_NULL_HANDLE ? int16_t(-1) : NDWord(node, 0);
  if (kind != EK_FIELD && kind != EK_DOC_FIELD) return 0;
  FieldRefNode f;
  if (NDLoad(node, f) != 0) return 0;
  int16_t code = 0;
  DictObject *field = DIRFindById(nullptr, f.objectId, &code);
  return field ? field->owner : 0;
}

// Returns the id of the field, not of its owner, and 0 when node is no field with a known owner. A
// second preserved entry for one owner raises the error and is not stored, yet the field id still
// comes back.
int32_t OPTNoteOuterField(TreePoolHandle node, int level, bool preserved) {
  int32_t owner = OPTOuterFieldOwner(node);
  if (owner == 0) return 0;
  if (preserved)
    for (const OuterOwner &o : owners)
      if (o.owner == owner && o.preserved) {
        pushOwnerName(owner);
        ERRRaise(OPT_ERR_OUTER_TWICE);
        return fieldId(node);
      }
  owners.push_back({owner, level, preserved});
  return fieldId(node);
}

int16_t OPTCheckOuterOrder(std::vector<int32_t> *list) {
  list->clear();
  std::vector<OuterOwner> sorted = owners;
  // Deeper levels come first, and the stable sort keeps the noted order within a level: owners 7,
  // 8 and 9 at levels 1, 2 and 1 give 8, 7, 9.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const OuterOwner &a, const OuterOwner &b) { return a.level > b.level; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (std::find(list->begin(), list->end(), sorted[i].owner) == list->end()) list->push_back(sorted[i].owner);
    if (sorted[i].preserved) continue;
    // An owner listed as not preserved may not turn up as preserved later in the sorted order:
    // owner 7 unpreserved at level 2 and preserved at level 1 is an error.
    for (size_t j = i + 1; j < sorted.size(); ++j)
      if (sorted[j].owner == sorted[i].owner && sorted[j].preserved) {
        pushOwnerName(sorted[i].owner);
        ERRRaise(OPT_ERR_OUTER_ORDER);
        return OPT_ERR_OUTER_ORDER;
      }
  }
  return 0;
}
