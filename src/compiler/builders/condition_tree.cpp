// Tree utilities over conditions (see condition_tree.h).
#include "compiler/builders/condition_tree.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

// Bounds the recursion of the walks below. A node deeper than this counts as having no reference,
// as independent in a split, and as giving no estimate.
constexpr int kMaxDepth = 200;
// Size of the handle arrays on the stack, and the limit handed to NDExprChildren; the two must
// stay equal.
constexpr int kMaxChildren = 64;

// The kind is the first word of every node. A null handle or one that NDPeek cannot resolve gives
// -1, so callers need a single test for both.
int16_t kindOf(TreePoolHandle node) {
  const uint8_t *p = node == TR_NULL_HANDLE ? nullptr : NDPeek(node, 2);
  return p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
}

int children(TreePoolHandle node, TreePoolHandle *out) {
  const uint8_t *p = NDPeek(node, 2);
  return p ? NDExprChildren(p, NDRoom(node), out, kMaxChildren) : 0;
}

// The slot of a field or set-slot reference; -1 for another node.
int refSlot(TreePoolHandle node, int16_t kind) {
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) return NDWord(node, FieldRefNode::kSlot);
  if (kind == EK_SET_SLOT) return NDWord(node, SetSlotNode::kSlot);
  return -1;
}

// Relies on the numeric order of the kinds: one added between these two is treated as a comparison
// by both estimate and CMPMirrorComparison.
bool isComparison(int16_t kind) { return kind >= EK_LESS && kind <= EK_STAR_EQUAL; }

// Searches depth first and stops at the first match. A negative slot matches a reference to any
// set, and a text item is not searched further.
bool hasRef(TreePoolHandle node, int slot, int depth) {
  int16_t kind = kindOf(node);
  if (kind < 0 || depth > kMaxDepth) return false;
  if (kind == EK_FIELD || kind == EK_DOC_FIELD || kind == EK_SET_SLOT) return slot < 0 || refSlot(node, kind) == slot;
  if (kind == EK_TEXT_ITEM) return false;
  TreePoolHandle kids[kMaxChildren];
  int n = children(node, kids);
  for (int i = 0; i < n; ++i)
    if (kids[i] != TR_NULL_HANDLE && hasRef(kids[i], slot, depth + 1)) return true;
  return false;
}

// How a node stands to the slot list of a split.
enum Dependence { kIndependent, kDependent, kEverySet };

// Sorts the conjuncts of a condition into two new conditions. The slot list is borrowed and must
// outlive the split; full records that an AND node could not be made, which the walk itself does
// not report.
struct Split {
  const int16_t *slots;
  int count;
  bool full = false;

  bool listed(int slot) const {
    for (int i = 0; i < count; ++i)
      if (slots[i] == slot) return true;
    return false;
  }

  // Node kinds that name no set yet may stand for any of them.
  static bool everySet(int16_t kind) {
    return kind == EK_RESULT_VAR || kind == EK_ARG_NUMBER || kind == EK_NAME_TREE || kind == EK_COMPUTED ||
           kind == EK_INDIRECT || kind == EK_INDIRECT_ALT;
  }

  // One kEverySet child decides for the whole node and ends the search, whereas a dependent child
  // only marks it, since a later sibling may still be kEverySet.
  Dependence classify(TreePoolHandle node, int depth) {
    int16_t kind = kindOf(node);
    if (kind < 0 || depth > kMaxDepth) return kIndependent;
    if (everySet(kind)) return kEverySet;
    if (kind == EK_FIELD || kind == EK_DOC_FIELD || kind == EK_SET_SLOT)
      return listed(refSlot(node, kind)) ? kDependent : kIndependent;
    if (kind == EK_TEXT_ITEM) return kIndependent;
    // These three kinds are judged by a single operand: the left one of a subquery or a where
    // value, the right one of an assignment. References in their other operands do not count.
    if (kind == EK_SUBQUERY) return classify(TreePoolHandle(NDWord(node, SubqueryNode::kLeft)), depth + 1);
    if (kind == EK_ASSIGN) return classify(TreePoolHandle(NDWord(node, BinaryNode::kRight)), depth + 1);
    if (kind == EK_WHERE_VALUE) return classify(TreePoolHandle(NDWord(node, BinaryNode::kLeft)), depth + 1);
    Dependence d = kIndependent;
    TreePoolHandle kids[kMaxChildren];
    int n = children(node, kids);
    for (int i = 0; i < n; ++i) {
      if (kids[i] == TR_NULL_HANDLE) continue;
      Dependence c = classify(kids[i], depth + 1);
      if (c == kEverySet) return kEverySet;
      if (c == kDependent) d = kDependent;
    }
    return d;
  }

  // Only AND nodes are taken apart; anything else goes whole to one side. For (A AND B) AND C with
  // B alone on a listed slot, the inner AND yields A and B, and the outer one a new AND of A and C
  // as independent and B as dependent. The original nodes are not altered.
  void run(TreePoolHandle node, TreePoolHandle *independent, TreePoolHandle *dependent, int depth) {
    *independent = *dependent = TR_NULL_HANDLE;
    if (node == TR_NULL_HANDLE) return;
    if (kindOf(node) == EK_AND && depth <= kMaxDepth) {
      BinaryNode b;
      if (NDLoad(node, b) != 0) return;
      TreePoolHandle li, ld, ri, rd;
      run(b.left, &li, &ld, depth + 1);
      run(b.right, &ri, &rd, depth + 1);
      *independent = join(node, b, li, ri);
      *dependent = join(node, b, ld, rd);
      return;
    }
    // A kEverySet conjunct goes to the independent side along with the truly independent ones,
    // even if it also names a listed slot.
    if (classify(node, depth) == kDependent)
      *dependent = node;
    else
      *independent = node;
  }

  // The AND of two parts of the sides of b (the node itself when unchanged).
  TreePoolHandle join(TreePoolHandle node, const BinaryNode &b, TreePoolHandle left, TreePoolHandle right) {
    if (left == TR_NULL_HANDLE) return right;
    if (right == TR_NULL_HANDLE) return left;
    // When nothing was taken from either side the old node serves again, which saves pool space.
    if (left == b.left && right == b.right) return node;
    TreePoolHandle h = CMPAndConditions(left, right);
    // Both operands are non-null here, so a null result can only mean that the node was not made.
    if (h == TR_NULL_HANDLE) full = true;
    return h;
  }
};

// A stored factor of exactly 1.0 stands for "not set" and yields the fallback; 0.2 is used as it
// is. The bits are copied because the record bytes need not be aligned for a float.
float storedFactor(const uint8_t *descriptor, int offset, float fallback) {
  uint32_t bits = BYTGet32LE(descriptor + offset);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f == 1.0f ? fallback : f;
}

// A field reference of the slot with an index: its access code and the
// selectivity of an equality (0 for a unique index) and of the other
// comparisons. False for another node.
struct IndexedField {
  int16_t access = CMP_ACCESS_NONE;
  SelectivityFactors factors;
  float equality = 1.0f;
};

// True means only that the node is a field of this slot; without an index the access is
// CMP_ACCESS_UNUSABLE, so callers must test access as well. If the dictionary gives no descriptor,
// the default factors stay.
bool indexedField(TreePoolHandle node, int slot, const SelectivityFactors &defaults, IndexedField *out) {
  int16_t kind = kindOf(node);
  if ((kind != EK_FIELD && kind != EK_DOC_FIELD) || refSlot(node, kind) != slot) return false;
  FieldRefNode f;
  if (NDLoad(node, f) != 0) return false;
  out->factors = defaults;
  int16_t code = 0;
  DictObject *field = DIRFindById(nullptr, f.objectId, &code);
  DescriptorSlot *d = field ? DIRReadDescriptor(field, 0, &code) : nullptr;
  if (d) {
    out->factors.range = storedFactor(d->record, FD_SEL_RANGE, defaults.range);
    out->factors.between = storedFactor(d->record, FD_SEL_BETWEEN, defaults.between);
    out->factors.equality = storedFactor(d->record, FD_SEL_EQUAL, defaults.equality);
  }
  if (f.indexNumber < 0) {
    out->access = CMP_ACCESS_UNUSABLE;
    return true;
  }
  out->access = f.indexNumber;
  // A unique key gets 0, the lowest value, so that its equality wins over a conjunct with a
  // positive factor.
  out->equality = f.keyMode == FieldRefNode::kKeyUnique ? 0.0f : out->factors.equality;
  return true;
}

// The answer where no index can serve: the slot is marked unusable if the node refers to it at
// all, otherwise the estimate keeps its initial values.
SelectivityEstimate involved(TreePoolHandle node, int slot) {
  SelectivityEstimate e;
  if (hasRef(node, slot, 0)) e.access = CMP_ACCESS_UNUSABLE;
  return e;
}

SelectivityEstimate estimate(TreePoolHandle node, int slot, const SelectivityFactors &defaults, int depth) {
  int16_t kind = kindOf(node);
  SelectivityEstimate e;
  if (kind < 0 || depth > kMaxDepth) return e;
  if (kind == EK_AND) {
    SelectivityEstimate l = estimate(TreePoolHandle(NDWord(node, BinaryNode::kLeft)), slot, defaults, depth + 1);
    SelectivityEstimate r = estimate(TreePoolHandle(NDWord(node, BinaryNode::kRight)), slot, defaults, depth + 1);
    // The better side alone counts, the factors are not multiplied: 0.1 and 0.3 give the left
    // estimate with 0.1. On a tie the right side is taken.
    return l.selectivity < r.selectivity ? l : r;
  }
  if (isComparison(kind)) {
    if (kind == EK_NOT_EQUAL) return involved(node, slot);
    TreePoolHandle left = TreePoolHandle(NDWord(node, BinaryNode::kLeft));
    TreePoolHandle right = TreePoolHandle(NDWord(node, BinaryNode::kRight));
    IndexedField f;
    TreePoolHandle other = TR_NULL_HANDLE;
    if (indexedField(left, slot, defaults, &f)) {
      other = right;
    } else if (kind != EK_LIKE && kind != EK_IN && indexedField(right, slot, defaults, &f)) {
      // A pattern or a list on the left cannot be turned round.
      other = left;
    } else {
      return involved(node, slot);
    }
    // The other operand must be known before the index is searched, so a comparison of two fields
    // of the same set cannot use it.
    if (f.access < 0 || hasRef(other, slot, 0)) return involved(node, slot);
    e.access = f.access;
    e.node = node;
    // The two star forms count as equality; the remaining comparisons, LIKE and IN among them,
    // take the range factor.
    bool equality = kind == EK_EQUAL || kind == EK_EQUAL_STAR || kind == EK_STAR_EQUAL;
    e.selectivity = equality ? f.equality : f.factors.range;
    return e;
  }
  if (kind == EK_RANGE) {
    TernaryNode t;
    IndexedField f;
    // The test order matters: f is filled by indexedField before its access is read, and neither
    // bound may refer to the slot, for the same reason as in a comparison.
    if (NDLoad(node, t) != 0 || !indexedField(t.a, slot, defaults, &f) || f.access < 0 || hasRef(t.b, slot, 0) ||
        hasRef(t.c, slot, 0))
      return involved(node, slot);
    e.access = f.access;
    e.node = node;
    e.selectivity = f.factors.between;
    return e;
  }
  if (kind == EK_SUBQUERY) {
    SubqueryNode s;
    IndexedField f;
    // Only a plain comparison with the subquery, without quantifier and other than not-equal, can
    // use the index. It takes the range factor even for an equality, and only the left operand is
    // searched for the slot.
    if (NDLoad(node, s) != 0 || s.comparison == EK_NOT_EQUAL || s.quantifier != EK_QUANT_NONE ||
        !indexedField(s.left, slot, defaults, &f) || f.access < 0)
      return involved(s.left, slot);
    e.access = f.access;
    e.node = node;
    e.selectivity = f.factors.range;
    return e;
  }
  return involved(node, slot);
}

}  // namespace

bool CMPHasFieldRef(TreePoolHandle node) { return hasRef(node, -1, 0); }

bool CMPRefersToSlot(TreePoolHandle node, int slot) { return hasRef(node, slot, 0); }

// Null stands for "no condition", so the other operand comes back unchanged. With two conditions
// given, null means that no node could be made. The operands are linked, not copied, so later
// changes in place show through the new node.
TreePoolHandle CMPAndConditions(TreePoolHandle a, TreePoolHandle b) {
  if (a == TR_NULL_HANDLE) return b;
  if (b == TR_NULL_HANDLE) return a;
  BinaryNode n;
  n.kind = EK_AND;
  n.left = a;
  n.right = b;
  return NDNew(n);
}

int16_t CMPSplitCondition(TreePoolHandle condition, const int16_t *slots, int count, TreePoolHandle *independent,
                          TreePoolHandle *dependent) {
  Split s{slots, count};
  s.run(condition, independent, dependent, 0);
  // Checked once after the whole walk. A failed join has lost conjuncts, so the two results must
  // not be used when this code is returned.
  if (s.full) {
    ERRRaise(EC_NO_POOL_MEMORY);
    return EC_NO_POOL_MEMORY;
  }
  return 0;
}

// Turns a comparison round in place so that the slot's field stands on the left: 5 < f becomes f >
// 5. Kinds not in the table, such as EK_EQUAL, keep their kind and only swap operands. LIKE and IN
// are left alone, as their sides have different roles.
void CMPMirrorComparison(TreePoolHandle node, int slot) {
  int16_t kind = kindOf(node);
  if (!isComparison(kind) || kind == EK_LIKE || kind == EK_IN) return;
  uint8_t *p = NDPeek(node, BinaryNode::kSize);
  TreePoolHandle right = TreePoolHandle(BYTGet16LE(p + BinaryNode::kRight));
  int16_t rightKind = kindOf(right);
  if ((rightKind != EK_FIELD && rightKind != EK_DOC_FIELD) || refSlot(right, rightKind) != slot) return;
  static const int16_t turned[][2] = {{EK_LESS, EK_GREATER},           {EK_GREATER, EK_LESS},
                                      {EK_LESS_EQUAL, EK_GREATER_EQUAL}, {EK_GREATER_EQUAL, EK_LESS_EQUAL},
                                      {EK_EQUAL_STAR, EK_STAR_EQUAL},   {EK_STAR_EQUAL, EK_EQUAL_STAR}};
  for (const auto &t : turned)
    if (t[0] == kind) {
      kind = t[1];
      // Needed for the result, not just for speed: EK_LESS has become EK_GREATER, which the next
      // row would turn back.
      break;
    }
  BYTPut16LE(p + BinaryNode::kRight, BYTGet16LE(p + BinaryNode::kLeft));
  BYTPut16LE(p + BinaryNode::kLeft, right);
  BYTPut16LE(p, uint16_t(kind));
}

// Finds the conjunct by handle, not by content, and looks only through AND nodes. The ANDs are
// changed in place, so the caller must go on with the returned handle: taking B from (A AND B) AND
// C makes the inner part A and the outer node A AND C. Null means that no condition is left.
TreePoolHandle CMPRemoveConjunct(TreePoolHandle condition, TreePoolHandle conjunct) {
  if (condition == TR_NULL_HANDLE || condition == conjunct) return TR_NULL_HANDLE;
  if (kindOf(condition) != EK_AND) return condition;
  uint8_t *p = NDPeek(condition, BinaryNode::kSize);
  TreePoolHandle left = TreePoolHandle(BYTGet16LE(p + BinaryNode::kLeft));
  TreePoolHandle right = TreePoolHandle(BYTGet16LE(p + BinaryNode::kRight));
  TreePoolHandle l = CMPRemoveConjunct(left, conjunct);
  TreePoolHandle r = CMPRemoveConjunct(right, conjunct);
  if (l == TR_NULL_HANDLE) return r;
  if (r == TR_NULL_HANDLE) return l;
  BYTPut16LE(p + BinaryNode::kLeft, l);
  BYTPut16LE(p + BinaryNode::kRight, r);
  return condition;
}

SelectivityEstimate CMPEstimateSelectivity(TreePoolHandle node, int slot, const SelectivityFactors &defaults) {
  return estimate(node, slot, defaults, 0);
}
