// Codecs of the expression node layouts.
#include "compiler/nodes/expr_nodes.h"

#include <cstring>

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"

using namespace ndcodec;

// ---- constants

bool ConstNode::decode(const uint8_t *p, int room, ConstNode &out) {
  // Only the room is tested. The kind is stored as read, so the caller must have chosen this
  // layout from the kind beforehand.
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.type = p[kType];
  out.trim = p[kTrim];
  out.length = g16(p, kLength);
  out.decimals = g16(p, kDecimals);
  out.data = gu16(p, kData);
  return true;
}

void ConstNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p[kType] = type;
  p[kTrim] = trim;
  p16(p, kLength, length);
  p16(p, kDecimals, decimals);
  p16(p, kData, data);
}

// Tells from decimals whether a host variable is output (2) or input (1); 0 means neither and
// leaves *number untouched. The number is the distance below the base, so it starts at 1: decimals
// of ND_HOSTVAR_OUTPUT_BASE - 3 give 3. The output test comes first, so the input answer is
// reached only by values at or above the output base. A caller that needs only the direction may
// pass null.
int ConstNode::hostVariable(int *number) const {
  if (!isHostVariable()) return 0;
  if (decimals < ND_HOSTVAR_OUTPUT_BASE) {
    if (number != nullptr) *number = ND_HOSTVAR_OUTPUT_BASE - decimals;
    return 2;
  }
  if (decimals < ND_HOSTVAR_INPUT_BASE) {
    if (number != nullptr) *number = ND_HOSTVAR_INPUT_BASE - decimals;
    return 1;
  }
  return 0;
}

// Puts the value into the pool first and then a node that holds its handle, so two allocations
// belong to one constant. A null handle means that no constant node was made.
TreePoolHandle NDNewConstant(int kind, uint8_t type, const void *data, int16_t length, int16_t decimals) {
  ConstNode c;
  c.kind = int16_t(kind);
  c.type = type;
  c.length = length;
  c.decimals = decimals;
  // A negative length copies no bytes, yet the node keeps the negative length, which NDConstData
  // later answers with null.
  c.data = TRAllocCopy(data, length < 0 ? 0 : length);
  if (c.data == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDNew(c);
}

// Null stands for a missing data handle as well as a negative length; a length of 0 still goes to
// NDPeek. The test also keeps a negative size out of that call.
const uint8_t *NDConstData(const ConstNode &c) {
  if (c.data == TR_NULL_HANDLE || c.length < 0) return nullptr;
  return NDPeek(c.data, c.length);
}

// ---- references

bool FieldRefNode::decode(const uint8_t *p, int room, FieldRefNode &out) {
  // By the table of NDExprLayout, kinds 2, 3 and 11 share this layout; the kind kept in out is
  // what tells them apart afterwards.
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.type = p[kType];
  out.length = g16(p, kLength);
  out.decimals = g16(p, kDecimals);
  out.recordOffset = g16(p, kRecordOffset);
  out.reserved = g16(p, kReserved);
  out.address = BYTGetU32LE(p + kAddress);
  out.slot = g16(p, kSlot);
  out.keyMode = p[kKeyMode];
  out.indexNumber = g16(p, kIndexNumber);
  out.expression = gu16(p, kExpression);
  out.accessWord = g16(p, kAccessWord);
  out.serverColumn = g16(p, kServerColumn);
  out.serverAttr1 = p[kServerAttr1];
  out.serverAttr2 = p[kServerAttr2];
  out.objectId = BYTGet32LE(p + kObjectId);
  out.word36 = g16(p, kWord36);
  return true;
}

void FieldRefNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p[kType] = type;
  p16(p, kLength, length);
  p16(p, kDecimals, decimals);
  p16(p, kRecordOffset, recordOffset);
  p16(p, kReserved, reserved);
  p32(p, kAddress, address);
  p16(p, kSlot, slot);
  // Byte fields are stored directly, since p16 would also overwrite the byte that follows.
  p[kKeyMode] = keyMode;
  p16(p, kIndexNumber, indexNumber);
  p16(p, kExpression, expression);
  p16(p, kAccessWord, accessWord);
  p16(p, kServerColumn, serverColumn);
  p[kServerAttr1] = serverAttr1;
  p[kServerAttr2] = serverAttr2;
  // The cast keeps the bit pattern, so a negative id survives the round trip: -1 is written as
  // four FF bytes and decode reads -1 again.
  p32(p, kObjectId, uint32_t(objectId));
  p16(p, kWord36, word36);
}

bool VarRefNode::decode(const uint8_t *p, int room, VarRefNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.type = p[kType];
  out.length = g16(p, kLength);
  out.decimals = g16(p, kDecimals);
  out.target = gu16(p, kTarget);
  // The words named only by their offset are carried through unchanged, so decoding and encoding a
  // node does not lose them.
  out.word10 = g16(p, kWord10);
  out.objectId = BYTGet32LE(p + kObjectId);
  out.word16 = g16(p, kWord16);
  out.word18 = g16(p, kWord18);
  out.attributes = g16(p, kAttributes);
  out.word22 = g16(p, kWord22);
  return true;
}

void VarRefNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p[kType] = type;
  p16(p, kLength, length);
  p16(p, kDecimals, decimals);
  p16(p, kTarget, target);
  p16(p, kWord10, word10);
  p32(p, kObjectId, uint32_t(objectId));
  p16(p, kWord16, word16);
  p16(p, kWord18, word18);
  p16(p, kAttributes, attributes);
  p16(p, kWord22, word22);
}

// The slot and the 32-bit address are copied as stored; neither is checked against a set here.
bool SetSlotNode::decode(const uint8_t *p, int room, SetSlotNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.word2 = g16(p, kWord2);
  out.slot = g16(p, kSlot);
  out.word6 = g16(p, kWord6);
  out.address = BYTGetU32LE(p + kAddress);
  return true;
}

void SetSlotNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kWord2, word2);
  p16(p, kSlot, slot);
  p16(p, kWord6, word6);
  p32(p, kAddress, address);
}

bool ArgNumberNode::decode(const uint8_t *p, int room, ArgNumberNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.argument = g16(p, kArgument);
  return true;
}

void ArgNumberNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kArgument, argument);
}

// Reads four handles, while NDExprLayout lists only two child words, at 2 and 6, for kinds 12 and
// 13. A walker that uses NDExprChildren therefore does not see the other two.
bool IndirectNode::decode(const uint8_t *p, int room, IndirectNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.operand = gu16(p, kOperand);
  out.container = gu16(p, kContainer);
  out.typeExpression = gu16(p, kTypeExpression);
  out.conversion = gu16(p, kConversion);
  return true;
}

void IndirectNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kOperand, operand);
  p16(p, kContainer, container);
  p16(p, kTypeExpression, typeExpression);
  p16(p, kConversion, conversion);
}

bool DeferredNameNode::decode(const uint8_t *p, int room, DeferredNameNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.word2 = g16(p, kWord2);
  out.length = g16(p, kLength);
  out.word6 = g16(p, kWord6);
  // Only the handle is taken; what it refers to is neither opened nor compared with length.
  out.copy = gu16(p, kCopy);
  return true;
}

void DeferredNameNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kWord2, word2);
  p16(p, kLength, length);
  p16(p, kWord6, word6);
  p16(p, kCopy, copy);
}

bool SqlTextNode::decode(const uint8_t *p, int room, SqlTextNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  // The length is stored beside the text handle and not derived from it, so code that replaces the
  // text must set both.
  out.length = g16(p, kLength);
  out.text = gu16(p, kText);
  return true;
}

void SqlTextNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kLength, length);
  p16(p, kText, text);
}

// ---- operators

bool BinaryNode::decode(const uint8_t *p, int room, BinaryNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.left = gu16(p, kLeft);
  out.right = gu16(p, kRight);
  out.result = gu16(p, kResult);
  return true;
}

void BinaryNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kLeft, left);
  p16(p, kRight, right);
  // The result slot is written back like the operands, so encoding a node that is already bound
  // keeps its work area.
  p16(p, kResult, result);
}

// Kind 169 is also 6 bytes long, but by the layout table its word at 4 is a second child, not a
// result slot; the size alone does not tell the two apart.
bool UnaryNode::decode(const uint8_t *p, int room, UnaryNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.operand = gu16(p, kOperand);
  out.result = gu16(p, kResult);
  return true;
}

void UnaryNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kOperand, operand);
  p16(p, kResult, result);
}

bool AggregateNode::decode(const uint8_t *p, int room, AggregateNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.operand = gu16(p, kOperand);
  out.result = gu16(p, kResult);
  // The second result word has no place in ExprLayout, whose resultSlot names only the one at 4;
  // code that handles aggregate work areas must treat this one separately.
  out.result2 = gu16(p, kResult2);
  return true;
}

void AggregateNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kOperand, operand);
  p16(p, kResult, result);
  p16(p, kResult2, result2);
}

bool TernaryNode::decode(const uint8_t *p, int room, TernaryNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  // The kind is stored before this test so that size() sees it: a range node takes 8 bytes, the
  // three-argument functions 10.
  if (room < out.size()) return false;
  out.a = gu16(p, kA);
  out.b = gu16(p, kB);
  out.c = gu16(p, kC);
  // A range node ends after its third operand, so reading a result would take bytes that are not
  // part of it; the null handle stands in.
  out.result = out.kind == EK_RANGE ? TR_NULL_HANDLE : gu16(p, kResult);
  return true;
}

void TernaryNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kA, a);
  p16(p, kB, b);
  p16(p, kC, c);
  // Writing a result for a range node would overwrite the two bytes after its end.
  if (kind != EK_RANGE) p16(p, kResult, result);
}

bool NaryNode::decode(const uint8_t *p, int room, NaryNode &out) {
  if (room < kSize) return false;
  int count = g16(p, kCount);
  // The count comes from the node, so it is checked before it sizes the vector; a refused node
  // leaves out unchanged. With arguments from offset 6, a count of 3 needs 12 bytes.
  if (count < 0 || kArgs + 2 * count > room) return false;
  out.kind = g16(p, kKind);
  out.result = gu16(p, kResult);
  // Resizing also drops arguments left in out from an earlier decode.
  out.args.resize(size_t(count));
  for (int i = 0; i < count; ++i) out.args[size_t(i)] = gu16(p, kArgs + 2 * i);
  return true;
}

void NaryNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  // The count is taken from the vector, so it cannot disagree with the arguments written below.
  // There may be at most 32767 of them, since decode reads the word as signed and refuses a
  // negative count.
  p16(p, kCount, int(args.size()));
  p16(p, kResult, result);
  for (size_t i = 0; i < args.size(); ++i) p16(p, kArgs + 2 * int(i), args[i]);
}

bool SubqueryNode::decode(const uint8_t *p, int room, SubqueryNode &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.left = gu16(p, kLeft);
  out.quantifier = g16(p, kQuantifier);
  out.comparison = g16(p, kComparison);
  out.setEval = gu16(p, kSetEval);
  out.column = gu16(p, kColumn);
  return true;
}

void SubqueryNode::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kLeft, left);
  p16(p, kQuantifier, quantifier);
  p16(p, kComparison, comparison);
  p16(p, kSetEval, setEval);
  p16(p, kColumn, column);
  // This word has no member; decode skips it and encode gives it a fixed 0.
  p16(p, kWord12, 0);
}

// A pair has no kind word, so any 16-bit words would decode. The caller must know that the handle
// belongs to a chain, and follows next itself, as one call reads one pair.
bool ChainPair::decode(const uint8_t *p, int room, ChainPair &out) {
  if (room < kSize) return false;
  out.element = gu16(p, kElement);
  out.next = gu16(p, kNext);
  return true;
}

void ChainPair::encode(uint8_t *p) const {
  p16(p, kElement, element);
  p16(p, kNext, next);
}
