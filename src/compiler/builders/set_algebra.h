// The set algebra of FIND: UNION, INTERSECT and MINUS over named sets. Each
// operand is a stored-set step (code 28) chained through its second word;
// the set-algebra node (code 36) carries a set header of its own whose nine
// array handles refer to the header itself; a FIND node over it names the
// result set. Also KEEP: the sets a statement keeps of its set description.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct SetSpecContext;

enum : int16_t {
  GS_ERR_MIXED_SET_OPERATORS = 4415,
  GS_ERR_KEEP_TWICE = 7018,
  GS_ERR_KEEP_NOT_LISTED = 7019,
  GS_ERR_OPERAND_SETS = 7023,
};

// The operand node of the named set: the first operand of the context adds
// its set, each later one adds its own in place of the last (item count
// reset) and must give the same items as the first (7023). 511 after the
// error was raised.
TreePoolHandle GSSetOperand(DictObject *set, SetSpecContext *context);
// Chains an operand after the last of the chain; the chain's head.
TreePoolHandle GSChainOperand(TreePoolHandle first, TreePoolHandle operand);
// The header, the code-36 node with the operator (3 UNION, 4 INTERSECT,
// 5 MINUS) and the FIND node {5, set algebra, count, 511, target} over it;
// the FIND node, or 511.
TreePoolHandle GSSetAlgebra(TreePoolHandle firstOperand, const char *targetName, TreePoolHandle count, int op);

// Marks the item the KEEP list names: 7019 when it names no item of the
// context, 7018 when it is named twice (raised, its name argument 2).
int16_t GSMarkKeep(DictObject *object, SetSpecContext *context);
// The KEEP node (code 22) over the set evaluation: the kept items move to
// the front of the table in their order, their old positions go into the
// node's list, the context's last index becomes keptMinus1 and the
// header's document flag is cleared. 511 after the error was raised.
TreePoolHandle GSKeepNode(TreePoolHandle setEval, SetSpecContext *context, int keptMinus1);
