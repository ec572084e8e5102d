// Relationship joins of a set description (OPTMarkRelationships): the join
// condition of each relationship item, kept until the order of its context
// is chosen.
#include "compiler/builders/set_contexts.h"
#include "compiler/optimizer/optimizer_state.h"

namespace {

std::vector<PendingJoin> pending;
bool partialJoin = false;

bool isRelationship(const DictObject *o) {
  return o && (o->kind == DD_KIND_RELATIONSHIP || o->kind == DD_KIND_RELATIONSHIP_FILE);
}

// The context whose item list begins with the item.
SetSpecContext *contextOf(TreePoolHandle firstItem, SetSpecContext *contexts) {
  int depth = GSSetSpecs().depth;
  for (int c = depth; c >= 0; --c)
    if (contexts[c].firstItem == firstItem) return &contexts[c];
  return nullptr;
}

}  // namespace

std::vector<PendingJoin> &OPTPendingJoins() { return pending; }
bool &OPTPartialJoin() { return partialJoin; }

TreePoolHandle OPTMarkRelationships(TreePoolHandle firstItem, SetSpecContext *contexts) {
  pending.clear();
  SetSpecContext *context = contextOf(firstItem, contexts);
  if (!context) return firstItem;
  for (TreePoolHandle h = firstItem; h != TR_NULL_HANDLE;) {
    SetItemRecord r;
    if (!GSGetItem(h, r)) break;
    if (isRelationship(r.resolved)) {
      PendingJoin join;
      join.context = GSContextNumber(context);
      if (GSRelationshipJoin(context, r.resolved, h, r.firstEntry, partialJoin, &join.condition, &join.positions))
        break;
      if (join.condition != TR_NULL_HANDLE) pending.push_back(join);
    }
    h = r.next;
  }
  return firstItem;
}
