// The stored layouts of the node contract against bytes written out by
// hand: each family's codec writes exactly these bytes, and reads them back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "node_fixture.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/set_nodes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer is zeroed before the codec writes into it, so a byte that encode leaves alone
// compares equal to 0x00. A zero in an expected array can therefore mean a stored zero or a byte
// the codec skips. The length comes from the node's own size(), so comparing whole vectors checks
// size() as well as the contents.
template <class Node>
Bytes enc(const Node &n) {
  Bytes b(size_t(n.size()), 0);
  n.encode(b.data());
  return b;
}

// Hands the codec exactly the bytes given as the room it may read, so a layout that needs one byte
// more fails here. The check is an EXPECT: after a refused decode the test goes on with whatever n
// holds, and the field checks that follow may fail too.
template <class Node>
Node dec(const Bytes &b) {
  Node n;
  EXPECT_TRUE(Node::decode(b.data(), int(b.size()), n));
  return n;
}

// The fields get values that differ in most places, so two swapped fields show up in the bytes.
// Words are stored low byte first: the address 0x01020304 becomes 04 03 02 01 at offset 12, and
// serverColumn -5 becomes FB FF at offset 26. The two server attributes are single bytes, at 28
// and 29.
TEST(ExprLayouts, FieldReferenceWithEveryField) {
  FieldRefNode f;
  f.kind = EK_FIELD;
  f.type = 65;
  f.length = 30;
  f.decimals = 2;
  f.recordOffset = 100;
  f.reserved = 7;
  f.address = 0x01020304;
  f.slot = 21;
  f.keyMode = 1;
  f.indexNumber = 3;
  f.expression = 0x0203;
  f.accessWord = 0x0FFF;
  f.serverColumn = -5;
  f.serverAttr1 = 0x48;
  f.serverAttr2 = 0x49;
  f.objectId = 0x00030044;
  f.word36 = 9;
  const Bytes expected = {0x02, 0x00, 0x41, 0x00, 0x1E, 0x00, 0x02, 0x00, 0x64, 0x00, 0x07, 0x00, 0x04, 0x03,
                          0x02, 0x01, 0x15, 0x00, 0x01, 0x00, 0x03, 0x00, 0x03, 0x02, 0xFF, 0x0F, 0xFB, 0xFF,
                          0x48, 0x49, 0x00, 0x00, 0x44, 0x00, 0x03, 0x00, 0x09, 0x00, 0x00, 0x00};
  ASSERT_EQ(expected.size(), 40u);
  EXPECT_EQ(enc(f), expected);
  FieldRefNode back = dec<FieldRefNode>(expected);
  EXPECT_EQ(back.type, 65);
  EXPECT_EQ(back.address, 0x01020304u);
  EXPECT_EQ(back.slot, 21);
  EXPECT_EQ(back.keyMode, 1);
  EXPECT_EQ(back.expression, 0x0203);
  EXPECT_EQ(back.serverColumn, -5);
  EXPECT_EQ(back.serverAttr2, 0x49);
  EXPECT_EQ(back.objectId, 0x00030044);
  EXPECT_EQ(back.word36, 9);
  // Encoding the decoded node again covers the fields that have no check of their own above, such
  // as length, decimals and recordOffset: one lost in decoding would change these bytes.
  EXPECT_EQ(enc(back), expected);
}

TEST(ExprLayouts, ConstantAndHostVariables) {
  ConstNode c;
  c.type = 6;
  c.length = 8;
  c.decimals = 2;
  c.data = 3;
  EXPECT_EQ(enc(c), (Bytes{0x01, 0x00, 0x06, 0x00, 0x08, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00}));
  // With ordinary decimals (2) and a data handle other than 511, the constant is no host variable,
  // and the caller may pass no place for the number.
  EXPECT_EQ(c.hostVariable(nullptr), 0);

  // The decimals marker of a constant with data 511.
  struct Case {
    // The word is a signed 16-bit value with its low byte first: 0x9B, 0xFF is 0xFF9B, or -101.
    // Inputs count down from -100, so number = -100 - decimals and -300 gives 200. Outputs count
    // down from -300, so -302 gives 2. The rows at -300 and -301 pin the border between the two
    // ranges.
    uint8_t lo, hi;  // decimals word
    int direction, number;
  } cases[] = {
      {0x9B, 0xFF, 1, 1},    // -101: input 1
      {0x99, 0xFF, 1, 3},    // -103: input 3
      {0xD4, 0xFE, 1, 200},  // -300: input 200
      {0xD3, 0xFE, 2, 1},    // -301: output 1
      {0xD2, 0xFE, 2, 2},    // -302: output 2
      {0x9C, 0xFF, 0, 0},    // -100: no host variable
  };
  for (const Case &k : cases) {
    Bytes b = {0x01, 0x00, 0x01, 0x00, 0x0A, 0x00, k.lo, k.hi, 0xFF, 0x01, 0x00, 0x00};
    ConstNode h = dec<ConstNode>(b);
    int n = 0;
    EXPECT_EQ(h.hostVariable(&n), k.direction) << h.decimals;
    // For direction 0 only the return value is checked; what the call leaves in n is not part of
    // the expectation.
    if (k.direction != 0) {
      EXPECT_EQ(n, k.number) << h.decimals;
    }
  }
}

// The target handle sits at offset 8, the four-byte object id at 12 and the attributes at 20. The
// object id 0x00010203 has three different non-zero bytes, so a wrong byte order cannot pass
// unnoticed.
TEST(ExprLayouts, VariableReference) {
  VarRefNode v;
  v.kind = EK_VAR_BY_NODE;
  v.type = 4;
  v.length = 2;
  v.target = 0x1A;
  v.objectId = 0x00010203;
  v.attributes = 0x40;
  const Bytes expected = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x1A, 0x00, 0x00, 0x00,
                          0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
  EXPECT_EQ(enc(v), expected);
  VarRefNode back = dec<VarRefNode>(expected);
  EXPECT_EQ(back.target, 0x1A);
  EXPECT_EQ(back.objectId, 0x00010203);
}

// Handles left unset are stored as FF 01, which is 511, the null handle. The sizes differ by
// family: 6 bytes for the unary node, 8 for the binary and the aggregate, 10 for the ternary. The
// aggregate is as long as the binary node because two null words follow its single operand.
TEST(ExprLayouts, OperatorNodesInTheirSizes) {
  BinaryNode b;
  b.kind = EK_EQUAL;
  b.left = 0x14;
  b.right = 0x1A;
  EXPECT_EQ(enc(b), (Bytes{0x2C, 0x00, 0x14, 0x00, 0x1A, 0x00, 0xFF, 0x01}));

  UnaryNode u;
  u.kind = EK_NOT;
  u.operand = 0x1C;
  EXPECT_EQ(enc(u), (Bytes{0x7A, 0x00, 0x1C, 0x00, 0xFF, 0x01}));

  AggregateNode a;
  a.kind = EK_COUNT;
  a.operand = 0x14;
  EXPECT_EQ(enc(a), (Bytes{0x65, 0x00, 0x14, 0x00, 0xFF, 0x01, 0xFF, 0x01}));

  TernaryNode f;
  f.kind = EK_SUBSTRING;
  f.a = 0x14;
  f.b = 0x1A;
  f.c = 0x1C;
  EXPECT_EQ(enc(f), (Bytes{0xD3, 0x00, 0x14, 0x00, 0x1A, 0x00, 0x1C, 0x00, 0xFF, 0x01}));

  // The range node keeps 8 bytes: no result slot.
  TernaryNode r;
  r.kind = EK_RANGE;
  r.a = 0x14;
  r.b = 0x1A;
  // A value other than the null handle makes the omission visible: if the slot were written, the
  // bytes 55 00 would appear. The FF 01 that ends the range node is its unset third operand.
  r.result = 0x55;  // not stored
  EXPECT_EQ(enc(r), (Bytes{0xD2, 0x00, 0x14, 0x00, 0x1A, 0x00, 0xFF, 0x01}));

  // The argument count is at offset 2 and the arguments start at offset 6, so the size is 6 + 2 *
  // count: three arguments make 12 bytes.
  NaryNode n;
  n.kind = EK_BLOCK_LIST;
  n.args = {0x14, 0x1A, 0x1C};
  const Bytes nary = {0xF1, 0x00, 0x03, 0x00, 0xFF, 0x01, 0x14, 0x00, 0x1A, 0x00, 0x1C, 0x00};
  EXPECT_EQ(enc(n), nary);
  EXPECT_EQ(dec<NaryNode>(nary).args, (std::vector<TreePoolHandle>{0x14, 0x1A, 0x1C}));

  SubqueryNode s;
  s.left = 0x14;
  s.quantifier = EK_QUANT_ANY;
  s.comparison = EK_EQUAL;
  s.setEval = 0x0F;
  EXPECT_EQ(enc(s), (Bytes{0xF6, 0x00, 0x14, 0x00, 0x02, 0x00, 0x2C, 0x00, 0x0F, 0x00, 0xFF, 0x01, 0x00, 0x00,
                           0x00, 0x00}));
}

TEST(ExprLayouts, NaryNodeLongerThanItsRoomIsRefused) {
  // Count 3 needs 12 bytes; 10 are there.
  const Bytes b = {0xF1, 0x00, 0x03, 0x00, 0xFF, 0x01, 0x14, 0x00, 0x1A, 0x00};
  NaryNode n;
  EXPECT_FALSE(NaryNode::decode(b.data(), int(b.size()), n));
  // The count word FF FF is -1. By the size rule, 6 + 2 * -1 is 4, which would fit into these 6
  // bytes, so a negative count has to be refused for itself and not only by comparing lengths.
  const Bytes negative = {0xF1, 0x00, 0xFF, 0xFF, 0xFF, 0x01};
  EXPECT_FALSE(NaryNode::decode(negative.data(), int(negative.size()), n));
}

// The test never sets the marker, so the node's default supplies it: 1234567890 is 0x499602D2,
// stored as D2 02 96 49 in front of the next handle. The plain list item has no marker and takes 6
// bytes, with its expression at offset 2.
TEST(ColumnLayouts, OutputColumnWithItsMarker) {
  OutputColumn c;
  c.expression = 0x14;
  c.heading = 0x20;
  c.headingLength = 4;
  c.width = 12;
  const Bytes expected = {0xD2, 0x02, 0x96, 0x49, 0xFF, 0x01, 0x14, 0x00,
                          0x20, 0x00, 0x04, 0x00, 0x0C, 0x00, 0x01, 0x00};
  EXPECT_EQ(enc(c), expected);
  EXPECT_EQ(dec<OutputColumn>(expected).marker, 1234567890u);

  ListItem item;
  item.expression = 0x14;
  EXPECT_EQ(enc(item), (Bytes{0x00, 0x00, 0x14, 0x00, 0x00, 0x00}));
}

TEST(SetLayouts, SetSpecificationHeader) {
  SetSpecHeader h;
  h.itemsMinus1 = 2;
  h.documentFlag = 1;
  h.access = 0x30;
  h.ownerUsers = 0x31;
  h.ownerGroups = 0x32;
  h.fileNumbers = 0x33;
  h.directories = 0x34;
  h.recordLengths = 0x35;
  h.recordRooms = 0x36;
  h.fieldLists = 0x37;
  h.servers = 0x38;
  Bytes expected = {0x02, 0x00, 0x01, 0x00};
  expected.insert(expected.end(), 12, 0x00);  // three addresses: readers use the handles
  // Nine handles fill offsets 16 to 33 in the order in which they were assigned above. The rising
  // values tie each handle to its place, so reordering the codec's fields breaks this comparison.
  for (uint8_t v = 0x30; v <= 0x38; ++v) {
    expected.push_back(v);
    expected.push_back(0x00);
  }
  expected.insert(expected.end(), 2 + 28, 0x00);  // 34 not set, six addresses and 44
  expected.push_back(0xFF);                        // 64 chain of server statements
  expected.push_back(0x01);
  expected.insert(expected.end(), 2, 0x00);
  ASSERT_EQ(expected.size(), 68u);
  EXPECT_EQ(enc(h), expected);
  SetSpecHeader back = dec<SetSpecHeader>(expected);
  EXPECT_EQ(back.recordLengths, 0x35);
  EXPECT_EQ(back.fieldLists, 0x37);
  EXPECT_EQ(back.serverStatements, TR_NULL_HANDLE);
}

// The same node is encoded twice, first as built and then with its run-time words set, to show
// that those words lie between the built fields without moving them: firstStep stays at 2, header
// at 12, joinMode at 28 and indexChain at 36.
TEST(SetLayouts, SetEvaluationNode) {
  SetEvalNode e;
  e.firstStep = 0x1D;
  e.header = 0x06;
  e.joinMode = ND_JOIN_COMPLETE;
  e.indexChain = 0x40;
  // As the builder leaves it: the run-time words zero, document paths 511.
  EXPECT_EQ(enc(e), (Bytes{0x15, 0x00, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0xFF, 0x01}));
  // The run time's words in the bytes the builder leaves unset.
  e.state = 3;
  e.requestedFlags = 0x50;
  e.memberBuffer = 0x51;
  e.readFlags = 0x52;
  e.stackTop = -1;
  e.nodeStack = 0x53;
  const Bytes running = {0x15, 0x00, 0x1D, 0x00, 0x03, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00,
                         0x51, 0x00, 0x00, 0x00, 0x00, 0x00, 0x52, 0x00, 0xFF, 0xFF, 0x53, 0x00, 0x00, 0x00,
                         0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0xFF, 0x01};
  EXPECT_EQ(enc(e), running);
  SetEvalNode back = dec<SetEvalNode>(running);
  EXPECT_EQ(back.state, 3);
  EXPECT_EQ(back.stackTop, -1);
  EXPECT_EQ(back.nodeStack, 0x53);
  EXPECT_EQ(back.joinMode, 2);
  // Another code is no set evaluation.
  Bytes other = running;
  // 0x16 is the code that a keep node starts with. The remaining bytes are still a valid set
  // evaluation, so the refusal can come only from the code word.
  other[0] = 0x16;
  SetEvalNode n;
  EXPECT_FALSE(SetEvalNode::decode(other.data(), int(other.size()), n));
}

// Retrieval steps share a 20-byte head, and the step code decides what follows it. The word at
// offset 18 also depends on the code: here it is the scan's key range, 0x30, while the stored-set
// step below keeps its slot count there.
TEST(SetLayouts, RetrievalSteps) {
  RetrievalStep s;
  s.code = XS_SCAN_STEP;
  s.next = 0x21;
  s.firstSlot = 20;
  s.predicate = 0x1C;
  s.setEval = 0x0F;
  s.keyRange = 0x30;
  s.objectId = 0x00140009;
  const Bytes scan = {0x1A, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x00, 0x1C, 0x00,
                      0x0F, 0x00, 0xFF, 0x01, 0x30, 0x00, 0x09, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(enc(s), scan);
  RetrievalStep back = dec<RetrievalStep>(scan);
  EXPECT_EQ(back.keyRange, 0x30);
  EXPECT_EQ(back.objectId, 0x00140009);

  // A set-algebra operand: a stored-set step with its signature and name.
  RetrievalStep op;
  op.code = XS_SET_SCAN_STEP;
  // A plain 0 is stored as 00 00 and stays distinct from an unset handle, which would appear as FF
  // 01.
  op.setEval = 0;
  op.slotCount = 2;
  op.signature = ND_OPERAND_SIGNATURE;
  op.name = "PEOPLE";
  Bytes operand = {0x1C, 0x00, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xFF, 0x01, 0x02, 0x00};
  operand.insert(operand.end(), 16, 0x00);
  // The signature starts at offset 36 as 0x7FFFFFFF, low byte first. The name follows at 44 with
  // its NUL and one more zero byte, so the step takes 46 bytes plus the length of the name: 52 for
  // "PEOPLE".
  for (uint8_t v : {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}) operand.push_back(v);
  for (char ch : std::string("PEOPLE")) operand.push_back(uint8_t(ch));
  operand.push_back(0);
  operand.push_back(0);
  ASSERT_EQ(operand.size(), 46u + 6);
  EXPECT_EQ(enc(op), operand);
  EXPECT_EQ(dec<RetrievalStep>(operand).name, "PEOPLE");

  // The document step is the 20-byte head alone.
  RetrievalStep doc;
  doc.code = XS_DOCUMENT_STEP;
  EXPECT_EQ(doc.size(), 20);
}

// The keep node has its set evaluation at offset 2 and its header at 12; the set evaluation node
// and the ORDER statement node also keep their header at 12. The key range record sets only its
// first two words, and the other 44 of its 48 bytes stay zero.
TEST(SetLayouts, KeepFilterAndKeyRange) {
  KeepNode k;
  k.setEval = 0x0F;
  k.header = 0x06;
  k.keptMinus1 = 1;
  k.positions = 0x44;
  EXPECT_EQ(enc(k), (Bytes{0x16, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x00, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0x01, 0x00, 0, 0, 0x44, 0x00, 0x01, 0x00, 0xFF, 0x01, 0, 0}));
  FilterNode f;
  f.next = TR_NULL_HANDLE;
  f.condition = 0x1C;
  f.setEval = 0x0F;
  EXPECT_EQ(enc(f), (Bytes{0x1B, 0x00, 0xFF, 0x01, 0, 0, 0, 0, 0x1C, 0x00, 0x0F, 0x00}));
  KeyRangeRecord r;
  r.indexUpdate = 0x41;
  r.keyNode = 0x1C;
  Bytes range = {0x41, 0x00, 0x1C, 0x00};
  range.insert(range.end(), 44, 0x00);
  EXPECT_EQ(enc(r), range);
}

// The handle 0x14 goes into both field (offset 8) and second (offset 18), so these bytes would not
// reveal a swap of the two. The other values set here differ, apart from keyMode and derived,
// which are both 1.
TEST(DmlLayouts, IndexUpdateRecord) {
  IndexUpdateRecord u;
  u.fileNumber = 14;
  u.indexNumber = 2;
  u.keyMode = 1;
  u.position = 21;
  u.field = 0x14;
  u.second = 0x14;
  u.directory = 3;
  u.derived = 1;
  const Bytes expected = {0x0E, 0x00, 0x02, 0x00, 0x01, 0x00, 0x15, 0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0xFF, 0x01, 0x14, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(enc(u), expected);
  EXPECT_EQ(dec<IndexUpdateRecord>(expected).directory, 3);
}

TEST(DmlLayouts, AddChangeAndDeleteCarryTheirTargetName) {
  AddNode a;
  a.assignments = 0x10;
  a.fileNumber = 21;
  a.directory = 32000;
  a.layout88 = 60;
  a.layout90 = 64;
  a.count = 0x11;
  a.ownerUser = 4;
  a.ownerGroup = 5;
  a.access = 0x0FF0;
  a.name = "OUT";
  Bytes add(69, 0);  // 66 bytes and the name's three
  add[0] = 0x02;
  // Each FF 01 pair written by hand here is a handle the test leaves unset. The directory 32000 is
  // 0x7D00, hence 00 7D at offset 20, and the two owners take one byte each, at 56 and 57.
  add[2] = 0xFF, add[3] = 0x01;
  add[4] = 0x10;
  add[6] = 0xFF, add[7] = 0x01;
  add[8] = 0xFF, add[9] = 0x01;
  add[10] = 0xFF, add[11] = 0x01;
  add[16] = 0xFF, add[17] = 0x01;
  add[18] = 21;
  add[20] = 0x00, add[21] = 0x7D;
  add[48] = 60;
  add[50] = 64;
  add[52] = 0x11;
  add[54] = 0xFF, add[55] = 0x01;
  add[56] = 4, add[57] = 5;
  add[58] = 0xF0, add[59] = 0x0F;
  add[60] = 0xFF, add[61] = 0x01;
  std::memcpy(&add[64], "OUT", 3);
  EXPECT_EQ(enc(a), add);
  EXPECT_EQ(dec<AddNode>(add).name, "OUT");

  DeleteNode d;
  d.setEval = 0x0F;
  d.count = 0x11;
  d.ownerUser = 1;
  d.ownerGroup = 2;
  d.access = 3;
  EXPECT_EQ(enc(d), (Bytes{0x04, 0x00, 0x0F, 0x00, 0xFF, 0x01, 0x11, 0x00, 0xFF, 0x01, 0x01, 0x02, 0x03, 0x00,
                           0xFF, 0x01, 0x00, 0x00, 0x00, 0x00}));
  ChangeNode c;
  c.setEval = 0x0F;
  c.rewrite = 1;
  c.name = "X";
  // The name starts at offset 28 and the node takes 30 bytes plus the length of the name, so "X"
  // gives 31. The rewrite flag is the 01 00 at offset 22.
  Bytes change = {0x03, 0x00, 0x0F, 0x00, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0, 0, 0, 0,
                  0,    0,    0xFF, 0x01, 0x01, 0x00, 0xFF, 0x01, 0x00, 0x00, 'X',  0x00, 0x00};
  EXPECT_EQ(enc(c), change);

  // A name that runs to the end of the room without its NUL is refused.
  Bytes cut(add.begin(), add.begin() + 67);
  AddNode n;
  // The name starts at 64, so the 67 bytes kept end with the T of "OUT", and the NUL at offset 67
  // is cut off.
  EXPECT_FALSE(AddNode::decode(cut.data(), int(cut.size()), n));
}

// The sort key packs its value type and direction into single bytes at offsets 10 and 11, giving
// 06 02. Writing either as a word would lengthen the 12-byte record.
TEST(RetrievalLayouts, SortKeyFindAndDispose) {
  SortKey k;
  k.next = 0x22;
  k.expression = 0x14;
  k.valueLength = 8;
  k.valueSize = 10;
  k.offset = 4;
  k.valueType = 6;
  k.direction = ND_SORT_DESCENDING;
  const Bytes key = {0x22, 0x00, 0x14, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x04, 0x00, 0x06, 0x02};
  EXPECT_EQ(enc(k), key);
  EXPECT_EQ(dec<SortKey>(key).direction, 2);

  FindNode f;
  f.setEval = 0x0F;
  f.count = 0x04;
  f.name = "S1";
  EXPECT_EQ(enc(f), (Bytes{0x05, 0x00, 0x0F, 0x00, 0x04, 0x00, 0xFF, 0x01, 'S', '1', 0x00, 0x00}));

  // DISPOSE reads a list of kind 241 and accepts 242.
  EXPECT_TRUE(DisposeNode::isListKind(241));
  EXPECT_TRUE(DisposeNode::isListKind(242));
  EXPECT_FALSE(DisposeNode::isListKind(240));
  DisposeNode d;
  d.list = 0x30;
  EXPECT_EQ(enc(d), (Bytes{0x3C, 0x00, 0xFF, 0x01, 0x01, 0x00, 0x30, 0x00}));

  ListStmtNode order;
  order.code = XS_ORDER;
  order.setEval = 0x0F;
  order.header = 0x06;
  order.list = 0x22;
  EXPECT_EQ(enc(order), (Bytes{0x19, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x00,
                               0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0x22, 0x00, 0, 0}));
}

// The startup node's size does not follow the length of its name: the window form takes 24 bytes,
// while the output file form takes 260 for the five characters of "vt100", which start at offset
// 4. The cursor node does grow with its name, 8 bytes plus the length.
TEST(SessionLayouts, OutputCursorAndStartupNodes) {
  OutputNode o;
  o.list = 0x14;
  o.lineEnd = 0;
  EXPECT_EQ(enc(o), (Bytes{0x11, 0x00, 0xFF, 0x01, 0x14, 0x00, 0x00, 0x00}));

  CursorNode c;
  c.code = XS_TOP;
  c.name = "S";
  EXPECT_EQ(enc(c), (Bytes{0x34, 0x00, 0xFF, 0x01, 0xFF, 0x01, 'S', 0x00, 0x00}));

  StartupNode w;
  w.code = XS_WINDOW_STARTUP;
  w.rows = 25;
  w.columns = 80;
  Bytes window(24, 0);
  window[0] = 120;
  window[2] = 0xFF, window[3] = 0x01;
  window[20] = 25;
  window[22] = 80;
  EXPECT_EQ(enc(w), window);

  StartupNode out;
  out.code = XS_OUTPUT_FILE;
  out.name = "vt100";
  Bytes start(260, 0);
  start[0] = 55;
  start[2] = 0xFF, start[3] = 0x01;
  std::memcpy(&start[4], "vt100", 5);
  EXPECT_EQ(enc(out), start);
  EXPECT_EQ(dec<StartupNode>(start).name, "vt100");
}

// Builds the head shared by the 364-byte message and the emitted node; size must reach past offset
// 105, the last byte of the flag words. The name has 19 bytes from offset 6 and the path 65 bytes
// from offset 25, each including its NUL. The values must match those in loaderCall.
Bytes handBuiltCall(size_t size) {
  Bytes b(size, 0);
  b[0] = 0xC8;  // 200
  b[2] = 0xFF, b[3] = 0x01;
  std::memcpy(&b[6], "LOADER", 6);
  std::memcpy(&b[25], "/app/loader.vak", 15);
  b[90] = 99;
  b[92] = 0xF6, b[93] = 0x7F;  // 32758
  b[94] = 17;
  b[98] = 1;
  b[100] = 2;
  b[102] = 1, b[104] = 1;
  return b;
}

CallMessage loaderCall() {
  CallMessage m;
  m.code = CM_CALL;
  m.name = "LOADER";
  m.path = "/app/loader.vak";
  m.fileNumber = 99;
  m.directory = 32758;
  m.codeNumber = 17;
  m.parenthesised = 1;
  m.argCount = 2;
  m.echoLines = 1;
  m.useCompiled = 1;
  return m;
}

TEST(CallLayouts, MessageAndEmittedCallNode) {
  CallMessage m = loaderCall();
  // The fill of 0xEE shows whether encodeMessage writes the whole message, gaps included: any byte
  // it skipped would keep 0xEE and differ from the zeros expected.
  Bytes message(CallMessage::kMessageSize, 0xEE);
  m.encodeMessage(message.data());
  EXPECT_EQ(message, handBuiltCall(364));
  CallMessage back = CallMessage::decodeMessage(message.data());
  EXPECT_EQ(back.name, "LOADER");
  EXPECT_EQ(back.path, "/app/loader.vak");
  EXPECT_EQ(back.directory, 32758);
  EXPECT_EQ(back.argCount, 2);
  EXPECT_EQ(back.useCompiled, 1);

  EXPECT_EQ(m.size(), 108);
  EXPECT_EQ(enc(m), handBuiltCall(108));

  // A path of more than 64 characters goes to offset 106 and lengthens the node.
  std::string longPath(70, 'p');
  m.path = longPath;
  Bytes node = handBuiltCall(108 + 70);
  // With a long path the short path field at offset 25 stays zero, so the 15 characters placed
  // there by handBuiltCall are cleared first. The node then has 108 + 70 = 178 bytes, with the
  // path in 106 to 175.
  std::memset(&node[25], 0, 15);
  std::memcpy(&node[106], longPath.data(), 70);
  EXPECT_EQ(enc(m), node);
  CallMessage fromNode;
  ASSERT_TRUE(CallMessage::decode(node.data(), int(node.size()), fromNode));
  EXPECT_EQ(fromNode.path, longPath);
  // A long path whose NUL lies past the node's room is refused.
  EXPECT_FALSE(CallMessage::decode(node.data(), 108 + 60, fromNode));
  // A name of more than 18 characters keeps 18 and its NUL.
  m.name = std::string(25, 'n');
  m.encodeMessage(message.data());
  EXPECT_EQ(CallMessage::decodeMessage(message.data()).name, std::string(18, 'n'));
  // Offset 24 is the last byte of the name field; the path field begins right after it, at 25, so
  // this NUL is what separates the two.
  EXPECT_EQ(message[6 + 18], 0);
}

}  // namespace

// The path starts at offset 10 and ends with a single NUL, so the record takes 11 bytes plus its
// length: 14 for "a/b". The add, change and find nodes carry one zero byte more after their names.
TEST(SetLayouts, DocumentDescriptor) {
  DocPathRecord d;
  d.next = 0x41;
  d.item = 2;
  d.directory = 3;
  d.path = "a/b";
  EXPECT_EQ(enc(d), (Bytes{0x00, 0x00, 0x00, 0x00, 0x41, 0x00, 0x02, 0x00, 0x03, 0x00, 'a', '/', 'b', 0x00}));
  DocPathRecord back;
  Bytes b = enc(d);
  // ASSERT stops the test on a refused decode, so the fields are read only from a filled record.
  // The room is exactly the 14 encoded bytes, which shows that a NUL in the very last byte is
  // enough.
  ASSERT_TRUE(DocPathRecord::decode(b.data(), int(b.size()), back));
  EXPECT_EQ(back.next, 0x41);
  EXPECT_EQ(back.item, 2);
  EXPECT_EQ(back.directory, 3);
  EXPECT_EQ(back.path, "a/b");
}
