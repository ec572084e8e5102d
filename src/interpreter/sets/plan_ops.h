// The sort-based plan operators of a set run besides the ordering: the
// projection of KEEP (code 22), grouping with aggregates (23), distinct
// keys (24) and the set operations of FIND (36 prepared into 37 over 36
// over 38). Each is prepared into an operator node of the statement region
// that becomes the run's root: the executor advances it (its state byte
// tells what came: 1 a member, 2 the end), and the statement binds its
// expressions against the node's view, the set-evaluation node whose
// member buffer holds what the operator delivers (the input's own one for
// distinct keys; one of its own for the others).
//
// Operator node, 24 bytes of the statement region:
//   0 code | 2 input (the prepared node it reads; 511 for the set
//   operations) | 4 state (uint8: 0 not started, 1 a member, 2 ended) |
//   6 spare | 8 view (a prepared code-21 node) | 10 spare | 12 header of
//   the view | 14 member buffer of the view | 16 uint32 the operator's
//   run (a PtrIndex) | 20 spare
// A view of its own is a code-21 node without retrieval chain over a
// header made here: its items have the layouts given (a computed record
// has file number -4, which reads no record).
#pragma once
#include <cstdint>
#include <vector>

#include "interpreter/sets/set_eval.h"
#include "runtime/memory/tree_pool.h"

struct OperatorNodeLayout {
  static constexpr int kSize = 24;
  static constexpr int kCode = 0, kInput = 2, kState = 4, kView = 8, kHeader = 12, kMembers = 14, kRun = 16;
};

constexpr int16_t XS_COMPUTED_FILE = -4;

// One item of a view made here.
struct ViewItem {
  int16_t file = XS_COMPUTED_FILE, directory = 0, length = 0, room = 0;
  TreePoolHandle list = TR_NULL_HANDLE;
  uint8_t server = 1;
};

// A prepared code-21 node over the items; 511 after 6003 was raised.
TreePoolHandle XSViewNew(const std::vector<ViewItem> &items);
// The item layouts of a prepared run's view.
std::vector<ViewItem> XSViewItems(TreePoolHandle root);

// True for the codes of operator nodes (22, 23, 24, 37).
bool XSIsOperator(int16_t code);
// The prepared node an operator or sort node reads (511: none).
TreePoolHandle XSPlanInput(TreePoolHandle node);
// An operator node back to not started, its sorts released; the sorts
// freed when the node ends (nothing for other nodes).
void XSOperatorReset(TreePoolHandle node);

// The preparations: the operator node in place of the compiled node, 511
// after the error was raised (none for a set operation whose first source
// set does not exist).
TreePoolHandle XSProjectionPrepare(TreePoolHandle keep);
TreePoolHandle XSGroupPrepare(TreePoolHandle group);
TreePoolHandle XSDistinctPrepare(TreePoolHandle distinct);
TreePoolHandle XSSetOperationPrepare(TreePoolHandle algebra);

// Binds a statement's expression against a projection's view, its field
// references naming the kept items by their places in the input; false
// for other roots.
bool XSProjectionBind(TreePoolHandle root, TreePoolHandle expression);

// Executor handlers of codes 22, 23, 24 and 37.
int16_t XSProjectionNext(TreePoolHandle node, TreePoolHandle *out);
int16_t XSGroupNext(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDistinctNext(TreePoolHandle node, TreePoolHandle *out);
int16_t XSSortedResultNext(TreePoolHandle node, TreePoolHandle *out);

// Appends to *keys one carried key (kind 5) per slot of the grouping
// node's computed record, so that a sort over its groups restores them;
// false after 6003 was raised.
bool XSGroupCarrySlots(TreePoolHandle group, TreePoolHandle *keys);

// The signatures a set operation's result set takes from its first
// source; false for other roots.
bool XSSetOperationSignatures(TreePoolHandle root, int32_t *a, int32_t *b);

// Frees the runs of ended statements.
void XSFreeEndedOperators();
int XSLiveOperatorCount();

// A key's value as it was last stored (grouping and distinct keys).
struct StoredKey {
  TreePoolHandle expression = TR_NULL_HANDLE;
  ValueDescriptor value{};
  std::vector<uint8_t> bytes;
  bool stored = false;
};
// Evaluates the keys in order and compares each with its stored value
// (two nulls are equal); from the first difference on (or a key never
// stored) the new values are stored. True when every key was equal.
bool XSSameKeys(std::vector<StoredKey> &keys);

// What the operator files share: the operator node made over its input
// and view with a run registered for it; 511 after 6003 was raised.
struct OperatorRun {
  virtual ~OperatorRun() = default;
  virtual void reset() {}
  uint32_t entry = 0;
};
TreePoolHandle XSOperatorNew(int16_t code, TreePoolHandle input, TreePoolHandle view, OperatorRun *run);
OperatorRun *XSOperatorRunOf(TreePoolHandle node);
uint8_t *XSOperatorBytes(TreePoolHandle node);
// A sort node over input (a prepared node) on the key chain; 511 after
// the error was raised.
TreePoolHandle XSSortOver(TreePoolHandle input, TreePoolHandle keys);
// A sort key {expression, kind, type, length} in the statement region,
// appended to *chain (511: empty); false after 6003 was raised.
bool XSAppendKey(TreePoolHandle *chain, TreePoolHandle expression, uint8_t kind);
