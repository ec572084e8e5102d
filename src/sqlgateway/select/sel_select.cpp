// The SELECT of a run of server items and its parenthesised sub-select.
#include <cstdio>
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/dict_objects.h"
#include "interpreter/set_option.h"
#include "runtime/os/string_utils.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"
#include "sqlgateway/sql_translation.h"
#include "sqlgateway/sql_expr.h"

namespace {

// The text must be NUL-terminated. Its length is passed on as a 16-bit value, so one piece may not
// exceed 32767 bytes.
int16_t raw(const char *text) { return SQLAppendText(SQL_TEXT_RAW, text, int16_t(std::strlen(text))); }

// The selection is indexed by the item's position in the context, not relative to first: with
// first 2 and count 3 it reads selection[2] to selection[4]. The callers use the result to tell a
// single table from several.
int selectedCount(int first, int count, const uint8_t *selection) {
  int n = 0;
  for (int p = first; p < first + count; ++p) n += selection[p] != 0;
  return n;
}

}  // namespace

// The select inputs of the contexts (see sel_select.h).
SQLSelectInputs &SQLSelectInput(int context) {
  // One entry per analysed context, kept for the life of the process. What one statement sets
  // stays until it is overwritten, so whoever plans a context has to fill or reset its entry
  // first. A context other than 1 shares entry 0.
  static SQLSelectInputs inputs[SQL_ANALYSED_CONTEXTS];
  return inputs[context == 1 ? 1 : 0];
}

// Writes only outputs whose expression is a plain field reference and passes over the others. The
// owner switch is shared translation state, so it is set for this list alone and put back
// afterwards.
int16_t SQLGenSelectColumns(int context, TreePoolHandle outputs, int mode, bool withoutOwner) {
  (void)context;
  SQLTranslationState &t = SQLTranslation();
  bool saved = t.withoutOwner;
  t.withoutOwner = withoutOwner;
  int written = 0;
  int16_t rc = 0;
  for (TreePoolHandle h = outputs; h != TR_NULL_HANDLE && rc == 0;) {
    ServerColumn c;
    // Leaves the loop rather than the function, so that the owner switch below is restored on a
    // failed load too.
    if ((rc = NDLoad(h, c)) != 0) break;
    if (c.expression != TR_NULL_HANDLE && NDWord(c.expression, 0) == EK_FIELD) {
      // Counts the columns written, not the nodes visited: for a computed output followed by
      // fields A and B the text is "A, B", with no leading comma.
      if (written++ > 0) rc = raw(", ");
      if (rc == 0) rc = SQLGenExpr(c.expression, mode, 0);
    }
    h = c.next;
  }
  t.withoutOwner = saved;
  return rc;
}

int16_t SQLGenGroupColumns(TreePoolHandle grouped) {
  int written = 0;
  // The guard ends the walk after SQL_MAX_CHAIN links, so a chain that links back onto itself
  // cannot loop forever.
  int guard = 0;
  for (TreePoolHandle h = grouped; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;
       h = TreePoolHandle(NDWord(h, OutputColumn::kNext))) {
    // A computed column stands for the expression in its expression word.
    TreePoolHandle element = TreePoolHandle(NDWord(h, OutputColumn::kExpression));
    if (NDWord(element, 0) == EK_COMPUTED) element = TreePoolHandle(NDWord(element, FieldRefNode::kExpression));
    if (written++ > 0)
      if (int16_t rc = raw(", ")) return rc;
    if (int16_t rc = SQLGenExpr(element, SQL_MODE_QUALIFIED, 0)) return rc;
  }
  return 0;
}

// Walks the selected positions in order, choosing for each between a plain table item and the text
// of its join condition. A failure leaves the loops by rc, not by return, because the join kinds
// must be put back in either case.
int16_t SQLGenFrom(int context, int first, int count, const uint8_t *selection) {
  SetSpecContext *compiler = GSContext(context);
  // Writing a join prefix marks the joined item's kind; the kinds are put
  // back so that the clause can be written again for another statement.
  uint8_t kinds[GS_MAX_ITEMS] = {};
  for (int i = 0; i < GS_MAX_ITEMS; ++i) {
    SetTableEntry e;
    // Positions without an entry get a placeholder; the restoring loop skips them because it asks
    // GSGetEntry again.
    kinds[i] = GSGetEntry(compiler, i, e) ? e.joinKind : uint8_t(GS_JOIN_INNER);
  }
  int selected = selectedCount(first, count, selection);
  SQLTranslationState &t = SQLTranslation();
  // For SQL Server, an update-locking statement that changes rows gets one more blank after each
  // plain table item; no FOR UPDATE clause is written for this kind in SQLGenSelect.
  bool forUpdateBlank = t.serverKind == SRV_KIND_SQLSERVER && XSSessionOptions().forUpdate && t.changesRows;
  int16_t rc = 0;
  int written = 0;
  for (int p = first; p < first + count && rc == 0; ++p) {
    SetTableEntry e;
    if (selection[p] == 0 || !GSGetEntry(compiler, p, e)) continue;
    // A join needs a partner: when only one item is selected, its join condition is ignored and
    // the item is written as a plain table.
    bool joined = e.joinCondition != TR_NULL_HANDLE && selected > 1;
    // The separator depends on what was written before: plain items A and B followed by a joined C
    // give " FROM A, B " and then C's join text, which brings its own keywords instead of a comma.
    rc = raw(written++ == 0 ? " FROM " : joined ? " " : ", ");
    if (rc) break;
    if (!joined) {
      // Table items are addressed by a slot number across contexts: the context's first slot plus
      // the position. forUpdateColumns goes the other way with a modulo.
      rc = SQLAppendTableItem(context * GS_SLOTS_PER_CONTEXT + p, false);
      if (rc == 0 && forUpdateBlank) rc = raw(" ");
    } else {
      rc = SQLGenExpr(e.joinCondition, SQL_MODE_QUALIFIED, 1);
    }
  }
  // Covers every position of the context, not just the selected range, and stores only the entries
  // whose kind has changed.
  for (int i = 0; i < GS_MAX_ITEMS; ++i) {
    SetTableEntry e;
    if (GSGetEntry(compiler, i, e) && e.joinKind != kinds[i]) {
      e.joinKind = kinds[i];
      GSPutEntry(compiler, i, e);
    }
  }
  return rc;
}

int16_t SQLGenWhere(TreePoolHandle condition, int mode) {
  if (condition == TR_NULL_HANDLE) return 0;
  int16_t rc = raw(" WHERE ");
  return rc ? rc : SQLGenExpr(condition, mode, 0);
}

int16_t SQLGenGroupBy(TreePoolHandle grouping) {
  int written = 0;
  int guard = 0;
  for (TreePoolHandle h = grouping; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;
       h = TreePoolHandle(NDWord(h, SortKey::kNext))) {
    // Without registering: a parameter that stands for a constant becomes
    // the constant again.
    TreePoolHandle element = TreePoolHandle(NDWord(h, SortKey::kExpression));
    if (int16_t rc = raw(written++ == 0 ? " GROUP BY " : ", ")) return rc;
    // The call gets the address of the local handle, so a replaced expression is used for this
    // text while the sort key node keeps its own handle.
    if (int16_t rc = SQLRegisterParams(&element, 0, 0)) return rc;
    if (int16_t rc = SQLGenExpr(element, SQL_MODE_QUALIFIED, 0)) return rc;
  }
  return 0;
}

namespace {

// " HAVING " and the group condition of a grouping the server computes.
int16_t groupCondition(TreePoolHandle condition) {
  if (condition == TR_NULL_HANDLE) return 0;
  int16_t rc = raw(" HAVING ");
  return rc ? rc : SQLGenExpr(condition, SQL_MODE_QUALIFIED, 0);
}

}  // namespace

// Writes the keys in the order they were added and adjusts where nulls sort to the session option,
// in the way each server kind allows. A context without state or keys writes nothing and succeeds.
int16_t SQLGenOrderBy(int context) {
  ServerContextState *c = SQLContextState(context);
  ServerSortKey *keys = SQLSortKeys(context);
  if (c == nullptr || keys == nullptr) return 0;
  int16_t kind = SQLTranslation().serverKind;
  bool nullsLast = XSSessionOptions().nullsLast;
  int16_t rc = 0;
  for (int i = 0; i < c->sortKeys && rc == 0; ++i) {
    const ServerSortKey &k = keys[i];
    rc = raw(i == 0 ? " ORDER BY " : ", ");
    FieldRefNode f;
    // Only a plain field reference with this key mode gets the null test below; a key that is an
    // expression is sorted as it is.
    bool nullable = NDWord(k.expression, 0) == EK_FIELD && NDLoad(k.expression, f) == 0 &&
                    f.keyMode == FieldRefNode::kKeyOther;
    // SQL Server has no NULLS LAST, so an extra key goes first: T.A descending becomes "(CASE WHEN
    // T.A IS NULL THEN 1 ELSE 0 END), T.A DESC", and the rows with 1 follow those with 0 in either
    // direction. With DISTINCT it is left out, since SQL Server then accepts only sort expressions
    // that are in the select list.
    if (rc == 0 && kind == SRV_KIND_SQLSERVER && nullsLast && !SQLSelectInput(context).distinct && nullable) {
      rc = raw("(CASE WHEN ");
      if (rc == 0) rc = SQLGenExpr(k.expression, SQL_MODE_QUALIFIED, 0);
      if (rc == 0) rc = raw(" IS NULL THEN 1 ELSE 0 END)");
      if (rc == 0) rc = raw(", ");
    }
    if (rc == 0) rc = SQLGenExpr(k.expression, SQL_MODE_QUALIFIED, 0);
    if (rc == 0) rc = raw(k.direction == 1 ? " ASC" : " DESC");
    // Postgres by default puts nulls last when ascending and first when descending, so the
    // placement is spelled out for each key to make it independent of the direction.
    if (rc == 0 && kind == SRV_KIND_POSTGRES) rc = raw(nullsLast ? " NULLS LAST " : " NULLS FIRST ");
  }
  // The keys are consumed even after an error. Code that needs them, such as the select list of
  // SQLGenSubSelect, has to read them before this call.
  c->sortKeys = 0;
  return rc;
}

namespace {

// "INSERT INTO  #ServerSetT (PK1, ...) " before the SELECT of a target
// statement while server sets are on.
int16_t serverSetHead() {
  // The columns are numbered by their place in the key list, from 1: two keys give "(PK1, PK2) ".
  // Only the count of the keys matters here, not their names.
  int16_t rc = raw("INSERT INTO ");
  if (rc == 0) rc = raw(" #ServerSetT ");
  if (rc == 0) rc = raw("(");
  int n = 0;
  for (TreePoolHandle h = SQLAnalysis().keys.first; h != TR_NULL_HANDLE && rc == 0;) {
    ServerColumn c;
    if ((rc = NDLoad(h, c)) != 0) break;
    // Room enough for the longest piece: ", PK" and a ten-digit number take 14 characters and the
    // terminator.
    char name[24];
    ++n;
    std::snprintf(name, sizeof name, "%s%s%d", n == 1 ? "" : ", ", "PK", n);
    rc = raw(name);
    h = c.next;
  }
  if (rc == 0) rc = raw(")");
  if (rc == 0) rc = raw(" ");
  return rc;
}

// The table items of the selected items for postgres's FOR UPDATE OF:
// each by its alias, or by its table (with owner) when it has none.
int16_t forUpdateTables(int context, int first, int count, const uint8_t *selection) {
  int16_t rc = 0;
  int n = 0;
  for (int p = first; p < first + count && rc == 0; ++p) {
    if (selection[p] == 0) continue;
    if (n++ > 0) rc = raw(", ");
    if (rc == 0) rc = SQLAppendTableItem(context * GS_SLOTS_PER_CONTEXT + p, true);
  }
  return rc;
}

}  // namespace

namespace {

// Oracle's FOR UPDATE OF list: per item that a CHANGE acts on, its first
// output column other than ROWID.
int16_t forUpdateColumns(int context, int first, int count, const uint8_t *selection, int mode) {
  const ServerContextState *c = SQLContextState(context);
  int16_t rc = 0;
  int n = 0;
  for (int p = first; p < first + count && rc == 0; ++p) {
    int item = p;
    if (selection[p] == 0 || !c->changedItems[item]) continue;
    for (TreePoolHandle h = SQLAnalysis().outputs.first; h != TR_NULL_HANDLE;) {
      ServerColumn col;
      if ((rc = NDLoad(h, col)) != 0) return rc;
      FieldRefNode f;
      int16_t code = 0;
      // An output belongs to the item when its slot, reduced to the position within its context,
      // equals the item. Outputs that are no field, or whose object is not found, leave field null
      // and the search goes on.
      DictObject *field = NDWord(col.expression, 0) == EK_FIELD && NDLoad(col.expression, f) == 0 &&
                                  f.slot % GS_SLOTS_PER_CONTEXT == item
                              ? DIRFindById(nullptr, f.objectId, &code)
                              : nullptr;
      // ROWID is a pseudocolumn in Oracle and not a column of the table, so the next output of the
      // item is tried. An item with no other output adds nothing to the list.
      if (field != nullptr && UTCompareNoCaseZ(field->name, "ROWID") != 1) {
        if (n++ > 0) rc = raw(", ");
        if (rc == 0) rc = SQLGenExpr(col.expression, mode, 0);
        // One column per item is enough, because Oracle locks the rows of the table that a listed
        // column belongs to.
        break;
      }
      h = col.next;
    }
  }
  return rc;
}

}  // namespace

// Changes only the caller's copy of the statement, which the caller has to store. With a constant
// limit of 50, TOP writes "TOP (50) " and both class and limit node stay as they were; they change
// only when a "?" was made.
int16_t SQLGenStatementLimit(ServerStatement &s, TreePoolHandle limit, int16_t form, const char *before,
                             const char *after, TreePoolHandle *condition) {
  TreePoolHandle parameter = TR_NULL_HANDLE;
  int16_t position = s.statementClass;
  int16_t rc = SQLGenRowLimit(limit, form, before, after, condition, &parameter, &position);
  if (rc == 0 && parameter != TR_NULL_HANDLE) {
    s.statementClass = position;
    if (form == SQL_LIMIT_TOP) s.limitNode = parameter;
  }
  return rc;
}

// Loads the statement node, writes the clauses in the order SQL demands, and stores the node at
// the end. Each step runs only while rc is 0, so the first error stops the writing and is the one
// returned.
int16_t SQLGenSelect(int context, TreePoolHandle condition, int first, int count, const uint8_t *selection,
                     TreePoolHandle limit) {
  ServerAnalysis &a = SQLAnalysis();
  ServerStatement s;
  if (int16_t rc = NDLoad(a.statement, s)) return rc;
  const SQLSelectInputs &in = SQLSelectInput(context);
  int16_t kind = s.kind;
  // A limit cuts rows on the server only when the server sees every
  // condition of every item; LIMIT and ROWNUM also only when it does not sort.
  bool push = in.limitMayBePushed;
  SQLResetText();
  int16_t rc = SQLNewTextBlock();
  if (rc == 0 && CMPSwitches().serverSets && s.target) rc = serverSetHead();
  if (rc == 0) rc = raw("SELECT ");
  if (rc == 0 && in.distinct) rc = raw("DISTINCT ");
  if (rc == 0 && kind == SRV_KIND_SQLSERVER && push)
    rc = SQLGenStatementLimit(s, limit, SQL_LIMIT_TOP, "(", ") ", &condition);
  // Must come before the WHERE clause is written, as it adds its test to the local condition and
  // no text of its own. Oracle numbers rows before it sorts them, so with a sort the test would
  // keep the wrong rows.
  if (rc == 0 && kind == SRV_KIND_ORACLE && push && !a.sorted && limit != TR_NULL_HANDLE)
    rc = SQLGenStatementLimit(s, limit, SQL_LIMIT_ROWNUM, "", "", &condition);
  int mode = selectedCount(first, count, selection) > 1 ? 1 : 0;
  if (rc == 0)
    rc = in.groupedColumns == TR_NULL_HANDLE ? SQLGenSelectColumns(context, a.outputs.first, mode, false)
                                       : SQLGenGroupColumns(in.groupedColumns);
  if (rc == 0) rc = SQLGenFrom(context, first, count, selection);
  if (rc == 0) rc = SQLGenWhere(condition, mode);
  if (rc == 0) rc = SQLGenGroupBy(in.grouping);
  if (rc == 0 && in.groupedColumns != TR_NULL_HANDLE) rc = groupCondition(in.groupCondition);
  if (rc == 0) rc = SQLGenOrderBy(context);
  if (rc == 0 && (kind == SRV_KIND_POSTGRES || kind == SRV_KIND_MYSQL) && push && !a.sorted)
    rc = SQLGenStatementLimit(s, limit, SQL_LIMIT_LIMIT, "", " ", &condition);
  // Only the outermost context of a statement that changes rows locks what it reads. LIMIT has
  // been written by now, as it stands before FOR UPDATE.
  if (rc == 0 && context == 0 && XSSessionOptions().forUpdate && SQLTranslation().changesRows) {
    if (kind == SRV_KIND_ORACLE || kind == SRV_KIND_POSTGRES) {
      rc = raw(" FOR UPDATE OF ");
      if (rc == 0)
        rc = kind == SRV_KIND_POSTGRES ? forUpdateTables(context, first, count, selection)
                                       : forUpdateColumns(context, first, count, selection, mode);
    } else if (kind == SRV_KIND_MYSQL) {
      rc = raw(" FOR UPDATE ");
    }
  }
  // Taken after all clauses, because writing a limit may register a parameter and so start a list
  // that was empty before.
  s.inputs = a.inputs.first;
  // The node is stored even when a clause failed; the error of the clause then takes precedence
  // over one from storing.
  if (int16_t stored = NDStore(a.statement, s)) return rc ? rc : stored;
  return rc;
}

// Appends to the text under construction, so unlike SQLGenSelect it neither resets the text nor
// starts a block. Oracle gets no row limit here.
int16_t SQLGenSubSelect(int context, TreePoolHandle condition, int first, int count, const uint8_t *selection,
                        TreePoolHandle limit, TreePoolHandle results) {
  ServerAnalysis &a = SQLAnalysis();
  ServerStatement s;
  if (int16_t rc = NDLoad(a.statement, s)) return rc;
  const SQLSelectInputs &in = SQLSelectInput(context);
  int16_t kind = s.kind;
  int16_t rc = raw(" ");
  if (rc == 0) rc = raw("(");
  if (rc == 0) rc = raw("SELECT ");
  if (rc == 0 && in.distinct) rc = raw("DISTINCT ");
  if (rc == 0 && kind == SRV_KIND_SQLSERVER)
    rc = SQLGenStatementLimit(s, limit, SQL_LIMIT_TOP, "(", ") ", &condition);
  if (rc == 0 && in.groupedColumns == TR_NULL_HANDLE) {
    NaryNode list;
    // The load's code is assigned inside the condition, so a list that cannot be read ends the
    // statement with that code; without a list no columns are written.
    if (results != TR_NULL_HANDLE && (rc = NDLoad(results, list)) == 0)
      for (size_t i = 0; i < list.args.size() && rc == 0; ++i) {
        if (i > 0) rc = raw(", ");
        if (rc == 0) rc = SQLGenExpr(list.args[i], SQL_MODE_COLUMN, 0);
      }
  } else if (rc == 0) {
    rc = SQLGenGroupColumns(in.groupedColumns);
  }
  // The server sorts by what it selects: the keys that are no plain field.
  const ServerContextState *c = SQLContextState(context);
  const ServerSortKey *keys = SQLSortKeys(context);
  // Has to run before SQLGenOrderBy, which sets the key count to 0. With result A and the keys A
  // and A + B, only A + B is added to the select list.
  for (int i = 0; c && keys && i < c->sortKeys && rc == 0; ++i) {
    if (NDWord(keys[i].expression, 0) == EK_FIELD) continue;
    rc = raw(", ");
    if (rc == 0) rc = SQLGenExpr(keys[i].expression, SQL_MODE_QUALIFIED, 0);
  }
  if (rc == 0) rc = SQLGenFrom(context, first, count, selection);
  if (rc == 0) rc = SQLGenWhere(condition, SQL_MODE_QUALIFIED);
  if (rc == 0) rc = SQLGenGroupBy(in.grouping);
  if (rc == 0 && in.groupedColumns != TR_NULL_HANDLE) rc = groupCondition(in.groupCondition);
  if (rc == 0) rc = SQLGenOrderBy(context);
  if (rc == 0 && (kind == SRV_KIND_POSTGRES || kind == SRV_KIND_MYSQL))
    rc = SQLGenStatementLimit(s, limit, SQL_LIMIT_LIMIT, "", " ", &condition);
  if (rc == 0 && context == 0 && XSSessionOptions().forUpdate) {
    // The error replaces the clause, but the closing steps still store the statement before it is
    // returned.
    if (a.keyUnknown) {
      rc = SQL_ERR_KEY_UNKNOWN;
    } else if (kind == SRV_KIND_MYSQL || kind == SRV_KIND_ORACLE) {
      rc = raw(" FOR UPDATE ");
    } else {
      rc = raw(" FOR UPDATE OF ");
      if (rc == 0)
        rc = kind == SRV_KIND_POSTGRES ? forUpdateTables(context, first, count, selection)
                                       : SQLGenSelectColumns(context, a.outputs.first, SQL_MODE_QUALIFIED, true);
    }
  }
  if (rc == 0) rc = raw(")");
  s.inputs = a.inputs.first;
  if (int16_t stored = NDStore(a.statement, s)) return rc ? rc : stored;
  return rc;
}

// Turns the subquery's context into a select over all of its items with a single result column and
// lets SQLGenSubSelect write it into the current expression.
int16_t SQLGenComparisonSubSelect(TreePoolHandle subquery, int mode) {
  (void)mode;
  int context = SQLSubqueryContext(subquery, SQLTranslation().currentServer);
  if (context < 0) return SQL_ERR_NO_TEMPLATE;
  const ServerContextState *c = SQLContextState(context);
  uint8_t selection[SQL_MAX_ITEMS] = {};
  for (int p = 0; p < c->itemCount; ++p) selection[p] = 1;
  // The context is planned after the statement's outer one: what its
  // SELECT takes beside its items is the compiler's, not a last plan's.
  SQLSelectInputs &in = SQLSelectInput(context);
  in = SQLSelectInputs();
  // Set after the reset, which clears DISTINCT along with any grouping left in this shared entry.
  // With no grouped columns, SQLGenSubSelect takes its columns from the result list built below.
  in.distinct = GSSetSpecs().contexts[context].distinct;
  NaryNode results;
  results.kind = EK_IN_LIST;
  results.args.push_back(TreePoolHandle(NDWord(subquery, SubqueryNode::kColumn)));
  TreePoolHandle list = NDNew(results);
  if (list == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  // The null limit means that neither TOP nor LIMIT is written.
  return SQLGenSubSelect(context, c->serverCondition[0], 0, c->itemCount, selection, TR_NULL_HANDLE, list);
}
