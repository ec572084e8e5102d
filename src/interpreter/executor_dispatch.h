// XSExec, the statement executor: runs a statement node of the tree pool by
// its statement code and, for the codes that say so, goes on along the
// chain of nodes. The handlers of later subsystems (set evaluation, ADD,
// CHANGE, DELETE, reports, output lists, ...) plug into the table; until
// then their codes are walked without effect.
//
// Node layouts read here besides the code and the next handle (words 0, 2):
//   30 delete a database file: 4 the path, NUL-terminated
//   134 SET SEQUENCENUMBER: 4 slot (-1 all) | 6 value expression handle
//   300 create a work file: 4 file number (40 to 49) | 6 highest index
//   17 output list: word 2 is its plan, not a next handle (it ends its chain)
#pragma once
#include <cstdint>

#include "tree_pool.h"

// A handler: group 1 returns -1 (nothing to raise), group 2 its error code.
using XSHandler = int16_t (*)(TreePoolHandle node, TreePoolHandle *out);
constexpr int16_t XS_GROUP1 = -1;

// Installs the handler of a statement code (0 to 300 and -6 to -1); a later
// subsystem replaces the no-op of its codes this way.
void XSSetHandler(int16_t code, XSHandler handler);

// The branch rule of the plan steps of set evaluation (codes 26 to 29):
// runs the step's handler and gives the handle the walk goes on with.
// Installed by set evaluation; unset, the steps are walked past.
using XSBranchRule = TreePoolHandle (*)(TreePoolHandle node, int16_t code, TreePoolHandle next, XSHandler handler);
void XSSetBranchRule(XSBranchRule rule);

// Runs the chain from statement; *out gets 511 or the handle the caller
// must keep.
void XSExec(TreePoolHandle statement, TreePoolHandle *out);

// The executor's count of processed members of the current statement,
// posted to the client statement after every handled node.
int32_t &XSMemberCounter();
