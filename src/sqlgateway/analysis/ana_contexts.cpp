// The set contexts of the server-part analysis: opening a context when the
// compiler builds its set evaluation, the candidate for one whole
// server statement, and sorting on the server.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_internal.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/servers/srv_table.h"

namespace {

constexpr int kMaxKeys = 200;  // sort keys walked

// The server of a table entry's object: entity sets, relationships and
// documents as their descriptors record it, a stored set's members through
// their own entries; anything else is local.
uint8_t entryServer(const SetTableEntry &e) {
  if (!e.resolved) return SQL_ITEM_LOCAL;
  int server = SQL_ITEM_LOCAL;
  if (SQLObjectServer(e.resolved, &server) != 0) return SQL_ITEM_LOCAL;
  return uint8_t(server);
}

// The set header of a set evaluation and its server-statement slot.
uint8_t *serverStatementSlot(TreePoolHandle setEval) {
  TreePoolHandle header = TreePoolHandle(NDWord(setEval, SetEvalNode::kHeader));
  uint8_t *p = NDPeek(header, SetSpecHeader::kSize);
  return p ? p + SetSpecHeader::kServerStatements : nullptr;
}

// All items of the context on one server other than the local one: that
// server, else 0.
int oneServer(const ServerContextState &c) {
  if (c.itemCount <= 0) return 0;
  int server = c.itemServer[0];
  for (int i = 1; i < c.itemCount; ++i)
    if (c.itemServer[i] != server) return 0;
  return server == SQL_ITEM_LOCAL ? 0 : server;
}

bool allLocal(const ServerContextState &c) {
  for (int i = 0; i < c.itemCount; ++i)
    if (c.itemServer[i] != SQL_ITEM_LOCAL) return false;
  return true;
}

}  // namespace

void SQLOpenSetContext(TreePoolHandle handle, int context) {
  ServerAnalysis &a = SQLAnalysis();
  a.sorted = false;
  ServerContextState *c = SQLContextState(context);
  SetSpecContext *compiler = GSContext(context);
  if (!c || !compiler) return;
  // What an ADD or CHANGE and the statement's reset set stays.
  ServerContextState fresh;
  fresh.candidateFound = c->candidateFound;
  fresh.pendingChange = c->pendingChange;
  std::memcpy(fresh.changedItems, c->changedItems, sizeof fresh.changedItems);
  *c = fresh;
  c->opened = true;
  c->kind = SQL_CONTEXT_SETS;
  c->onePerItem = handle != TR_NULL_HANDLE;
  int count = compiler->lastItem + 1;
  if (count > SQL_MAX_ITEMS) count = SQL_MAX_ITEMS;
  c->itemCount = int16_t(count < 0 ? 0 : count);
  const uint8_t *table = NDPeek(compiler->items, GS_ENTRY_SIZE * GS_MAX_ITEMS);
  for (int i = 0; i < SQL_MAX_ITEMS; ++i) {
    c->retrievalOrder[i] = int16_t(i);
    c->itemRemap[i] = int16_t(i);
    c->itemProcedure[i] = TR_NULL_HANDLE;
    c->serverCondition[i] = TR_NULL_HANDLE;
  }
  for (int i = 0; i < c->itemCount; ++i) {
    if (table) std::memcpy(c->items[i].bytes, table + GS_ENTRY_SIZE * i, SQL_ITEM_COPY_SIZE);
    c->items[i].bytes[SQL_ITEM_KEPT_AT] = 0;
    SetTableEntry e;
    c->itemServer[i] = GSGetEntry(compiler, i, e) ? entryServer(e) : uint8_t(SQL_ITEM_LOCAL);
  }
  a.currentContext = context;
}

TreePoolHandle SQLServerSetCandidate(TreePoolHandle statement, int context) {
  ServerContextState *c = SQLContextState(context);
  SetSpecContext *compiler = GSContext(context);
  if (!c || !compiler || !c->opened) return TR_NULL_HANDLE;
  if (oneServer(*c) == 0) return TR_NULL_HANDLE;
  if (PRSLexer().changeOrDelete || c->itemCount < 2) return TR_NULL_HANDLE;
  if (c->kind != SQL_CONTEXT_SETS || !c->wholeOnOneServer || !c->conditionsTranslatable) return TR_NULL_HANDLE;
  if (c->pendingServerSet != TR_NULL_HANDLE) return TR_NULL_HANDLE;
  c->candidateFound = true;
  for (int i = 0; i < c->itemCount; ++i) {
    SetTableEntry e;
    if (GSGetEntry(compiler, i, e)) c->items[i].bytes[SQL_ITEM_KEPT_AT] = e.keep;
  }
  return statement;
}

TreePoolHandle SQLTranslateSortKeys(DictObject *object, TreePoolHandle statement, TreePoolHandle sortKeys,
                                    int16_t *error, int context, int noFallback) {
  *error = 0;
  ServerAnalysis &a = SQLAnalysis();
  a.sorted = sortKeys != TR_NULL_HANDLE;
  ServerContextState *c = SQLContextState(context);
  if (!c || !c->opened || allLocal(*c)) return TR_NULL_HANDLE;
  if (oneServer(*c) != 0 && !object && c->wholeOnOneServer && c->kind == SQL_CONTEXT_SETS) {
    bool all = c->conditionsTranslatable;
    int guard = 0;
    for (TreePoolHandle k = sortKeys; all && k != TR_NULL_HANDLE && guard++ < kMaxKeys;
         k = TreePoolHandle(NDWord(k, SortKey::kNext))) {
      TreePoolHandle expression = TreePoolHandle(NDWord(k, SortKey::kExpression));
      bool independent = false, translatable = false;
      TreePoolHandle local = TR_NULL_HANDLE;
      if (int16_t rc = SQLCheckTranslatable(&expression, &independent, &translatable, &local, false)) {
        *error = rc;
        return TR_NULL_HANDLE;
      }
      all = translatable;
    }
    if (all) {
      // A key the server cannot take (past the twentieth, or one the agent
      // must compute) leaves the whole ordering to the agent.
      c->sortKeys = 0;
      SQLResetSortKeyCounter();
      guard = 0;
      for (TreePoolHandle k = sortKeys; all && k != TR_NULL_HANDLE && guard++ < kMaxKeys;) {
        SortKey key;
        if (int16_t rc = NDLoad(k, key)) {
          *error = rc;
          return TR_NULL_HANDLE;
        }
        int16_t rc = SQLAddSortKey(context, key.expression, key.direction);
        if (rc != 0 && rc != SQL_SORT_KEY_REFUSED) {
          *error = rc;
          return TR_NULL_HANDLE;
        }
        all = rc == 0;
        k = key.next;
      }
      if (all) {
        if (uint8_t *slot = serverStatementSlot(statement)) BYTPut16LE(slot, TR_NULL_HANDLE);
        return statement;
      }
      c->sortKeys = 0;
    }
  }
  if (noFallback) return TR_NULL_HANDLE;
  int server = c->itemServer[0] == SQL_ITEM_LOCAL ? 0 : c->itemServer[0];
  for (int i = 0; server == 0 && i < c->itemCount; ++i)
    if (c->itemServer[i] != SQL_ITEM_LOCAL) server = c->itemServer[i];
  TreePoolHandle pending = SQLNewServerStatement(server, SRV_KIND_UNKNOWN);
  if (pending == TR_NULL_HANDLE) {
    *error = EC_GATEWAY_NO_MEMORY;
    return TR_NULL_HANDLE;
  }
  c->pendingServerSet = pending;
  // Under a pending server set only kept items count (SQLItemPosition):
  // the copy takes over the compiler's kept marks, and when the statement
  // keeps no item every item is its result.
  SetSpecContext *compiler = GSContext(context);
  bool anyKept = false;
  for (int i = 0; compiler && i < c->itemCount; ++i) {
    SetTableEntry e;
    anyKept = anyKept || (GSGetEntry(compiler, i, e) && e.keep);
  }
  for (int i = 0; i < c->itemCount; ++i) {
    SetTableEntry e;
    bool kept = !anyKept || (GSGetEntry(compiler, i, e) && e.keep);
    c->items[i].bytes[SQL_ITEM_KEPT_AT] = kept ? 1 : 0;
  }
  if (uint8_t *slot = serverStatementSlot(statement)) BYTPut16LE(slot, pending);
  return TR_NULL_HANDLE;
}
