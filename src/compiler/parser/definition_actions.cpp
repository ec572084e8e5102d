// The grammar actions of "! create$$ directory.object condition" (see
// definition_actions.h).
#include "definition_actions.h"

#include <vector>

#include "builders/set_contexts.h"
#include "creators.h"
#include "directory.h"
#include "errors.h"
#include "lexer/lexer.h"
#include "nodes/compiler_flags.h"
#include "parser.h"
#include "parser_state.h"
#include "set_actions.h"
#include "statement_actions.h"

namespace {

constexpr int kArgName = 2;

SetSpecContext *definitionContext() { return GSContext(PRSParser().setContext); }

}  // namespace

int PRSDefinitionStart(DictObject *object) {
  if (!object) return PRS_FAILED;
  // Only the objects whose definition this form completes are the
  // statement's half-made object (erased again when it fails); any other
  // object keeps no condition and is left alone.
  if (!DIRStoresExpression(object)) {
    ERRPushText(kArgName, object->name);
    ERRRaise(EC_NO_DESCRIPTOR);
    return PRS_FAILED;
  }
  PRSSetDefinitionObject(object);
  if (PRSOpenSetContext() != PRS_CONTINUE) return PRS_FAILED;
  CMPFlags().definitionCompile = true;
  return CMPAddSetItem(object, definitionContext()) < 0 ? PRS_FAILED : PRS_CONTINUE;
}

int PRSStoreDefinition(TreePoolHandle condition) {
  CMPFlags().definitionCompile = false;
  SetSpecContext *c = definitionContext();
  SetTableEntry first;
  if (!c || !GSGetEntry(c, 0, first) || condition == TR_NULL_HANDLE) return PRS_CONTINUE;
  std::vector<int32_t> sets;
  for (int i = 1; i <= c->lastItem; ++i) {
    SetTableEntry e;
    if (GSGetEntry(c, i, e) && e.named) sets.push_back(e.named->id);
  }
  int16_t code = DIRSetMembers(first.named, condition, sets.data(), int(sets.size()));
  if (code) {
    ERRPushText(kArgName, first.named->name);
    ERRRaise(code);
    return PRS_CONTINUE;
  }
  return PRS_PARSED;
}

bool PRSNoteDefinitionSet(DictObject *qualifier) {
  // Definitions may be changed under the option "multiuser create" or,
  // where no option is read (the template generator), the dictionary's
  // create switch.
  bool changeable = PRSLexer().multiUserCreate || DIRCreateSwitch();
  if (!qualifier || !CMPFlags().definitionCompile || !changeable) return true;
  if (qualifier->kind == DD_KIND_DIRECTORY || qualifier->kind == DD_KIND_DIRECTORY_LINK) return true;
  return CMPAddSetItem(qualifier, definitionContext()) >= 0;
}
