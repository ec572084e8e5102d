// The grammar actions of "! create$$ directory.object condition" (see
// definition_actions.h).
#include "compiler/parser/definition_actions.h"

#include <string>
#include <vector>

#include "compiler/builders/local_sets.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "compiler/parser/retrieval_actions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

constexpr int kArgName = 2;

SetSpecContext *definitionContext() { return GSContext(PRSParser().setContext); }

}  // namespace

int PRSDefinitionStart(DictObject *object) {
  if (!object) return PRS_FAILED;
  // 'dir.role' names the object the role stands for; the role's own text
  // is the role's definition.
  DictObject *text = DIRDefinition().textObject;
  if (text && text->kind == DD_KIND_ROLE && object->id == text->owner) object = text;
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

int PRSDerivationStart(DictObject *object) {
  if (!object) return PRS_FAILED;
  PRSSetDefinitionObject(object);
  if (PRSOpenSetContext() != PRS_CONTINUE) return PRS_FAILED;
  if (object->kind != DD_KIND_FIELD) return PRS_CONTINUE;
  int16_t code = 0;
  DictObject *owner = DIRFindById(object, object->owner, &code);
  if (!owner) {
    ERRPushText(kArgName, object->name);
    ERRRaise(code);
    return PRS_FAILED;
  }
  return CMPAddSetItem(owner, definitionContext()) < 0 ? PRS_FAILED : PRS_CONTINUE;
}

int PRSStoreDerivation(TreePoolHandle expression) {
  DictObject *object = PRSParser().definition;
  if (!object || expression == TR_NULL_HANDLE) return PRS_CONTINUE;
  int16_t code = DIRSetMembers(object, expression, nullptr, 0);
  if (code) {
    ERRPushText(kArgName, object->name);
    ERRRaise(code);
    return PRS_CONTINUE;
  }
  return PRS_PARSED;
}

TreePoolHandle PRSDefinitionQuery(TreePoolHandle condition, TreePoolHandle order) {
  TreePoolHandle query = PRSSetDescription(condition);
  if (query == TR_NULL_HANDLE || order == TR_NULL_HANDLE) return query;
  return PRSOrderBy(query, order);
}

int PRSCompileDefinition(int kind, TreePoolHandle query, DictObject *directory) {
  SetSpecContext *c = definitionContext();
  if (!c || query == TR_NULL_HANDLE) return PRS_FAILED;
  // The sets with records, in the order of the query: the definition set,
  // then the member set (a relationship of kind 6 adds no item).
  std::vector<DictObject *> sets;
  for (int i = 0; i <= c->lastItem; ++i) {
    SetTableEntry e;
    if (GSGetEntry(c, i, e) && e.named && e.named->kind != DD_KIND_RELATIONSHIP) sets.push_back(e.named);
  }
  int16_t code = DIRCompileDefinition(kind, query, directory, sets);
  if (code) {
    ERRRaise(code);
    return PRS_FAILED;
  }
  return ERRStatementErrorCount() > 0 ? PRS_FAILED : PRS_PARSED;
}

int PRSCompileSetText(TreePoolHandle description, DictObject *directory) {
  DefinitionState &def = DIRDefinition();
  SetSpecContext *c = definitionContext();
  if (!c || description == TR_NULL_HANDLE) return PRS_FAILED;
  // Only the creation of a named set gives the text its set.
  if (def.setName.empty() || !directory || directory->kind != DD_KIND_DIRECTORY) {
    ERRRaise(EC_SYNTAX);
    return PRS_FAILED;
  }
  std::string name;
  name.swap(def.setName);
  DescriptorSlot *slot = nullptr;
  DictObject *set = CMPDeclareLocalSet(name.c_str(), int(name.size()), DD_KIND_SET, directory, &slot, c);
  if (!set) return PRS_FAILED;
  BYTPutDoubleLE(slot->record + GS_SET_COUNT, def.setCount);
  int16_t code = DIRFinishCreation(set, slot, directory);
  if (code) {
    ERRRaise(code);
    return PRS_FAILED;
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
