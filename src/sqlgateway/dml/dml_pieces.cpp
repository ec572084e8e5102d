// The pieces of INSERT, UPDATE and DELETE texts (see dml_internal.h).
#include <cstring>

#include "compiler/builders/expr_typing.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/dml/dml_internal.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"

namespace sqldml {

namespace {

// The -1 for a null handle lets callers compare kinds without testing for null first.
int kindOf(TreePoolHandle h) { return h == TR_NULL_HANDLE ? -1 : NDWord(h, 0); }

// "column=value" of one assignment, when the server can update the column.
int16_t assignment(const Writing &w, TreePoolHandle target, TreePoolHandle value) {
  if (int16_t rc = SQLCheckColumnUpdate(target)) return rc;
  if (int16_t rc = SQLGenExpr(target, SQL_MODE_COLUMN, 0)) return rc;
  if (int16_t rc = raw("=")) return rc;
  // Past this line come only $serverfunction values and the values of statements without keys, so
  // the conversion below never touches a keyed statement's value.
  if (value == TR_NULL_HANDLE || (w.keyed && kindOf(value) != EK_SERVERFUNCTION)) return raw("?");
  // The conversion is set on the parameter node, so it must come before the call that writes the
  // node.
  if (kindOf(value) == EK_INDIRECT && varyingColumn(target))
    if (int16_t rc = SQLSetParamConversion(value, w.s.kind == SRV_KIND_ORACLE ? SQL_CONV_VRTRIM : SQL_CONV_RTRIM))
      return rc;
  return SQLGenExpr(value, SQL_MODE_COLUMN, 0);
}

}  // namespace

// The current context and the key list are read from the analysis here, so both must be set up
// before a writer is called. An item out of range is no error at this point; it just has no
// condition.
int16_t begin(TreePoolHandle statement, int item, Writing *w) {
  w->handle = statement;
  if (int16_t rc = NDLoad(statement, w->s)) return rc;
  const ServerAnalysis &a = SQLAnalysis();
  w->context = a.currentContext;
  w->keyed = a.keys.first != TR_NULL_HANDLE;
  const ServerContextState *c = SQLContextState(w->context);
  w->condition = c && item >= 0 && item < SQL_MAX_ITEMS ? c->serverCondition[item] : TR_NULL_HANDLE;
  // The text is built in shared state, not in w, so one statement's text must be stored before the
  // next one is begun.
  SQLResetText();
  return SQLNewTextBlock();
}

// Loads the stored statement afresh and replaces three fields, so whatever else was stored
// meanwhile is kept. It also runs after a failed piece, and that earlier error wins over one from
// loading or storing here.
int16_t end(const Writing &w, int16_t rc) {
  ServerStatement s;
  if (int16_t loaded = NDLoad(w.handle, s)) return rc ? rc : loaded;
  s.limitNode = w.s.limitNode;
  s.statementClass = w.s.statementClass;
  // Taken only now, so that input columns added while the text was written are included.
  s.inputs = SQLAnalysis().inputs.first;
  if (int16_t stored = NDStore(w.handle, s)) return rc ? rc : stored;
  return rc;
}

// The length is passed as 16 bits, so a piece must stay below 32768 characters.
int16_t raw(const char *text) { return SQLAppendText(SQL_TEXT_RAW, text, int16_t(std::strlen(text))); }

int16_t table(const Writing &w, int item) {
  SetTableEntry e;
  SetSpecContext *c = GSContext(w.context);
  if (!c || !GSGetEntry(c, item, e) || !e.resolved) return EC_NO_SUCH_OBJECT;
  return SQLAppendObjectName(nullptr, e.resolved, true, true, false);
}

// The limit is written into the text at once, so the call has to stand between the verb and the
// table name. The condition is left alone; what the call gives back for it is discarded.
int16_t top(Writing &w, TreePoolHandle limit) {
  if (w.s.kind != SRV_KIND_SQLSERVER || limit == TR_NULL_HANDLE) return 0;
  TreePoolHandle unused = TR_NULL_HANDLE;
  return SQLGenStatementLimit(w.s, limit, SQL_LIMIT_TOP, "(", ") ", &unused);
}

// Changes w.condition and relies on a later piece to write it. A keyed where() builds its own
// condition and does not use this one.
int16_t rownum(Writing &w, TreePoolHandle limit) {
  if (w.s.kind != SRV_KIND_ORACLE || limit == TR_NULL_HANDLE) return 0;
  return SQLGenStatementLimit(w.s, limit, SQL_LIMIT_ROWNUM, "", "", &w.condition);
}

int16_t setClause(const Writing &w, TreePoolHandle values, int item) {
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  int written = 0;
  for (int i = 0; i < n; ++i) {
    TreePoolHandle a = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    TreePoolHandle target = targetOf(a);
    FieldRefNode f;
    if (kindOf(target) != EK_FIELD || NDLoad(target, f) != 0) continue;
    if (w.keyed && f.slot % GS_SLOTS_PER_CONTEXT != item) continue;
    // Counts the assignments written, not those visited. For item 0 with keys, assignments to
    // items 1, 0, 0 skip the first, put " SET " before the second and ", " before the third.
    if (int16_t rc = raw(written++ == 0 ? " SET " : ", ")) return rc;
    if (int16_t rc = assignment(w, target, valueOf(a))) return rc;
  }
  return 0;
}

int16_t where(const Writing &w, int item) {
  TreePoolHandle condition = w.condition;
  if (w.keyed) {
    uint8_t selection[SQL_MAX_ITEMS] = {};
    // begin() accepts any item, so the range is tested here before the item indexes the selection.
    if (item < 0 || item >= SQL_MAX_ITEMS) return SQL_ERR_KEY_UNKNOWN;
    selection[item] = 1;
    // With keys the item's own condition is dropped; the key condition alone names the row.
    condition = TR_NULL_HANDLE;
    if (int16_t rc = SQLGenKeyCondition(item, 1, &condition, 1, selection)) return rc;
    // A keyed statement never goes without its key condition: without it
    // the server would change every row.
    if (condition == TR_NULL_HANDLE) return SQL_ERR_KEY_UNKNOWN;
  }
  // Only a statement without keys can arrive here with no condition; its text then ends without
  // WHERE and covers every row of the table.
  if (condition == TR_NULL_HANDLE) return 0;
  if (int16_t rc = raw(" WHERE ")) return rc;
  return SQLGenExpr(condition, SQL_MODE_COLUMN, 0);
}

int16_t serverSetWhere(const Writing &w) {
  SetTableEntry e;
  SetSpecContext *c = GSContext(w.context);
  // Without a source nothing is written and 0 is returned, which would leave the statement open to
  // all rows. The translator therefore checks for the join condition before it picks this form.
  if (!c || !GSGetEntry(c, 0, e) || e.joinCondition == TR_NULL_HANDLE) return 0;
  ServerColumn key;
  if (SQLAnalysis().keys.first == TR_NULL_HANDLE || NDLoad(SQLAnalysis().keys.first, key) != 0)
    return SQL_ERR_KEY_UNKNOWN;
  int16_t rc = raw(" WHERE ");
  if (rc == 0) rc = SQLGenExpr(key.expression, SQL_MODE_COLUMN, 0);
  if (rc == 0) rc = raw(" IN ");
  if (rc == 0) rc = raw("(");
  if (rc == 0) rc = raw("SELECT ");
  if (rc == 0) rc = SQLGenExpr(key.expression, SQL_MODE_COLUMN, 0);
  if (rc == 0) rc = raw(" FROM ");
  if (rc == 0) rc = SQLGenExpr(e.joinCondition, SQL_MODE_COLUMN, 0);
  // The condition goes inside the sub-select, where it narrows the set's rows; the outer statement
  // is limited by the key alone.
  if (rc == 0 && w.condition != TR_NULL_HANDLE) {
    rc = raw(" WHERE ");
    if (rc == 0) rc = SQLGenExpr(w.condition, SQL_MODE_COLUMN, 0);
  }
  return rc ? rc : raw(")");
}

TreePoolHandle targetOf(TreePoolHandle assignment) {
  int kind = kindOf(assignment);
  // Both kinds keep the target in the left operand; any other node, or a null handle, has no
  // target.
  return kind == EK_ASSIGN || kind == EK_TARGET_VALUE ? TreePoolHandle(NDWord(assignment, BinaryNode::kLeft))
                                                      : TR_NULL_HANDLE;
}

TreePoolHandle valueOf(TreePoolHandle assignment) {
  // An EK_TARGET_VALUE node carries no value, and the null returned for it makes the writers put
  // "?".
  return kindOf(assignment) == EK_ASSIGN ? TreePoolHandle(NDWord(assignment, BinaryNode::kRight)) : TR_NULL_HANDLE;
}

bool varyingColumn(TreePoolHandle field) {
  // Zeroed first, so a type that is not filled in counts as not varying.
  ValueDescriptor d{};
  CMPTypeOfNode(field, &d);
  return (d.type & VAL_COUNTED_BIT) != 0;
}

}  // namespace sqldml
