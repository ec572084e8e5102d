// XSExec, the statement executor: runs a statement node of the tree pool by
// its statement code and, for the codes that say so, goes on along the
// chain of nodes. One static table holds a row per statement code: the
// code, its handler and its group (what the walk does after it).
//
// Node layouts read here besides the code and the next handle (words 0, 2):
//   30 delete a database file: 4 the path, NUL-terminated
//   134 SET SEQUENCENUMBER: 4 slot (-1 all) | 6 value expression handle
//   300 create a work file: 4 file number (40 to 49) | 6 highest index
//   17 output list: word 2 is its plan, not a next handle (it ends its chain)
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// A handler: group 1 returns -1 (nothing to raise), group 2 its error code.
using XSHandler = int16_t (*)(TreePoolHandle node, TreePoolHandle *out);
constexpr int16_t XS_GROUP1 = -1;

// What the walk does with a node of a code (the default, for codes without
// a row, is XS_WALK_ON without a handler: the control and call nodes of
// compiled code).
enum XSDispatchGroup : uint8_t {
  XS_WALK_ON = 0,      // the handler runs, the walk goes on with the next node
  XS_GROUP_NOTHING,    // group 1: the walk ends, the processed count is posted
  XS_GROUP_ERROR,      // group 2: the walk ends; a non-zero result is raised
                       // and posts nothing, zero posts the count
  XS_PLAN_STEP,        // plan steps 26 to 29: the branch rule of set
                       // evaluation chooses the node the walk goes on with
};
// The executor treats both groups alike: a positive result is raised and
// posts nothing, any other posts the count.

// One row of the dispatch table: every statement code the executor acts
// on has exactly one. Every handler is the interpreter's own; the
// statements of the gateway (94 pass-through, 96 server sets) and of the
// form run time never reach this table with a handler of theirs: the
// dispatcher sends form statements to the form run time (compiler hooks),
// transaction control runs CONNECT and DISCONNECT through the
// interpreter's hooks (interpreter_hooks.h).
struct XSDispatchRow {
  int16_t code;
  XSHandler handler;  // null: the code does nothing but what its group says
  XSDispatchGroup group;
};

// The codes the table covers.
constexpr int XS_DISPATCH_FIRST = -6, XS_DISPATCH_LAST = 300;

// The row of a code (a row without handler, XS_WALK_ON, for other codes).
XSDispatchRow XSDispatchRowOf(int code);

// Tests only: replaces the handler of a code until it is given back with
// null; the table itself never changes.
void XSTestReplaceHandler(int16_t code, XSHandler handler);

// Runs the chain from statement; *out gets 511 or the handle the caller
// must keep.
void XSExec(TreePoolHandle statement, TreePoolHandle *out);

// The executor's count of processed members of the current statement,
// posted to the client statement after every handled node.
int32_t &XSMemberCounter();
