// Relationship joins (GSRelationshipJoin): a relationship item's roles
// mapped to the sets of its context and its stored join condition loaded
// for them.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/stored_expressions.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "compiler/optimizer/optimizer.h"

namespace {

constexpr int kArgName = 2, kArgSecond = 3;

int16_t raiseNamed(int16_t code, const char *name, const char *second = nullptr) {
  ERRPushText(kArgName, name ? name : "");
  if (second) ERRPushText(kArgSecond, second);
  ERRRaise(code);
  return code;
}

// The ids of the relationship's role list and the count beside it.
int16_t roleIds(DictObject *relationship, std::vector<int32_t> *ids, int *count) {
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(relationship, 0, &code);
  if (!slot) return raiseNamed(code, relationship->name);
  *count = int16_t(BYTGet16LE(slot->record + RD_ROLE_COUNT));
  // The list is read from a copy: reading it may reuse the slot.
  uint8_t list[IDL_HEADER_SIZE];
  std::memcpy(list, slot->record + RD_ROLES, sizeof list);
  if (DDListCount(list) == 0) return 0;
  if ((code = DDListOpen(slot, list)) != 0) return raiseNamed(code, relationship->name);
  for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) ids->push_back(DDListValue(p));
  DDListClose(list);
  return code == EC_ID_LIST_END ? 0 : raiseNamed(code, relationship->name);
}

// The id a role stands for in this item: a bound set's (which must stand
// for the role's object, 7020), else its own.
int16_t boundId(DictObject *role, TreePoolHandle bindings, int32_t *id) {
  *id = role->id;
  for (TreePoolHandle b = bindings; b != TR_NULL_HANDLE;) {
    DictObject *name = nullptr, *set = nullptr;
    TreePoolHandle next = TR_NULL_HANDLE;
    if (!GSGetBinding(b, &name, &set, &next)) break;
    if (name && set && name->id == role->id) {
      int16_t code = 0;
      DictObject *target = OPTResolveRole(role, &code);
      DictObject *bound = OPTResolveRole(set, &code);
      if (!target || !bound || target->id != bound->id)
        return raiseNamed(GS_ERR_ROLE_BINDING, role->name, set->name);
      *id = set->id;
      return 0;
    }
    b = next;
  }
  return 0;
}

}  // namespace

int16_t GSRelationshipJoin(SetSpecContext *context, DictObject *relationship, TreePoolHandle item, int position,
                           bool partial, TreePoolHandle *condition, std::vector<int16_t> *positions) {
  *condition = TR_NULL_HANDLE;
  positions->clear();
  SetItemRecord record;
  if (!context || !relationship || !GSGetItem(item, record)) return 0;
  bool withData = relationship->kind == DD_KIND_RELATIONSHIP_FILE;
  std::vector<int32_t> ids;
  int count = 0;
  if (int16_t rc = roleIds(relationship, &ids, &count)) return rc;
  if (!withData && (count <= 0 || ids.empty())) return raiseNamed(GS_ERR_NO_ROLES, relationship->name);
  if (withData && context->firstItem == item && record.next == TR_NULL_HANDLE) return 0;

  // Each role matched to the table entries in order: by the named object,
  // else the resolved one.
  std::vector<int> matched;
  for (int32_t id : ids) {
    int16_t code = 0;
    DictObject *role = DIRFindById(nullptr, id, &code);
    if (!role || role->state != DD_PRESENT) return raiseNamed(GS_ERR_ROLE_GONE, relationship->name);
    int32_t wanted = 0;
    if (int16_t rc = boundId(role, record.bindings, &wanted)) return rc;
    int at = -1;
    for (int i = 0; i <= context->lastItem; ++i) {
      SetTableEntry e;
      if (!GSGetEntry(context, i, e)) continue;
      bool hit = (e.named && e.named->id == wanted) || (e.resolved && e.resolved->id == wanted);
      if (!hit) continue;
      if (at >= 0) return raiseNamed(GS_ERR_ROLE_TWICE, role->name, e.named ? e.named->name : "");
      at = i;
    }
    matched.push_back(at);
  }
  int found = 0;
  for (int at : matched) found += at >= 0 ? 1 : 0;
  if (found < int(matched.size())) {
    if (found == 0 && withData) return 0;
    if (found > 0 && withData && partial) return 0;
    return raiseNamed(GS_ERR_ROLE_UNMATCHED, relationship->name);
  }

  // The loading table: the roles' positions, then the item's own and the
  // given one (a stored slot of -1, a field of the relationship itself, is
  // the given position).
  std::vector<int16_t> table;
  for (int at : matched) table.push_back(int16_t(at));
  table.push_back(int16_t(withData ? record.firstEntry : position));
  table.push_back(int16_t(position));
  StoredBase base;
  base.context = GSContextNumber(context);
  base.position = position;
  base.positions = table.data();
  base.count = int(table.size());
  int16_t code = 0;
  *condition = GSLoadStoredExpression(GS_LOAD_RELATIONSHIP, relationship, base, &code);
  // The sets it connects: the roles' and, with data, its own.
  positions->assign(table.begin(), table.begin() + long(matched.size()));
  if (withData) positions->push_back(record.firstEntry);
  return code;
}
