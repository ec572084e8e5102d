// Local names and local procedures of the running program (see local_names.h).
#include "compiler/names/local_names.h"

#include <cstring>

#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/program_context.h"

// Looks up words in the running program's two name trees and answers with dictionary objects.
// CMPFindLocalName rewrites the one localVariable in the state returned here on each hit, so a
// result is valid only until the next hit. CMPFindProgramName instead fetches the program's own
// object by its id.
NameResolutionState &CMPNames() {
  static NameResolutionState state = [] {
    NameResolutionState s;
    s.localVariable.kind = DD_KIND_VARIABLE;
    return s;
  }();
  return state;
}

DictObject *CMPFindLocalName(const char *name, int16_t *nodeKind) {
  ProgramContext *ctx = PRSCurrentProgram();
  if (!ctx || !name) return nullptr;
  NameTreeNode *node = nullptr;
  if (SYMFind(name, ctx->localNames, &node) != 0 || !node) return nullptr;
  if (node->kind != 1 && node->kind != 2 && node->kind != 5) return nullptr;
  NameResolutionState &s = CMPNames();
  // Slot 3 becomes id 32202 normally and 32102 while a parameter list is compiled.
  int32_t base = s.parameterList ? CMP_PARAMETER_ID_BASE : CMP_LOCAL_ID_BASE;
  s.localVariable.id = base + int32_t(node->value);
  s.localVariable.kind = DD_KIND_VARIABLE;
  s.localVariable.nameLength = int16_t(std::strlen(node->name));
  std::memcpy(s.localVariable.name, node->name, size_t(s.localVariable.nameLength) + 1);
  if (nodeKind) *nodeKind = node->kind == 5 ? CMP_NODE_LOCAL_OBJECT : CMP_NODE_LOCAL_VARIABLE;
  return &s.localVariable;
}

DictObject *CMPFindProgramName(const char *word, NameTreeNode **found) {
  if (found) *found = nullptr;
  ProgramContext *ctx = PRSCurrentProgram();
  if (!ctx || !word) return nullptr;
  NameTreeNode *node = nullptr;
  if (SYMFind(word, ctx->localProcedures, &node) != 0 || !node) return nullptr;
  // Set before the kind test, so a caller can inspect an entry of another kind even though the
  // function returns null.
  if (found) *found = node;
  if (node->kind != CMP_NAME_LOCAL_PROCEDURE) return nullptr;
  int16_t code = 0;
  DictObject *object = DIRFindById(nullptr, ctx->objectId, &code);
  if (!object) ERRRaise(code ? code : 3023);
  return object;
}
