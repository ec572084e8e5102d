// The executor's codes of set evaluation: the set step (21) that runs its
// chain once per member, the branch rule of the plan steps (26 to 29, and
// the guard of 27), a set evaluated for its first member (0), a set held
// for its caller (61) and released early (62), the condition over an
// expression list (16) and DISPOSE (60).
//
// List-item node, 6 bytes: 0 code 0 (61 once the caller holds the set) |
//   2 next: the prepared chain once a member was found | 4 the set
//   description. Its member result (the out handle of code 0) is 8 bytes
//   of the statement region: the pointer-table references of the record
//   buffers of item 0 (0 for a one-item set) and item 1 (item 0 for a
//   one-item set).
// Release node, 6 bytes: 0 code 62 | 2 next 511 | 4 the chain to release.
#include <cstring>

#include "runtime/os/break_flag.h"
#include "dictionary/dictionary_hooks.h"
#include "interpreter/dml/xs_definition_rows.h"
#include "runtime/values/bytes.h"
#include "interpreter/sets/document_scan.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/outer_join.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/value_lists.h"
#include "runtime/start/runtime_hooks.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/sort_node.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"

constexpr int kListNext = 2, kListSet = 4, kListSize = 6, kPairSize = 8;
constexpr int kFileKeptOpen = 8;

// Code 21: one member of the set.
int16_t XSSetStepStatement(TreePoolHandle node, TreePoolHandle *) {
  const SetView *view = XSView(node);
  if (!view) return XS_GROUP1;
  const SetView &v = *view;
  if (v.state() == XS_NODE_ENDED) return XS_GROUP1;
  if (v.state() == XS_NODE_FRESH) v.setState(XS_NODE_RUNNING);
  int16_t t = v.top();
  TreePoolHandle chain = t >= 0 ? v.stackAt(t) : TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep));
  TreePoolHandle inner = TR_NULL_HANDLE;
  if (chain == TR_NULL_HANDLE) {
    v.setState(XS_NODE_ENDED);
  } else {
    // The outer-join equalities of this step mark this run's table.
    struct Running {
      explicit Running(TreePoolHandle root) { XSOuterEnter(root); }
      ~Running() { XSOuterLeave(); }
    } running(node);
    XSExec(chain, &inner);
  }
  if (v.state() == XS_NODE_ENDED) return XS_GROUP1;
  if (int16_t rc = XSFetchMemberRecords(node)) {
    v.setState(XS_NODE_ENDED);
    ERRRaise(rc);
  }
  return XS_GROUP1;
}

// After a step's report: the next node, or the innermost open loop of the
// set when the branch is exhausted (2) or a guard fails.
TreePoolHandle XSPlanBranch(TreePoolHandle node, int16_t code, TreePoolHandle next, XSHandler handler) {
  int16_t report = handler ? handler(node, nullptr) : 2;
  int rootOffset = code == XS_FILTER ? FilterNode::kSetEval : RetrievalStep::kSetEval;
  const SetView *view = XSView(TreePoolHandle(NDWord(node, rootOffset)));
  if (!view) return TR_NULL_HANDLE;
  const SetView &v = *view;
  if (code == XS_FILTER) {
    if (report != 0) return next;
  } else {
    if (report != 2) return next;
    v.setTop(int16_t(v.top() - 1));
  }
  bool deadlock = code != XS_DOCUMENT_STEP && XSTransactions().deadlockCode == EC_DEADLOCK;
  TreePoolHandle chosen = v.top() < 0 || deadlock || v.state() == XS_NODE_ENDED ? TR_NULL_HANDLE : v.stackAt(v.top());
  if (chosen == TR_NULL_HANDLE) v.setState(XS_NODE_ENDED);
  return chosen;
}

int16_t XSScanStatement(TreePoolHandle node, TreePoolHandle *) { return XSScanNext(node); }
int16_t XSNamedSetScanStatement(TreePoolHandle node, TreePoolHandle *) { return XSNamedSetScanNext(node); }
int16_t XSDocumentScanStatement(TreePoolHandle node, TreePoolHandle *) { return XSDocScanNext(node); }

// Code 27: the records its guard needs, then the guard (1 holds, 0 not).
int16_t XSFilterStatement(TreePoolHandle node, TreePoolHandle *) {
  FilterNode f;
  if (NDLoad(node, f) != 0) return 0;
  if (int16_t rc = XSFetchNodeRecords(node, f.setEval)) {
    ERRRaise(rc);
    return 1;
  }
  return XSConditionHolds(f.condition) ? 1 : 0;
}

static TreePoolHandle memberResult(TreePoolHandle root) {
  SetRunParts run;
  if (!XSSetParts(root, &run)) return TR_NULL_HANDLE;
  TreePoolHandle pair = TRAllocCopy(nullptr, kPairSize);
  uint8_t *p = XSBytes(pair, kPairSize);
  if (!p) return TR_NULL_HANDLE;
  auto ref = [](uint8_t *buffer) { return PTRegister(buffer, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr); };
  uint8_t *first = XSRecordBuffer(root, 0);
  BYTPut32LE(p, run.items == 1 ? PT_NONE : ref(first));
  BYTPut32LE(p + 4, run.items == 1 ? ref(first) : ref(XSRecordBuffer(root, 1)));
  return pair;
}

// Code 0: the set prepared, opened and run to its first member.
int16_t XSFirstMemberStatement(TreePoolHandle node, TreePoolHandle *out) {
  uint8_t *p = NDFetch(node, kListSize);
  if (!p) return XS_GROUP1;
  TreePoolHandle root = XSSetPrepare(TreePoolHandle(BYTGet16LE(p + kListSet)), nullptr);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  XSRequestAll(root);
  if (int16_t rc = XSSetOpen(root)) {
    XSSetRelease(root);
    ERRRaise(rc);
    return XS_GROUP1;
  }
  bool found = XSSetRunOnce(root);
  SetView v;
  v.load(root);
  if (found) {
    BYTPut16LE(p + kListNext, root);
    if (out) *out = memberResult(root);
  }
  bool keep = TRCurrentContext()->keepFlag == 1 || v.n > 1 || v.fileNumber(0) == kFileKeptOpen;
  if (!found || !keep) XSSetRelease(root);
  return XS_GROUP1;
}

// Code 61: the next member of a set held for the caller.
int16_t XSHeldMemberStatement(TreePoolHandle node, TreePoolHandle *out) {
  TreePoolHandle root = TreePoolHandle(NDWord(node, kListNext));
  bool found = XSSetRunOnce(root);
  if (!found || RTBreakFlag()) {
    XSSetRelease(root);
    return XS_GROUP1;
  }
  if (out) *out = node;
  return XS_GROUP1;
}

// Code 62: a held set closed early.
int16_t XSReleaseHeldStatement(TreePoolHandle node, TreePoolHandle *) {
  TreePoolHandle chain = TreePoolHandle(NDWord(node, kListSet));
  if (const uint8_t *p = XSBytes(chain, 2); p && BYTGet16LE(p) == XS_MEMBER_RESULT) chain = TreePoolHandle(NDWord(chain, kListNext));
  XSSetRelease(chain);
  return XS_GROUP1;
}

// The run-time value of a variable that another agent erased or renamed.
static void releaseVariable(int32_t id) {
  int16_t rc = 0;
  if (SetEntry *e = XSVarFind(id, &rc)) XSSetRemove(e);
}


void XSInstallSetHooks() {
  DDHooks().releaseVariable = releaseVariable;
  XSInstallDefinitionRows();
  RTHooks().outerJoinMarkMatched = XSOuterMarkMatched;
}
