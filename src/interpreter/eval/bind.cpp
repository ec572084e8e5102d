// The binder (see eval.h): field references to record buffers, the rights
// test of the fields a session reads, the lengths and buffers of
// $tocharacter and $toalpha, the high bound of a prefix range, and the
// static type of the expression (the compiler's typing, expr_typing.h,
// over the bound tree).
#include <cstring>
#include <string>

#include "compiler/builders/expr_typing.h"
#include "interpreter/builtins/builtin_eval.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/frames/frames.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/eval/eval_internal.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/rights.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Slot numbers are global: each context owns a block of 20, so with context 2 slot 43 is index 3
// here. A null array pointer or a slot outside the array gives -1, and callers then leave the
// node's address word as it was.
struct Slots {
  int context;
  uint8_t *const *slots;
  uint8_t *marks;
  int count;
  // The slot index relative to the context, or -1 outside the array.
  int relative(int16_t slot) const {
    int rel = slot - context * 20;
    return slots && rel >= 0 && rel < count ? rel : -1;
  }
};

void bindTree(TreePoolHandle node, const Slots &s);

TreePoolHandle word(const uint8_t *p, int offset) { return TreePoolHandle(BYTGet16LE(p + offset)); }

// Gives the node a registered address of its field inside the record buffer. A slot that has no
// buffer yet is registered as a null address, and it is still marked as used. The rights test
// comes last and overwrites the kind word in the node itself, so a forbidden field has already
// marked its slot by then.
void bindField(TreePoolHandle node, uint8_t *p, int16_t kind, const Slots &s) {
  int rel = s.relative(BYTGet16LE(p + FieldRefNode::kSlot));
  if (rel >= 0) {
    uint8_t *address = s.slots[rel] ? s.slots[rel] + BYTGet16LE(p + FieldRefNode::kRecordOffset) : nullptr;
    BYTPut32LE(p + FieldRefNode::kAddress, PTRegister(address, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, nullptr));
    if (s.marks) s.marks[rel] = 1;
  }
  if (kind != EK_COMPUTED) bindTree(word(p, FieldRefNode::kExpression), s);
  // A field the session's user may not read reads as null.
  if (kind == EK_FIELD && TRCurrentContext()->group != 0 && XSFieldRight(node, XS_RIGHT_READ) != 0)
    BYTPut16LE(p, uint16_t(EK_NULL));
}

// The length argument of $tocharacter and $toalpha, evaluated now, and the
// buffer {int16 length (-1: null), int16 capacity, the text}.
void bindToText(uint8_t *p, const Slots &) {
  TreePoolHandle value = word(p, BinaryNode::kLeft);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor n{};
  n.data = scratch;
  EVEvalNode(word(p, BinaryNode::kRight), &n);
  // -1 stands for a null length: nothing is allocated for it, and a buffer that already exists
  // gets -1 in its length word.
  int32_t length = -1;
  if (n.state == VAL_STATE_VALUE) {
    alignas(8) uint8_t number[8];
    ValueDescriptor d{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, number};
    VALConvert(&n, &d);
    double x = BYTGetDoubleLE(number);
    // A negative length asks for the display length of the value's static type. Otherwise the
    // fraction is cut off, so 12.7 gives 12, and anything above EV_TEXT_MAX becomes EV_TEXT_MAX
    // before the cast.
    if (x < 0) {
      ValueDescriptor t{};
      CMPTypeOfNode(value, &t);
      length = EVDisplayLength(&t);
    } else {
      length = x > double(EV_TEXT_MAX) ? int32_t(EV_TEXT_MAX) : int32_t(x);
    }
  }
  uint8_t *slot = p + BinaryNode::kResult;
  if (length >= 0 && EVAllocResult(slot, 4 + length) != 0) return;
  uint8_t *buffer = EVResultBuffer(word(p, BinaryNode::kResult), 4);
  if (!buffer) return;
  if (BYTGet16LE(buffer + 2) == 0 && length > 0) BYTPut16LE(buffer + 2, uint16_t(length));
  // A buffer made by an earlier binding keeps its capacity.
  int16_t capacity = BYTGet16LE(buffer + 2);
  // With a capacity of 10, a new length of 25 is cut to 10, while -1 passes through and is stored
  // as the null mark.
  if (length > capacity) length = capacity;
  BYTPut16LE(buffer, uint16_t(int16_t(length)));
}

// A prefix range without a high bound: the low bound and character 255.
void bindRange(uint8_t *p) {
  if (word(p, TernaryNode::kC) != TR_NULL_HANDLE) return;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor low{};
  low.data = scratch;
  EVEvalNode(word(p, TernaryNode::kB), &low);
  // A null low bound has no prefix to extend, so the high bound stays missing.
  if (low.state != VAL_STATE_VALUE) return;
  // For the low bound SMI the high bound is SMI followed by character 255, which in byte order
  // lies above SMITH and other texts that continue the prefix with a lower byte.
  TreePoolHandle high = EVTextConstNode(word(p, TernaryNode::kB), &low, char(255));
  if (high != TR_NULL_HANDLE) BYTPut16LE(p + TernaryNode::kC, high);
}

// Walks the tree depth first and rewrites nodes in place. Two bytes are enough to learn the kind;
// each branch then fetches the node again at the size its kind needs, and a failed fetch ends that
// branch without an error. A null handle is an absent operand and is skipped.
void bindTree(TreePoolHandle node, const Slots &s) {
  if (node == TR_NULL_HANDLE) return;
  uint8_t *p = NDPeek(node, 2);
  if (!p) {
    NDReportBad(node);
    return;
  }
  int16_t kind = BYTGet16LE(p);
  switch (kind) {
    case EK_INDIRECT:
    case EK_INDIRECT_ALT:
      if ((p = NDFetch(node, IndirectNode::kSize))) bindTree(word(p, IndirectNode::kOperand), s);
      return;
    case EK_FIELD:
    case EK_DOC_FIELD:
    case EK_COMPUTED:
      if ((p = NDFetch(node, FieldRefNode::kSize))) bindField(node, p, kind, s);
      return;
    case EK_PARAMETER:
    case EK_RESULT_VAR: {
      // The descriptor is thrown away: what counts here is what EVBindParam writes into the node.
      ValueDescriptor d{};
      EVBindParam(node, &d);
      return;
    }
    case EK_VAR_BY_NODE:
      if ((p = NDFetch(node, VarRefNode::kSize))) bindTree(word(p, VarRefNode::kTarget), s);
      return;
    case EK_SET_SLOT:
      if ((p = NDFetch(node, SetSlotNode::kSize))) {
        int rel = s.relative(BYTGet16LE(p + SetSlotNode::kSlot));
        if (rel < 0) return;
        // The buffer's own start is registered, without the record offset that a field adds.
        BYTPut32LE(p + SetSlotNode::kAddress, PTRegister(s.slots[rel], PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER,
                                                          nullptr));
        if (s.marks) s.marks[rel] = 1;
      }
      return;
    default:
      break;
  }
  // The set expression gets the same buffers and marks, so slots it uses can be reported to the
  // same caller.
  if (kind == EK_SUBQUERY) return EVBindSetExpression(node, s.context, s.slots, s.marks, s.count);
  if (kind < EK_DEFERRED_NAME) return;
  if (kind >= EK_TEXT_ITEM + 1) {
    const uint8_t *q = NDFetch(node, NaryNode::kSize);
    int count = q ? BYTGet16LE(q + NaryNode::kCount) : 0;
    // The argument count is known after the first fetch, so the node is fetched again with two
    // bytes per handle: three arguments need 6 bytes beyond the fixed part.
    if (!q || count < 0 || !(q = NDFetch(node, NaryNode::kSize + 2 * count))) return;
    for (int i = 0; i < count; ++i) bindTree(word(q, NaryNode::kArgs + 2 * i), s);
    EVBindBuiltin(kind, node);
    return;
  }
  // The kind codes are ordered by node shape, so range tests choose the size. The last case, 10
  // bytes, covers the operand words at 2, 4 and 6 read below.
  int size = kind < EK_FIRST_AGGREGATE || kind == EK_RANGE || kind == EK_TEXT_ITEM ? BinaryNode::kSize
             : kind < EK_FIRST_UNARY                                           ? AggregateNode::kSize
             : kind < EK_FIRST_TERNARY                                           ? UnaryNode::kSize
                                                                    : 10;
  if (!(p = NDFetch(node, size))) return;
  bindTree(word(p, 2), s);
  if (kind == EK_TOCHARACTER || kind == EK_TOALPHA) return bindToText(p, s);
  // The operand is bound by now, which matters because EVBindAggregate takes the accumulator's
  // type and length from the operand's static type.
  if (kind >= EK_FIRST_AGGREGATE && kind <= EK_LAST_AGGREGATE) return EVBindAggregate(kind, p);
  if (kind == EK_TEXT_ITEM) return;
  if (kind == EK_DISTINCT) return EVBindDistinct(p);
  // Kinds from EK_FIRST_AGGREGATE up to EK_FIRST_TERNARY are left out, since their word at 4 is
  // not generally an operand; following it as a node handle would be wrong.
  if (kind < EK_FIRST_AGGREGATE || kind >= EK_FIRST_TERNARY) bindTree(word(p, 4), s);
  if (kind == EK_TARGET_VALUE) bindTree(word(p, 4), s);
  // An assignment has a third operand in the word where $tocharacter and $toalpha keep their
  // result buffer.
  if (kind == EK_ASSIGN) bindTree(word(p, BinaryNode::kResult), s);
  if (kind >= EK_FIRST_TERNARY) bindTree(word(p, 6), s);
  // Must follow the operand binding above, because bindRange evaluates the low bound at once.
  if (kind == EK_RANGE) bindRange(p);
  EVBindBuiltin(kind, node);
}

}  // namespace

// Typing comes after binding because binding supplies part of the type: parameter nodes receive
// their type and length from the frame, and $tocharacter its length. With a null out the tree is
// just bound; with a null node out is left untouched.
void EVBindNode(TreePoolHandle node, ValueDescriptor *out, int context, uint8_t *const *slots, uint8_t *marks,
                int count) {
  if (node == TR_NULL_HANDLE) return;
  // Binding rewrites nodes in place: what was decoded of them is stale.
  TRNewGeneration();
  bindTree(node, Slots{context, slots, marks, count});
  if (!out) return;
  out->state = VAL_STATE_VALUE;
  const uint8_t *p = NDPeek(node, BinaryNode::kSize);
  int16_t kind = p ? BYTGet16LE(p) : -1;
  uint8_t *buffer = nullptr;
  // The length was computed during binding and lies in the buffer, so it is read from there; a
  // null length, stored as -1, is reported as 0.
  if ((kind == EK_TOCHARACTER || kind == EK_TOALPHA) && (buffer = EVResultBuffer(word(p, BinaryNode::kResult), 4))) {
    out->type = kind == EK_TOALPHA ? VAL_ALPHA : VAL_CHAR;
    out->length = BYTGet16LE(buffer);
    if (out->length < 0) out->length = 0;
    out->scale = 0;
    return;
  }
  CMPTypeOfNode(node, out);
  out->state = VAL_STATE_VALUE;
  // A host variable is typed as the evaluator delivers it.
  ConstNode c;
  int n = 0;
  if ((kind == EK_CONST) && NDLoad(node, c) == 0 && c.hostVariable(&n) != 0) {
    // Starts from the static type and takes over type, length and scale of the variable's present
    // value; the state stays a value.
    ValueDescriptor v = *out;
    EVHostVariable(c.hostVariable(&n), n, &v);
    out->type = v.type;
    out->length = v.length;
    out->scale = v.scale;
  }
}

void EVBindNary(TreePoolHandle node, ValueDescriptor *out, int context, uint8_t *const *slots, uint8_t *marks,
                int count) {
  EVBindNode(node, out, context, slots, marks, count);
}

// Looks up the frame slot by object id and copies its shape and address into the node. If no
// address is found, the node gets PT_NONE and out becomes null, though its type and length are
// still filled from the node.
void EVBindParam(TreePoolHandle node, ValueDescriptor *out) {
  uint8_t *p = NDFetch(node, VarRefNode::kSize);
  if (!p) return;
  XSSlotView slot;
  uint8_t *address = nullptr;
  if (XSFrameSlot(int32_t(BYTGet32LE(p + VarRefNode::kObjectId)), &slot)) {
    switch (slot.kind) {
      case XS_SLOT_HOST: {
        // The client's output host variable itself; its scale marks it.
        ValueDescriptor host{};
        if (XSHooks().hostVarValue) XSHooks().hostVarValue(&host, 2, slot.hostVariable, 0);
        if (!host.data) break;
        p[VarRefNode::kType] = host.type;
        BYTPut16LE(p + VarRefNode::kLength, uint16_t(host.length));
        // The variable's number is folded into the scale: number 3 stores EV_HOST_PARAMETER_SCALE
        // - 3, from which the number can be recovered.
        BYTPut16LE(p + VarRefNode::kDecimals, uint16_t(int16_t(EV_HOST_PARAMETER_SCALE - slot.hostVariable)));
        // One byte below the data, so the value starts at address + 1.
        address = host.data - 1;
        break;
      }
      case XS_SLOT_VARIABLE:
      case XS_SLOT_ELEMENT:
        // Variables and elements bring their own type and decimals; owned and caller slots keep
        // those already in the node and supply just the length.
        p[VarRefNode::kType] = slot.type;
        BYTPut16LE(p + VarRefNode::kDecimals, uint16_t(slot.decimals));
        [[fallthrough]];
      case XS_SLOT_OWNED:
      case XS_SLOT_CALLER:
        BYTPut16LE(p + VarRefNode::kLength, uint16_t(slot.length));
        address = slot.state;
        break;
      default:
        break;
    }
  }
  BYTPut32LE(p + VarRefNode::kWord16,
             address ? PTRegister(address, PT_SCOPE_STATEMENT, PT_KIND_OTHER, nullptr) : uint32_t(PT_NONE));
  if (!out) return;
  out->type = p[VarRefNode::kType];
  out->length = int16_t(BYTGet16LE(p + VarRefNode::kLength));
  out->scale = int16_t(BYTGet16LE(p + VarRefNode::kDecimals));
  if (!address) out->state = VAL_STATE_NULL;
}

// A slot that already holds a handle counts as success whatever its size, so callers must check
// the room themselves; makeAccumulator clears the slot first to force a larger buffer. On failure
// the slot keeps its null handle.
int16_t EVAllocResult(uint8_t *slot, int32_t length) {
  if (TreePoolHandle(BYTGet16LE(slot)) != TR_NULL_HANDLE) return 0;
  TreePoolHandle h = TRAlloc(1, length < 1 ? 1 : length, &TRCurrentPool()->front1);
  if (h == TR_NULL_HANDLE) return EC_NO_MEMORY;
  BYTPut16LE(slot, h);
  return 0;
}

// Hands out a pointer instead of a handle. With null data the block is allocated but not filled,
// and a length below 1 still yields one byte.
uint8_t *EVStmtAlloc(const void *data, int32_t length) {
  TreePoolHandle h = TRAlloc(1, length < 1 ? 1 : length, &TRCurrentPool()->front1);
  if (h == TR_NULL_HANDLE) return nullptr;
  auto *p = static_cast<uint8_t *>(TRHandleToPtr(h));
  if (p && data && length > 0) std::memcpy(p, data, size_t(length));
  return p;
}

TreePoolHandle EVTextConstNode(TreePoolHandle, const ValueDescriptor *value, char character) {
  int16_t n = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t scratch[24];
  EVTextOf(value, &n, &text, scratch);
  // Fixed-length text loses its trailing blanks so that the character follows the last real one:
  // "AB   " becomes AB plus the character. With the blanks kept, a high bound would sort below
  // ABC. Counted text keeps its blanks as part of the value.
  if (!(value->type & VAL_COUNTED_BIT))
    while (n > 0 && text[n - 1] == ' ') --n;
  // Copied because the text may lie in the local scratch buffer and has to grow by one byte.
  std::string bytes(reinterpret_cast<const char *>(text), size_t(n < 0 ? 0 : n));
  bytes += character;
  uint8_t type = value->type & ~VAL_COUNTED_BIT;
  return NDNewConstant(EK_CONST, type, bytes.data(), int16_t(bytes.size()), 0);
}
