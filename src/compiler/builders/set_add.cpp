// Adding a named set to a set context (GSAddSet): the server number of its
// descriptor, a stored set expanded into its members, role bindings.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "compiler/builders/stored_expressions.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "compiler/optimizer/optimizer.h"
#include "runtime/os/string_utils.h"

namespace {

constexpr int kArgName = 2;
constexpr int kArgSecond = 3;

void raiseNamed(int16_t code, const char *name, const char *second = nullptr) {
  ERRPushText(kArgName, name ? name : "");
  if (second) ERRPushText(kArgSecond, second);
  ERRRaise(code);
}

bool serverSetMode() {
  int16_t mode = CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

// The server rule for an object read from its descriptor: a document of a
// server marks the statement; a server's dialect is loaded once.
int16_t noteServer(DictObject *object) {
  int server = GSObjectServer(object);
  if (server <= 1) return 0;
  SetSpecState &s = GSSetSpecs();
  if (object->kind == DD_KIND_DOCUMENT) s.serverDocument = true;
  if (!serverSetMode()) return 0;
  static bool loaded[256];
  if (!loaded[server]) {
    int16_t rc = CMPLoadDialect(server);
    if (rc) {
      ERRRaise(rc);
      return rc;
    }
    loaded[server] = true;
  }
  if (CMPSwitches().serverModeInterpret == 3 && !CMPIsAgentServer(server)) s.localProcessing = true;
  return 0;
}

// The role bindings: an entry whose object is a bound role takes the bound
// set, which must stand for the same object (7020 otherwise).
int16_t bind(SetTableEntry &entry, TreePoolHandle bindings) {
  for (TreePoolHandle b = bindings; b != TR_NULL_HANDLE;) {
    DictObject *role = nullptr, *set = nullptr;
    TreePoolHandle next = TR_NULL_HANDLE;
    if (!GSGetBinding(b, &role, &set, &next)) break;
    if (role && entry.named && role->id == entry.named->id) {
      int16_t code = 0;
      DictObject *target = set ? OPTResolveRole(set, &code) : nullptr;
      if (!target || target->id != entry.resolved->id) {
        raiseNamed(GS_ERR_ROLE_BINDING, role->name, set ? set->name : "");
        return GS_ERR_ROLE_BINDING;
      }
      entry.named = set;
      return 0;
    }
    b = next;
  }
  return 0;
}

// One more table entry of the context (7006 beyond 20).
int16_t addEntry(SetSpecContext *context, TreePoolHandle item, DictObject *named, DictObject *resolved,
                 TreePoolHandle bindings) {
  if (context->lastItem + 1 >= GS_MAX_ITEMS) {
    ERRRaise(GS_ERR_TOO_MANY_SETS);
    return GS_ERR_TOO_MANY_SETS;
  }
  SetTableEntry e;
  e.item = item;
  e.named = named;
  e.resolved = resolved;
  int16_t rc = bind(e, bindings);
  if (rc) return rc;
  ++context->lastItem;
  GSPutEntry(context, context->lastItem, e);
  return 0;
}

// The member entries of a stored set.
int16_t expandStoredSet(SetSpecContext *context, TreePoolHandle item, DictObject *set, TreePoolHandle bindings,
                        int mode, int16_t *count) {
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(set, 0, &code);
  if (!slot) {
    ERRRaise(code);
    return code;
  }
  SetSpecState &s = GSSetSpecs();
  uint8_t *d = slot->record;
  s.setFlags |= d[GS_SET_FLAGS];
  int server = d[GS_SET_SERVER];
  if (UTCompareNoCaseZ(set->name, GS_DEFAULT_SET) == 1) s.defaultServer = int16_t(server);
  if (server != 0) s.serverStatement = true;
  else s.localProcessing = true;
  // The list is read into memory first: reading a member may reuse the slot.
  uint8_t list[IDL_HEADER_SIZE];
  std::memcpy(list, d + GS_SET_MEMBERS, sizeof list);
  int32_t ids[GS_MAX_ITEMS + 1];
  int n = 0;
  code = DDListOpen(slot, list);
  if (code == 0) {
    for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) {
      if (n > GS_MAX_ITEMS) break;
      ids[n++] = DDListValue(p);
    }
    DDListClose(list);
  }
  for (int i = 0; i < n; ++i) {
    DictObject *member = DIRFindById(nullptr, ids[i], &code);
    if (!member || member->state != DD_PRESENT) {
      if (mode == GS_ADD_CURRENT) continue;
      raiseNamed(GS_ERR_MEMBER_MISSING, set->name);
      return GS_ERR_MEMBER_MISSING;
    }
    DictObject *resolved = OPTResolveRole(member, &code);
    if (!resolved) resolved = member;
    int16_t rc = addEntry(context, item, member, resolved, bindings);
    if (rc) return rc;
    ++*count;
  }
  return 0;
}

}  // namespace

TreePoolHandle GSAddSet(DictObject *object, TreePoolHandle bindings, SetSpecContext *context, int mode) {
  if (!context) return TR_NULL_HANDLE;
  if (!object) {
    raiseNamed(GS_ERR_SET_NOT_FOUND, "");
    return TR_NULL_HANDLE;
  }
  int16_t code = 0;
  DictObject *resolved = OPTResolveRole(object, &code);
  if (!resolved) {
    raiseNamed(GS_ERR_SET_NOT_FOUND, object->name);
    return TR_NULL_HANDLE;
  }
  switch (resolved->kind) {
    case DD_KIND_ENTITY_SET:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_DOCUMENT:
      if (noteServer(resolved)) return TR_NULL_HANDLE;
      break;
    default:
      break;
  }
  TreePool *pool = TRCurrentPool();
  TreePoolHandle item = TRAlloc(2, GS_ITEM_SIZE, &pool->front2);
  if (item == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  SetItemRecord r;
  r.named = object;
  r.resolved = resolved;
  r.firstEntry = int16_t(context->lastItem + 1);
  r.bindings = bindings;
  int16_t count = 0;
  if (resolved->kind == DD_KIND_SET) {
    if (expandStoredSet(context, item, resolved, bindings, mode, &count)) return TR_NULL_HANDLE;
  } else if (resolved->kind != DD_KIND_RELATIONSHIP) {
    if (addEntry(context, item, object, resolved, bindings)) return TR_NULL_HANDLE;
    count = 1;
    // A role brings its stored condition over its own entry.
    if (object->kind == DD_KIND_ROLE) {
      StoredBase base;
      base.context = GSContextNumber(context);
      base.position = r.firstEntry;
      r.condition = GSLoadStoredExpression(GS_LOAD_ROLE, object, base, &code);
      if (code) return TR_NULL_HANDLE;
    }
  }
  r.entryCount = count;
  GSPutItem(item, r);
  // The item joins the context's list in the order named.
  if (context->lastRecord != TR_NULL_HANDLE) {
    SetItemRecord last;
    if (GSGetItem(context->lastRecord, last)) {
      last.next = item;
      GSPutItem(context->lastRecord, last);
    }
  } else {
    context->firstItem = item;
  }
  context->lastRecord = item;
  return item;
}
