// The sort keys that a server applies in ORDER BY (see sql_select.h).
#include <cstdint>

#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/select/sel_select.h"

namespace {

// Collects the sort keys of each analysed context in static storage that lasts as long as the
// process. SQLAddSortKey appends to a context's row, but the fill count is the context state's
// sortKeys, so the two must be used together. Plain fields are identified by object and slot;
// other expressions take numbers from one counter shared by the contexts until
// SQLResetSortKeyCounter restarts it.
struct SortKeyState {
  ServerSortKey keys[SQL_ANALYSED_CONTEXTS][SQL_MAX_SORT_KEYS];
  int32_t counter = 0;
};

SortKeyState &state() {
  static SortKeyState s;
  return s;
}

}  // namespace

ServerSortKey *SQLSortKeys(int context) {
  if (context < 0 || context >= SQL_ANALYSED_CONTEXTS) return nullptr;
  return state().keys[context];
}

void SQLResetSortKeyCounter() { state().counter = 0; }

int16_t SQLAddSortKey(int context, TreePoolHandle expression, int direction) {
  ServerSortKey *keys = SQLSortKeys(context);
  ServerContextState *c = SQLContextState(context);
  if (keys == nullptr || c == nullptr || c->sortKeys >= SQL_MAX_SORT_KEYS) return SQL_SORT_KEY_REFUSED;
  ServerSortKey key;
  key.direction = direction == 1 ? 1 : 0;
  key.expression = expression;
  FieldRefNode field;
  if (NDWord(expression, FieldRefNode::kKind) == EK_FIELD && NDLoad(expression, field) == 0) {
    key.keyId = field.objectId;
    key.item = int16_t(field.slot % GS_SLOTS_PER_CONTEXT);
  } else {
    // The key's agent values become parameters; a key whose whole value
    // the agent gives sorts nothing on the server.
    SQLRun &run = SQLCurrentRun();
    // The current run is shared, so it is borrowed for this context's items and put back before rc
    // is looked at; both outcomes leave the caller's run intact.
    SQLRun saved = run;
    run.context = context;
    run.first = 0;
    run.count = c->itemCount;
    bool independent = false;
    int16_t rc = SQLParameterize(context, &key.expression, key.expression, TR_NULL_HANDLE, &independent, 0);
    run = saved;
    if (rc) return rc;
    if (independent) return SQL_SORT_KEY_REFUSED;
    // Numbered only after acceptance, so a refused key uses up no number.
    key.keyId = state().counter++;
  }
  // Stored last: the early returns leave the row and its count unchanged.
  keys[c->sortKeys++] = key;
  return 0;
}
