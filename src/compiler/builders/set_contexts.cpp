// The stack of set contexts, their table entries and aliases, set item
// records and role bindings (layouts in set_contexts.h).
#include "compiler/builders/set_contexts.h"

#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/optimizer/optimizer.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/os/string_utils.h"

namespace {

// Keeps the stack of set contexts used while set specifications are compiled, along with the
// entries, aliases, items and role bindings that belong to them. The records are byte blocks in
// the tree pool, read and written at the fixed offsets below through Get and Put functions that
// copy to and from plain structs. Dictionary objects are stored as pointer table indexes, and
// links between records as 16-bit pool handles. All functions share the one state behind
// GSSetSpecs: GSResetSetSpecs empties it, GSSetSpecPush opens a context with fresh tables, and
// GSSetSpecPop returns to the one below.
enum : int {
  kEntryItem = 0, kEntryKeep = 2, kEntryJoin = 3, kEntryNamed = 4, kEntryResolved = 8, kEntryCondition = 12,
  kAliasName = 0, kAliasLength = 20, kAliasPosition = 22, kAliasId = 24,
  kItemNamed = 0, kItemResolved = 4, kItemCondition = 8, kItemFirst = 10, kItemCount = 12, kItemServer1 = 14,
  kItemServer2 = 16, kItemBindings = 18, kItemNext = 20,
  kBindingNext = 0, kBindingRole = 2, kBindingSet = 6,
};

PtrIndex indexOf(DictObject *o) {
  // The records have only four bytes for an object, too few for a 64-bit pointer, so the object is
  // registered and its index stored. Null becomes PT_NONE.
  return o ? PTRegister(o, PT_SCOPE_STATEMENT, PT_KIND_DICT_OBJECT, o->name) : PT_NONE;
}
DictObject *objectAt(const uint8_t *p) {
  return static_cast<DictObject *>(PTGetKind(BYTGet32LE(p), PT_KIND_DICT_OBJECT));
}

// A zeroed block of the persistent region; 511 when the pool is full.
TreePoolHandle persistent(int size) {
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(2, size, &pool->front2);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, size);
  if (!p) return TR_NULL_HANDLE;
  // Zero is not the null handle, which is 511, so a handle field that should mean "none" must be
  // written explicitly after this.
  std::memset(p, 0, size_t(size));
  return h;
}

}  // namespace

SetSpecState &GSSetSpecs() {
  // A single instance serves all callers, so nested set specifications see each other's changes.
  static SetSpecState s;
  return s;
}

SetSpecContext *GSContext(int number) {
  SetSpecState &s = GSSetSpecs();
  // With an empty stack the depth is -1 and every number gives null.
  return number >= 0 && number <= s.depth ? &s.contexts[number] : nullptr;
}

// The context must point into the stack's own array; for a copy of a context the subtraction has
// no meaning.
int GSContextNumber(const SetSpecContext *context) { return int(context - GSSetSpecs().contexts); }

bool GSGetEntry(const SetSpecContext *context, int position, SetTableEntry &out) {
  // The position is checked against the size of the table, not against the number of entries in
  // use. An entry not yet written reads as zeros.
  if (!context || position < 0 || position >= GS_MAX_ITEMS) return false;
  const uint8_t *p = NDPeek(context->items, GS_ENTRY_SIZE * GS_MAX_ITEMS);
  if (!p) return false;
  p += position * GS_ENTRY_SIZE;
  out.item = BYTGet16LE(p + kEntryItem);
  out.keep = p[kEntryKeep];
  out.joinKind = p[kEntryJoin];
  out.named = objectAt(p + kEntryNamed);
  out.resolved = objectAt(p + kEntryResolved);
  out.joinCondition = BYTGet16LE(p + kEntryCondition);
  return true;
}

// Replaces the whole entry. To change one field, read it with GSGetEntry first and write the
// struct back. A bad position or context is ignored silently.
void GSPutEntry(SetSpecContext *context, int position, const SetTableEntry &e) {
  if (!context || position < 0 || position >= GS_MAX_ITEMS) return;
  uint8_t *p = NDPeek(context->items, GS_ENTRY_SIZE * GS_MAX_ITEMS);
  if (!p) return;
  p += position * GS_ENTRY_SIZE;
  BYTPut16LE(p + kEntryItem, e.item);
  p[kEntryKeep] = e.keep;
  p[kEntryJoin] = e.joinKind;
  BYTPut32LE(p + kEntryNamed, indexOf(e.named));
  BYTPut32LE(p + kEntryResolved, indexOf(e.resolved));
  BYTPut16LE(p + kEntryCondition, e.joinCondition);
}

bool GSGetAlias(const SetSpecContext *context, int index, SetAlias &out) {
  // lastAlias is the index of the last filled slot, not a count, so it is itself a valid index.
  if (!context || index < 0 || index > context->lastAlias) return false;
  const uint8_t *p = NDPeek(context->aliases, GS_ALIAS_SIZE * GS_MAX_ALIASES);
  if (!p) return false;
  p += index * GS_ALIAS_SIZE;
  std::memcpy(out.name, p + kAliasName, sizeof out.name);
  // The terminator is forced, so a name of the full length also ends properly.
  out.name[GS_ALIAS_NAME_MAX] = 0;
  out.length = BYTGet16LE(p + kAliasLength);
  out.position = BYTGet16LE(p + kAliasPosition);
  out.objectId = int32_t(BYTGet32LE(p + kAliasId));
  return true;
}

bool GSGetItem(TreePoolHandle item, SetItemRecord &out) {
  // On false, out is left untouched, so callers must test the result before using the record.
  const uint8_t *p = item == TR_NULL_HANDLE ? nullptr : NDPeek(item, GS_ITEM_SIZE);
  if (!p) return false;
  out.named = objectAt(p + kItemNamed);
  out.resolved = objectAt(p + kItemResolved);
  out.condition = BYTGet16LE(p + kItemCondition);
  out.firstEntry = BYTGet16LE(p + kItemFirst);
  out.entryCount = BYTGet16LE(p + kItemCount);
  out.server1 = BYTGet16LE(p + kItemServer1);
  out.server2 = BYTGet16LE(p + kItemServer2);
  out.bindings = BYTGet16LE(p + kItemBindings);
  out.next = BYTGet16LE(p + kItemNext);
  return true;
}

// Writes every field of the record, so r must come from GSGetItem or be filled completely.
void GSPutItem(TreePoolHandle item, const SetItemRecord &r) {
  uint8_t *p = item == TR_NULL_HANDLE ? nullptr : NDPeek(item, GS_ITEM_SIZE);
  if (!p) return;
  BYTPut32LE(p + kItemNamed, indexOf(r.named));
  BYTPut32LE(p + kItemResolved, indexOf(r.resolved));
  BYTPut16LE(p + kItemCondition, r.condition);
  BYTPut16LE(p + kItemFirst, uint16_t(r.firstEntry));
  BYTPut16LE(p + kItemCount, uint16_t(r.entryCount));
  BYTPut16LE(p + kItemServer1, uint16_t(r.server1));
  BYTPut16LE(p + kItemServer2, uint16_t(r.server2));
  BYTPut16LE(p + kItemBindings, r.bindings);
  BYTPut16LE(p + kItemNext, r.next);
}

TreePoolHandle GSRoleBinding(DictObject *role, DictObject *set) {
  TreePoolHandle h = persistent(GS_BINDING_SIZE);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, GS_BINDING_SIZE);
  if (!p) return TR_NULL_HANDLE;
  // The block comes back zeroed, and 0 would read as a link to handle 0; the end of the chain has
  // to be set.
  BYTPut16LE(p + kBindingNext, TR_NULL_HANDLE);
  BYTPut32LE(p + kBindingRole, indexOf(role));
  BYTPut32LE(p + kBindingSet, indexOf(set));
  return h;
}

// Puts the binding in front of the chain and returns the new head: C before A, B gives C, A, B.
// The old link of the binding is overwritten, so it should not already head a chain of its own. A
// null binding leaves the chain as it was.
TreePoolHandle GSChainBinding(TreePoolHandle binding, TreePoolHandle chain) {
  uint8_t *p = binding == TR_NULL_HANDLE ? nullptr : NDPeek(binding, GS_BINDING_SIZE);
  if (!p) return chain;
  BYTPut16LE(p + kBindingNext, chain);
  return binding;
}

// The role and set of a binding, and the next one.
bool GSGetBinding(TreePoolHandle binding, DictObject **role, DictObject **set, TreePoolHandle *next) {
  const uint8_t *p = binding == TR_NULL_HANDLE ? nullptr : NDPeek(binding, GS_BINDING_SIZE);
  if (!p) return false;
  *role = objectAt(p + kBindingRole);
  *set = objectAt(p + kBindingSet);
  *next = BYTGet16LE(p + kBindingNext);
  return true;
}

SetSpecContext *GSSetSpecPush() {
  SetSpecState &s = GSSetSpecs();
  // The depth is the index of the top context, so the last usable one is GS_MAX_CONTEXTS - 1.
  if (s.depth + 1 >= GS_MAX_CONTEXTS) {
    ERRRaise(EC_SET_NESTING);
    return nullptr;
  }
  SetSpecContext c;
  c.items = persistent(GS_ENTRY_SIZE * GS_MAX_ITEMS);
  c.aliases = persistent(GS_ALIAS_SIZE * GS_MAX_ALIASES);
  // Both tables must exist before the depth moves; on failure the stack is unchanged and no pop is
  // due.
  if (c.items == TR_NULL_HANDLE || c.aliases == TR_NULL_HANDLE) return nullptr;
  ++s.depth;
  s.contexts[s.depth] = c;
  CompilerSwitches &sw = CMPSwitches();
  int16_t mode = sw.serverModeInterpret;
  // The hook runs after the context is in place, so it can already look it up by its number.
  if ((mode == 2 || mode == 3) && CMPHooks().sqlSetContextOpened) CMPHooks().sqlSetContextOpened(s.depth);
  return &s.contexts[s.depth];
}

// Returns the context that is now on top, not the one removed, and null once the stack is empty.
// The removed slot is reused by the next push, so pointers to it must not be kept.
SetSpecContext *GSSetSpecPop() {
  SetSpecState &s = GSSetSpecs();
  if (s.depth >= 0) --s.depth;
  return s.depth >= 0 ? &s.contexts[s.depth] : nullptr;
}

void GSResetSetSpecs() {
  OPTResetOuterJoins();
  SetSpecState &s = GSSetSpecs();
  s.depth = -1;
  // The handles need a loop because their empty value is 511 and not zero, unlike the flags
  // cleared by memset.
  for (TreePoolHandle &h : s.statementHandles) h = TR_NULL_HANDLE;
  std::memset(s.statementFlags, 0, sizeof s.statementFlags);
  s.setFlags = 0;
  s.defaultServer = 0;
  s.serverStatement = false;
  s.localProcessing = false;
  s.serverDocument = false;
  s.pendingNames = TR_NULL_HANDLE;
}

int16_t GSAddAlias(SetSpecContext *context, const char *name, int length, TreePoolHandle item) {
  if (!context || !name) return 0;
  // The name is cut before the duplicate check, so two long names that agree in their first
  // GS_ALIAS_NAME_MAX characters count as the same alias.
  if (length > GS_ALIAS_NAME_MAX) length = GS_ALIAS_NAME_MAX;
  std::string text(name, size_t(length));
  if (GSFindAlias(context, text.c_str(), length, -1) >= 0) {
    ERRPushText(2, text.c_str());
    ERRRaise(GS_ERR_ALIAS_TWICE);
    return GS_ERR_ALIAS_TWICE;
  }
  SetItemRecord r;
  if (!GSGetItem(item, r)) return 0;
  if (r.named && r.named->kind == DD_KIND_SET) {
    ERRPushText(2, text.c_str());
    ERRRaise(GS_ERR_ALIAS_ON_SET);
    return GS_ERR_ALIAS_ON_SET;
  }
  if (context->lastAlias + 1 >= GS_MAX_ALIASES) {
    ERRRaise(GS_ERR_TOO_MANY_SETS);
    return GS_ERR_TOO_MANY_SETS;
  }
  // The table is fetched before lastAlias moves, so a failed fetch does not leave a slot counted
  // but unfilled.
  uint8_t *p = NDPeek(context->aliases, GS_ALIAS_SIZE * GS_MAX_ALIASES);
  if (!p) return 0;
  ++context->lastAlias;
  p += context->lastAlias * GS_ALIAS_SIZE;
  std::memset(p, 0, GS_ALIAS_SIZE);
  std::memcpy(p + kAliasName, text.data(), text.size());
  BYTPut16LE(p + kAliasLength, uint16_t(length));
  BYTPut16LE(p + kAliasPosition, uint16_t(r.firstEntry));
  // The resolved object takes precedence over the named one. With neither, the id is stored as -1.
  DictObject *o = r.resolved ? r.resolved : r.named;
  BYTPut32LE(p + kAliasId, uint32_t(o ? o->id : -1));
  return 0;
}

// A name, when given, decides alone and objectId is ignored. Without a name the first alias of
// that object is returned, and an objectId of -1 matches the first alias whatever its object.
int GSFindAlias(const SetSpecContext *context, const char *name, int length, int32_t objectId) {
  if (!context) return -1;
  for (int i = 0; i <= context->lastAlias; ++i) {
    SetAlias a;
    if (!GSGetAlias(context, i, a)) return -1;
    if (name) {
      // The comparison reports equality as 1, not as 0 in the manner of strcmp.
      if (UTCompareNoCase(a.name, a.length, name, length) == 1) return i;
    } else if (objectId == -1 || a.objectId == objectId) {
      return i;
    }
  }
  return -1;
}
