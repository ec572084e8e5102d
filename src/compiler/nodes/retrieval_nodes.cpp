// Codecs of the retrieval statements, sort keys and COMPUTE items.
#include "compiler/nodes/retrieval_nodes.h"

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_head.h"

using namespace ndcodec;

// Translates retrieval statements, sort keys and COMPUTE items between structs and packed bytes. A
// decode checks the room and, where the node has one, the code word before it fills the struct,
// and its result must be tested because a failure can leave the struct partly filled. An encode
// takes no length, so the caller must first provide size() bytes, which for the named nodes
// depends on the current name. Links to other nodes travel as pool handles that are copied but
// never followed here.
int ListNode::size() const { return namedSize(kName, name); }

// kSize is 14 because the name starts at 12 and even an empty one takes a NUL and a pad byte. The
// check therefore covers the five handle words too, and only the name needs the further check
// against room.
bool ListNode::decode(const uint8_t *p, int room, ListNode &out) {
  if (room < kSize || g16(p, kCode) != XS_LIST) return false;
  out.setEval = gu16(p, kSetEval);
  out.count = gu16(p, kCount);
  out.columns = gu16(p, kColumns);
  out.let = gu16(p, kLet);
  out.grouping = gu16(p, kGrouping);
  return NDGetText(p, room, kName, out.name);
}

void ListNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_LIST);
  p16(p, kSetEval, setEval);
  p16(p, kCount, count);
  p16(p, kColumns, columns);
  p16(p, kLet, let);
  p16(p, kGrouping, grouping);
  NDPutText(p, kName, name);
}

int FindNode::size() const { return namedSize(kName, name); }

// One layout serves two statements, so the code is kept in the struct for encode to write back. It
// is stored before it is tested, so a refused node still changes out.code.
bool FindNode::decode(const uint8_t *p, int room, FindNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_FIND && out.code != XS_COMPUTE) return false;
  out.setEval = gu16(p, kSetEval);
  out.count = gu16(p, kCount);
  out.compute = gu16(p, kCompute);
  return NDGetText(p, room, kName, out.name);
}

void FindNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kSetEval, setEval);
  p16(p, kCount, count);
  p16(p, kCompute, compute);
  NDPutText(p, kName, name);
}

int LocateNode::size() const { return namedSize(kName, name); }

bool LocateNode::decode(const uint8_t *p, int room, LocateNode &out) {
  if (room < kSize || g16(p, kCode) != XS_LOCATE) return false;
  out.setEval = gu16(p, kSetEval);
  out.count = gu16(p, kCount);
  return NDGetText(p, room, kName, out.name);
}

void LocateNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_LOCATE);
  p16(p, kSetEval, setEval);
  p16(p, kCount, count);
  NDPutText(p, kName, name);
}

int SortNode::size() const { return namedSize(kName, name); }

bool SortNode::decode(const uint8_t *p, int room, SortNode &out) {
  if (room < kSize || g16(p, kCode) != XS_SORT) return false;
  out.order = gu16(p, kOrder);
  return NDGetText(p, room, kName, out.name);
}

void SortNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_SORT);
  p16(p, kOrder, order);
  NDPutText(p, kName, name);
}

// There is no name here, so the 8-byte check covers the whole node. The mode is copied without
// comparing it with the three ND_DISPOSE values.
bool DisposeNode::decode(const uint8_t *p, int room, DisposeNode &out) {
  if (room < kSize || g16(p, kCode) != XS_DISPOSE) return false;
  out.next = gu16(p, kNext);
  out.mode = g16(p, kMode);
  out.list = gu16(p, kList);
  return true;
}

void DisposeNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_DISPOSE);
  p16(p, kNext, next);
  p16(p, kMode, mode);
  p16(p, kList, list);
}

// The set evaluation has no offset of its own in this struct: it arrives as the second word of the
// common head, which is decoded into a local first so that a wrong code leaves out untouched.
bool GroupNode::decode(const uint8_t *p, int room, GroupNode &out) {
  SetStmtHead head;
  if (room < kSize || !SetStmtHead::decode(p, room, head) || head.code != XS_GROUP) return false;
  out.setEval = head.second;
  out.header = head.header;
  out.columns = gu16(p, kColumns);
  out.orderBy = gu16(p, kOrderBy);
  out.groupBy = gu16(p, kGroupBy);
  out.having = gu16(p, kHaving);
  out.distinct = gu16(p, kDistinct);
  return true;
}

// The head is written from a temporary, then the five handles at 24 and 32 to 39. These five
// writes do not touch bytes 26 to 31.
void GroupNode::encode(uint8_t *p) const {
  SetStmtHead{XS_GROUP, setEval, header}.encode(p);
  p16(p, kColumns, columns);
  p16(p, kOrderBy, orderBy);
  p16(p, kGroupBy, groupBy);
  p16(p, kHaving, having);
  p16(p, kDistinct, distinct);
}

bool ListStmtNode::decode(const uint8_t *p, int room, ListStmtNode &out) {
  SetStmtHead head;
  if (!SetStmtHead::decode(p, room, head) || (head.code != XS_ORDER && head.code != XS_DISTINCT)) return false;
  out.code = head.code;
  // size() depends on out.code, so the code has to be assigned first. With room 30 an ordering
  // node (28 bytes) passes, while a DISTINCT node (32 bytes) is refused.
  if (room < out.size()) return false;
  out.setEval = head.second;
  out.header = head.header;
  out.list = gu16(p, kList);
  return true;
}

void ListStmtNode::encode(uint8_t *p) const {
  SetStmtHead{code, setEval, header}.encode(p);
  p16(p, kList, list);
}

// Here the head's second word is the first operand, not a set evaluation. The operator is a single
// byte and is not checked against the three set operators, so a caller must handle other values.
bool SetAlgebraNode::decode(const uint8_t *p, int room, SetAlgebraNode &out) {
  SetStmtHead head;
  if (room < kSize || !SetStmtHead::decode(p, room, head) || head.code != XS_SET_ALGEBRA) return false;
  out.firstOperand = head.second;
  out.header = head.header;
  out.op = p[kOperator];
  out.setCount = g16(p, kSetCount);
  return true;
}

void SetAlgebraNode::encode(uint8_t *p) const {
  SetStmtHead{XS_SET_ALGEBRA, firstOperand, header}.encode(p);
  p[kOperator] = op;
  p16(p, kSetCount, setCount);
}

// A sort key carries no code word, so any 12 bytes decode successfully. The caller must already
// know from the list it is walking that the handle leads to a sort key.
bool SortKey::decode(const uint8_t *p, int room, SortKey &out) {
  if (room < kSize) return false;
  out.next = gu16(p, kNext);
  out.expression = gu16(p, kExpression);
  out.valueLength = g16(p, kValueLength);
  out.valueSize = g16(p, kValueSize);
  out.offset = g16(p, kOffset);
  out.valueType = p[kValueType];
  out.direction = p[kDirection];
  return true;
}

void SortKey::encode(uint8_t *p) const {
  p16(p, kNext, next);
  p16(p, kExpression, expression);
  p16(p, kValueLength, valueLength);
  p16(p, kValueSize, valueSize);
  p16(p, kOffset, offset);
  p[kValueType] = valueType;
  p[kDirection] = direction;
}

// As with sort keys, only the room is checked. The expression comes first and the link second, the
// reverse of SortKey, so the two chains cannot share a walker that assumes next at offset 0.
bool ComputeItem::decode(const uint8_t *p, int room, ComputeItem &out) {
  if (room < kSize) return false;
  out.expression = gu16(p, kExpression);
  out.next = gu16(p, kNext);
  return true;
}

void ComputeItem::encode(uint8_t *p) const {
  p16(p, kExpression, expression);
  p16(p, kNext, next);
}
