// The aggregates and DISTINCT over hand-built nodes: a field reference over
// a record buffer whose value changes between evaluations, the aggregate
// switch at 1 (accumulate) or 0 (deliver and reset).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/stmt_context.h"
#include "interpreter/sys_vars.h"
#include "runtime/memory/tree_pool.h"

namespace {

// The record: 0 state | 1 the value (int16, or a text of 5).
constexpr int kValue = 1, kText = 5;

// Fixture that evaluates aggregate nodes over one record held in memory. A test builds a node in
// the tree pool, binds it to the record, then alternates between changing the record and
// evaluating. The running result lives with the bound node and not in the fixture, so the order of
// evaluations and mode changes decides every expected value. The aggregate mode is process-wide
// and is set to 1 before and after each test.
class AggregateTest : public ::testing::Test {
 protected:
  uint8_t record[16] = {};

  void SetUp() override {
    // The pool comes first because every node the tests build is allocated from it.
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(EVInitSysVars(), 0);
    TRCurrentContext()->errorCode = 0;
    TRCurrentContext()->group = 0;
    EVSetAggregateMode(1);
  }
  void TearDown() override { EVSetAggregateMode(1); }

  // Describes a field at offset 1 of slot 0: two bytes for an integer, five for a text. The state
  // byte at offset 0 says whether the value is null.
  static TreePoolHandle field(uint8_t type) {
    FieldRefNode f;
    f.kind = EK_FIELD;
    f.type = type;
    f.length = type == VAL_INT ? 2 : kText;
    f.recordOffset = kValue;
    f.slot = 0;
    return NDNew(f);
  }
  static TreePoolHandle aggregate(int kind, TreePoolHandle operand) {
    AggregateNode a;
    a.kind = int16_t(kind);
    a.operand = operand;
    return NDNew(a);
  }
  static TreePoolHandle distinct(TreePoolHandle operand) {
    UnaryNode u;
    u.kind = EK_DISTINCT;
    u.operand = operand;
    return NDNew(u);
  }
  // The slot table is local to this call, but the record it points to is a member of the fixture.
  // A bound node therefore sees each later setInt or setText without being bound again.
  void bind(TreePoolHandle node) {
    uint8_t *slots[1] = {record};
    ValueDescriptor d{};
    EVBindNode(node, &d, 0, slots, nullptr, 1);
  }
  void setInt(std::optional<int> v) {
    record[0] = v ? VAL_STATE_VALUE : VAL_STATE_NULL;
    BYTPut16LE(record + kValue, uint16_t(v.value_or(0)));
  }
  void setText(std::optional<std::string> v) {
    record[0] = v ? VAL_STATE_VALUE : VAL_STATE_NULL;
    // Blanks the whole field first, so "bob" is stored as "bob  " and nothing of a longer earlier
    // text remains. The text may have at most five characters.
    std::memset(record + kValue, ' ', kText);
    if (v) std::memcpy(record + kValue, v->data(), v->size());
  }
  // The value delivered: "null", a number, or a text with its type and
  // length.
  static std::string eval(TreePoolHandle node) {
    // The result may lie in this local buffer, so it is turned into a string before returning.
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(node, &v);
    if (v.state != VAL_STATE_VALUE) return "null";
    if (v.type == VAL_DOUBLE) {
      char b[32];
      std::snprintf(b, sizeof b, "%g", BYTGetDoubleLE(v.data));
      return b;
    }
    return std::string(reinterpret_cast<const char *>(v.data), size_t(v.length)) + "/" +
           std::to_string(v.type) + "/" + std::to_string(v.length);
  }
};

TEST_F(AggregateTest, NumbersUnderTheSwitch) {
  using V = std::optional<int>;
  struct Case {
    const char *name;
    int kind;
    bool distinct;
    std::vector<V> values;  // each evaluated with the switch at 1
    std::vector<std::string> delivered;
    std::vector<std::string> closing;  // two evaluations with the switch at 0
  };
  const V null;
  // Nulls are skipped: 30, null, 25 counts 1, 1, 2. An average runs along, 30 and then (30 + 40) /
  // 2 = 35. After the reset, total, count and average give 0 while max and min give null. In the
  // distinct cases equal values follow each other, so 2, 2, 3, 3 totals 2, 2, 5, 5.
  const Case cases[] = {
      {"total", EK_TOTAL, false, {30, 41, 25}, {"30", "71", "96"}, {"96", "0"}},
      {"count counts values", EK_COUNT, false, {30, null, 25}, {"1", "1", "2"}, {"2", "0"}},
      {"average", EK_AVERAGE, false, {30, 40}, {"30", "35"}, {"35", "0"}},
      {"average of nothing", EK_AVERAGE, false, {null}, {"0"}, {"0", "0"}},
      {"max", EK_MAX, false, {30, 41, 25}, {"30", "41", "41"}, {"41", "null"}},
      {"min", EK_MIN, false, {30, 41, 25}, {"30", "30", "25"}, {"25", "null"}},
      {"max of nulls", EK_MAX, false, {null, null}, {"null", "null"}, {"null", "null"}},
      {"distinct count", EK_COUNT, true, {1, 1, 2, null}, {"1", "1", "2", "2"}, {"2", "0"}},
      {"distinct total", EK_TOTAL, true, {2, 2, 3, 3}, {"2", "2", "5", "5"}, {"5", "0"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TreePoolHandle arg = field(VAL_INT);
    TreePoolHandle node = aggregate(c.kind, c.distinct ? distinct(arg) : arg);
    bind(node);
    std::vector<std::string> got;
    // The case before left the mode at 0.
    EVSetAggregateMode(1);
    for (V v : c.values) {
      setInt(v);
      got.push_back(eval(node));
    }
    EXPECT_EQ(got, c.delivered);
    got.clear();
    EVSetAggregateMode(0);
    // The record still holds the last value, but closing does not add it again: the total stays 96
    // and does not become 121. The second evaluation shows the state after the reset.
    got.push_back(eval(node));
    got.push_back(eval(node));
    EXPECT_EQ(got, c.closing);
  }
}

TEST_F(AggregateTest, CountOfAStarCountsNullRowsToo) {
  // COUNT(*) counts a one-blank constant, whatever the member holds.
  TreePoolHandle node = aggregate(EK_COUNT, NDNewConstant(EK_CONST, VAL_CHAR, " ", 1, 0));
  bind(node);
  for (int i = 0; i < 3; ++i) {
    setInt(std::nullopt);
    eval(node);
  }
  EVSetAggregateMode(0);
  EXPECT_EQ(eval(node), "3");
}

TEST_F(AggregateTest, MaxOfATextKeepsItsTypeAndLength) {
  for (uint8_t type : {uint8_t(VAL_CHAR), uint8_t(VAL_ALPHA)}) {
    TreePoolHandle node = aggregate(EK_MAX, field(type));
    bind(node);
    // The largest value is in the middle, so neither the first nor the last can pass for it. By
    // bytes "C" sorts before "b" and bob wins; without case, Cid does.
    for (const char *t : {"bob", "Cid", "ann"}) {
      setText(std::string(t));
      eval(node);
    }
    std::string expected = type == VAL_ALPHA ? "Cid  " : "bob  ";  // alpha compares without case
    // Still in mode 1, so this evaluates "ann" once more, which cannot change the maximum.
    EXPECT_EQ(eval(node), expected + "/" + std::to_string(type) + "/5");
  }
}

TEST_F(AggregateTest, DistinctForgetsItsValueWhenTheGroupCloses) {
  TreePoolHandle node = aggregate(EK_COUNT, distinct(field(VAL_INT)));
  bind(node);
  setInt(7);
  eval(node);
  // Closing the group must clear both the count and the value DISTINCT remembers. Otherwise the 7
  // below would pass for a repeat and the count would not reach 1.
  EVSetAggregateMode(0);
  EXPECT_EQ(eval(node), "1");
  // A new group sees 7 again as a new value.
  EVSetAggregateMode(1);
  setInt(7);
  EXPECT_EQ(eval(node), "1");
}

TEST_F(AggregateTest, BindingAgainStartsAfresh) {
  TreePoolHandle node = aggregate(EK_TOTAL, field(VAL_INT));
  bind(node);
  setInt(5);
  eval(node);
  // Taken after the first binding. An unchanged front shows that binding again reuses the node's
  // storage.
  TreePoolHandle front = TRGetFront(1);
  bind(node);
  EXPECT_EQ(TRGetFront(1), front);
  setInt(2);
  // The earlier 5 is gone; a total carried over would give 7.
  EXPECT_EQ(eval(node), "2");
}

}  // namespace
