// ADD, CHANGE and DELETE of sets on servers as chains of server statements
// (see dml_translate.h).
#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/dict_objects.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_internal.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/dml/dml_internal.h"
#include "sqlgateway/dml/dml_sql.h"
#include "sqlgateway/dml/dml_translate.h"
#include "sqlgateway/planning/pln_plan.h"

using namespace sqldml;

namespace {

// The server statement of the first retrieval step of a context (the
// SELECT its resolution planned), 511 none.
TreePoolHandle firstStepStatement(int context) {
  SetSpecContext *c = GSContext(context);
  for (TreePoolHandle h = c ? c->firstStep : TR_NULL_HANDLE; h != TR_NULL_HANDLE;) {
    int16_t code = NDWord(h, 0);
    if (code == XS_SCAN_STEP || code == XS_SET_SCAN_STEP)
      return TreePoolHandle(NDWord(h, RetrievalStep::kServerItem));
    h = TreePoolHandle(NDWord(h, RetrievalStep::kNext));
  }
  return TR_NULL_HANDLE;
}

// The named set that context 0 reads while the SERVERSETS switch is on,
// when it is filled on its server (the server-set object), else null.
DictObject *serverSetObject() {
  SetSpecContext *c = GSContext(0);
  SetItemRecord r;
  if (!c || !CMPSwitches().serverSets || !GSGetItem(c->firstItem, r)) return nullptr;
  DictObject *set = r.named ? r.named : r.resolved;
  return set && set->kind == DD_KIND_SET && SQLIsServerSet(set) ? set : nullptr;
}

// The server-set forms name the set's rows by the source in item 0's join
// condition; without one their text would change every row of the table,
// so the rows are then changed one by one by their keys.
bool serverSetForms() {
  const ServerContextState *c = SQLContextState(0);
  SetTableEntry e;
  return CMPSwitches().serverSets && c->opened && c->kind == SQL_CONTEXT_NAMED_SET && GSContext(0) &&
         GSGetEntry(GSContext(0), 0, e) && e.joinCondition != TR_NULL_HANDLE;
}

// Resolves a context with server items: its SELECTs are planned; with
// `select` the first step's statement is given.
int16_t resolve(int context, TreePoolHandle count, TreePoolHandle *select = nullptr) {
  if (select) *select = TR_NULL_HANDLE;
  if (!SQLContextState(context)->hasServerItems) return 0;
  int16_t rc = SQLResolveContext(context, count, nullptr);
  SQLAnalysis().currentContext = 0;
  if (rc == 0 && select) *select = firstStepStatement(context);
  return rc;
}

// A keyed statement of the item: its key columns, for CHANGE the values
// it sends, and its text.
enum class Keyed { Update, UpdateServerSet, Delete, DeleteServerSet };
int16_t keyedStatement(Keyed form, int item, TreePoolHandle values, Chain *chain) {
  TreePoolHandle h = TR_NULL_HANDLE;
  if (int16_t rc = startStatement(SQLContextState(0)->itemServer[item], &h)) return rc;
  if (int16_t rc = SQLFindKeyColumns(item, 1, 0, nullptr, nullptr)) return rc;
  if (form == Keyed::Update || form == Keyed::UpdateServerSet)
    if (int16_t rc = SQLBuildValueColumns(values, item)) return rc;
  if (int16_t rc = setLists(h)) return rc;
  int16_t rc = 0;
  switch (form) {
    case Keyed::Update: rc = SQLGenUpdate(h, values, item, TR_NULL_HANDLE); break;
    case Keyed::UpdateServerSet: rc = SQLGenUpdateServerSet(h, values, item, TR_NULL_HANDLE); break;
    case Keyed::Delete: rc = SQLGenDelete(h, TR_NULL_HANDLE); break;
    case Keyed::DeleteServerSet: rc = SQLGenDeleteServerSet(h, TR_NULL_HANDLE); break;
  }
  if (rc == 0) rc = finish(h, true);
  return rc ? rc : chain->append(h);
}

}  // namespace

int16_t SQLTranslateAdd(TreePoolHandle values, TreePoolHandle count, TreePoolHandle source, TreePoolHandle *statement,
                        int *serverSet) {
  (void)count;
  *statement = TR_NULL_HANDLE;
  *serverSet = 0;
  if (!SQLAnalysisOn()) return 0;
  SetTableEntry target;
  SetSpecContext *compiler = GSContext(0);
  if (!compiler || !GSGetEntry(compiler, 0, target) || !target.resolved) return 0;
  int server = SQL_ITEM_LOCAL;
  if (int16_t rc = SQLObjectServer(target.resolved, &server)) return rc;
  if (server <= SQL_ITEM_LOCAL) return 0;
  // A source on a server is read by its own SELECT; with server sets on
  // the INSERT takes that SELECT.
  TreePoolHandle select = TR_NULL_HANDLE;
  if (source != TR_NULL_HANDLE)
    if (int16_t rc = resolve(1, TR_NULL_HANDLE, &select)) return rc;
  if (!CMPSwitches().serverSets) select = TR_NULL_HANDLE;
  SQLStartSetList(0);
  // The target is no set evaluation: its context is the one item.
  ServerContextState *c = SQLContextState(0);
  if (!c->opened) {
    *c = ServerContextState();
    c->itemCount = 1;
    c->itemServer[0] = uint8_t(server);
  }
  SQLAnalysis().currentContext = 0;
  TreePoolHandle h = TR_NULL_HANDLE;
  if (int16_t rc = startStatement(server, &h)) return rc;
  if (int16_t rc = SQLFindKeyColumns(0, 1, 0, nullptr, nullptr)) return rc;
  if (int16_t rc = SQLBuildValueColumns(values, 0)) return rc;
  if (int16_t rc = setLists(h)) return rc;
  if (int16_t rc = SQLGenInsert(h, values, select)) return rc;
  if (int16_t rc = finish(h, false)) return rc;
  *statement = h;
  return 0;
}

int16_t SQLTranslateChange(TreePoolHandle setEval, TreePoolHandle values, TreePoolHandle count, int perMember,
                           TreePoolHandle *statement, int *serverSet) {
  *statement = TR_NULL_HANDLE;
  *serverSet = 0;
  if (!SQLAnalysisOn()) return 0;
  ServerContextState *c = SQLContextState(0);
  if (!c->hasServerItems && !SQLContextState(1)->hasServerItems) return 0;
  SQLAnalysis().currentContext = 0;
  Chain chain;
  int items[SQL_MAX_ITEMS];
  if (serverSetForms()) {
    if (serverSetObject()) {
      TreePoolHandle select = TR_NULL_HANDLE;
      if (int16_t rc = resolve(0, count, &select)) return rc;
      if (int16_t rc = chain.append(select)) return rc;
      *serverSet = 1;
    }
    int changed = markChangedItems(values, items);
    for (int i = 0; i < changed; ++i)
      if (int16_t rc = keyedStatement(Keyed::UpdateServerSet, items[i], values, &chain)) return rc;
    *statement = chain.first;
    return 0;
  }
  if (SQLWholeStatementAllowed(setEval, count, perMember)) {
    bool translated = false;
    if (int16_t rc = SQLTranslateChangeAll(values, count, statement, &translated)) return rc;
    if (translated) return 0;
  }
  if (int16_t rc = resolve(1, TR_NULL_HANDLE)) return rc;
  if (!c->opened) return 0;
  int changed = markChangedItems(values, items);
  if (int16_t rc = resolve(0, count)) return rc;
  for (int i = 0; i < changed; ++i)
    if (int16_t rc = keyedStatement(Keyed::Update, items[i], values, &chain)) return rc;
  *statement = chain.first;
  return 0;
}

int16_t SQLTranslateDelete(TreePoolHandle setEval, TreePoolHandle count, int perMember, TreePoolHandle *statement,
                           int *serverSet) {
  *statement = TR_NULL_HANDLE;
  *serverSet = 0;
  if (!SQLAnalysisOn()) return 0;
  ServerContextState *c = SQLContextState(0);
  if (!c->opened || c->itemCount < 1 || c->itemServer[0] <= SQL_ITEM_LOCAL) return 0;
  SQLAnalysis().currentContext = 0;
  Chain chain;
  if (serverSetForms()) {
    if (serverSetObject()) {
      TreePoolHandle select = TR_NULL_HANDLE;
      if (int16_t rc = resolve(0, count, &select)) return rc;
      if (int16_t rc = chain.append(select)) return rc;
      *serverSet = 1;
    }
    if (int16_t rc = keyedStatement(Keyed::DeleteServerSet, 0, TR_NULL_HANDLE, &chain)) return rc;
    *statement = chain.first;
    return 0;
  }
  if (SQLWholeStatementAllowed(setEval, count, perMember)) {
    bool translated = false;
    if (int16_t rc = SQLTranslateDeleteAll(count, statement, &translated)) return rc;
    if (translated) return 0;
  }
  if (int16_t rc = resolve(0, count)) return rc;
  if (int16_t rc = keyedStatement(Keyed::Delete, 0, TR_NULL_HANDLE, &chain)) return rc;
  *statement = chain.first;
  return 0;
}
