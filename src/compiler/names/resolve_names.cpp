// Names written in expressions as operands: fields of the sets of the open
// set contexts, variables (local, then of the dictionary), the words that
// are neither, qualified names and object-name operands (see
// local_names.h).
#include <cstring>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/os/string_utils.h"

namespace {

// Turns names in expressions into operand nodes. CMPResolveField tries the fields of the open set
// contexts, then CMPResolveVariable, then falls back to a text constant; CMPResolveQualified
// matches the qualifier against aliases or set items before trying a variable member. Both divert
// to CMPDeferReference while the deferral switch in CMPNames() is on. Failures are raised through
// the error module and come back as a null handle or null object. CMPNameNode is separate: it
// interns a name and stores its pointer-table index.
constexpr int kArgName = 2;
constexpr int kArgWord = 3;
constexpr int16_t kErrBareWord = 4409;
constexpr int16_t kErrNameTooLong = 7779;
constexpr int kNameNodeSize = 16;
constexpr int kNameNodeIndex = 4;

void raiseName(int16_t code, const char *name) {
  ERRPushText(kArgName, name);
  ERRRaise(code);
}

// The word as a text constant.
TreePoolHandle wordText(const char *name) {
  // Raising 4409 does not stop the function: the text node is still built, so a caller that treats
  // this as failure has to compare error counts.
  if (CMPSwitches().bareWordWarning) {
    ERRPushText(kArgWord, name);
    ERRRaise(kErrBareWord);
  }
  return CMPTextNode(name, int(std::strlen(name)));
}

// Another present object of the name and kind in the object's directory
// or in another open directory.
bool takenOnPath(const DictObject *object) {
  if (DIRNameTaken(object)) return true;
  const DirEntry *home = DIREntryOf(object);
  for (int i = 0; i < DIREntryCount(); ++i) {
    DirEntry *e = DIREntryAt(i);
    // The home directory is skipped because DIRNameTaken has already covered it.
    if (!e || !e->inUse || !e->own || e == home) continue;
    int16_t code = 0;
    DictObject *other = DDLookupName(object->name, object->nameLength, e->own, DD_LOOKUP_FIND, object->kind, &code);
    if (other && other != object && other->kind == object->kind && other->state == DD_PRESENT) return true;
  }
  return false;
}

}  // namespace

DictObject *CMPResolveVariable(const char *name, int16_t *nodeKind, int mode) {
  int16_t kind = EK_VARIABLE;
  if (DictObject *local = CMPFindLocalName(name, &kind)) {
    UTCopyBounded(name, CMPNames().lastVariable, sizeof CMPNames().lastVariable);
    if (nodeKind) *nodeKind = kind;
    return local;
  }
  if (nodeKind) *nodeKind = EK_VARIABLE;
  int16_t code = 0;
  int length = int(std::strlen(name));
  DictObject *variable = DDLookupName(name, length, nullptr, DD_LOOKUP_FIND, DD_KIND_VARIABLE, &code);
  if (variable) {
    // Variables get this check in every mode; CMP_RESOLVE_QUIET lifts it for fields only.
    if (takenOnPath(variable)) {
      raiseName(CMP_ERR_AMBIGUOUS_VARIABLE, name);
      return nullptr;
    }
    DEPNoteObject(variable);
    return variable;
  }
  if (mode == CMP_RESOLVE_VARIABLE_ONLY) {
    raiseName(CMP_ERR_NO_VARIABLE, name);
    return nullptr;
  }
  // A field is returned with *nodeKind still EK_VARIABLE, so callers must test the object's kind.
  // If there is no field either, the result is null with no error raised.
  DictObject *field = DDLookupName(name, length, nullptr, DD_LOOKUP_FIND, DD_KIND_FIELD, &code);
  if (field && mode != CMP_RESOLVE_QUIET && takenOnPath(field)) {
    raiseName(CMP_ERR_AMBIGUOUS_VARIABLE, name);
    return nullptr;
  }
  return field;
}

TreePoolHandle CMPResolveField(const char *name, int mode, DictObject **found) {
  if (!name) name = "";
  if (found) *found = nullptr;
  int length = int(std::strlen(name));
  // Lookups use at most DD_NAME_MAX characters, so a longer name is matched by its leading part,
  // while the text fallback at the end receives the uncut name.
  if (length > DD_NAME_MAX) length = DD_NAME_MAX;
  if (CMPNames().deferral) return CMPDeferReference(name, length + 1, EK_DEFERRED_NAME);
  std::string kept(name, size_t(length));
  // A field of an item of an open set context, the innermost context
  // first (a subquery's own sets hide those of the statement around it);
  // two in the same context are ambiguous.
  SetSpecState &sets = GSSetSpecs();
  DictObject *field = nullptr;
  int fieldContext = 0, fieldPosition = 0;
  // The test on field runs between contexts, not between items, so a context is scanned to its end
  // and a second hit in it is still detected.
  for (int c = sets.depth; c >= 0 && !field; --c) {
    SetSpecContext *context = &sets.contexts[c];
    for (int i = 0; i <= context->lastItem; ++i) {
      SetTableEntry e;
      if (!GSGetEntry(context, i, e) || !e.resolved) continue;
      int16_t code = 0;
      DictObject *hit = DIRFindByName(kept.c_str(), e.resolved, &code);
      if (!hit || hit->state != DD_PRESENT) continue;
      if (field) {
        raiseName(CMP_ERR_AMBIGUOUS_FIELD, kept.c_str());
        return TR_NULL_HANDLE;
      }
      field = hit;
      // The context and position go into the node with the field, since the same field could be
      // reached through more than one set item.
      fieldContext = c;
      fieldPosition = i;
    }
  }
  if (field) {
    DEPNoteObject(field);
    if (found) *found = field;
    return CMPFieldRefNode(field, fieldContext, fieldPosition);
  }
  if (mode == CMP_FIELD_REQUIRED) {
    raiseName(CMP_ERR_NO_FIELD, kept.c_str());
    return TR_NULL_HANDLE;
  }
  int16_t kind = EK_VARIABLE;
  // A null from CMPResolveVariable may mean "nothing found" or "ambiguous variable". Comparing the
  // error count separates them, so only the first goes on to become a text constant.
  int errors = ERRStatementErrorCount();
  // Quiet mode matters here: a dictionary field outside the open sets is discarded below, so an
  // ambiguity among such fields must not raise 4031.
  DictObject *object = CMPResolveVariable(kept.c_str(), &kind, CMP_RESOLVE_QUIET);
  if (ERRStatementErrorCount() > errors) return TR_NULL_HANDLE;
  if (object && object->kind == DD_KIND_VARIABLE) {
    if (found) *found = object;
    return CMPVariableNode(object, kind);
  }
  return wordText(name);
}

TreePoolHandle CMPResolveQualified(const QualifiedNameRef &name, DictObject **found) {
  if (found) *found = nullptr;
  if (CMPNames().deferral) {
    uint8_t record[CMP_QUALIFIED_RECORD_SIZE];
    CMPEncodeQualified(name, record);
    return CMPDeferReference(reinterpret_cast<const char *>(record), CMP_QUALIFIED_RECORD_SIZE,
                             EK_DEFERRED_QUALIFIED);
  }
  SetSpecState &sets = GSSetSpecs();
  SetSpecContext *first = GSContext(0);
  const char *qualifier = name.qualifier ? name.qualifier->name : (name.qualifierText ? name.qualifierText : "");
  const char *member = name.member ? name.member->name : "";
  // Pushes the qualifier and then the member as message arguments, and returns the null handle so
  // that callers can write "return fail(code)".
  auto fail = [&](int16_t code) {
    ERRPushText(kArgName, qualifier);
    ERRPushText(kArgWord, member);
    ERRRaise(code);
    return TR_NULL_HANDLE;
  };
  auto fieldNode = [&](DictObject *field, int context, int position) {
    if (found) *found = field;
    DEPNoteObject(field);
    return CMPFieldRefNode(field, context, position);
  };
  if (!name.qualifier) {
    // A qualifier written as text: an alias of the first context.
    int a = GSFindAlias(first, qualifier, int(std::strlen(qualifier)), -1);
    SetAlias alias;
    if (a < 0 || !GSGetAlias(first, a, alias)) return fail(CMP_ERR_UNKNOWN_ALIAS);
    int16_t code = 0;
    // The alias holds an object id, so its object is fetched first. A vanished object and a
    // missing member both end in 4007.
    DictObject *owner = DIRFindById(nullptr, alias.objectId, &code);
    DictObject *field = owner ? DIRFindByName(member, owner, &code) : nullptr;
    if (!field) return fail(CMP_ERR_NOT_A_MEMBER);
    return fieldNode(field, 0, alias.position);
  }
  // Compares ids with both the object as named and the object it resolved to; an item matching on
  // both still counts once.
  auto isItemOf = [](const SetTableEntry &e, const DictObject *o) {
    return (e.named && e.named->id == o->id) || (e.resolved && e.resolved->id == o->id);
  };
  if (first && GSFindAlias(first, nullptr, 0, name.qualifier->id) >= 0) {
    // The object has an alias: the reference means its other item.
    int hit = -1, hits = 0;
    for (int i = 0; i <= first->lastItem; ++i) {
      SetTableEntry e;
      if (!GSGetEntry(first, i, e) || !isItemOf(e, name.qualifier)) continue;
      bool aliased = false;
      for (int k = 0; k <= first->lastAlias; ++k) {
        SetAlias alias;
        // With the object at items 0 and 2 and an alias on item 2, item 2 is passed over and item
        // 0 is the single hit.
        if (GSGetAlias(first, k, alias) && alias.position == i) aliased = true;
      }
      if (aliased) continue;
      hit = i;
      ++hits;
    }
    if (hits > 1) return fail(CMP_ERR_AMBIGUOUS_QUALIFIED);
    // With no unaliased item left, control falls through to the variable test and then to 4018.
    if (hits == 1) return fieldNode(name.member, 0, hit);
  } else {
    int hitContext = -1, hitPosition = -1, hits = 0;
    // Unlike CMPResolveField, this counts hits over all open contexts together, so an object used
    // both in a subquery and in the statement around it gives 4020.
    for (int c = 0; c <= sets.depth; ++c) {
      SetSpecContext *context = &sets.contexts[c];
      for (int i = 0; i <= context->lastItem; ++i) {
        SetTableEntry e;
        if (!GSGetEntry(context, i, e) || !isItemOf(e, name.qualifier)) continue;
        hitContext = c;
        hitPosition = i;
        ++hits;
      }
    }
    if (hits > 1) return fail(CMP_ERR_AMBIGUOUS_QUALIFIED);
    if (hits == 1) return fieldNode(name.member, hitContext, hitPosition);
  }
  // Reached only when no set item matched, so a set item takes precedence over a variable member.
  if (name.member && name.member->kind == DD_KIND_VARIABLE) {
    if (found) *found = name.member;
    return CMPVariableNode(name.member, EK_VARIABLE);
  }
  return fail(CMP_ERR_QUALIFIER);
}

TreePoolHandle CMPNameNode(const char *name) {
  if (!name) name = "";
  if (CMPFlags().compileMode) {
    raiseName(EC_NAME_NOT_COMPILED, name);
    return TR_NULL_HANDLE;
  }
  int length = int(std::strlen(name));
  if (length > DD_NAME_MAX) {
    raiseName(kErrNameTooLong, name);
    return TR_NULL_HANDLE;
  }
  DDNameNode *entry = DDInternName(name, length, true);
  if (!entry) {
    ERRRaise(EC_NO_DICTIONARY_MEMORY);
    return TR_NULL_HANDLE;
  }
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, kNameNodeSize, &pool->front1);
  uint8_t *p = h != TR_NULL_HANDLE ? NDPeek(h, kNameNodeSize) : nullptr;
  if (!p) return TR_NULL_HANDLE;
  // The node has room for a 32-bit index, not a pointer. The index is registered with statement
  // scope, so the node should not be relied on beyond the statement.
  PtrIndex index = PTRegister(entry, PT_SCOPE_STATEMENT, PT_KIND_OTHER, entry->name);
  BYTPut16LE(p, uint16_t(EK_NAME_TREE));
  BYTPut16LE(p + 2, 0);
  BYTPut32LE(p + kNameNodeIndex, index);
  return h;
}
