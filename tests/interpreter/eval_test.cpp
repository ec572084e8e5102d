// The evaluator and the binder over hand-built expression nodes: display
// lengths, $tocharacter's bound length, system variables, binding of field
// references to record buffers (again with other buffers, other set
// contexts, the field rights of the session), result buffers the pool
// could not allocate, the operand hook of SET SEQUENCENUMBER, and decoded
// nodes read again when their handles come to name other nodes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <memory>
#include <tuple>
#include <vector>

#include "../storage/storage_fixture.h"
#include "runtime/values/bytes.h"
#include "compiler/builders/output_columns.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/column_nodes.h"
#include "interpreter/output/line_layout.h"
#include "interpreter/output_settings.h"
#include "runtime/start/runtime_hooks.h"
#include "storage/records/sequence_file.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"
#include "variable_refs.h"

namespace {

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
    TRCurrentContext()->errorCode = 0;
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
  }

  static TreePoolHandle text(const std::string &t, uint8_t type = VAL_CHAR) {
    return NDNewConstant(EK_CONST, type, t.data(), int16_t(t.size()), 0);
  }
  static TreePoolHandle number(double x, int16_t decimals = 0) {
    uint8_t b[8];
    BYTPutDoubleLE(b, x);
    return NDNewConstant(EK_CONST, VAL_DOUBLE, b, 8, decimals);
  }
  static TreePoolHandle binary(int kind, TreePoolHandle a, TreePoolHandle b) {
    BinaryNode n;
    n.kind = int16_t(kind);
    n.left = a;
    n.right = b;
    return NDNew(n);
  }
  static TreePoolHandle sysVar(int id, uint8_t type, int16_t length) { return variableRef(id, type, length); }
  // The value as text of its display length.
  static std::string shown(TreePoolHandle node) {
    ValueDescriptor d{};
    EVBindNode(node, &d, 0, nullptr, nullptr, 0);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(node, &v);
    if (v.state != VAL_STATE_VALUE) return "<null>";
    int16_t n = 0;
    const uint8_t *t = nullptr;
    uint8_t conv[32];
    EVTextOf(&v, &n, &t, conv);
    return std::string(reinterpret_cast<const char *>(t), size_t(n));
  }
};

TEST_F(EvalTest, DisplayLengthByType) {
  struct Case {
    uint8_t type;
    int16_t length;
    int16_t shown;
  };
  const Case cases[] = {{VAL_CHAR, 7, 7},     {VAL_NUMTEXT, 5, 5},  {VAL_ALPHA, 4, 4},   {VAL_VARCHAR, 9, 9},
                        {VAL_VASTINT, 8, 17}, {VAL_DOUBLE, 8, 17},  {VAL_INT, 2, 8},     {VAL_DATE, 8, 8},
                        {VAL_LONGINT, 4, 12}, {VAL_OBJECT, 256, 12}, {VAL_PACKED, 6, 0}};
  for (const Case &c : cases) {
    ValueDescriptor d{c.type, VAL_STATE_VALUE, 0, c.length, nullptr};
    EXPECT_EQ(EVDisplayLength(&d), c.shown) << int(c.type);
  }
}

TEST_F(EvalTest, SuppliedSystemVariables) {
  EXPECT_EQ(shown(sysVar(104, VAL_ALPHA, 1)), "1");
  EXPECT_EQ(shown(sysVar(105, VAL_ALPHA, 1)), "0");
  EXPECT_EQ(shown(sysVar(125, VAL_LONGINT, 4)), "           3");
  EXPECT_EQ(shown(sysVar(133, VAL_ALPHA, 1)), "0");
  EXPECT_EQ(TRCurrentContext()->errorCode, 0);
}

// A field reference of set context 0: char of length 3 at offset 2 of its
// record, slot 1; rights word and owner as given.
TreePoolHandle fieldNode(int16_t slot = 1, int16_t rights = 0x15, uint8_t ownerUser = 1, uint8_t ownerGroup = 2) {
  FieldRefNode f;
  f.kind = EK_FIELD;
  f.type = VAL_CHAR;
  f.length = 3;
  f.recordOffset = 2;
  f.slot = slot;
  f.accessWord = rights;
  f.reserved = int16_t(ownerUser | ownerGroup << 8);
  return NDNew(f);
}

// A record buffer whose field at offset 2 holds the text (state byte at 1).
std::string record(const std::string &text) { return std::string("\0\1", 2) + text; }

TEST_F(EvalTest, ToCharacterLengthIsFixedWhenBound) {
  struct Case {
    TreePoolHandle length;
    std::string shown;
  };
  const Case cases[] = {
      {number(5), "   42"},
      {number(-1), std::string(15, ' ') + "42"},
      {NDNewConstant(EK_NULL, VAL_DOUBLE, nullptr, 0, 0), "<null>"},
  };
  for (const Case &c : cases) EXPECT_EQ(shown(binary(EK_TOCHARACTER, number(42), c.length)), c.shown);
  // Above 32763 the length is 32763; the pool has no page that large, so
  // the buffer stays missing and the value is null, never written.
  TreePoolHandle wide = binary(EK_TOCHARACTER, text("x"), number(40000));
  ValueDescriptor d{};
  EVBindNode(wide, &d, 0, nullptr, nullptr, 0);
  EXPECT_EQ(d.length, EV_TEXT_MAX);
  EXPECT_EQ(d.type, VAL_CHAR);
  EXPECT_NE(TRCurrentContext()->errorCode, 0);
  EXPECT_EQ(NDWord(wide, BinaryNode::kResult), int16_t(TR_NULL_HANDLE));
  EXPECT_EQ(shown(wide), "<null>");
}

TEST_F(EvalTest, BindingAgainMovesFieldsAndAllocatesNothingNew) {
  std::string a = record("abc"), b = record("xyz");
  uint8_t *slotsA[6] = {nullptr, reinterpret_cast<uint8_t *>(a.data()), nullptr, nullptr, nullptr,
                        reinterpret_cast<uint8_t *>(a.data())};
  uint8_t *slotsB[2] = {nullptr, reinterpret_cast<uint8_t *>(b.data())};
  TreePoolHandle field = fieldNode();
  TreePoolHandle other = fieldNode(25);  // set context 1
  TreePoolHandle node = binary(EK_TOCHARACTER, field, number(4));
  ValueDescriptor d{};
  uint8_t marks[2] = {0, 0};
  EVBindNode(node, &d, 0, slotsA, marks, 2);
  EVBindNode(other, &d, 1, slotsA, nullptr, 6);
  EXPECT_EQ(marks[1], 1);
  TreePoolHandle buffer = TreePoolHandle(NDWord(node, BinaryNode::kResult));
  TreePoolHandle front = TRGetFront(1);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  auto value = [&](TreePoolHandle n) {
    v.data = scratch;
    EVEvalNode(n, &v);
    return std::string(reinterpret_cast<const char *>(v.data), size_t(v.length));
  };
  EXPECT_EQ(value(node), "abc ");
  EVBindNode(node, &d, 0, slotsB, nullptr, 2);
  EVBindNode(other, &d, 0, slotsB, nullptr, 2);  // outside the slots of context 0
  EXPECT_EQ(value(node), "xyz ");
  EXPECT_EQ(value(other), "abc");
  EXPECT_EQ(NDWord(node, BinaryNode::kResult), int16_t(buffer));
  EXPECT_EQ(TRGetFront(1), front);
}

// The evaluator keeps what it decoded of a node while the pool's generation
// stays: a handle used again after the statement reset, in another pool made
// current, or a node rewritten in place must give the new node's answer.
TEST_F(EvalTest, ADecodedNodeIsReadAgainWhenItsHandleNamesAnotherNode) {
  auto truth = [](TreePoolHandle n) {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(n, &v);
    return EVTruth(&v);
  };
  // top(x1 first y1, NOT (x2 second y2)), its nodes made in this order.
  auto tree = [](int top, int first, double x1, double y1, int second, double x2, double y2) {
    TreePoolHandle a = number(x1);
    TreePoolHandle b = number(y1);
    TreePoolHandle left = binary(first, a, b);
    TreePoolHandle c = number(x2);
    TreePoolHandle d = number(y2);
    TreePoolHandle operand = binary(second, c, d);
    TreePoolHandle right = NDNew(UnaryNode{EK_NOT, operand});
    return binary(top, left, right);
  };
  // 1 < 2 AND NOT 2 < 1: each node decoded on the first evaluation.
  TRResetFronts();
  TreePoolHandle first = tree(EK_AND, EK_LESS, 1, 2, EK_LESS, 2, 1);
  EXPECT_EQ(truth(first), 1);
  EXPECT_EQ(truth(first), 1);
  // The same handles, other nodes: 1 > 2 OR NOT 1 < 2.
  TRResetFronts();
  TreePoolHandle again = tree(EK_OR, EK_GREATER, 1, 2, EK_LESS, 1, 2);
  ASSERT_EQ(again, first);
  EXPECT_EQ(truth(again), 0);
  // A kind rewritten in place: 1 < 2 becomes 1 >= 2.
  TreePoolHandle inside = TreePoolHandle(NDWord(TreePoolHandle(NDWord(again, BinaryNode::kRight)), UnaryNode::kOperand));
  BYTPut16LE(NDPeek(inside, 2), uint16_t(EK_GREATER_EQUAL));
  EXPECT_EQ(truth(again), 1);
  // Another pool made current holds its own nodes at those handles; the
  // first pool's nodes answer again once it is back.
  TreePoolSnapshot *saved = TRSaveTreePool();
  ASSERT_NE(saved, nullptr);
  TreePoolHandle inner = tree(EK_AND, EK_GREATER, 1, 2, EK_LESS, 2, 1);
  ASSERT_EQ(inner, first);
  EXPECT_EQ(truth(inner), 0);
  ASSERT_EQ(TRPushPool(saved), 0);
  EXPECT_EQ(truth(first), 1);
  TRPopPool();
  EXPECT_EQ(truth(inner), 0);
  TRFreeSnapshot(saved);
}

TEST_F(EvalTest, AFieldTheUserMayNotReadIsNull) {
  std::string a = record("abc");
  uint8_t *slots[2] = {nullptr, reinterpret_cast<uint8_t *>(a.data())};
  struct Case {
    uint8_t user, group;
    int16_t rights;
    bool readable;
  };
  const Case cases[] = {
      {5, 3, 0x01, false},  // others may not read
      {5, 3, 0x10, true},   // others may
      {5, 2, 0x04, true},   // the owner group may
      {1, 3, 0x01, true},   // the owner may
      {5, 0, 0x00, true},   // group 0 is never refused
  };
  for (const Case &c : cases) {
    TRCurrentContext()->user = c.user;
    TRCurrentContext()->group = c.group;
    TreePoolHandle f = fieldNode(1, c.rights);
    ValueDescriptor d{};
    EVBindNode(f, &d, 0, slots, nullptr, 2);
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(f, &v);
    EXPECT_EQ(v.state == VAL_STATE_VALUE, c.readable) << int(c.rights) << " " << int(c.group);
  }
}

TEST_F(EvalTest, AResultSlotWithoutBufferIsNeverWrittenThrough) {
  // Never bound: the slot still holds 511.
  TreePoolHandle node = binary(EK_TOCHARACTER, number(42), number(5));
  alignas(8) uint8_t scratch[EV_SCRATCH] = {};
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(node, &v);
  EXPECT_EQ(v.state, VAL_STATE_NULL);
  EXPECT_EQ(NDWord(node, BinaryNode::kResult), int16_t(TR_NULL_HANDLE));
}

class LineTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    XSSettingsDefaults();
  }
  // A chain of columns over the expressions with widths and headings.
  static TreePoolHandle columns(const std::vector<std::tuple<TreePoolHandle, int16_t, std::string>> &list) {
    TreePoolHandle next = TR_NULL_HANDLE;
    for (size_t i = list.size(); i-- > 0;) {
      OutputColumn c;
      c.expression = std::get<0>(list[i]);
      c.width = std::get<1>(list[i]);
      const std::string &h = std::get<2>(list[i]);
      if (!h.empty()) {
        c.heading = TRAllocCopy(h.data(), int32_t(h.size()));
        c.headingLength = int16_t(h.size());
      }
      c.next = next;
      next = NDNew(c);
    }
    return next;
  }
  static std::string dataLine(TreePoolHandle chain, int format, int spacing = 1) {
    int length = 0;
    int16_t *info = nullptr;
    char *line = XSLineLayout(chain, 0, spacing, &length, format, &info);
    if (!line) return "<none>";
    XSDataLine(chain, line, length, format, 0, info);
    return line;
  }
};

TEST_F(LineTest, FixedColumnsWithHeadings) {
  TreePoolHandle chain = columns({{text("abcde"), 5, "T"}, {number(7), 3, "N"}});
  int length = 0;
  char *heading = XSHeadingLine(chain, 1, 1, &length, XS_FORMAT_FIXED);
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::string(heading), "T       N\n");
  EXPECT_EQ(dataLine(chain, XS_FORMAT_FIXED), "abcde   7\n");
}

TEST_F(LineTest, ANullInANumberColumnIsTheNullTextRightAligned) {
  OutputSettings &s = XSSettings();
  s.nullText[0] = '-';
  s.nullTextLength = 1;
  TreePoolHandle chain = columns({{NDNewConstant(EK_NULL, VAL_DOUBLE, nullptr, 0, 0), 4, ""}});
  EXPECT_EQ(dataLine(chain, XS_FORMAT_FIXED), "   -\n");
}

TEST_F(LineTest, DelimitedValues) {
  TreePoolHandle chain = columns({{text("ab "), -1, ""}, {number(12), -1, ""}});
  EXPECT_EQ(dataLine(chain, XS_FORMAT_DELIMITED), "\"ab\",12\n");
  TreePoolHandle nulls = columns({{NDNewConstant(EK_NULL, VAL_CHAR, nullptr, 0, 0), -1, ""}, {text("x"), -1, ""}});
  EXPECT_EQ(dataLine(nulls, XS_FORMAT_DELIMITED), "\"\",\"x\"\n");
}

TEST_F(LineTest, LineFeedsOfAValueBecomeTheReplacementText) {
  OutputSettings &s = XSSettings();
  std::strcpy(s.lineFeedText, "\\n");
  s.lineFeedLength = 2;
  TreePoolHandle chain = columns({{text("a\nb"), 6, ""}, {text("c"), 1, ""}});
  EXPECT_EQ(dataLine(chain, XS_FORMAT_FIXED), "a\\nb   c\n");
  EXPECT_EQ(dataLine(columns({{text("a\nb\n"), -1, ""}}), XS_FORMAT_DELIMITED), "\"a\\nb\\n\"\n");
  // Cut at the column's width.
  EXPECT_EQ(dataLine(columns({{text("\n\n\n"), 3, ""}}), XS_FORMAT_FIXED), "\\n\\\n");
  char out[8];
  EXPECT_EQ(XSExpandLineFeeds("x\ny", 3, out, 8), 4);
  EXPECT_EQ(std::string(out, 4), "x\\ny");
  EXPECT_EQ(XSExpandLineFeeds("x\ny", 3, out, 3), 3);
}

// SET SEQUENCENUMBER's operand goes through the evaluator.
class SequenceOperandTest : public StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    start();
    ASSERT_EQ(TRInitPool(), 0);
    EVInstallHooks();
    inDb = std::make_unique<ScopedChdir>(db.path());
    ASSERT_EQ(SEQOpen(), 0);
  }
  void TearDown() override {
    SEQClose();
    inDb.reset();
    StorageTest::TearDown();
  }
  std::unique_ptr<ScopedChdir> inDb;
};

TEST_F(SequenceOperandTest, Code134WritesTheEvaluatedValue) {
  uint8_t b[8];
  BYTPutDoubleLE(b, 41);
  TreePoolHandle operand = NDNewConstant(EK_CONST, VAL_DOUBLE, b, 8, 0);
  std::vector<int16_t> node = {134, int16_t(TR_NULL_HANDLE), 3, int16_t(operand)};
  TreePoolHandle h = TRAllocCopy(node.data(), int32_t(node.size() * 2));
  TreePoolHandle out;
  XSExec(h, &out);
  EXPECT_EQ(lastRaised(), 0);
  double value = 0;
  ASSERT_EQ(SEQAccess(SEQ_NEXT, 3, &value), 1);
  EXPECT_EQ(value, 41);
}

}  // namespace
