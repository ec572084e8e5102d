// The grammar actions of the statements that read sets, their clauses, the
// set algebra and subqueries (see retrieval_actions.h).
#include "compiler/parser/retrieval_actions.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/field_refs.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/session_builders.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

// Builds the trees of the statements that read, order, keep and combine sets, and of SELECT with
// its subqueries. A selection grows in steps: PRSStartSelection clears its entry and defers names,
// PRSSelectColumns records the columns, PRSResolveSelection binds the names once the sets are
// known, and PRSShapeSelection wraps the set evaluation in further nodes. PRSSelectStatement or
// PRSEndSubquery then makes the final node. Each set context has its own entry, so a subquery
// leaves the selection around it alone. A statement builder gives a null handle once the statement
// has halted.
constexpr int kArgName = 2;

// What a selection (SELECT or a subquery) keeps per set context.
struct Selection {
  bool subquery = false;
  bool distinct = false;       // SELECT DISTINCT
  // Recorded when the column list is null. PRSResolveSelection expands it to the default columns,
  // except in a subquery.
  bool star = false;           // '*'
  bool aggregated = false;     // an aggregate in the selection
  TreePoolHandle columns = TR_NULL_HANDLE;
  TreePoolHandle distinctNode = TR_NULL_HANDLE;  // the kind-173 node of the selection
  // Starts as the GROUP BY list; GSGroupNode receives its address and may replace it.
  TreePoolHandle grouping = TR_NULL_HANDLE;      // the LIST node's grouping list
};
Selection selections[GS_MAX_CONTEXTS];

int keepCount = 0;      // sets of the KEEP list being read
// Zero while no operator has been read.
int algebraOp = 0;      // the operator of the set algebra being read

SetSpecContext *context() { return GSContext(PRSParser().setContext); }
int contextNumber() { return PRSParser().setContext; }
Selection &selection() {
  int n = contextNumber();
  // A context number outside the array falls back to entry 0, which keeps the index in range.
  return selections[n >= 0 && n < GS_MAX_CONTEXTS ? n : 0];
}

void raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name ? name : "");
  ERRRaise(code);
}

const char *targetName(const char *target) {
  // The lookup may raise an error, which the empty name does not show, so callers test PRSHalted
  // after this call.
  DictObject *set = PRSTargetSet(target);
  return set ? set->name : "";
}

}  // namespace

void PRSResetRetrieval() {
  keepCount = 0;
  algebraOp = 0;
}

TreePoolHandle PRSRecordCountOne() { return CMPNumberNode("1", 1); }

DictObject *PRSCursorSet(DictObject *object, bool omitted) {
  if (omitted) return PRSCurrentSetObject();
  // A null object gives null with no new error; only an object of the wrong kind is reported here.
  if (!object) return nullptr;
  if (object->kind != DD_KIND_SET) {
    raiseNamed(EC_NOT_A_SET_OBJECT, object->name);
    return nullptr;
  }
  return object;
}

void PRSAddCursorSet(DictObject *set) {
  SetSpecContext *c = context();
  if (set && c && !PRSHalted()) GSAddSet(set, TR_NULL_HANDLE, c, GS_ADD_NAMED);
}

TreePoolHandle PRSListStatement(TreePoolHandle count, TreePoolHandle setSpec, TreePoolHandle compute,
                                TreePoolHandle columns, const char *target) {
  if (PRSHalted() || setSpec == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  const char *name = targetName(target);
  if (PRSHalted()) return TR_NULL_HANDLE;
  return GSBuildList(setSpec, count, columns, compute, contextNumber(), name, TR_NULL_HANDLE);
}

TreePoolHandle PRSComputeStatement(TreePoolHandle count, TreePoolHandle setSpec, TreePoolHandle items,
                                   const char *target) {
  if (PRSHalted() || setSpec == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  const char *name = targetName(target);
  if (PRSHalted()) return TR_NULL_HANDLE;
  return GSBuildCompute(setSpec, count, items, name);
}

TreePoolHandle PRSCursorStatement(int code, TreePoolHandle count, DictObject *set) {
  if (PRSHalted() || !set) return TR_NULL_HANDLE;
  return GSCursorNode(code, set->name, count);
}

TreePoolHandle PRSLocateStatement(TreePoolHandle count, DictObject *set, TreePoolHandle condition) {
  if (PRSHalted() || !set) return TR_NULL_HANDLE;
  // The description is built from the current set context and can halt the statement, so the state
  // is tested again before the node is made.
  TreePoolHandle setEval = PRSSetDescription(condition);
  if (PRSHalted()) return TR_NULL_HANDLE;
  return GSBuildLocate(setEval, count, set->name);
}

TreePoolHandle PRSOrderStatement(DictObject *set, TreePoolHandle keys) {
  if (PRSHalted() || !set) return TR_NULL_HANDLE;
  TreePoolHandle setEval = PRSSetDescription(TR_NULL_HANDLE);
  if (PRSHalted()) return TR_NULL_HANDLE;
  return GSOrderNode(setEval, keys, set, 1);
}

TreePoolHandle PRSOrderBy(TreePoolHandle setExpr, TreePoolHandle keys) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  // No set is named here, unlike in PRSOrderStatement: the keys order whatever setExpr yields.
  return GSOrderNode(setExpr, keys, nullptr, 1);
}

TreePoolHandle PRSKeepRef(DictObject *set) {
  if (set && !PRSHalted()) GSMarkKeep(set, context());
  // Counts every reference written, even one without a set. The mark itself goes to the context,
  // so the handle returned is always null.
  ++keepCount;
  return TR_NULL_HANDLE;
}

int PRSKeepCount() {
  int n = keepCount;
  // Reading the count also clears it, so the next KEEP list starts from zero.
  keepCount = 0;
  return n;
}

TreePoolHandle PRSKeepStatement(TreePoolHandle setExpr, int kept) {
  if (PRSHalted() || setExpr == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The node takes the count less one: a list of three sets passes 2.
  return GSKeepNode(setExpr, context(), kept - 1);
}

void PRSSetOperator(int op) {
  // One expression may repeat an operator but not mix two. After a different operator is refused,
  // the first one stays recorded.
  if (algebraOp != 0 && op != algebraOp && !PRSHalted()) {
    ERRRaise(GS_ERR_MIXED_SET_OPERATORS);
    return;
  }
  algebraOp = op;
}

int PRSAlgebraOperator() { return algebraOp; }

TreePoolHandle PRSSetOperand(DictObject *set) {
  SetSpecContext *c = context();
  if (!c || PRSHalted()) return TR_NULL_HANDLE;
  // A context without items means this is the first operand of a new expression. Without this
  // reset, an operator left from the previous expression would make a different one here look
  // mixed.
  if (c->firstItem == TR_NULL_HANDLE) algebraOp = 0;
  return GSSetOperand(set, c);
}

DictObject *PRSDisposeObject(DictObject *object, int) {
  if (!object || PRSHalted()) return nullptr;
  switch (object->kind) {
    case DD_KIND_VARIABLE:
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY:
    case DD_KIND_FORM:
    case DD_KIND_MENU:
    case DD_KIND_INCORE_ENTITY:
      return object;
    default:
      raiseNamed(GS_ERR_DISPOSE_OBJECT, object->name);
      return nullptr;
  }
}

DictObject *PRSDisposeName(const char *name) {
  if (PRSHalted()) return nullptr;
  int16_t kind = EK_VARIABLE;
  // Remembered so that an error raised by the resolver is not followed by a second one for the
  // same name.
  int errors = ERRStatementErrorCount();
  DictObject *object = CMPResolveVariable(name ? name : "", &kind, CMP_RESOLVE_OBJECT);
  if (ERRStatementErrorCount() > errors) return nullptr;
  // A variable object is accepted only if the name resolved as EK_VARIABLE itself; objects of
  // other kinds are left for PRSDisposeObject to judge.
  if (!object || (object->kind == DD_KIND_VARIABLE && kind != EK_VARIABLE)) {
    raiseNamed(GS_ERR_DISPOSE_VARIABLE, name);
    return nullptr;
  }
  return PRSDisposeObject(object, kind);
}

void PRSStartSelection() {
  ExprBuildState &s = CMPExprState();
  s.distinctUsed = false;
  s.aggregated = false;
  s.distinctNode = TR_NULL_HANDLE;
  selection() = Selection();
  // The column list is written before the sets its names belong to, so names wait from here until
  // PRSResolveSelection.
  CMPStartDeferral();
}

void PRSSelectDistinct() {
  // PRSSelectColumns sets this again from its own argument, so the grammar must pass it a matching
  // value.
  selection().distinct = true;
  CMPExprState().distinctUsed = true;
}

void PRSSelectColumns(int distinct, TreePoolHandle columns) {
  Selection &sel = selection();
  sel.distinct = distinct != 0;
  // After an error a null list only means that no columns were built, so it is not taken for '*'.
  sel.star = columns == TR_NULL_HANDLE && !PRSHalted();
  sel.columns = columns;
  // Copied out of the shared expression state now, because a subquery in a later clause resets
  // that state in PRSStartSelection.
  sel.aggregated = CMPExprState().aggregated;
  sel.distinctNode = CMPExprState().distinctNode;
  if (SetSpecContext *c = context()) {
    c->selection = columns;
    c->aggregate = sel.aggregated ? 1 : 0;
  }
}

int PRSResolveSelection() {
  if (PRSHalted()) return PRS_FAILED;
  Selection &sel = selection();
  // The columns whose names wait for the sets.
  std::vector<TreePoolHandle> deferred;
  // Gathered before resolving, since the resolver changes these nodes in place and they can no
  // longer be told from other expressions afterwards.
  for (TreePoolHandle h = sel.columns; h != TR_NULL_HANDLE && deferred.size() < 4096;
       h = NDWord(h, OutputColumn::kNext)) {
    TreePoolHandle e = NDWord(h, OutputColumn::kExpression);
    int kind = NDWord(e, 0);
    if (kind == EK_DEFERRED_NAME || kind == EK_DEFERRED_QUALIFIED) deferred.push_back(e);
  }
  if (CMPResolveDeferred() != 0 || PRSHalted()) return PRS_FAILED;
  for (TreePoolHandle e : deferred) {
    int kind = NDWord(e, 0);
    // A name that turned out to be something other than a field has no field object to complete
    // its column from.
    if (kind != EK_FIELD && kind != EK_DOC_FIELD) continue;
    FieldRefNode ref;
    if (NDLoad(e, ref) != 0) return PRS_FAILED;
    int16_t code = 0;
    DictObject *field = DIRFindById(nullptr, ref.objectId, &code);
    if (!field || GSCompleteColumn(sel.columns, e, field) != 0) return PRS_FAILED;
  }
  // Expanded only now, because the default columns depend on the sets of the context. The new list
  // must also replace the null one stored in the context.
  if (sel.star && !sel.subquery) {
    int16_t error = 0;
    sel.columns = GSDefaultColumns(contextNumber(), &error);
    if (error) return PRS_FAILED;
    if (SetSpecContext *c = context()) c->selection = sel.columns;
  }
  return PRSHalted() ? PRS_FAILED : PRS_CONTINUE;
}

TreePoolHandle PRSShapeSelection(TreePoolHandle setEval, TreePoolHandle groupBy, TreePoolHandle having,
                                 TreePoolHandle orderBy, int kept) {
  if (PRSHalted() || setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  Selection &sel = selection();
  bool separateDistinct = sel.distinct;
  // Without GROUP BY, an aggregate or HAVING makes the whole set one group, so at most one row
  // comes out and neither ordering nor removing duplicates can matter. SELECT COUNT(*) with an
  // ORDER BY thus loses its keys here.
  if (groupBy == TR_NULL_HANDLE && (having != TR_NULL_HANDLE || sel.aggregated)) {
    orderBy = TR_NULL_HANDLE;
    separateDistinct = false;
  }
  bool grouping = groupBy != TR_NULL_HANDLE || having != TR_NULL_HANDLE || sel.aggregated;
  // KEEP needs the records of the sets themselves, so it is refused once rows stand for groups.
  if (kept > 0 && grouping) {
    ERRRaise(GS_ERR_KEEP_WITH_GROUPING);
    return TR_NULL_HANDLE;
  }
  // Column numbers are read before grouping turns the keys into computed
  // columns.
  GSSortByColumnNumber(orderBy, sel.columns);
  TreePoolHandle top = setEval;
  sel.grouping = groupBy;
  if (grouping) {
    int local = GSLocalItems(setEval);
    top = GSGroupNode(setEval, groupBy, having, orderBy, sel.columns, sel.distinctNode, local, &sel.grouping);
    // The context learns of the grouping only when GSLocalItems gave 0.
    if (SetSpecContext *c = context(); c && !local) {
      c->grouping = sel.grouping;
      c->groupedColumns = sel.columns;
      c->groupCondition = having;
    }
  } else if (separateDistinct) {
    top = GSDistinctNode(top, contextNumber());
    if (SetSpecContext *c = context()) c->distinct = true;
  }
  // The wrapping order is fixed: evaluation innermost, then grouping or distinct, then order, and
  // keep outermost. DISTINCT with ORDER BY and two kept sets gives keep(order(distinct(setEval))),
  // the keep node taking 1.
  if (top != TR_NULL_HANDLE && orderBy != TR_NULL_HANDLE) top = GSOrderNode(top, orderBy, nullptr, 1);
  if (top != TR_NULL_HANDLE && kept > 0) top = GSKeepNode(top, context(), kept - 1);
  return PRSHalted() ? TR_NULL_HANDLE : top;
}

TreePoolHandle PRSSelectStatement(TreePoolHandle shaped, const char *target) {
  if (PRSHalted() || shaped == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  const char *name = targetName(target);
  if (PRSHalted()) return TR_NULL_HANDLE;
  Selection &sel = selection();
  // Columns and grouping come from the entry PRSShapeSelection has just filled, so both calls must
  // run in the same set context.
  return GSBuildList(shaped, PRSRecordCountAll(), sel.columns, TR_NULL_HANDLE, contextNumber(), name,
                     sel.grouping);
}

int PRSStartSubquery() {
  if (!PRSLexer().sqlStyle) {
    ERRRaise(CMP_ERR_SUBQUERY_PLACE);
    return PRS_FAILED;
  }
  // The new context must come first, so that PRSStartSelection clears the subquery's entry and not
  // the outer one. The subquery mark is set last because that call would wipe it.
  if (PRSPushSetContext() != PRS_CONTINUE) return PRS_FAILED;
  PRSStartSelection();
  selection().subquery = true;
  return PRS_CONTINUE;
}

TreePoolHandle PRSEndSubquery(TreePoolHandle shaped) {
  TreePoolHandle node = TR_NULL_HANDLE;
  // Built before the context is popped, since selection() would then give the outer entry. The pop
  // itself runs even after an error, so the outer context is restored on either path.
  if (!PRSHalted() && shaped != TR_NULL_HANDLE) node = CMPSubqueryNode(shaped, selection().columns, 0);
  PRSPopSetContext();
  return node;
}
