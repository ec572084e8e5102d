// The sets of a definition being compiled (CMPAddSetItem): the objects a
// generated "! create$$" command names, in the order it names them.
#include "compiler/builders/set_contexts.h"
#include "runtime/errors/errors.h"
#include "compiler/optimizer/optimizer.h"

namespace {

constexpr int kArgName = 2, kArgSecond = 3;

// The names are pushed before the raise so that they are in place as its arguments. The constant
// -1 lets a caller return this call directly.
int refuse(int16_t code, const DictObject *first, const DictObject *second = nullptr) {
  ERRPushText(kArgName, first ? first->name : "");
  if (second) ERRPushText(kArgSecond, second->name);
  ERRRaise(code);
  return -1;
}

bool canStandInASet(int kind) {
  switch (kind) {
    case DD_KIND_ENTITY_SET:
    case DD_KIND_FORM:
    case DD_KIND_DOCUMENT:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_MENU:
    case DD_KIND_INCORE_ENTITY:
      return true;
    default:
      return false;
  }
}

}  // namespace

// A repeated object gets its old position back before the other tests run, so it raises nothing. A
// refused object leaves the context as it was, because the entry and lastItem are written last.
int CMPAddSetItem(DictObject *object, SetSpecContext *context) {
  if (!object || !context) return -1;
  SetTableEntry first;
  bool roleFirst = context->lastItem >= 0 && GSGetEntry(context, 0, first) && first.named &&
                   first.named->kind == DD_KIND_ROLE;
  // Entry 0 is passed over when it holds a role. Naming that role again is therefore no duplicate:
  // once resolved it reaches the kind test and is refused with 7787.
  for (int i = roleFirst ? 1 : 0; i <= context->lastItem; ++i) {
    SetTableEntry e;
    if (GSGetEntry(context, i, e) && e.named && e.named->id == object->id) return i;
  }
  int16_t code = 0;
  DictObject *resolved = OPTResolveRole(object, &code);
  if (!resolved) {
    ERRPushText(kArgName, object->name);
    ERRRaise(code);
    return -1;
  }
  int position = context->lastItem + 1;
  if (position > 0) {
    if (!canStandInASet(object->kind)) return refuse(GS_ERR_NOT_A_SET_ITEM, object);
    if (roleFirst && (!first.resolved || first.resolved->id != object->id))
      return refuse(GS_ERR_NOT_ROLE_OBJECT, object, first.named);
  }
  // Position 19 is the last that fits; with lastItem at 19 the new position is 20 and 7006 is
  // raised.
  if (position >= GS_MAX_ITEMS) {
    ERRRaise(GS_ERR_TOO_MANY_SETS);
    return -1;
  }
  SetTableEntry e;
  e.item = TR_NULL_HANDLE;
  e.named = object;
  e.resolved = position == 0 ? resolved : object;
  GSPutEntry(context, position, e);
  context->lastItem = int16_t(position);
  return position;
}
