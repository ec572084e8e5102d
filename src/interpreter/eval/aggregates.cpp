// The aggregates ($total 100, $count 101, $average 102, $max 103, $min 104)
// with their accumulate-and-deliver cycle under the aggregate switch, and
// DISTINCT (kind 173), which lets an aggregate see each value once.
//
// Accumulator (statement region, made by the binder into the node's result
// slot; $average's counter into its second slot), 8 bytes then the value:
//   0 type (uint8) | 1 state (uint8: 1 a value, 127 nothing remembered) |
//   2 scale (int16) | 4 length (int16) | 6 spare | 8 the value (a double,
//   or for $max and $min over a text the text of its length)
// The second slot of $max and $min is the marker: 511 while no value was
// seen, 1 afterwards. DISTINCT keeps its remembered value in such a buffer
// in its result slot.
#include <cstring>

#include "compiler/builders/expr_typing.h"
#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

constexpr int kHead = 8, kType = 0, kState = 1, kScale = 2, kLength = 4;
constexpr uint8_t kForgotten = 127;
constexpr uint16_t kSeen = 1;

struct Temp {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  Temp() { v.data = scratch; }
};

// The descriptor of an accumulator's value.
ValueDescriptor valueOf(uint8_t *acc) {
  return ValueDescriptor{acc[kType], VAL_STATE_VALUE, int16_t(BYTGet16LE(acc + kScale)),
                         int16_t(BYTGet16LE(acc + kLength)), acc + kHead};
}

uint8_t *accumulator(TreePoolHandle slot) {
  uint8_t *head = EVResultBuffer(slot, kHead);
  if (!head) return nullptr;
  return EVResultBuffer(slot, kHead + BYTGet16LE(head + kLength));
}

void resetDouble(uint8_t *acc) {
  if (!acc) return;
  BYTPutDoubleLE(acc + kHead, 0.0);
  BYTPut16LE(acc + kScale, 0);
}

// Fills the header of a fresh or reused accumulator.
void initAccumulator(uint8_t *acc, uint8_t type, int16_t length) {
  acc[kType] = type;
  acc[kState] = VAL_STATE_VALUE;
  BYTPut16LE(acc + kScale, 0);
  BYTPut16LE(acc + kLength, uint16_t(length));
  std::memset(acc + kHead, 0, size_t(length));
}

// An accumulator of the type in the 16-bit slot at *slot: allocated when
// the slot holds 511, reused while it is large enough.
uint8_t *makeAccumulator(uint8_t *slot, uint8_t type, int16_t length) {
  if (uint8_t *old = accumulator(TreePoolHandle(BYTGet16LE(slot)))) {
    if (BYTGet16LE(old + kLength) >= length) {
      initAccumulator(old, type, length);
      return old;
    }
    BYTPut16LE(slot, TR_NULL_HANDLE);
  }
  if (EVAllocResult(slot, kHead + length) != 0) return nullptr;
  uint8_t *acc = EVResultBuffer(TreePoolHandle(BYTGet16LE(slot)), kHead + length);
  if (acc) initAccumulator(acc, type, length);
  return acc;
}

// Char, alpha, varchar and varalpha, as the static typing counts them:
// numeric text is a number here, kept as a double with its scale.
bool isText(uint8_t type) { return uint8_t(type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT)) == VAL_CHAR; }

void deliverDouble(uint8_t *acc, ValueDescriptor *r) {
  r->type = VAL_DOUBLE;
  r->length = 8;
  r->scale = int16_t(BYTGet16LE(acc + kScale));
  r->state = VAL_STATE_VALUE;
  std::memcpy(r->data, acc + kHead, 8);
}

// Adds the argument into a double accumulator, its scale taken over.
void addInto(uint8_t *acc, const ValueDescriptor &value) {
  ValueDescriptor sum = valueOf(acc);
  alignas(8) uint8_t out[EV_SCRATCH];
  ValueDescriptor result{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, out};
  VALArith(VAL_OP_ADD, &result, &sum, &value);
  if (result.state != VAL_STATE_VALUE) return;
  std::memcpy(acc + kHead, out, 8);
  BYTPut16LE(acc + kScale, uint16_t(result.scale));
}

void addOne(uint8_t *acc) { BYTPutDoubleLE(acc + kHead, BYTGetDoubleLE(acc + kHead) + 1.0); }

}  // namespace

void EVAggregate(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  uint8_t *p = NDPeek(node, AggregateNode::kSize);
  if (!p) {
    NDReportBad(node);
    r->state = VAL_STATE_NULL;
    return;
  }
  Temp a;
  EVEvalNode(TreePoolHandle(BYTGet16LE(p + AggregateNode::kOperand)), &a.v);
  if (kind < EK_TOTAL) return;  // 98 and 99
  uint8_t *acc = accumulator(TreePoolHandle(BYTGet16LE(p + AggregateNode::kResult)));
  if (!acc) {
    r->state = VAL_STATE_NULL;
    return;
  }
  uint8_t *counter = kind == EK_AVERAGE ? accumulator(TreePoolHandle(BYTGet16LE(p + AggregateNode::kResult2))) : nullptr;
  bool accumulate = EVAggregateMode() == 1;
  bool present = a.v.state == VAL_STATE_VALUE;
  uint8_t *marker = p + AggregateNode::kResult2;
  switch (kind) {
    case EK_COUNT:
      if (accumulate && present) addOne(acc);
      deliverDouble(acc, r);
      break;
    case EK_TOTAL:
      if (accumulate && present) addInto(acc, a.v);
      deliverDouble(acc, r);
      break;
    case EK_AVERAGE: {
      if (accumulate && present) {
        addInto(acc, a.v);
        if (counter) addOne(counter);
      }
      ValueDescriptor sum = valueOf(acc);
      alignas(8) uint8_t one[8];
      BYTPutDoubleLE(one, 1.0);
      ValueDescriptor n{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, one};
      if (counter && BYTGetDoubleLE(counter + kHead) != 0.0) n = valueOf(counter);
      r->type = VAL_DOUBLE;
      r->length = 8;
      VALArith(VAL_OP_DIVIDE, r, &sum, &n);
      break;
    }
    default: {  // $max and $min
      bool seen = BYTGet16LE(marker) != TR_NULL_HANDLE;
      if (accumulate && present) {
        ValueDescriptor stored = valueOf(acc);
        bool take = !seen;
        if (seen) {
          alignas(8) uint8_t truth[EV_SCRATCH];
          ValueDescriptor t{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
          VALCompare(kind == EK_MAX ? VAL_OP_GREATER : VAL_OP_LESS, &t, &a.v, &stored);
          take = EVTruth(&t) != 0;
        }
        if (take) {
          if (!isText(stored.type)) stored.scale = a.v.scale;
          VALConvert(&a.v, &stored);
          BYTPut16LE(acc + kScale, uint16_t(stored.scale));
          BYTPut16LE(marker, kSeen);
          seen = true;
        }
      }
      if (!seen) {
        r->state = VAL_STATE_NULL;
        break;
      }
      *r = valueOf(acc);
    }
  }
  if (accumulate) return;
  // The switch at 0: the group is closed, the next one starts afresh.
  // $max and $min only forget that they saw a value: what they delivered
  // is the accumulator itself.
  if (kind == EK_MAX || kind == EK_MIN) {
    BYTPut16LE(marker, TR_NULL_HANDLE);
    return;
  }
  resetDouble(acc);
  resetDouble(counter);
}

void EVDistinctValue(TreePoolHandle node, ValueDescriptor *r) {
  uint8_t *p = NDPeek(node, UnaryNode::kSize);
  if (!p) {
    NDReportBad(node);
    r->state = VAL_STATE_NULL;
    return;
  }
  uint8_t *scratch = r->data;
  EVEvalNode(TreePoolHandle(BYTGet16LE(p + UnaryNode::kOperand)), r);
  uint8_t *kept = accumulator(TreePoolHandle(BYTGet16LE(p + UnaryNode::kResult)));
  if (!kept) return;
  bool differs = kept[kState] == kForgotten;
  if (!differs && r->state == VAL_STATE_VALUE) {
    {
      alignas(8) uint8_t truth[EV_SCRATCH];
      ValueDescriptor t{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
      ValueDescriptor stored = valueOf(kept);
      VALCompare(VAL_OP_EQUAL, &t, r, &stored);
      differs = EVTruth(&t) == 0;
    }
  }
  if (differs && r->state == VAL_STATE_VALUE) {
    ValueDescriptor stored = valueOf(kept);
    if (!isText(stored.type)) stored.scale = r->scale;
    VALConvert(r, &stored);
    BYTPut16LE(kept + kScale, uint16_t(stored.scale));
    kept[kState] = VAL_STATE_VALUE;
  } else {
    r->data = scratch;
    r->state = VAL_STATE_NULL;
  }
  if (EVAggregateMode() == 0) kept[kState] = kForgotten;
}

void EVBindAggregate(int16_t kind, uint8_t *p) {
  if (kind < EK_TOTAL || kind > EK_MIN) return;
  ValueDescriptor a{};
  CMPTypeOfNode(TreePoolHandle(BYTGet16LE(p + AggregateNode::kOperand)), &a);
  bool text = (kind == EK_MAX || kind == EK_MIN) && isText(a.type);
  uint8_t type = text ? uint8_t(a.type & ~VAL_COUNTED_BIT) : uint8_t(VAL_DOUBLE);
  int16_t length = text ? (a.length > 0 ? a.length : 1) : int16_t(8);
  makeAccumulator(p + AggregateNode::kResult, type, length);
  if (kind == EK_AVERAGE) makeAccumulator(p + AggregateNode::kResult2, VAL_DOUBLE, 8);
  else if (kind != EK_TOTAL && kind != EK_COUNT) BYTPut16LE(p + AggregateNode::kResult2, TR_NULL_HANDLE);
}

void EVBindDistinct(uint8_t *p) {
  ValueDescriptor a{};
  CMPTypeOfNode(TreePoolHandle(BYTGet16LE(p + UnaryNode::kOperand)), &a);
  uint8_t type = uint8_t(a.type & ~VAL_COUNTED_BIT);
  int16_t length = a.length > 0 ? a.length : 1;
  if (!isText(a.type)) {
    type = VAL_DOUBLE;
    length = 8;
  }
  if (uint8_t *kept = makeAccumulator(p + UnaryNode::kResult, type, length)) kept[kState] = kForgotten;
}

namespace {

// The state's parts of an aggregate node: the accumulator, $average's
// counter, and the marker word of $max and $min.
struct StateParts {
  uint8_t *acc = nullptr, *counter = nullptr, *marker = nullptr;
  int accBytes = 0, counterBytes = 0;
};

StateParts partsOf(TreePoolHandle node) {
  StateParts s;
  uint8_t *p = NDPeek(node, AggregateNode::kSize);
  if (!p) return s;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind < EK_TOTAL || kind > EK_MIN) return s;
  s.acc = accumulator(TreePoolHandle(BYTGet16LE(p + AggregateNode::kResult)));
  if (s.acc) s.accBytes = kHead + BYTGet16LE(s.acc + kLength);
  if (kind == EK_AVERAGE) {
    s.counter = accumulator(TreePoolHandle(BYTGet16LE(p + AggregateNode::kResult2)));
    if (s.counter) s.counterBytes = kHead + BYTGet16LE(s.counter + kLength);
  } else if (kind == EK_MAX || kind == EK_MIN) {
    s.marker = p + AggregateNode::kResult2;
  }
  return s;
}

}  // namespace

int EVAggregateStateSize(TreePoolHandle node) {
  StateParts s = partsOf(node);
  return s.accBytes + s.counterBytes + (s.marker ? 2 : 0);
}

int EVAggregateSave(TreePoolHandle node, uint8_t *to) {
  StateParts s = partsOf(node);
  if (s.acc) std::memcpy(to, s.acc, size_t(s.accBytes));
  if (s.counter) std::memcpy(to + s.accBytes, s.counter, size_t(s.counterBytes));
  if (s.marker) std::memcpy(to + s.accBytes + s.counterBytes, s.marker, 2);
  return s.accBytes + s.counterBytes + (s.marker ? 2 : 0);
}

int EVAggregateLoad(TreePoolHandle node, const uint8_t *from) {
  StateParts s = partsOf(node);
  if (s.acc) std::memcpy(s.acc, from, size_t(s.accBytes));
  if (s.counter) std::memcpy(s.counter, from + s.accBytes, size_t(s.counterBytes));
  if (s.marker) std::memcpy(s.marker, from + s.accBytes + s.counterBytes, 2);
  return s.accBytes + s.counterBytes + (s.marker ? 2 : 0);
}

bool EVAggregateOrderFree(TreePoolHandle node) {
  const uint8_t *p = NDPeek(node, AggregateNode::kSize);
  if (!p) return false;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind == EK_COUNT) return true;
  if (kind < EK_TOTAL || kind > EK_MIN) return false;
  ValueDescriptor a{};
  CMPTypeOfNode(TreePoolHandle(BYTGet16LE(p + AggregateNode::kOperand)), &a);
  uint8_t type = uint8_t(a.type & ~VAL_COUNTED_BIT);
  // Sums of whole numbers are exact in a double, in any order; a tie of
  // $max or $min over these types is the same bytes.
  if (type == VAL_INT || type == VAL_LONGINT) return a.scale == 0;
  return (kind == EK_MAX || kind == EK_MIN) && type == VAL_DATE;
}
