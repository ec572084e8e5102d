// What the parts of the expression writer share (sql_expr.cpp, the
// template routines and the oracle marks): reading nodes and writing raw
// text.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"
#include "sqlgateway/servers/srv_dialect.h"

namespace sqlexpr {

// The node's kind, -1 for 511 or a handle that names no node.
int kindOf(TreePoolHandle node);
// Operand n (from 1) of a fixed-class node or argument n of an n-ary node;
// 511 when the node has none there.
TreePoolHandle operandOf(TreePoolHandle node, int n);
// The number of arguments of an n-ary node (0 for other layouts).
int argumentCount(TreePoolHandle node);
// Stores a handle into the child word that holds operand n (as operandOf
// counts them); false when there is none.
bool setOperand(TreePoolHandle node, int n, TreePoolHandle value);
// The dialect entry of the kind when it has a template, else null.
const DialectEntry *templateOf(int kind);
// Appends raw text in pieces the text buffer takes; nothing in table mode.
int16_t writeRaw(const std::string &text, int mode);
// The text of a text constant (kind 1 of type 1, 33, 64, 65 or 97), without
// trailing blanks when it carries the trim mark; false for other nodes.
bool constantText(TreePoolHandle node, std::string *text);
// The oracle marks that a comparison (kinds 40 to 47, 210) gets before it
// is written (sql_expr_oracle.cpp); 0 or 5002.
int16_t markOracleComparison(TreePoolHandle node);

}  // namespace sqlexpr
