// The tree dumper: a statement chain or an expression tree of the current
// tree pool as indented text, two blanks per level, one node per line:
//
//   [role: ]NAME @page.offset field=value ...
//
// NAME is the statement code's or node kind's name (stmt_codes.h,
// expr_kinds.h; "code-N" or "kind-N" for a number without one), a handle
// is written @page.offset (its byte offset in the page), 511 as "none", and
// a pointer-table index as the object's name in quotes ("none" for 0,
// "#N(stale)" for an index that no longer reads back an object). Operands
// follow on the next level, each after its role ("left: ", "condition: ").
// A handle outside the pool, a node reaching past its page, a loop and a
// tree nested too deep are written as lines beginning "!! "; the dumper
// never raises an error and never reads outside a page. Meant for tests and
// traces: later golden tests compare these texts.
#pragma once
#include <string>

#include "runtime/memory/tree_pool.h"

// A statement chain from its first node (following the next words).
std::string NDDumpStatement(TreePoolHandle first);
// An expression tree.
std::string NDDumpExpression(TreePoolHandle root);
// The @page.offset form of a handle ("none" for 511).
std::string NDHandleText(TreePoolHandle handle);
