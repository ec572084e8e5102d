// The server statements of a translated ADD, CHANGE or DELETE: each made
// for its server, planned and stored, and chained (see dml_internal.h).
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/dml/dml_internal.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/servers/srv_table.h"

namespace sqldml {

int16_t startStatement(int server, TreePoolHandle *statement) {
  *statement = SQLNewServerStatement(server, SRVServerKind(server));
  if (*statement == TR_NULL_HANDLE) return EC_GATEWAY_NO_MEMORY;
  // The loaded copy only satisfies the call and is dropped; later steps load the statement again
  // by its handle.
  ServerStatement s;
  return SQLBeginStatement(*statement, server, &s);
}

int16_t setLists(TreePoolHandle statement) {
  ServerStatement s;
  return SQLSetStatementLists(statement, &s, 0);
}

int16_t finish(TreePoolHandle statement, bool withKeys) {
  return SQLFinishStatement(statement, 1, withKeys, nullptr);
}

// A null statement leaves the chain unchanged, so a caller may append a SELECT that was never
// planned.
int16_t Chain::append(TreePoolHandle statement) {
  if (statement == TR_NULL_HANDLE) return 0;
  if (first == TR_NULL_HANDLE) {
    first = statement;
    return 0;
  }
  // No tail is kept, because an appended statement may bring its own chain; the last one is
  // searched for from the start.
  TreePoolHandle last = first;
  // The bound makes a chain that loops end in an error instead of hanging.
  for (int guard = 0; guard < SQL_MAX_CHAIN; ++guard) {
    ServerStatement s;
    if (int16_t rc = NDLoad(last, s)) return rc;
    if (s.next == TR_NULL_HANDLE) {
      s.next = statement;
      return NDStore(last, s);
    }
    last = s.next;
  }
  return EC_GATEWAY_NO_MEMORY;
}

int markChangedItems(TreePoolHandle values, int *items) {
  ServerContextState *c = SQLContextState(0);
  // The marks live in the context and outlast a call, so old ones are cleared first.
  for (bool &changed : c->changedItems) changed = false;
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  for (int i = 0; i < n; ++i) {
    TreePoolHandle target = targetOf(TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i)));
    FieldRefNode f;
    if (target == TR_NULL_HANDLE || NDWord(target, 0) != EK_FIELD || NDLoad(target, f) != 0) continue;
    // A slot number holds both context and item: slot GS_SLOTS_PER_CONTEXT + 2 is item 2 of
    // context 1, which the next test skips.
    int context = f.slot / GS_SLOTS_PER_CONTEXT, item = f.slot % GS_SLOTS_PER_CONTEXT;
    if (context == 0 && item < c->itemCount && c->itemServer[item] > SQL_ITEM_LOCAL) c->changedItems[item] = true;
  }
  // Collecting from the marks gives each item once, in position order: assignments to items 2, 0,
  // 2 give {0, 2} and 2.
  int count = 0;
  for (int item = 0; item < c->itemCount; ++item)
    if (c->changedItems[item]) items[count++] = item;
  return count;
}

}  // namespace sqldml
