// The grammar actions of ADD, INSERT, CHANGE, UPDATE and DELETE (see
// dml_actions.h).
#include "compiler/parser/dml_actions.h"

#include <cstring>
#include <string>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/local_sets.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_switches.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/parser/expression_actions.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

constexpr int kArgName = 2;
// The numbers follow the order of opening: PRSStartDml opens the target context first and
// PRSOpenSource the FROM context after it, so FROM can't be opened ahead of the start.
constexpr int kTargetContext = 0;
constexpr int kSourceContext = 1;

// The statement being read.
struct DmlState {
  TreePoolHandle source = TR_NULL_HANDLE;  // FROM's set evaluation
  bool hasSource = false;
  TreePoolHandle let = TR_NULL_HANDLE;     // the LET (or INSERT) chain
  TreePoolHandle prompt = TR_NULL_HANDLE;  // the PROMPT or FORMAT chain
  int promptMode = GS_NO_PROMPT;
  // Head and tail of the column list: the statement builders get the head, while appendColumn uses
  // the tail to link a new column without walking the list.
  TreePoolHandle firstColumn = TR_NULL_HANDLE;
  TreePoolHandle lastColumn = TR_NULL_HANDLE;
  bool insertFields = false;               // INSERT named its fields
};
// There is a single copy, filled clause by clause and read when the statement is built. A second
// PRSStartDml before that point discards what was collected.
DmlState dml;

SetSpecContext *targetContext() { return GSContext(kTargetContext); }

void raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
}

// The field object of a reference node (kinds 2 and 3), or null.
DictObject *fieldOf(TreePoolHandle ref) {
  // The lookup code in this function is dropped, so callers get the same null for an unreadable
  // node, another node kind and an object that isn't found.
  FieldRefNode f;
  if (ref == TR_NULL_HANDLE || NDLoad(ref, f) != 0 || (f.kind != EK_FIELD && f.kind != EK_DOC_FIELD)) return nullptr;
  int16_t code = 0;
  return DIRFindById(nullptr, f.objectId, &code);
}

// Resolves over the target context alone: a field of the same name in a
// source set is no target.
template <class Resolve>
TreePoolHandle overTargets(Resolve resolve) {
  SetSpecState &s = GSSetSpecs();
  int depth = s.depth;
  // With FROM open at depth 1, the depth drops to 0 while the name is resolved and returns to 1
  // afterwards. Leaving it lowered would hide the source sets from the expressions that follow.
  if (depth > kTargetContext) s.depth = kTargetContext;
  TreePoolHandle h = resolve();
  s.depth = depth;
  return h;
}

void appendColumn(TreePoolHandle column) {
  if (dml.lastColumn == TR_NULL_HANDLE) {
    dml.firstColumn = column;
  } else {
    // NDLoad fills a local copy, so the new link takes effect only once NDStore writes the node
    // back.
    OutputColumn last;
    if (NDLoad(dml.lastColumn, last) != 0) return;
    last.next = column;
    NDStore(dml.lastColumn, last);
  }
  dml.lastColumn = column;
}

// The result set named after "->" is declared over the target sets.
bool declareTarget() {
  const char *name = PRSTargetName();
  // A statement without "->" has nothing to declare, which counts as success.
  if (!name || !*name) return true;
  DictObject *set = CMPLocalSet(PRSTargetObject(), name, targetContext());
  return set && set->kind == DD_KIND_SET && !PRSHalted();
}

int sourceFlag() { return dml.hasSource ? 1 : 0; }

}  // namespace

// Must run before the statement's other actions: it clears the clauses left by the previous
// statement, then opens the target context.
int PRSStartDml() {
  dml = DmlState();
  GSClearTargets();
  return PRSOpenSetContext();
}

TreePoolHandle PRSAddTarget(DictObject *set, TreePoolHandle bindings, const char *alias) {
  if (!set) return TR_NULL_HANDLE;
  if (PRSPendingRoleMode() != PRS_ROLE_NONE || bindings != TR_NULL_HANDLE) {
    // The pending role mode is reset before the error, so that it doesn't carry over to the next
    // set that is read.
    PRSRoleMode(PRS_ROLE_NONE);
    ERRRaise(PRS_ERR_ADD_ROLES);
    return TR_NULL_HANDLE;
  }
  if (CMPSwitches().updatableCheck) {
    const int16_t kind = int16_t(set->kind);
    if (GSCheckUpdatable(&kind, 1) != 0) return TR_NULL_HANDLE;
  }
  if (set->kind != DD_KIND_ENTITY_SET && set->kind != DD_KIND_RELATIONSHIP_FILE) {
    raiseNamed(EC_NOT_A_DATA_SET, set->name);
    return TR_NULL_HANDLE;
  }
  return PRSSetItem(set, bindings, alias);
}

int PRSOpenSource() {
  if (PRSHalted()) return PRS_FAILED;
  dml.hasSource = true;
  return PRSOpenSetContext();
}

void PRSSourceSet(TreePoolHandle setEval) { dml.source = setEval; }

TreePoolHandle PRSDmlTarget(const char *name) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return overTargets([&] { return CMPResolveField(name, CMP_FIELD_REQUIRED); });
}

TreePoolHandle PRSDmlQualifiedTarget(const QualifiedName *name) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  TreePoolHandle h = overTargets([&] { return PRSQualifiedOperand(name); });
  // A null handle is passed on without a second error. Only an operand that resolved to something
  // other than a field is reported here.
  if (h == TR_NULL_HANDLE || fieldOf(h)) return h;
  raiseNamed(PRS_ERR_AT_NAME, name && name->member ? name->member->name : "");
  return TR_NULL_HANDLE;
}

void PRSDmlAssign(TreePoolHandle target, TreePoolHandle value) {
  if (PRSHalted() || target == TR_NULL_HANDLE || value == TR_NULL_HANDLE) return;
  TreePoolHandle assignment = CMPBinaryNode(EK_ASSIGN, target, value);
  // GSAssignItem takes the chain so far and returns the chain to keep, so its result has to
  // replace dml.let each time.
  dml.let = GSAssignItem(assignment, fieldOf(target), dml.let);
}

int PRSPromptStart(int mode) {
  if (PRSHalted()) return PRS_FAILED;
  SetSpecContext *source = dml.hasSource ? GSContext(kSourceContext) : nullptr;
  // lastItem is an index, hence the added one: a lastItem of 1 means two source sets. Without FROM
  // the check gets a null context and 0 sets.
  int sets = source ? source->lastItem + 1 : 0;
  if (PRSCheckPromptTarget(source, sets)) return PRS_FAILED;
  dml.promptMode = mode;
  return PRS_CONTINUE;
}

// Builds two parallel results for a field: a target node in the prompt chain and an output column.
// The chain comes first, because a field dropped there must not get a column.
void PRSPromptField(TreePoolHandle target) {
  if (PRSHalted() || target == TR_NULL_HANDLE) return;
  DictObject *field = fieldOf(target);
  TreePoolHandle node = CMPUnaryNode(EK_TARGET_VALUE, target);
  if (node == TR_NULL_HANDLE) return;
  TreePoolHandle chain = GSAssignItem(node, field, dml.prompt);
  if (chain == dml.prompt) return;  // dropped, or an error
  dml.prompt = chain;
  int16_t error = 0;
  TreePoolHandle column = GSOutputColumn(field, target, &error, 1, TR_NULL_HANDLE, 0);
  if (column == TR_NULL_HANDLE) {
    if (error) ERRRaise(error);
    return;
  }
  appendColumn(column);
}

// Adds an assignment whose value is still null. Two listed fields give two such placeholders,
// which two later PRSInsertValue calls complete through CMPFillNextValue.
void PRSInsertField(TreePoolHandle target) {
  if (PRSHalted() || target == TR_NULL_HANDLE) return;
  dml.insertFields = true;
  TreePoolHandle assignment = CMPBinaryNode(EK_ASSIGN, target, TR_NULL_HANDLE);
  dml.let = GSAssignItem(assignment, fieldOf(target), dml.let);
}

// Belongs after the last listed field and before the first value, since filling starts from the
// chain as it stands now. Without a field list there are no placeholders to fill.
void PRSInsertValuesStart() {
  if (dml.insertFields) CMPStartValueFill(dml.let);
}

void PRSInsertValue(TreePoolHandle value) {
  if (PRSHalted() || value == TR_NULL_HANDLE) return;
  if (dml.insertFields) {
    CMPFillNextValue(TR_NULL_HANDLE, value);
    return;
  }
  // Without a field list the value is known but its target isn't, so the assignment is built with
  // a null target and no field object.
  TreePoolHandle assignment = CMPBinaryNode(EK_ASSIGN, TR_NULL_HANDLE, value);
  dml.let = GSAssignItem(assignment, nullptr, dml.let);
}

int PRSCheckDeleteSets() {
  if (PRSHalted()) return PRS_FAILED;
  SetSpecContext *c = targetContext();
  SetTableEntry first;
  if (!c || !GSGetEntry(c, 0, first)) return PRS_FAILED;
  int kind = first.resolved ? first.resolved->kind : 0;
  // lastItem above 0 means at least two sets. The kind test looks at the resolved object of the
  // first entry, and an unresolved entry counts as kind 0.
  if (c->lastItem > 0 || kind == DD_KIND_FORM || kind == DD_KIND_MENU || kind == DD_KIND_INCORE_ENTITY) {
    ERRRaise(PRS_ERR_DELETE_SETS);
    return PRS_FAILED;
  }
  return PRS_CONTINUE;
}

TreePoolHandle PRSAddStatement(TreePoolHandle count, TreePoolHandle targetItem, TreePoolHandle compute) {
  // declareTarget comes last in the test, so a halted statement or one without a target item
  // declares no result set.
  if (PRSHalted() || targetItem == TR_NULL_HANDLE || !declareTarget()) return TR_NULL_HANDLE;
  return GSBuildAdd(count, targetItem, dml.source, dml.let, dml.promptMode, dml.firstColumn, dml.prompt, compute,
                    targetContext(), sourceFlag(), PRSTargetName());
}

// INSERT is built as an ADD with the count fixed to all records; its fields and values already sit
// in dml.let.
TreePoolHandle PRSInsertStatement(TreePoolHandle targetItem, TreePoolHandle compute) {
  return PRSAddStatement(PRSRecordCountAll(), targetItem, compute);
}

TreePoolHandle PRSChangeStatement(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle compute) {
  if (PRSHalted() || setEval == TR_NULL_HANDLE || !declareTarget()) return TR_NULL_HANDLE;
  return GSBuildChange(count, setEval, dml.source, dml.let, dml.promptMode, dml.firstColumn, dml.prompt, compute,
                       targetContext(), sourceFlag(), PRSTargetName());
}

// The SET list arrives through PRSDmlAssign, as LET does, so only the count differs from CHANGE.
TreePoolHandle PRSUpdateStatement(TreePoolHandle setEval, TreePoolHandle compute) {
  return PRSChangeStatement(PRSRecordCountAll(), setEval, compute);
}

TreePoolHandle PRSDeleteStatement(TreePoolHandle count, TreePoolHandle setEval) {
  if (PRSHalted() || setEval == TR_NULL_HANDLE || !declareTarget()) return TR_NULL_HANDLE;
  // Of the statement state nothing is passed on: a deletion has no assignments, prompt or columns.
  // The set evaluation comes before the count here, unlike in the ADD and CHANGE builders.
  return GSBuildDelete(setEval, targetContext(), count, TR_NULL_HANDLE, PRSTargetName());
}
