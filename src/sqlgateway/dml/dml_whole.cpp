// One UPDATE or DELETE for the whole statement: when it is allowed, the
// whole UPDATE and DELETE, and the values as written again afterwards
// (see dml_translate.h).
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/dml/dml_internal.h"
#include "sqlgateway/dml/dml_sql.h"
#include "sqlgateway/dml/dml_translate.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"

using namespace sqldml;

namespace {

// Null gives -1, so a missing node can be compared with a kind code without a null test first.
int kindOf(TreePoolHandle h) { return h == TR_NULL_HANDLE ? -1 : NDWord(h, 0); }

// A condition the agent evaluates for the statement: a filter step's, or
// the local part of a step's condition.
bool ownCondition(TreePoolHandle setEval) {
  // A node that is not a set evaluation, or that cannot be loaded, counts as having a condition of
  // its own, so SQLWholeStatementAllowed refuses the whole statement rather than guess.
  SetEvalNode eval;
  if (NDWord(setEval, 0) != XS_SET_EVAL || NDLoad(setEval, eval) != 0) return true;
  int guard = 0;
  // The walk follows the step chain from the first step and takes at most SQL_MAX_CHAIN steps, so
  // a chain that linked back to itself would still end.
  for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;) {
    int16_t code = NDWord(h, 0);
    if (code == XS_FILTER) {
      if (NDWord(h, FilterNode::kCondition) != int16_t(TR_NULL_HANDLE)) return true;
    } else if (code == XS_SCAN_STEP || code == XS_SET_SCAN_STEP) {
      if (NDWord(h, RetrievalStep::kPredicate) != int16_t(TR_NULL_HANDLE)) return true;
    }
    // The link is read at the retrieval step's offset for every kind of step, filter steps
    // included, so the step layouts must keep their next link at the same place.
    h = TreePoolHandle(NDWord(h, RetrievalStep::kNext));
  }
  return false;
}

// Whether the server kind writes the row limit, or there is none.
bool limitWritten(TreePoolHandle count, int server) {
  int32_t value = 0;
  // A limit that is not a constant cannot be judged here and rules out the whole statement.
  if (!SQLConstantLimit(count, &value)) return false;
  // At or above this bound no limit has to be written, so the server kind does not matter; below
  // it, only the two kinds tested next qualify.
  if (value >= SQL_LIMIT_WRITTEN_BELOW) return true;
  int16_t kind = SRVServerKind(server);
  return kind == SRV_KIND_SQLSERVER || kind == SRV_KIND_ORACLE;
}

void putWord(TreePoolHandle node, int offset, TreePoolHandle value) {
  // The peek asks for the node's bytes up to the end of the word, and nothing is written when it
  // gives null.
  if (uint8_t *p = NDPeek(node, offset + 2)) BYTPut16LE(p + offset, value);
}

// {240, value, ""}: a value WHERE condition as the server's first-non-null.
TreePoolHandle wrapped(TreePoolHandle value) {
  // The empty constant is made first; when the pool cannot give it the result is null, which
  // SQLTranslateChangeAll turns into EC_NO_POOL_MEMORY.
  TreePoolHandle empty = NDNewConstant(EK_CONST, VAL_CHAR, "", 0, 0);
  if (empty == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  NaryNode list;
  list.kind = EK_FIRST_VALUE;
  // Exactly two arguments with the value first: SQLFindParamNodes recognizes the wrap by this
  // shape, so both must change together.
  list.args = {value, empty};
  return NDNew(list);
}

// The value a parameter node stands for, or the value itself.
TreePoolHandle unparameterized(TreePoolHandle value) {
  // Only one parameter node is taken off; a value nested deeper needs a further call, as
  // SQLFindParamNodes makes for the wrap's first argument.
  return kindOf(value) == EK_INDIRECT ? TreePoolHandle(NDWord(value, IndirectNode::kOperand)) : value;
}

}  // namespace

bool SQLWholeStatementAllowed(TreePoolHandle setEval, TreePoolHandle count, int perMember) {
  const ServerContextState *c = SQLContextState(0);
  const ServerContextState *source = SQLContextState(1);
  // Both statement forms use only item 0 of context 0, so the context must be open with exactly
  // one item, and that item must lie on a server.
  if (!c->opened || source->opened || c->itemCount != 1 || c->itemServer[0] <= SQL_ITEM_LOCAL) return false;
  if (!c->hasServerItems || c->kind != SQL_CONTEXT_SETS || c->sortKeys != 0) return false;
  if (c->pendingServerSet != TR_NULL_HANDLE || c->candidateFound || c->pendingChange != TR_NULL_HANDLE) return false;
  // Rows that the agent would still have to filter cannot be left to one server statement, which
  // would change or delete them as well.
  if (!c->conditionsTranslatable || ownCondition(setEval)) return false;
  return perMember == 0 && limitWritten(count, c->itemServer[0]);
}

// Works in two passes: the first only checks every assignment, the second rewrites them and builds
// the UPDATE. A return of 0 with *translated false means that this form does not fit, and a
// nonzero return is an error. *statement is set only at the very end, so it is null in both cases.
int16_t SQLTranslateChangeAll(TreePoolHandle values, TreePoolHandle count, TreePoolHandle *statement,
                              bool *translated) {
  *translated = false;
  *statement = TR_NULL_HANDLE;
  ServerContextState *c = SQLContextState(0);
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  for (int i = 0; i < n; ++i) {
    TreePoolHandle a = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    FieldRefNode f;
    TreePoolHandle target = targetOf(a);
    // Each target must be a field of slot 0, the one item the UPDATE names.
    if (kindOf(target) != EK_FIELD || NDLoad(target, f) != 0 || f.slot != 0) return 0;
    // The check works on a local copy of the handle, so the assignment's own word stays as it is
    // during this pass.
    TreePoolHandle value = valueOf(a), local = TR_NULL_HANDLE;
    // A field without value takes one per member (PROMPT).
    if (value == TR_NULL_HANDLE) return 0;
    bool independent = true, server = true;
    if (int16_t rc = SQLCheckTranslatable(&value, &independent, &server, &local, false)) return rc;
    if (!server) return 0;
  }
  TreePoolHandle h = TR_NULL_HANDLE;
  if (int16_t rc = startStatement(c->itemServer[0], &h)) return rc;
  SQLRun &run = SQLCurrentRun();
  // The run is set to item 0 of context 0 alone before any value is parameterized.
  run.context = 0;
  run.first = 0;
  run.count = 1;
  for (int i = 0; i < n; ++i) {
    TreePoolHandle a = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    TreePoolHandle value = valueOf(a);
    // The wrap goes in before parameterizing, so the parameters are made from the wrapped form.
    if (kindOf(value) == EK_WHERE_VALUE && (value = wrapped(value)) == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
    bool independent = false;
    if (int16_t rc = SQLParameterize(0, &value, value, targetOf(a), &independent, 0)) return rc;
    // Registration order is the order of the inputs. With two assigned values of one parameter
    // each and a condition with one, the values are inputs 1 and 2 and the condition is input 3,
    // so the condition must be registered after this loop.
    if (int16_t rc = SQLRegisterParams(&value, 1, 0)) return rc;
    // SQLGenUpdate is handed the assignment list itself, so the parameterized value has to stand
    // in the assignment until the statement is written.
    putWord(a, BinaryNode::kRight, value);
  }
  if (int16_t rc = SQLRegisterParams(&c->serverCondition[0], 1, 0)) return rc;
  if (int16_t rc = setLists(h)) return rc;
  if (int16_t rc = SQLGenUpdate(h, values, 0, count)) return rc;
  if (int16_t rc = finish(h, true)) return rc;
  // The values are put back only after the text is generated and the statement finished, since
  // both come from the parameterized form.
  SQLFindParamNodes(values);
  *statement = h;
  *translated = true;
  return 0;
}

// The same sequence as the whole UPDATE without assignments: the inputs are the server condition's
// parameters alone. The lists are set after registering and before the text is written.
int16_t SQLTranslateDeleteAll(TreePoolHandle count, TreePoolHandle *statement, bool *translated) {
  *translated = false;
  *statement = TR_NULL_HANDLE;
  ServerContextState *c = SQLContextState(0);
  // Returns 0 with *translated still false, so the caller can tell this from an error.
  if (!c->conditionsTranslatable) return 0;
  TreePoolHandle h = TR_NULL_HANDLE;
  if (int16_t rc = startStatement(c->itemServer[0], &h)) return rc;
  if (int16_t rc = SQLRegisterParams(&c->serverCondition[0], 1, 0)) return rc;
  if (int16_t rc = setLists(h)) return rc;
  if (int16_t rc = SQLGenDelete(h, count)) return rc;
  if (int16_t rc = finish(h, true)) return rc;
  *statement = h;
  *translated = true;
  return 0;
}

// Undoes the second pass of SQLTranslateChangeAll in the reverse order: first the parameter node
// around the value, then the wrap, then a parameter node inside the wrap. A value that was never
// replaced gets its own handle written back.
void SQLFindParamNodes(TreePoolHandle values) {
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  for (int i = 0; i < n; ++i) {
    TreePoolHandle a = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    TreePoolHandle value = valueOf(a);
    if (value == TR_NULL_HANDLE) continue;
    value = unparameterized(value);
    // The wrap of a value WHERE condition: {240, the value, ""}.
    if (kindOf(value) == EK_FIRST_VALUE && NDWord(value, ELC_NARY_COUNT_OFFSET) == 2) {
      // The parameter may stand for the whole list or only for its first argument, so the inner
      // value is looked through as well. A two-argument list whose first argument is not a value
      // WHERE condition stays a list.
      TreePoolHandle inner = unparameterized(TreePoolHandle(NDWord(value, ELC_NARY_ARGS_OFFSET)));
      if (kindOf(inner) == EK_WHERE_VALUE) value = inner;
    }
    putWord(a, BinaryNode::kRight, value);
  }
}
