// XSValuesToTexts (see value_texts.h).
#include "interpreter/value_texts.h"

#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "interpreter/event_vars.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_table.h"

namespace {

// Turns a list of expressions into a chain of text nodes in the pool. XSValuesToTexts walks the
// items, evaluates each expression, swaps in a later element of the same variable if the item has
// a nonzero occurrence, and lets append copy the text and link it at the tail. The chain is handed
// out only once the whole list is done. A failure leaves the null handle in *out, as an empty list
// does, and the result is XS_GROUP1 in either case.
enum : int { kList = 4, kNodeBytes = 6, kExpression = 0, kOccurrence = 2, kNextItem = 4, kItemBytes = 6 };

// The element `occurrence` places after the evaluated one of a variable
// held in the set table: its state byte, or null when the expression is
// no such variable or the element lies outside its storage.
uint8_t *elementAfter(TreePoolHandle expression, const ValueDescriptor &v, int occurrence) {
  const uint8_t *p = NDPeek(expression, VarRefNode::kSize);
  if (!p || !v.data) return nullptr;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind != EK_VARIABLE && kind != EK_VAR_BY_NODE) return nullptr;
  auto *e = static_cast<SetEntry *>(PTGetKind(PtrIndex(BYTGet32LE(p + VarRefNode::kWord16)), PT_KIND_SET_ENTRY));
  if (!e || !e->elements) return nullptr;
  // The value starts one byte after its state byte, so stepping back one gives the start of the
  // slot.
  long offset = long(v.data - 1 - e->elements);
  long slot = XSVarSlotSize(e->valueType, e->elementLength);
  // An offset that is negative or not a whole number of slots is no element start. With slots of
  // 21 bytes, offset 42 is index 2, and occurrence 1 then asks for index 3.
  if (offset < 0 || offset % slot != 0) return nullptr;
  return XSVarElement(e, int(offset / slot) + occurrence);
}

// A text node {length, text, 511} for the text (null: a null text),
// appended after *last; false after the pool raised its error.
bool append(const uint8_t *text, int16_t length, TreePoolHandle *first, TreePoolHandle *last) {
  // One byte for the state in front and a zero after the text: a text of 3 bytes takes 5.
  std::vector<uint8_t> bytes(size_t(length) + 2, 0);
  bytes[0] = text ? VAL_STATE_VALUE : VAL_STATE_NULL;
  if (text) std::memcpy(bytes.data() + 1, text, size_t(length));
  TreePoolHandle copy = TRAllocCopy(bytes.data(), int32_t(bytes.size()));
  if (copy == TR_NULL_HANDLE) return false;
  uint8_t node[XS_TEXT_NODE_BYTES];
  BYTPut16LE(node, uint16_t(text ? length : 0));
  BYTPut16LE(node + 2, copy);
  BYTPut16LE(node + 4, TR_NULL_HANDLE);
  TreePoolHandle h = TRAllocCopy(node, XS_TEXT_NODE_BYTES);
  if (h == TR_NULL_HANDLE) return false;
  if (*last == TR_NULL_HANDLE) {
    *first = h;
  } else if (uint8_t *q = NDPeek(*last, XS_TEXT_NODE_BYTES)) {
    // The old tail's link was written as null and now takes the new node's handle.
    BYTPut16LE(q + 4, h);
  }
  *last = h;
  return true;
}

}  // namespace

int16_t XSValuesToTexts(TreePoolHandle node, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  const uint8_t *p = NDFetch(node, kNodeBytes);
  if (!p) return XS_GROUP1;
  TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  for (TreePoolHandle item = BYTGetU16LE(p + kList); item != TR_NULL_HANDLE;) {
    const uint8_t *i = NDFetch(item, kItemBytes);
    if (!i) return XS_GROUP1;
    // The fields are copied out before evaluation, so nothing relies on the node pointer once
    // other pool nodes have been used.
    TreePoolHandle expression = BYTGetU16LE(i + kExpression);
    int16_t occurrence = int16_t(BYTGet16LE(i + kOccurrence));
    TreePoolHandle next = BYTGetU16LE(i + kNextItem);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    ValueDescriptor bound{};
    EVBindNode(expression, &bound, 0, nullptr, nullptr, 0);
    EVEvalNode(expression, &v);
    if (occurrence != 0) {
      uint8_t *element = elementAfter(expression, v, occurrence);
      // An element that is missing or holds no value becomes a null text; the list goes on.
      v.state = element && element[0] == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
      v.data = element ? element + 1 : nullptr;
    }
    const uint8_t *text = nullptr;
    int16_t length = 0;
    // This buffer lasts for one round only, so append has to copy the text before the next item.
    alignas(8) uint8_t textRoom[XS_VALUE_SCRATCH];
    if (v.state == VAL_STATE_VALUE) XSValueText(&v, &text, &length, textRoom);
    if (!append(text, length, &first, &last)) return XS_GROUP1;
    item = next;
  }
  *out = first;
  return XS_GROUP1;
}

