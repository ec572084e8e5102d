// DIRSetMembers: what a generated "! create$$" command for a qualified
// object stores with it (its condition, and a relationship's sets).
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"

namespace {

// Stores a compiled expression in an object's descriptor and, for a relationship, appends its
// member ids to the role list. DIRSetMembers reads the descriptor for update, changes it through
// the two lists and writes it back. The first error is the one returned, even though later closing
// and writing still run.
constexpr int kForUpdate = 2;

bool isRelationship(const DictObject *o) {
  return o->kind == DD_KIND_RELATIONSHIP || o->kind == DD_KIND_RELATIONSHIP_FILE;
}

}  // namespace

bool DIRStoresExpression(const DictObject *o) {
  switch (o->kind) {
    case DD_KIND_FIELD:
    case DD_KIND_RELATIONSHIP:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_ROLE:
    case DD_KIND_VARIABLE:
      return true;
    default:
      return false;
  }
}

int16_t DIRSetMembers(DictObject *object, uint16_t expression, const int32_t *members, int count) {
  if (!object || !DIRStoresExpression(object)) return EC_NO_DESCRIPTOR;
  // Tested before the descriptor is read, so this exit leaves no slot marked for update.
  if (!DDHooks().storeExpression) return EC_SYNTAX;
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(object, kForUpdate, &code);
  if (!slot) return code;
  code = DDOpenRecordList(slot);
  if (code == 0) {
    code = DDHooks().storeExpression(slot, expression);
    int16_t closed = DDCloseRecordList(slot);
    if (code == 0) code = closed;
  }
  if (code == 0 && isRelationship(object)) {
    uint8_t *roles = slot->record + RD_ROLES;
    code = DDListOpen(slot, roles);
    for (int i = 0; code == 0 && i < count; ++i) code = DDListAppend(roles, members[i]);
    int16_t closed = DDListClose(roles);
    if (code == 0) code = closed;
    // The count grows with the appended ids: 2 stored and 3 new give 5.
    if (code == 0) BYTPut16LE(slot->record + RD_ROLE_COUNT, uint16_t(BYTGet16LE(slot->record + RD_ROLE_COUNT) + count));
  }
  // Runs after an error too, because writing is also what releases the slot.
  int16_t written = DIRWriteDescriptor(slot);
  return code ? code : written;
}
