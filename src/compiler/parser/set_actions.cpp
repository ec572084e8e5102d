// The grammar actions of set descriptions and FIND (see set_actions.h).
#include "compiler/parser/set_actions.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/local_sets.h"
#include "compiler/builders/retrieval_builders.h"
#include "compiler/builders/set_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_algebra.h"
#include "compiler/builders/set_descriptors.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/optimizer/optimizer.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/retrieval_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

constexpr int kArgName = 2;

// The set list being read.
struct ListState {
  int pendingMode = PRS_ROLE_NONE;  // the mode of the roles just read
  int joinMode = PRS_ROLE_NONE;     // the one mode other than 1 of the list
  TreePoolHandle outerItem = TR_NULL_HANDLE;
  std::string target;               // the result set's name
  DictObject *targetObject = nullptr;  // the object that named it, if one did
};
ListState list;
// The set-list states of the enclosing contexts of subqueries.
std::vector<ListState> enclosing;

// The session's current set (a FIND's result set).
char currentSet[DD_NAME_MAX + 1] = {};

SetSpecContext *statementContext() { return GSContext(PRSParser().setContext); }

int16_t raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
  return code;
}

}  // namespace

int PRSOpenSetContext() {
  list = ListState();
  enclosing.clear();
  PRSResetRetrieval();
  SetSpecContext *c = GSSetSpecPush();
  if (!c) return PRS_FAILED;
  PRSParser().setContext = GSContextNumber(c);
  return PRS_CONTINUE;
}

DictObject *PRSSetName(DictObject *object) {
  if (!object) return nullptr;
  switch (object->kind) {
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY:
    case DD_KIND_DISPLAY:
    case DD_KIND_WINDOW:
      raiseNamed(PRS_ERR_NOT_A_SET, object->name);
      return nullptr;
    default:
      return object;
  }
}

DictObject *PRSCurrentSetObject() {
  DictObject *set = nullptr;
  if (currentSet[0]) {
    int16_t code = 0;
    set = DIRFindByName(currentSet, DIRSessionObject(), &code);
    if (set && (set->state != DD_PRESENT || set->kind != DD_KIND_SET)) set = nullptr;
  }
  if (!set) ERRRaise(PRS_ERR_NO_CURRENT_SET);
  return set;
}

TreePoolHandle PRSSetCurrentSet(DictObject *set) {
  if (!set) return TR_NULL_HANDLE;
  if (set->kind != DD_KIND_SET) {
    raiseNamed(EC_NOT_A_SET_OBJECT, set->name);
    return TR_NULL_HANDLE;
  }
  std::strncpy(currentSet, set->name, DD_NAME_MAX);
  currentSet[DD_NAME_MAX] = 0;
  CMPExprState().currentSetName = currentSet;
  return TR_NULL_HANDLE;
}

void PRSRoleMode(int mode) { list.pendingMode = mode; }
int PRSPendingRoleMode() { return list.pendingMode; }

TreePoolHandle PRSRoleBinding(TreePoolHandle chain, DictObject *role, DictObject *set) {
  if (!role || !set) return chain;
  return GSChainBinding(GSRoleBinding(role, set), chain);
}

TreePoolHandle PRSSetItem(DictObject *set, TreePoolHandle bindings, const char *alias) {
  int mode = list.pendingMode;
  list.pendingMode = PRS_ROLE_NONE;
  SetSpecContext *c = statementContext();
  if (!set || !c) return TR_NULL_HANDLE;
  if (mode != PRS_ROLE_NONE && list.joinMode != PRS_ROLE_NONE) {
    ERRRaise(PRS_ERR_ROLE_MODES);
    return TR_NULL_HANDLE;
  }
  TreePoolHandle item = GSAddSet(set, bindings, c, GS_ADD_NAMED);
  if (item == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  OPTNoteOuterJoin(item, set->id);
  if (mode != PRS_ROLE_NONE) {
    list.joinMode = mode;
    list.outerItem = item;
  }
  if (alias) {
    if (!PRSLexer().sqlStyle) {
      raiseNamed(PRS_ERR_ALIAS_PLACE, alias);
      return TR_NULL_HANDLE;
    }
    if (GSAddAlias(c, alias, int(std::strlen(alias)), item)) return TR_NULL_HANDLE;
  }
  return item;
}

void PRSOuterJoinMode() {
  if (list.joinMode == PRS_ROLE_NONE) list.joinMode = ND_JOIN_OUTER;
}

TreePoolHandle PRSCurrentSetItem() {
  SetSpecContext *c = statementContext();
  DictObject *set = PRSCurrentSetObject();
  if (!set || !c) return TR_NULL_HANDLE;
  return GSAddSet(set, TR_NULL_HANDLE, c, GS_ADD_CURRENT);
}

TreePoolHandle PRSWordForSet() {
  PRSSyntaxError(2, PRSParser().setContext);
  return TR_NULL_HANDLE;
}

TreePoolHandle PRSSetDescription(TreePoolHandle condition) {
  SetSpecContext *c = statementContext();
  if (!c || PRSHalted()) return TR_NULL_HANDLE;
  SetSpecContext *contexts = GSSetSpecs().contexts;
  TreePoolHandle first = OPTMarkRelationships(c->firstItem, contexts);
  if (PRSHalted()) return TR_NULL_HANDLE;
  TreePoolHandle outer = list.outerItem;
  if (outer == TR_NULL_HANDLE) outer = OPTOuterJoinItem();
  return GSBuildSetSpec(first, condition, c, outer, list.joinMode);
}

void PRSForgetCurrentSet() {
  currentSet[0] = 0;
  if (CMPExprState().currentSetName == currentSet) CMPExprState().currentSetName = nullptr;
}

void PRSTargetWord(const char *name) {
  list.target = name ? name : "";
  list.targetObject = nullptr;
}
void PRSTargetSetObject(DictObject *object) {
  list.target = object ? PRSObjectText(object) : "";
  list.targetObject = object;
}
DictObject *PRSTargetObject() { return list.targetObject; }
const char *PRSTargetName() { return list.target.c_str(); }

TreePoolHandle PRSRecordCountAll() {
  return CMPNumberNode(ND_COUNT_ALL_TEXT, int(std::strlen(ND_COUNT_ALL_TEXT)));
}

namespace {

// FIND's result set, "$DefaultSet" without a name.
DictObject *findResult(const char *target) {
  std::string name = target && *target ? target : GS_DEFAULT_SET;
  DictObject *named = target && *target ? PRSTargetObject() : nullptr;
  DictObject *set = CMPLocalSet(named, name.c_str(), statementContext());
  if (!set || set->kind != DD_KIND_SET || PRSHalted()) return nullptr;
  return set;
}

TreePoolHandle makeCurrent(TreePoolHandle node, DictObject *set) {
  if (node == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  std::strncpy(currentSet, set->name, DD_NAME_MAX);
  currentSet[DD_NAME_MAX] = 0;
  CMPExprState().currentSetName = currentSet;
  return node;
}

}  // namespace

TreePoolHandle PRSFindStatement(TreePoolHandle count, TreePoolHandle setEval, const char *target,
                                TreePoolHandle compute) {
  if (PRSHalted() || setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  DictObject *set = findResult(target);
  if (!set) return TR_NULL_HANDLE;
  return makeCurrent(GSBuildFind(setEval, set->name, count, compute), set);
}

TreePoolHandle PRSSetAlgebraStatement(TreePoolHandle count, TreePoolHandle operands, const char *target, int op) {
  if (PRSHalted() || operands == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  DictObject *set = findResult(target);
  if (!set) return TR_NULL_HANDLE;
  return makeCurrent(GSSetAlgebra(operands, set->name, count, op), set);
}

DictObject *PRSTargetSet(const char *target) {
  if (!target || !*target) return nullptr;
  DictObject *set = CMPLocalSet(PRSTargetObject(), target, statementContext());
  if (!set || set->kind != DD_KIND_SET || PRSHalted()) return nullptr;
  return set;
}

int PRSPushSetContext() {
  enclosing.push_back(list);
  list = ListState();
  SetSpecContext *c = GSSetSpecPush();
  if (!c) {
    list = enclosing.back();
    enclosing.pop_back();
    return PRS_FAILED;
  }
  PRSParser().setContext = GSContextNumber(c);
  return PRS_CONTINUE;
}

void PRSPopSetContext() {
  GSSetSpecPop();
  PRSParser().setContext = GSSetSpecs().depth;
  if (!enclosing.empty()) {
    list = enclosing.back();
    enclosing.pop_back();
  }
}
