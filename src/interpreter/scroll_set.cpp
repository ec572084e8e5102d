// XSScrollNamedSet (see scroll_set.h).
#include "interpreter/scroll_set.h"

#include "runtime/values/bytes.h"
#include "interpreter/dml/xs_find.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_table.h"

namespace {

// Moves a named set's current member through XSSetPosition, pulls it back so that a form's worth
// of rows stays in view, runs the nested chain to show the members and answers with the count left
// or -1. The end test needs the position before the move, the count the one after it.
enum : int { kMove = 4, kRows = 6, kChain = 8 };
constexpr int32_t kAtEnd = -1;

}  // namespace

int16_t XSScrollNamedSet(TreePoolHandle node, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  const uint8_t *p = NDFetch(node, XS_SCROLL_NODE_BYTES);
  if (!p) return XS_GROUP1;
  TreePoolHandle move = BYTGetU16LE(p + kMove), chain = BYTGetU16LE(p + kChain);
  int32_t rows = int16_t(BYTGet16LE(p + kRows));
  CursorNode n;
  if (NDLoad(move, n) != 0) return XS_GROUP1;
  int16_t rc = 0;
  SetEntry *e = XSSetFindName(n.name.c_str(), &rc);
  if (!e || e->kind != XS_ENTRY_SET || e->lastMember == -1) return XS_GROUP1;
  bool upwards = n.code == XS_TOP || n.code == XS_PREVIOUS;
  // With lastMember 9, currentMember 6 and 5 rows, 4 members are left, so a move down reports the
  // end.
  bool atEnd = upwards ? e->currentMember == 0 : rows >= e->lastMember - e->currentMember + 1;
  rc = XSSetPosition(move, out);
  *out = TR_NULL_HANDLE;
  if (rc > 0) return rc;
  if (n.code == XS_NEXT && XSRecordLimit() == 0) atEnd = false;
  // The set may have been entered anew by the move: looked up again.
  e = XSSetFindName(n.name.c_str(), &rc);
  if (!e || e->kind != XS_ENTRY_SET) return XS_GROUP1;
  // With lastMember 9 and 5 rows, a move to 8 is pulled back to 5; a set shorter than the form
  // starts at 0.
  if (e->lastMember - e->currentMember + 1 < rows) {
    int32_t position = e->lastMember - rows + 1;
    e->currentMember = position < 0 ? 0 : position;
  }
  int32_t left = e->lastMember - e->currentMember + 1;
  TreePoolHandle shown = TR_NULL_HANDLE;
  if (chain != TR_NULL_HANDLE) XSExec(chain, &shown);
  uint8_t answer[XS_SCROLL_ANSWER_BYTES];
  BYTPut32LE(answer, uint32_t(atEnd ? kAtEnd : left));
  *out = TRAllocCopy(answer, XS_SCROLL_ANSWER_BYTES);
  return XS_GROUP1;
}

