// Builders of expression nodes (the layouts of nodes/expr_nodes.h, chosen
// by the kind-to-layout table of nodes/expr_layout.h), the compile-time
// object functions, the chains the grammar collects its lists in, and the
// filling of LET target lists. Every builder raises its error and returns
// 511; a 511 operand makes most of them return 511 at once.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

// Error codes of the expression builders.
enum : int16_t {
  CMP_ERR_EXIST_ARGUMENT = 5030,
  CMP_ERR_EXIST_KIND = 5031,
  CMP_ERR_EXIST_DIRECTORY = 5032,
  CMP_ERR_TARGET_DERIVED = 5033,
  CMP_ERR_PATTERN = 5034,
  CMP_ERR_OBJECT_FUNCTION = 5035,
  CMP_ERR_ARGUMENT_COUNT = 5036,
  CMP_ERR_DECIMALS = 5037,
  CMP_ERR_DIGITS = 5038,
  CMP_ERR_UNKNOWN_FUNCTION = 5039,
  CMP_ERR_OBJECT_VARIABLE = 5040,
  CMP_ERR_PREFIX_COMPARISON = 4423,
  CMP_ERR_SUBQUERY_COLUMNS = 4418,  // a subquery of two columns, or of '*' outside EXISTS
  CMP_ERR_SUBQUERY_PLACE = 4422,    // a subquery outside an SQL-style statement
};

// Limits of a numeric literal: digits after the point, digits in all.
enum : int { CMP_LITERAL_DECIMALS_MAX = 14, CMP_LITERAL_DIGITS_MAX = 15 };
// The record count ALL.
constexpr int32_t CMP_COUNT_ALL = 2147483646;

// Numeric literal: a double constant (type 6, length 8) with as many
// decimals as digits written after the point; 5037 for 15 or more
// decimals, 5038 for 16 or more digits.
TreePoolHandle CMPNumberNode(const char *text, int length);
// A constant of type 6 holding the number, with the decimals given.
TreePoolHandle CMPDoubleConstant(double value, int decimals);
// A text constant (type 1) of the bytes; the null constant (kind 0,
// type 1, length 0).
TreePoolHandle CMPTextNode(const char *text, int length);
TreePoolHandle CMPNullNode();
// A null constant of the type and length given (its data length bytes of zeros).
TreePoolHandle CMPTypedNullNode(uint8_t type, int16_t length);
// Host variable n, direction 1 input or 2 output: the null constant when the
// current client statement has no such variable, else a constant with its
// type and length, data 511 and the marker -100-n or -300-n.
TreePoolHandle CMPHostVarNode(int n, int direction);

TreePoolHandle CMPUnaryNode(int kind, TreePoolHandle operand);
TreePoolHandle CMPBinaryNode(int kind, TreePoolHandle left, TreePoolHandle right);
TreePoolHandle CMPTernaryNode(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c);
// The three-argument keyword class ($exist$ computes its constant at once).
TreePoolHandle CMPFunction3Node(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c, TreePoolHandle d);
// An n-ary node from a chain of pairs (newest element first).
TreePoolHandle CMPNaryNode(int kind, TreePoolHandle chain);
// {240, 2, 511, a, b}: "$value".
TreePoolHandle CMPFirstValueNode(TreePoolHandle a, TreePoolHandle b);
// {210, expression, pattern, 511}: the expression begins with the pattern.
TreePoolHandle CMPPrefixNode(TreePoolHandle expression, TreePoolHandle pattern);
// The compile-time object functions: a constant.
TreePoolHandle CMPObjectFunction(int kind, DictObject *object);

// A variable reference of the kind (4, 5, 6, 9, 14) from the variable's
// descriptor; local variables and parameters have none and are typed char.
TreePoolHandle CMPVariableNode(DictObject *variable, int kind);
// Makes the variable node one of kind 9 whose data the target gives.
TreePoolHandle CMPIndirectVariable(TreePoolHandle variable, TreePoolHandle target);

// A chain pair {element, chain} in the persistent region; its handle.
TreePoolHandle CMPPersistPair(TreePoolHandle element, TreePoolHandle chain);
// The number of elements of a chain.
int CMPChainLength(TreePoolHandle chain);
// LET target lists: the chain of {76, target, 511, 511} nodes, and the
// next value for it (to the first target written not yet given one; 5050
// when none is left); a target instead of 511 replaces the node's target.
void CMPStartValueFill(TreePoolHandle chain);
int16_t CMPFillNextValue(TreePoolHandle target, TreePoolHandle value);

// Subqueries: the node of kind 246 over the subquery's set evaluation
// (compiled in a context of its own, closed by now) and the first column's
// expression (511 for '*'; more than one column raises 4418); the
// comparison that adopts it stores the left operand, the comparison kind
// (247 EXISTS) and the quantifier (0 none, 1 ALL, 2 ANY or SOME). A '*'
// outside EXISTS raises 4418. 511 after an error.
TreePoolHandle CMPSubqueryNode(TreePoolHandle setEval, TreePoolHandle columns, int unused);
TreePoolHandle CMPQuantifySubquery(TreePoolHandle subquery, TreePoolHandle left, int comparison, int quantifier);

// The number of a constant node (text through CMPNumberNode's rules,
// type 6 its double); 5035 for anything else.
int16_t CMPConstNumber(TreePoolHandle node, double *result);
// 0 for a variable reference of kind 4 or 9, else 5040 (raised).
int16_t CMPCheckObjectVariable(TreePoolHandle node);
// Records the persistent region's front in the compiler's context record.
void CMPSavePersistentFront();

// The compiler's context record of the expression builders.
struct ExprBuildState {
  TreePoolHandle fillHead = TR_NULL_HANDLE;  // CMPStartValueFill's chain
  TreePoolHandle fillEnd = TR_NULL_HANDLE;   // its end mark
  TreePoolHandle persistentFront = TR_NULL_HANDLE;
  bool distinctUsed = false;                 // DISTINCT in the statement's selection
  TreePoolHandle distinctNode = TR_NULL_HANDLE;  // the selection's DISTINCT node (kind 173)
  bool aggregated = false;                   // the selection holds an aggregate
  const char *currentSetName = nullptr;      // SET CURRENTSET's set (none yet)
};
ExprBuildState &CMPExprState();
// The per-statement part back to its start.
void CMPResetExprState();
