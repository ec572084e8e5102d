// The statements that shape a selection: grouping, DISTINCT, ordering and
// SORT, sort keys, COMPUTE items and computed columns (see
// grouping_builders.h).
#include "compiler/builders/grouping_builders.h"

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/expr_typing.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_head.h"

namespace {

constexpr int kMaxList = 4096;  // a longer list is a broken chain

// The set header of the node at the top of a set evaluation's wrappers
// (every one keeps it at 12).
TreePoolHandle headerOf(TreePoolHandle setEval) { return NDWord(setEval, SetStmtHead::kHeader); }

// Compiling and interpreting have separate settings, so the same statement can be treated
// differently in the two. GSOrderNode and GSLocalItems test the result for 2 and 3.
int16_t serverMode() {
  return CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
}

// The decimals of a "$tonumber" with a constant second argument; -1 when
// the node is none.
int toNumberDecimals(TreePoolHandle node) {
  if (NDWord(node, 0) != EK_TONUMBER) return -1;
  BinaryNode b;
  if (NDLoad(node, b) != 0) return -1;
  ConstNode c;
  const uint8_t *p = NDPeek(b.right, ConstNode::kSize);
  // A host variable is refused although it is a constant node, so only a literal second argument
  // fixes the decimals.
  if (!p || !ConstNode::decode(p, NDRoom(b.right), c) || c.kind != EK_CONST || c.isHostVariable()) return -1;
  const uint8_t *data = NDConstData(c);
  // The value is cut to an int, so 2.9 gives 2. A negative literal comes out negative, which the
  // callers treat like no decimals at all.
  if (c.type == VAL_DOUBLE && data && c.length >= 8) return int(BYTGetDoubleLE(data));
  return -1;
}

// The typed computed column of the second form: the static type with
// decimals 0, except where GSColumnDecimals gives decimals of its own.
TreePoolHandle typedColumn(TreePoolHandle expression, bool *aggregating) {
  ValueDescriptor d{};
  d.type = 0;
  CMPTypeOfNode(expression, &d);
  int kind = NDWord(expression, 0);
  // The flag is only ever set here, never cleared, so one variable can gather the answer over all
  // columns of a list. A "$tonumber" with constant decimals sets it just as an aggregate does.
  if (toNumberDecimals(expression) >= 0 || (kind >= EK_FIRST_AGGREGATE && kind <= EK_LAST_AGGREGATE))
    *aggregating = true;
  int decimals = GSColumnDecimals(expression);
  return GSComputedColumn(expression, d.type, d.length, int16_t(decimals < 0 ? 0 : decimals));
}

}  // namespace

// Looks first at a "$tonumber" on top, then at the operand of an aggregate. An aggregate over a
// field with 2 decimals gives 2, one over a "$tonumber" with constant 3 gives 3. A plain field or
// a count gives -1, and callers then use 0.
int GSColumnDecimals(TreePoolHandle expression) {
  int fromToNumber = toNumberDecimals(expression);
  if (fromToNumber >= 0) return fromToNumber;
  int kind = NDWord(expression, 0);
  // A count is a whole number whatever it counts.
  if (kind < EK_FIRST_AGGREGATE || kind > EK_LAST_AGGREGATE || kind == EK_COUNT) return -1;
  TreePoolHandle operand = NDWord(expression, AggregateNode::kOperand);
  int operandKind = NDWord(operand, 0);
  if (operandKind == EK_FIELD || operandKind == EK_DOC_FIELD) return NDWord(operand, FieldRefNode::kDecimals);
  return toNumberDecimals(operand);
}

TreePoolHandle GSSortKey(TreePoolHandle expression, int direction) {
  if (expression == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  SortKey key;
  key.expression = expression;
  // Anything but ND_SORT_DESCENDING becomes ascending, so the node holds one of two values.
  key.direction = direction == ND_SORT_DESCENDING ? ND_SORT_DESCENDING : ND_SORT_ASCENDING;
  return NDNew(key);
}

TreePoolHandle GSComputeItem(TreePoolHandle expression) {
  if (expression == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  ComputeItem item;
  item.expression = expression;
  return NDNew(item);
}

// Appends at the tail and returns the head, which keeps the keys in the order written. A null key
// leaves the list unchanged, so a failed GSSortKey has to be noticed by the caller before this
// call.
TreePoolHandle GSAppendSortKey(TreePoolHandle list, TreePoolHandle key) {
  if (key == TR_NULL_HANDLE) return list;
  if (list == TR_NULL_HANDLE) return key;
  TreePoolHandle h = list;
  for (int n = 0; n < kMaxList; ++n) {
    TreePoolHandle next = NDWord(h, SortKey::kNext);
    if (next == TR_NULL_HANDLE) break;
    h = next;
  }
  if (uint8_t *p = NDPeek(h, SortKey::kSize)) BYTPut16LE(p + SortKey::kNext, key);
  return list;
}

// Works like GSAppendSortKey, but follows the link at ComputeItem's own offset; the two lists
// cannot be mixed.
TreePoolHandle GSAppendComputeItem(TreePoolHandle list, TreePoolHandle item) {
  if (item == TR_NULL_HANDLE) return list;
  if (list == TR_NULL_HANDLE) return item;
  TreePoolHandle h = list;
  for (int n = 0; n < kMaxList; ++n) {
    TreePoolHandle next = NDWord(h, ComputeItem::kNext);
    if (next == TR_NULL_HANDLE) break;
    h = next;
  }
  if (uint8_t *p = NDPeek(h, ComputeItem::kSize)) BYTPut16LE(p + ComputeItem::kNext, item);
  return list;
}

// Replaces a key that is a numeric literal by the expression of the column with that number: 2
// sorts by the second column. Run it before GSGroupNode's local branch, which wraps each key in an
// EK_COMPUTED node where the literal is no longer seen.
void GSSortByColumnNumber(TreePoolHandle keys, TreePoolHandle columns) {
  int guard = 0;
  for (TreePoolHandle k = keys; k != TR_NULL_HANDLE && guard++ < kMaxList; k = NDWord(k, SortKey::kNext)) {
    SortKey key;
    if (NDLoad(k, key) != 0) return;
    ConstNode c;
    const uint8_t *p = NDPeek(key.expression, ConstNode::kSize);
    if (!p || !ConstNode::decode(p, NDRoom(key.expression), c) || c.kind != EK_CONST || c.type != VAL_DOUBLE ||
        c.isHostVariable())
      continue;
    const uint8_t *data = NDConstData(c);
    if (!data || c.length < 8) continue;
    double number = BYTGetDoubleLE(data);
    int n = 1;
    for (TreePoolHandle col = columns; col != TR_NULL_HANDLE && n < kMaxList; col = NDWord(col, OutputColumn::kNext), ++n) {
      // Columns count from 1 and must match exactly. For 0, 1.5 or a number past the last column
      // nothing matches, and the key keeps its constant.
      if (double(n) != number) continue;
      key.expression = NDWord(col, OutputColumn::kExpression);
      // The key now shares the column's expression node; no copy is made.
      NDStore(k, key);
      break;
    }
  }
}

// Uses the field reference layout with slot and object id 0; the kind EK_COMPUTED is what marks it
// as an expression. A null expression is not refused here, so callers check before or accept it.
TreePoolHandle GSComputedColumn(TreePoolHandle expression, uint8_t type, int16_t length, int16_t decimals) {
  FieldRefNode f;
  f.kind = EK_COMPUTED;
  f.type = type;
  f.length = length;
  f.decimals = decimals;
  f.slot = 0;
  f.expression = expression;
  f.objectId = 0;
  return NDNew(f);
}

// Tries three results in turn: the server's own statement, a plain ordering node when there is no
// sort set, and otherwise a SortNode around that ordering which names the set.
TreePoolHandle GSOrderNode(TreePoolHandle setEval, TreePoolHandle keys, DictObject *sortSet, int mode) {
  (void)mode;
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // The server may sort: its statement stands for the ordering.
  if (CMPHooks().sqlTranslateSortKeys) {
    int16_t rc = 0;
    int depth = GSSetSpecs().depth;
    TreePoolHandle server = CMPHooks().sqlTranslateSortKeys(sortSet, setEval, keys, &rc, depth < 0 ? 0 : depth, 0);
    // The return code is looked at before the handle: an error ends the build even if a statement
    // came back. No error and a null handle mean the ordering is built here.
    if (rc) {
      ERRRaise(rc);
      return TR_NULL_HANDLE;
    }
    if (server != TR_NULL_HANDLE) return server;
  }
  ListStmtNode order;
  order.code = XS_ORDER;
  order.setEval = setEval;
  // Copying the header up lets this node serve as the setEval of a further wrapper, since headerOf
  // reads it from the top node without descending.
  order.header = headerOf(setEval);
  order.list = keys;
  TreePoolHandle h = NDNew(order);
  if (h == TR_NULL_HANDLE || !sortSet) return h;
  if (CMPHooks().sqlResolveServerSets && (serverMode() == 2 || serverMode() == 3)) {
    TreePoolHandle server = TR_NULL_HANDLE;
    // Only the return code matters here; the handle received is not used.
    if (int16_t rc = CMPHooks().sqlResolveServerSets(TR_NULL_HANDLE, &server)) {
      ERRRaise(rc);
      return TR_NULL_HANDLE;
    }
  }
  SortNode sort;
  sort.order = h;
  sort.name = sortSet->name;
  return NDNew(sort);
}

// Rewrites the column chain in place, so call it once for each chain: a second call would wrap the
// computed columns again. The local branch wraps every column and sort key without a type; the
// other gives types to the columns that are not plain fields and leaves the sort keys alone.
TreePoolHandle GSGroupNode(TreePoolHandle setEval, TreePoolHandle groupBy, TreePoolHandle having,
                           TreePoolHandle orderBy, TreePoolHandle columns, TreePoolHandle distinct, int local,
                           TreePoolHandle *grouping) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  GroupNode g;
  g.setEval = setEval;
  g.header = headerOf(setEval);
  g.columns = columns;
  g.orderBy = orderBy;
  g.groupBy = groupBy;
  g.having = having;
  g.distinct = distinct;
  // The node holds only the heads of the chains, so the changes made to columns and keys below
  // still reach it.
  TreePoolHandle h = NDNew(g);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  // One counter serves both loops of the local branch, so columns and sort keys together are held
  // to kMaxList.
  int guard = 0;
  if (local) {
    if (grouping) *grouping = TR_NULL_HANDLE;
    for (TreePoolHandle c = columns; c != TR_NULL_HANDLE && guard++ < kMaxList; c = NDWord(c, OutputColumn::kNext)) {
      OutputColumn column;
      if (NDLoad(c, column) != 0) return TR_NULL_HANDLE;
      int decimals = GSColumnDecimals(column.expression);
      // Type and length stay 0 in the local branch; only the decimals are worked out beforehand.
      column.expression = GSComputedColumn(column.expression, 0, 0, int16_t(decimals < 0 ? 0 : decimals));
      if (column.expression == TR_NULL_HANDLE || NDStore(c, column) != 0) return TR_NULL_HANDLE;
    }
    for (TreePoolHandle k = orderBy; k != TR_NULL_HANDLE && guard++ < kMaxList; k = NDWord(k, SortKey::kNext)) {
      SortKey key;
      if (NDLoad(k, key) != 0) return TR_NULL_HANDLE;
      key.expression = GSComputedColumn(key.expression, 0, 0, 0);
      if (key.expression == TR_NULL_HANDLE || NDStore(k, key) != 0) return TR_NULL_HANDLE;
    }
    return h;
  }
  if (grouping) *grouping = groupBy;
  bool aggregating = false;
  for (TreePoolHandle c = columns; c != TR_NULL_HANDLE && guard++ < kMaxList; c = NDWord(c, OutputColumn::kNext)) {
    OutputColumn column;
    if (NDLoad(c, column) != 0) return TR_NULL_HANDLE;
    int kind = NDWord(column.expression, 0);
    if (kind == EK_FIELD || kind == EK_DOC_FIELD) continue;
    column.expression = typedColumn(column.expression, &aggregating);
    if (column.expression == TR_NULL_HANDLE || NDStore(c, column) != 0) return TR_NULL_HANDLE;
  }
  // Raised only when a column needs it and never reset here, so a mark left by an earlier part of
  // the statement survives.
  if (aggregating) CMPExprState().aggregated = true;
  return h;
}

// An explicit selection in the context wins; without one the default columns are used. If both are
// empty the error is raised, as DISTINCT needs columns to compare.
TreePoolHandle GSDistinctNode(TreePoolHandle setEval, int context) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  SetSpecContext *c = GSContext(context);
  TreePoolHandle columns = c ? c->selection : TR_NULL_HANDLE;
  if (columns == TR_NULL_HANDLE) {
    int16_t error = 0;
    columns = GSDefaultColumns(context, &error);
    if (error) return TR_NULL_HANDLE;
    if (columns == TR_NULL_HANDLE) {
      ERRRaise(GS_ERR_NO_DISTINCT_COLUMNS);
      return TR_NULL_HANDLE;
    }
  }
  ListStmtNode d;
  d.code = XS_DISTINCT;
  d.setEval = setEval;
  d.header = headerOf(setEval);
  d.list = columns;
  return NDNew(d);
}

// Gives 1 also when the set or its header cannot be read and after the mixed sets error, so 1
// alone does not prove that a local item was found.
int GSLocalItems(TreePoolHandle setEval) {
  if (setEval == TR_NULL_HANDLE) return 1;
  SetSpecHeader header;
  if (NDLoad(headerOf(setEval), header) != 0) return 1;
  int local = 0, server = 0;
  // The header stores the item count less one, so 0 still means one item to look at.
  for (int i = 0; i <= header.itemsMinus1; ++i) {
    uint8_t byte = 1;
    if (NDArrayByte(header.servers, i, &byte) != 0) return 1;
    // In mode 3 with wholeOnOneServer every item counts as local whatever its byte. Server items
    // are counted in mode 2 only: bytes 1 and 0 raise the error there, while in mode 3 without the
    // flag they simply give 1.
    if (byte == 1 || (serverMode() == 3 && CMPFlags().wholeOnOneServer))
      ++local;
    else if (serverMode() == 2)
      ++server;
  }
  if (local && server) {
    ERRRaise(GS_ERR_MIXED_SERVER_SETS);
    return 1;
  }
  return local ? 1 : 0;
}
