// The table of decoded expression nodes (see decoded_nodes.h).
#include "interpreter/eval/decoded_nodes.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/start/fast_paths.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

// One entry per possible handle.
constexpr int kHandles = 1 << 16;

bool numberConstant(TreePoolHandle node, DecodedNode *d);

bool isComparison(int16_t kind) {
  return (kind >= EK_LESS && kind <= EK_NOT_EQUAL) || kind == EK_EQUAL_STAR || kind == EK_STAR_EQUAL;
}

// Fills d from the node's bytes; d->form stays General when the node is not
// one of the fast forms or its bytes do not fit its page.
void decode(TreePoolHandle node, DecodedNode *d) {
  *d = DecodedNode{};
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return;
  int16_t kind = int16_t(BYTGet16LE(p));
  d->kind = kind;
  if (kind == EK_FIELD || kind == EK_DOC_FIELD || kind == EK_COMPUTED) {
    if ((d->bytes = NDPeek(node, FieldRefNode::kSize))) d->form = EvForm::Field;
    return;
  }
  if (kind == EK_NULL || kind == EK_CONST) {
    ConstNode c;
    int n = 0;
    if (!(d->bytes = NDPeek(node, ConstNode::kSize)) || !ConstNode::decode(d->bytes, NDRoom(node), c) ||
        c.hostVariable(&n) != 0)
      return;
    d->type = c.type;
    d->length = c.length;
    d->scale = c.decimals;
    d->data = const_cast<uint8_t *>(NDConstData(c));
    d->null = c.kind == EK_NULL || (!d->data && c.length > 0);
    d->form = EvForm::Constant;
    return;
  }
  bool binary = isComparison(kind) || kind == EK_AND || kind == EK_OR;
  if (!binary && kind != EK_NOT) return;
  if (!(d->bytes = NDPeek(node, binary ? BinaryNode::kRight + 2 : BinaryNode::kLeft + 2))) return;
  d->left = TreePoolHandle(BYTGet16LE(d->bytes + BinaryNode::kLeft));
  if (binary) d->right = TreePoolHandle(BYTGet16LE(d->bytes + BinaryNode::kRight));
  d->form = kind == EK_AND ? EvForm::And : kind == EK_OR ? EvForm::Or : kind == EK_NOT ? EvForm::Not : EvForm::Compare;
  if (kind >= EK_LESS && kind <= EK_NOT_EQUAL) {
    if (!numberConstant(d->right, d)) d->numberLeft = numberConstant(d->left, d);
  }
}

// A number constant as an operand of a comparison: converted and rounded
// here, once, instead of at every record; d becomes CompareNumber.
bool numberConstant(TreePoolHandle node, DecodedNode *d) {
  ConstNode c;
  int n = 0;
  uint8_t *p = NDPeek(node, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(node), c) || c.kind != EK_CONST || c.hostVariable(&n) != 0) return false;
  auto *data = const_cast<uint8_t *>(NDConstData(c));
  ValueDescriptor v{c.type, VAL_STATE_VALUE, c.decimals, c.length, data};
  if (!data || !VALRoundedNumber(&v, &d->number)) return false;
  d->numberNode = p;
  d->numberData = data;
  std::memcpy(d->numberBytes, data, sizeof d->numberBytes);
  d->form = EvForm::CompareNumber;
  return true;
}

}  // namespace

DecodedNode *evDecodedTable = nullptr;

const DecodedNode *evDecodeNode(TreePoolHandle node) {
  if (!evDecodedTable) evDecodedTable = new DecodedNode[kHandles];
  DecodedNode *d = &evDecodedTable[node];
  decode(node, d);
  d->generation = TRGeneration();
  return d->form == EvForm::General ? nullptr : d;
}
