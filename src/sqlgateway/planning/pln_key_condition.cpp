// The key condition that selects a batch of rows of a run by their keys.
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/planning/pln_plan.h"

namespace {

// Whether the item is selected at a position of the range.
bool selectedInRange(const ServerContextState &c, int item, int first, int count, const uint8_t *selection) {
  // Both limits count positions, not items: first 2 and count 3 look at positions 2, 3 and 4, cut
  // off at itemCount. The selection is indexed by position as well, while retrievalOrder
  // translates the position into the item.
  for (int p = first; p < first + count && p < c.itemCount; ++p)
    if (c.retrievalOrder[p] == item && selection[p] != 0) return true;
  return false;
}

// "column = ?" for one key column; 511 when the pool is full.
TreePoolHandle keyEquality(TreePoolHandle column, const ServerColumn &key, const FieldRefNode &field,
                           TreePoolHandle *parameter) {
  FieldRefNode marker;
  marker.type = key.valueType;
  marker.length = key.valueLength;
  marker.decimals = FieldRefNode::kKeyParameterDecimals;
  marker.slot = field.slot;
  marker.objectId = field.objectId;
  // The marker carries the key column's handle, which ties the parameter back to the column whose
  // value it takes.
  marker.serverColumn = int16_t(column);
  // The equality gets its own copy of the field node and leaves the key column's expression alone.
  // The marker is made only after the copy succeeded, so one test covers both.
  TreePoolHandle copy = NDNew(field);
  *parameter = copy != TR_NULL_HANDLE ? NDNew(marker) : TR_NULL_HANDLE;
  if (*parameter == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPBinaryNode(EK_EQUAL, copy, *parameter);
}

}  // namespace

int16_t SQLGenKeyCondition(int first, int count, TreePoolHandle *condition, int rowCount, const uint8_t *selection) {
  ServerAnalysis &a = SQLAnalysis();
  if (a.keyUnknown) return SQL_ERR_KEY_UNKNOWN;
  const ServerContextState *c = SQLContextState(a.currentContext);
  if (c == nullptr) return SQL_ERR_KEY_UNKNOWN;
  TreePoolHandle all = TR_NULL_HANDLE, lastParameter = TR_NULL_HANDLE, lastColumn = TR_NULL_HANDLE;
  int columns = 0;
  for (TreePoolHandle k = a.keys.first; k != TR_NULL_HANDLE;) {
    ServerColumn key;
    if (int16_t rc = NDLoad(k, key)) return rc;
    FieldRefNode field;
    // The remainder strips the context's part from the slot and leaves the item number that
    // retrievalOrder holds.
    if (NDWord(key.expression, FieldRefNode::kKind) == EK_FIELD && NDLoad(key.expression, field) == 0 &&
        selectedInRange(*c, field.slot % GS_SLOTS_PER_CONTEXT, first, count, selection)) {
      TreePoolHandle parameter = TR_NULL_HANDLE;
      TreePoolHandle equal = keyEquality(k, key, field, &parameter);
      if (equal == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
      all = all == TR_NULL_HANDLE ? equal : CMPBinaryNode(EK_AND, all, equal);
      if (all == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
      lastParameter = parameter;
      // The left side is the field copy made by keyEquality, kept so that an IN condition can use
      // it again.
      lastColumn = NDWord(equal, BinaryNode::kLeft);
      ++columns;
    }
    k = key.next;
  }
  // With a single key column the equality built above is set aside and only its two operands are
  // reused: for three rows the list holds the same parameter handle three times. A row count below
  // 1 still gives one mark.
  if (columns == 1) {
    NaryNode list;
    list.kind = EK_IN_LIST;
    list.args.assign(size_t(rowCount < 1 ? 1 : rowCount), lastParameter);
    TreePoolHandle in = NDNew(list);
    all = in != TR_NULL_HANDLE ? CMPBinaryNode(EK_IN, lastColumn, in) : TR_NULL_HANDLE;
  } else {
    // For three rows this builds ((one OR one) OR one), with the same subtree under each branch.
    TreePoolHandle one = all;
    for (int row = 1; row < rowCount && all != TR_NULL_HANDLE; ++row) all = CMPBinaryNode(EK_OR, all, one);
  }
  // A null condition is an error only if a key column was found; without one it is the valid
  // answer.
  if (columns > 0 && all == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  *condition = all;
  return 0;
}
