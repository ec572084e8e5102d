// Cutting a retrieval step's items into runs on one server, and matching
// key columns with output columns.
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/planning/pln_plan.h"

// Splits a range of items into stretches that one server statement can read, and links key columns
// to the output columns that deliver the same field. SQLPlanItems plans a statement for each run
// cut here, and SQLSetStatementLists has the keys matched once a statement fetches several rows at
// a time. Neither function keeps state between calls.
std::vector<SQLItemRun> SQLCutRuns(const uint8_t *server, int first, int count, bool onePerItem) {
  std::vector<SQLItemRun> runs;
  bool open = false;
  for (int p = first; p < first + count; ++p) {
    int s = server[p];
    if (s == SQL_ITEM_LOCAL) {
      // A local item ends the run, so items on either side of it are never joined.
      open = false;
      continue;
    }
    SQLItemRun *run = open ? &runs.back() : nullptr;
    bool differs = run != nullptr && s != SQL_ITEM_ANY_SERVER && run->server != SQL_ITEM_ANY_SERVER && s != run->server;
    if (run == nullptr || onePerItem || differs) {
      runs.push_back({s, p, 1});
      open = true;
      continue;
    }
    // An undecided run takes the server of the next item: any, 3, 3 gives one run of three on
    // server 3.
    if (run->server == SQL_ITEM_ANY_SERVER) run->server = s;
    ++run->count;
  }
  return runs;
}

namespace {

// The field and item of a column's field reference; false when it is none.
bool fieldOf(TreePoolHandle expression, int32_t *field, int *item) {
  FieldRefNode f;
  if (NDWord(expression, FieldRefNode::kKind) != EK_FIELD || NDLoad(expression, f) != 0) return false;
  *field = f.objectId;
  *item = f.slot % GS_SLOTS_PER_CONTEXT;
  return true;
}

}  // namespace

int16_t SQLMatchKeys(TreePoolHandle keys, TreePoolHandle outputs) {
  for (TreePoolHandle k = keys; k != TR_NULL_HANDLE;) {
    ServerColumn key;
    if (int16_t rc = NDLoad(k, key)) return rc;
    int32_t field = 0;
    int item = 0;
    // The -1 stays when no output carries the key's field, or the key is no plain field.
    key.indicator = -1;
    if (fieldOf(key.expression, &field, &item)) {
      int position = 0;
      for (TreePoolHandle o = outputs; o != TR_NULL_HANDLE; ++position) {
        ServerColumn out;
        if (int16_t rc = NDLoad(o, out)) return rc;
        int32_t f = 0;
        int i = 0;
        if (fieldOf(out.expression, &f, &i) && f == field && i == item) {
          key.indicator = position;
          break;
        }
        o = out.next;
      }
    }
    if (int16_t rc = NDStore(k, key)) return rc;
    k = key.next;
  }
  return 0;
}
