// Names written in expressions as operands: variables (local, then of the
// dictionary), the words that are no variable, qualified names and
// object-name operands (see local_names.h).
#include <cstring>
#include <string>

#include "builders/expr_builders.h"
#include "bytes.h"
#include "compiler_switches.h"
#include "dict_objects.h"
#include "dir_table.h"
#include "dictionary_standin.h"
#include "errors.h"
#include "local_names.h"
#include "nodes/compiler_flags.h"
#include "nodes/expr_kinds.h"
#include "nodes/node_access.h"
#include "object_cache.h"
#include "pointer_table.h"
#include "string_utils.h"

namespace {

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
    if (nodeKind) *nodeKind = kind;
    return local;
  }
  if (nodeKind) *nodeKind = EK_VARIABLE;
  int16_t code = 0;
  int length = int(std::strlen(name));
  DictObject *variable = DDLookupName(name, length, nullptr, DD_LOOKUP_FIND, DD_KIND_VARIABLE, &code);
  if (variable) {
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
  DictObject *field = DDLookupName(name, length, nullptr, DD_LOOKUP_FIND, DD_KIND_FIELD, &code);
  if (field && mode != CMP_RESOLVE_QUIET && takenOnPath(field)) {
    raiseName(CMP_ERR_AMBIGUOUS_VARIABLE, name);
    return nullptr;
  }
  return field;
}

TreePoolHandle CMPResolveField(const char *name) {
  if (!name) name = "";
  int16_t kind = EK_VARIABLE;
  int errors = ERRStatementErrorCount();
  DictObject *object = CMPResolveVariable(name, &kind, CMP_RESOLVE_QUIET);
  if (ERRStatementErrorCount() > errors) return TR_NULL_HANDLE;
  if (object && object->kind == DD_KIND_VARIABLE) return CMPVariableNode(object, kind);
  return wordText(name);
}

TreePoolHandle CMPResolveQualified(const QualifiedNameRef &name) {
  if (name.member && name.member->kind == DD_KIND_VARIABLE) return CMPVariableNode(name.member, EK_VARIABLE);
  ERRPushText(kArgName, name.qualifier ? name.qualifier->name : (name.qualifierText ? name.qualifierText : ""));
  ERRPushText(kArgWord, name.member ? name.member->name : "");
  ERRRaise(CMP_ERR_QUALIFIER);
  return TR_NULL_HANDLE;
}

TreePoolHandle CMPNameNode(const char *name) {
  if (!name) name = "";
  if (CMPFlags().compileMode) {
    raiseName(CMP_ERR_COMPILE_NAME, name);
    return TR_NULL_HANDLE;
  }
  int length = int(std::strlen(name));
  if (length > DD_NAME_MAX) {
    raiseName(kErrNameTooLong, name);
    return TR_NULL_HANDLE;
  }
  DDNameNode *entry = DDInternName(name, length, true);
  if (!entry) {
    ERRRaise(CMP_ERR_NO_MEMORY);
    return TR_NULL_HANDLE;
  }
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, kNameNodeSize, &pool->front1);
  uint8_t *p = h != TR_NULL_HANDLE ? NDPeek(h, kNameNodeSize) : nullptr;
  if (!p) return TR_NULL_HANDLE;
  PtrIndex index = PTRegister(entry, PT_SCOPE_STATEMENT, PT_KIND_OTHER, entry->name);
  BYTPut16LE(p, uint16_t(EK_NAME_TREE));
  BYTPut16LE(p + 2, 0);
  BYTPut32LE(p + kNameNodeIndex, index);
  return h;
}
