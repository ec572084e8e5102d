// The end of a statement: the set contexts with server items are resolved
// step by step into planned server statements with their SELECT texts.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "compiler/codefile/code_file.h"
#include "compiler/compiler_switches.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dict_types.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_text.h"
#include "sqlgateway/sql_translation.h"

namespace {

// Object kinds of a retrieval step as the planning sees them.
enum : int { kStepEntitySet = 4, kStepRelationship = 7, kStepNamedSet = 8, kStepOther = 9 };

// An entry with no resolved object counts as kStepOther, so callers may pass any entry without
// testing the pointer first.
int stepKind(const SetTableEntry &e) {
  if (e.resolved == nullptr) return kStepOther;
  switch (e.resolved->kind) {
    case DD_KIND_ENTITY_SET: return kStepEntitySet;
    case DD_KIND_RELATIONSHIP_FILE: return kStepRelationship;
    case DD_KIND_SET: return kStepNamedSet;
    default: return kStepOther;
  }
}

// The expressions of a chain of output columns as an n-ary list (what the
// output columns of a grouped retrieval are built from); 511 without room.
TreePoolHandle groupedColumnList(TreePoolHandle columns) {
  // Only the expression handles go into the list, not the column nodes. The guard ends the walk
  // after SQL_MAX_CHAIN columns even if the chain loops back on itself.
  NaryNode list;
  list.kind = EK_IN_LIST;
  int guard = 0;
  for (TreePoolHandle h = columns; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;
       h = TreePoolHandle(NDWord(h, OutputColumn::kNext)))
    list.args.push_back(TreePoolHandle(NDWord(h, OutputColumn::kExpression)));
  return NDNew(list);
}

// Whether the server's dialect writes every grouped column (a computed one
// by its expression), group key and the group condition.
bool serverGroups(const SetSpecContext &compiler) {
  // Only SQL_ERR_NO_TEMPLATE means that the dialect cannot write the expression; every other
  // result counts as writable.
  auto writable = [](TreePoolHandle e) { return SQLExprServer(e) != SQL_ERR_NO_TEMPLATE; };
  int guard = 0;
  for (TreePoolHandle h = compiler.groupedColumns; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;
       h = TreePoolHandle(NDWord(h, OutputColumn::kNext))) {
    TreePoolHandle e = TreePoolHandle(NDWord(h, OutputColumn::kExpression));
    // A computed column is judged by the expression beneath it, since that is what has to be
    // written for the server.
    if (NDWord(e, 0) == EK_COMPUTED) e = TreePoolHandle(NDWord(e, FieldRefNode::kExpression));
    if (!writable(e)) return false;
  }
  // The guard runs on from the first loop, so the bound is doubled to leave room for the group
  // keys after a long column chain.
  for (TreePoolHandle h = compiler.grouping; h != TR_NULL_HANDLE && guard++ < 2 * SQL_MAX_CHAIN;
       h = TreePoolHandle(NDWord(h, SortKey::kNext)))
    if (!writable(TreePoolHandle(NDWord(h, SortKey::kExpression)))) return false;
  return compiler.groupCondition == TR_NULL_HANDLE || writable(compiler.groupCondition);
}

// Gives the number of rows for one fetch: the block factor, unless the caller, the analysis or the
// compiler flags ask for single rows. A factor of 20 gives 20, but 1 as soon as one of those is
// set; a factor of 0 or below also gives 1.
int32_t batchOf(bool oneRow) {
  int32_t factor = CMPSwitches().blockFactor;
  return oneRow || SQLAnalysis().noArrayFetch || CMPFlags().noArrayFetch || factor < 1 ? 1 : factor;
}

}  // namespace

// Makes the statement the current one in the analysis and translation state, and empties the
// column lists and the text buffer. It has to run before anything is registered or written for the
// statement; otherwise the columns gathered for the previous statement would be stored with this
// one by SQLSetStatementLists.
int16_t SQLBeginStatement(TreePoolHandle statement, int server, ServerStatement *s) {
  ServerAnalysis &a = SQLAnalysis();
  if (int16_t rc = NDLoad(statement, *s)) return rc;
  s->server = uint8_t(server);
  s->kind = SRVServerKind(server);
  s->outputs = s->inputs = s->keys = TR_NULL_HANDLE;
  a.statement = statement;
  a.outputs = a.inputs = a.keys = SQLRecordList();
  SQLTranslationState &t = SQLTranslation();
  t.currentServer = server;
  t.serverKind = s->kind;
  t.changesRows = CMPFlags().changeOrDelete || PRSLexer().changeOrDelete;
  t.tableItemWritten = false;
  SQLResetText();
  return NDStore(statement, *s);
}

// Stores the heads of the chains gathered since SQLBeginStatement. The record is loaded afresh, so
// the caller's *s is replaced by what the node holds now, and callers may read s.batch from it
// afterwards.
int16_t SQLSetStatementLists(TreePoolHandle statement, ServerStatement *s, int32_t batch) {
  ServerAnalysis &a = SQLAnalysis();
  if (int16_t rc = NDLoad(statement, *s)) return rc;
  s->outputs = a.outputs.first;
  s->inputs = a.inputs.first;
  s->keys = a.keys.first;
  s->planned = ServerStatement::kPlannedMark;
  s->statementClass = 0;
  s->batch = batch;
  CGNoteServerStatement();
  if (int16_t rc = NDStore(statement, *s)) return rc;
  // Matching keys to output positions is done only for batches of several rows; with a batch of 1
  // the key columns keep the indicators they had.
  return batch > 1 ? SQLMatchKeys(s->keys, s->outputs) : 0;
}

// Plans one SELECT that joins all items from first to first + count - 1. Join parameters, key
// columns, outputs, conditions and sort parameters are registered first, then the list heads are
// stored, and only then is the text generated and finished. A failing step returns its code at
// once and leaves the statement partly planned.
int16_t SQLPlanSelect(int context, TreePoolHandle statement, int first, int count, TreePoolHandle rowLimit) {
  ServerContextState *c = SQLContextState(context);
  // An unknown context or a range outside its items is no error: nothing is planned and the result
  // is 0.
  if (c == nullptr || first < 0 || first + count > c->itemCount) return 0;
  ServerStatement s;
  // The server of the first item stands for the whole range, so the items must all be readable
  // there.
  if (int16_t rc = SQLBeginStatement(statement, c->itemServer[first], &s)) return rc;
  uint8_t selection[SQL_MAX_ITEMS] = {};
  // The selection is indexed by item position in the context, not from the start of the range:
  // first 2 and count 3 set entries 2, 3 and 4.
  for (int p = first; p < first + count; ++p) selection[p] = 1;
  if (int16_t rc = SQLRegisterJoinParams(context, first, count, selection)) return rc;
  // Key columns are left out only when server sets are switched on and the statement is no target.
  // SQLResolveContext sets the target mark when its caller wants the statement back.
  if (!CMPSwitches().serverSets || s.target) {
    if (int16_t rc = SQLFindKeyColumns(first, count, context, selection, nullptr)) return rc;
  }
  // The server groups only in the one SELECT that reads every item and
  // sees every condition: its rows are then the groups.
  SetSpecContext *compiler = context >= 0 && context < GS_MAX_CONTEXTS ? &GSSetSpecs().contexts[context] : nullptr;
  SQLSelectInputs &in = SQLSelectInput(context);
  bool grouped = compiler && compiler->groupedColumns != TR_NULL_HANDLE && count == c->itemCount &&
                 c->conditionsTranslatable && serverGroups(*compiler);
  // These inputs belong to the context and outlast the statement, so they are set to null handles
  // when the server does not group; a grouping from an earlier plan would otherwise reach this
  // text.
  in.grouping = grouped ? compiler->grouping : TR_NULL_HANDLE;
  in.groupedColumns = grouped ? compiler->groupedColumns : TR_NULL_HANDLE;
  in.groupCondition = grouped ? compiler->groupCondition : TR_NULL_HANDLE;
  TreePoolHandle groupedList = TR_NULL_HANDLE;
  if (grouped && (groupedList = groupedColumnList(in.groupedColumns)) == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  if (int16_t rc = SQLBuildOutputColumns(first, count, context, groupedList)) return rc;
  // All registrations must come before SQLSetStatementLists, which copies the heads of the lists:
  // a first input added later would be missing from the record.
  if (int16_t rc = SQLRegisterParams(&c->serverCondition[first], 1, 0)) return rc;
  if (int16_t rc = SQLRegisterParams(&in.groupCondition, 1, 0)) return rc;
  if (int16_t rc = SQLRegisterSortParams(context)) return rc;
  if (int16_t rc = SQLSetStatementLists(statement, &s, batchOf(false))) return rc;
  // A row limit cuts rows on the server only when this one SELECT reads
  // every item of the context and the server sees every condition.
  // DISTINCT goes to the server only with a SELECT of every item; a
  // server's DISTINCT over more columns than the selection's may keep rows
  // that the agent's DISTINCT then merges, so no limit is pushed with it.
  SQLSelectInput(context).distinct = compiler && compiler->distinct && count == c->itemCount;
  // With 3 items in the context, a SELECT of 2 of them gets no limit, since rows it delivers may
  // still be dropped when the third item is joined. The limit could then cut off rows that belong
  // to the result.
  SQLSelectInput(context).limitMayBePushed =
      count == c->itemCount && c->conditionsTranslatable && !SQLSelectInput(context).distinct;
  CMPFlags().pushLimit = SQLSelectInput(context).limitMayBePushed;
  if (int16_t rc = SQLGenSelect(context, c->serverCondition[first], first, count, selection, rowLimit)) return rc;
  TreePoolHandle procedure = TR_NULL_HANDLE;
  if (int16_t rc = SQLFinishStatement(statement, 2, false, &procedure)) return rc;
  // Only the items of context 0 remember their procedure; in other contexts the handle is not kept
  // per item.
  if (context == 0)
    for (int p = first; p < first + count; ++p) c->itemProcedure[p] = procedure;
  return 0;
}

// Plans the statement of one run of items on one server, whose rows are normally found by key
// values. The context must exist and the run must lie within its items, as neither is tested here;
// SQLPlanItems sees to the context.
int16_t SQLPlanRun(int context, TreePoolHandle statement, int server, int first, int count, const uint8_t *used,
                   bool serverSet, TreePoolHandle rowLimit) {
  ServerContextState *c = SQLContextState(context);
  ServerStatement s;
  if (int16_t rc = SQLBeginStatement(statement, server, &s)) return rc;
  // A run is idle when none of its items has a registered field. It still gets its key lists and
  // the planned mark, but returns before any SELECT text is generated.
  bool idle = true;
  for (int p = first; p < first + count; ++p) idle = idle && used[p] == 0;
  bool mode3Set = serverSet && SQLServerStatementMode() == 3;
  int virtualKey = 0;
  if (int16_t rc = SQLFindKeyColumns(first, count, context, used, &virtualKey)) return rc;
  bool oneRow = idle || mode3Set;
  // On an agent server a run of several items, or one with a virtual key, is read with a batch of
  // 1.
  if (s.kind == SRV_KIND_AGENT && (count > 1 || virtualKey != 0)) oneRow = true;
  if (!idle)
    if (int16_t rc = SQLBuildOutputColumns(first, count, context)) return rc;
  if (int16_t rc = SQLSetStatementLists(statement, &s, batchOf(oneRow))) return rc;
  // Handles from an earlier plan of these items are dropped before the idle return, so an idle run
  // does not keep an old procedure.
  for (int p = first; p < first + count; ++p) c->itemProcedure[p] = TR_NULL_HANDLE;
  if (idle) return 0;
  TreePoolHandle condition = TR_NULL_HANDLE;
  // A server set in mode 3 is read without a key condition, so the condition stays null. The flag
  // tells SQLResolveServerSets that such a set has been planned, which turns off its early return.
  if (mode3Set) {
    CMPFlags().serverSetPlannedMode3 = true;
  } else {
    // The key condition is written for s.batch rows, the value SQLSetStatementLists has just
    // stored, so this cannot move ahead of that call.
    if (int16_t rc = SQLGenKeyCondition(first, count, &condition, int(s.batch), used)) return rc;
  }
  // Grouping, DISTINCT and the limit permission that SQLPlanSelect may have left for this context
  // are cleared, so they do not get into the text of a keyed read.
  SQLSelectInput(context) = SQLSelectInputs();
  if (int16_t rc = SQLGenSelect(context, condition, first, count, used, rowLimit)) return rc;
  return SQLFinishStatement(statement, 2, true, nullptr);
}

// Cuts the range into runs and plans one statement for each. The first run takes the given
// statement, later ones take new statements chained behind it: items on servers 2, 2 and 5 give
// the given statement items 0 and 1, and a new one item 2. When every item is local there is no
// run, and the statement stays as it was.
int16_t SQLPlanItems(int context, TreePoolHandle statement, bool onePerItem, int first, int count, bool serverSet,
                     TreePoolHandle rowLimit) {
  ServerContextState *c = SQLContextState(context);
  if (c == nullptr) return 0;
  bool per = c->onePerItem || onePerItem;
  uint8_t used[SQL_MAX_ITEMS] = {};
  // Marks the items from which this context really needs a field. SQLPlanRun uses the marks to
  // detect idle runs and to choose what is read.
  for (TreePoolHandle h = SQLAnalysis().registrations.first; h != TR_NULL_HANDLE;) {
    FieldRegistration r;
    if (int16_t rc = NDLoad(h, r)) return rc;
    if (r.context == context && r.item >= first && r.item < first + count) used[r.item] = 1;
    h = r.next;
  }
  std::vector<SQLItemRun> runs;
  // A server set in mode 3 is not cut: the whole range becomes one run on the server of its first
  // item.
  if (serverSet && SQLServerStatementMode() == 3)
    runs.push_back({c->itemServer[first], first, count});
  else
    runs = SQLCutRuns(c->itemServer, first, count, per);
  TreePoolHandle current = statement;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      TreePoolHandle next = SQLNewServerStatement(runs[i].server, SRVServerKind(runs[i].server));
      if (next == TR_NULL_HANDLE) return EC_GATEWAY_NO_MEMORY;
      ServerStatement s;
      // The record is loaded again because SQLPlanRun has stored its lists and text there in the
      // meantime; writing back an older copy would lose them.
      if (int16_t rc = NDLoad(current, s)) return rc;
      s.next = next;
      if (int16_t rc = NDStore(current, s)) return rc;
      current = next;
    }
    if (int16_t rc = SQLPlanRun(context, current, runs[i].server, runs[i].first, runs[i].count, used, serverSet,
                                rowLimit))
      return rc;
  }
  return 0;
}

// The default set counts as a server set when the default server is above 1. Any other set is
// decided by the server word in its descriptor, and a descriptor that cannot be read makes the
// answer false.
bool SQLIsServerSet(DictObject *set) {
  if (set == nullptr) return false;
  if (UTCompareNoCaseZ(set->name, GS_DEFAULT_SET) == 1 && GSSetSpecs().defaultServer > 1) return true;
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(set, 0, &code);
  return slot != nullptr && slot->record[GS_SET_SERVER] != 0;
}

// Chooses between one joined SELECT for the step and separate keyed statements for each run. Steps
// of other object kinds, or without a server statement, are passed over with 0.
int16_t SQLPlanSetStep(int context, const RetrievalStep &step, const SetTableEntry &entry, TreePoolHandle rowLimit) {
  int kind = stepKind(entry);
  if (kind != kStepEntitySet && kind != kStepRelationship && kind != kStepNamedSet) return 0;
  TreePoolHandle statement = step.serverItem;
  if (statement == TR_NULL_HANDLE) return 0;
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) return rc;
  // Only the last statement of a chain takes the new row limit; one with a successor keeps the
  // limit already in its record.
  if (s.next == TR_NULL_HANDLE) s.rowLimit = rowLimit;
  s.serverSet = 0;
  // The slot is reduced to the item's position within its context, the index used by itemServer
  // and the selection arrays.
  int first = step.firstSlot % GS_SLOTS_PER_CONTEXT;
  int count = step.code == XS_SET_SCAN_STEP && step.slotCount > 0 ? step.slotCount : 1;
  if (CMPSwitches().serverSets || kind != kStepNamedSet) {
    // The old text is removed and the record stored before planning, because SQLBeginStatement
    // loads the node again and would bring the old text back.
    s.text = TR_NULL_HANDLE;
    s.textLength = 0;
    if (int16_t rc = NDStore(statement, s)) return rc;
    return SQLPlanSelect(context, statement, first, count, s.rowLimit);
  }
  bool serverSet = SQLIsServerSet(entry.resolved);
  if (serverSet) {
    s.serverSet = 1;
    s.header = TRCurrentContext()->paramChain;
  }
  if (int16_t rc = NDStore(statement, s)) return rc;
  return SQLPlanItems(context, statement, false, first, count, serverSet, TR_NULL_HANDLE);
}

namespace {

// The server statement that selects the rows of a CHANGE or ADD.
int16_t storeServerSet(TreePoolHandle node, TreePoolHandle statement) {
  // A node of any other kind is left unchanged, and the result is still 0.
  int16_t code = NDWord(node, 0);
  if (code == XS_CHANGE) {
    ChangeNode n;
    if (int16_t rc = NDLoad(node, n)) return rc;
    n.serverStatement = statement;
    return NDStore(node, n);
  }
  if (code == XS_ADD) {
    AddNode n;
    if (int16_t rc = NDLoad(node, n)) return rc;
    n.serverStatement = statement;
    return NDStore(node, n);
  }
  return 0;
}

// The CHANGE or ADD whose rows are first selected on the server: every item
// in one server statement that fills the server set of the statement node.
int16_t buildServerSet(int context, TreePoolHandle node) {
  ServerContextState *c = SQLContextState(context);
  bool local = true;
  // A context whose items are all local, or that has no items, needs no server selection and
  // leaves the node without a statement.
  for (int i = 0; i < c->itemCount; ++i) local = local && c->itemServer[c->itemRemap[i]] == SQL_ITEM_LOCAL;
  if (local) return 0;
  SQLCheckServerSetKeys(context, TR_NULL_HANDLE);
  // The statement is created on the server of the first item that is not local.
  int server = c->itemServer[0];
  for (int i = 0; server == SQL_ITEM_LOCAL && i < c->itemCount; ++i) server = c->itemServer[i];
  TreePoolHandle statement = SQLNewServerStatement(server, SRVServerKind(server));
  if (statement == TR_NULL_HANDLE) return EC_GATEWAY_NO_MEMORY;
  // Turning array fetch off makes batchOf give 1, so the rows are selected one at a time. The old
  // setting is restored before the result is tested, so a failure does not leave it off for later
  // statements.
  bool saved = SQLAnalysis().noArrayFetch;
  SQLAnalysis().noArrayFetch = true;
  int16_t rc = SQLPlanItems(context, statement, false, 0, c->itemCount, true, TR_NULL_HANDLE);
  SQLAnalysis().noArrayFetch = saved;
  if (rc) return rc;
  return storeServerSet(node, statement);
}

// The named set of the item record whose entries begin at the position.
DictObject *stepSet(const SetSpecContext *compiler, int first) {
  int guard = 0;
  for (TreePoolHandle h = compiler->firstItem; h != TR_NULL_HANDLE && guard++ < GS_MAX_ITEMS;) {
    SetItemRecord r;
    if (!GSGetItem(h, r)) return nullptr;
    // A record that begins at this position but is no set is passed over, and the search goes on,
    // since several records may share a first entry.
    if (r.firstEntry == first && r.resolved && r.resolved->kind == DD_KIND_SET) return r.resolved;
    h = r.next;
  }
  return nullptr;
}

}  // namespace

// Plans every retrieval step of the context that has a server statement, then checks that no item
// was left without a step, and finally plans the pending server set and the pending CHANGE or ADD.
// The first error ends the work.
int16_t SQLResolveContext(int context, TreePoolHandle rowLimit, TreePoolHandle *result) {
  ServerAnalysis &a = SQLAnalysis();
  ServerContextState *c = SQLContextState(context);
  a.currentContext = context;
  // The pending change is taken out of the context, so the steps are planned without it; the local
  // copy carries it to the end. After an early error it stays cleared.
  TreePoolHandle pending = c->pendingChange;
  c->pendingChange = TR_NULL_HANDLE;
  SetSpecContext *compiler = &GSSetSpecs().contexts[context];
  bool reached[SQL_MAX_ITEMS] = {};
  for (TreePoolHandle h = compiler->firstStep; h != TR_NULL_HANDLE;) {
    RetrievalStep step;
    int16_t code = NDWord(h, 0);
    // Steps of other kinds read no items themselves; only their link is followed.
    if (code != XS_SCAN_STEP && code != XS_SET_SCAN_STEP && code != XS_DOCUMENT_STEP) {
      h = TreePoolHandle(NDWord(h, RetrievalStep::kNext));
      continue;
    }
    if (int16_t rc = NDLoad(h, step)) return rc;
    int first = step.firstSlot % GS_SLOTS_PER_CONTEXT;
    int count = code == XS_SET_SCAN_STEP && step.slotCount > 0 ? step.slotCount : 1;
    // The items count as reached even for a document step, which is not planned below but does
    // read them.
    for (int p = first; p < first + count && p < SQL_MAX_ITEMS; ++p) reached[p] = true;
    SetTableEntry entry;
    GSGetEntry(compiler, first, entry);
    // A named set's step reads its members' entries: its object is the set
    // of the item record that begins there, not the first member.
    if (code == XS_SET_SCAN_STEP)
      if (DictObject *set = stepSet(compiler, first)) entry.resolved = set;
    if (step.serverItem != TR_NULL_HANDLE && code != XS_DOCUMENT_STEP) {
      ServerStatement s;
      if (int16_t rc = NDLoad(step.serverItem, s)) return rc;
      // The mark must be stored before SQLPlanSetStep, which loads the record again. When several
      // steps have a server statement, *result ends up with the last one.
      s.target = result != nullptr ? 1 : 0;
      if (int16_t rc = NDStore(step.serverItem, s)) return rc;
      if (result) *result = step.serverItem;
      if (int16_t rc = SQLPlanSetStep(context, step, entry, rowLimit)) return rc;
    }
    h = step.next;
  }
  // An entity set, relationship or named set of the context that no step reads.
  for (int i = 0; i < c->itemCount; ++i) {
    SetTableEntry e;
    if (reached[i] || !GSGetEntry(compiler, i, e) || stepKind(e) == kStepOther) continue;
    // An entry that resolves to a named set but has no item record of its own needs no step.
    if (e.resolved && e.resolved->kind == DD_KIND_SET && e.item == TR_NULL_HANDLE) continue;
    return SQL_ERR_NO_JOIN_STEP;
  }
  if (c->pendingServerSet != TR_NULL_HANDLE) {
    // As in buildServerSet, rows are fetched singly, and the setting is restored before the result
    // is tested.
    bool saved = a.noArrayFetch;
    a.noArrayFetch = true;
    int16_t rc = SQLPlanItems(context, c->pendingServerSet, false, 0, c->itemCount, false, TR_NULL_HANDLE);
    a.noArrayFetch = saved;
    if (rc) return rc;
  }
  c->pendingChange = pending;
  if (pending != TR_NULL_HANDLE) {
    c->pendingChange = TR_NULL_HANDLE;
    return buildServerSet(context, pending);
  }
  return 0;
}

// Resolves all analysed contexts in ascending order and stops at the first error. Contexts without
// server items are skipped.
int16_t SQLResolveServerSets(TreePoolHandle rowLimit, TreePoolHandle *result) {
  CompilerFlags &f = CMPFlags();
  // In mode 3 a statement that uses only server sets, none of them planned yet, has nothing to
  // resolve; *result is then left untouched.
  if (SQLServerStatementMode() == 3 && f.onlyServerSets && f.serverSetUsed && !f.serverSetPlannedMode3) return 0;
  if (result) *result = TR_NULL_HANDLE;
  // The compiler has closed the contexts of sub-selects by now; their
  // tables stay until the statement ends and are read while it is planned.
  SetSpecState &specs = GSSetSpecs();
  int depth = specs.depth;
  // The depth is raised to the highest context with server items: a depth of 0 with items in
  // contexts 0 and 2 becomes 2.
  for (int context = 0; context < SQL_ANALYSED_CONTEXTS; ++context)
    if (SQLContextState(context)->hasServerItems && specs.depth < context) specs.depth = context;
  int16_t rc = 0;
  for (int context = 0; context < SQL_ANALYSED_CONTEXTS && rc == 0; ++context) {
    ServerContextState *c = SQLContextState(context);
    if (c->hasServerItems) rc = SQLResolveContext(context, rowLimit, result);
  }
  // The loop ends through rc instead of returning, so the compiler's own depth is restored after
  // an error too.
  specs.depth = depth;
  return rc;
}
