// Subquery nodes (kind 246) and the comparisons that adopt them (see
// expr_builders.h).
#include "compiler/builders/expr_builders.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

// Wraps a set evaluation in a subquery node, then lets a comparison take that node over. Creation
// accepts at most one output column and keeps just its expression. CMPQuantifySubquery loads the
// same node, fills in left side, comparison and quantifier, and stores it back, so the handle
// stays the same.
TreePoolHandle CMPSubqueryNode(TreePoolHandle setEval, TreePoolHandle columns, int) {
  if (setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  SubqueryNode node;
  node.setEval = setEval;
  if (columns != TR_NULL_HANDLE) {
    OutputColumn first;
    if (NDLoad(columns, first) != 0) return TR_NULL_HANDLE;
    if (first.next != TR_NULL_HANDLE) {
      ERRRaise(CMP_ERR_SUBQUERY_COLUMNS);
      return TR_NULL_HANDLE;
    }
    node.column = first.expression;
  }
  return NDNew(node);
}

TreePoolHandle CMPQuantifySubquery(TreePoolHandle subquery, TreePoolHandle left, int comparison, int quantifier) {
  SubqueryNode node;
  if (subquery == TR_NULL_HANDLE || NDLoad(subquery, node) != 0) return TR_NULL_HANDLE;
  // Without a column expression there is nothing to compare with, so such a node is accepted for
  // EK_EXISTS alone.
  if (node.column == TR_NULL_HANDLE && comparison != EK_EXISTS) {
    ERRRaise(CMP_ERR_SUBQUERY_COLUMNS);
    return TR_NULL_HANDLE;
  }
  node.left = left;
  node.comparison = int16_t(comparison);
  node.quantifier = int16_t(quantifier);
  if (NDStore(subquery, node) != 0) return TR_NULL_HANDLE;
  return subquery;
}
