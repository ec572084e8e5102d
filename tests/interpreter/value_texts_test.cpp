// Code 43 on hand-built nodes: each element of an array variable found at
// the stride of its element length (12 for lengths 8 and 9, 8 for 7), a
// date as its 8 characters, trailing blanks cut, and null texts for null
// values and for occurrences outside the variable.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "interpreter/event_vars.h"
#include "set_fixture.h"
#include "interpreter/value_texts.h"
#include "variable_refs.h"

namespace {

class ValueTextsTest : public xs_fixture::SetTest {
 protected:
  void SetUp() override {
    SetTest::SetUp();
  }
  // An array variable of the session directory with `count` elements.
  static TreePoolHandle array(int32_t id, uint8_t type, int16_t length, int16_t count) {
    return variableRef((2 << 16) | id, type, length, count);
  }
  // Element 0's state byte, the storage made by a first evaluation.
  static uint8_t *firstElement(TreePoolHandle variable) {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    EVEvalNode(variable, &v);
    return v.data ? v.data - 1 : nullptr;
  }
  // The texts of code 43 over {variable, occurrence} items: "<null>" for
  // a null text.
  static std::vector<std::string> texts(const std::vector<std::pair<TreePoolHandle, int16_t>> &items) {
    TreePoolHandle list = TR_NULL_HANDLE;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
      uint8_t item[6];
      BYTPut16LE(item, it->first);
      BYTPut16LE(item + 2, uint16_t(it->second));
      BYTPut16LE(item + 4, list);
      list = TRAllocCopy(item, 6);
    }
    uint8_t node[6];
    BYTPut16LE(node, 43);
    BYTPut16LE(node + 2, TR_NULL_HANDLE);
    BYTPut16LE(node + 4, list);
    TreePoolHandle out = 0;
    XSExec(TRAllocCopy(node, 6), &out);
    std::vector<std::string> got;
    for (TreePoolHandle at = out; at != TR_NULL_HANDLE && got.size() <= items.size();) {
      const uint8_t *n = NDPeek(at, XS_TEXT_NODE_BYTES);
      if (!n) break;
      int16_t length = int16_t(BYTGet16LE(n));
      const uint8_t *t = NDPeek(BYTGetU16LE(n + 2), length + 2);
      if (!t) break;
      if (t[0] == VAL_STATE_NULL) {
        got.push_back(length == 0 ? "<null>" : "<null with a length>");
      } else {
        EXPECT_EQ(t[0], VAL_STATE_VALUE);
        EXPECT_EQ(t[1 + length], 0) << "the text ends with a NUL";
        got.emplace_back(reinterpret_cast<const char *>(t + 1), size_t(length));
      }
      at = BYTGetU16LE(n + 4);
    }
    return got;
  }
};

TEST_F(ValueTextsTest, ElementsLieAtTheStrideOfTheirLength) {
  struct Case {
    int16_t length;
    int stride;
  } cases[] = {{8, 12}, {9, 12}, {7, 8}};
  int32_t id = 10;
  for (const Case &c : cases) {
    TreePoolHandle v = array(id++, VAL_CHAR, c.length, 3);
    uint8_t *first = firstElement(v);
    ASSERT_NE(first, nullptr);
    const char *values[] = {"ab", "cde", "f"};
    for (int i = 0; i < 3; ++i) {
      // Element i as the Part places it: i strides on from element 0.
      uint8_t *e = first + i * c.stride;
      e[0] = VAL_STATE_VALUE;
      std::memset(e + 1, ' ', size_t(c.length));
      std::memcpy(e + 1, values[i], std::strlen(values[i]));
    }
    EXPECT_EQ(texts({{v, 0}, {v, 1}, {v, 2}}), (std::vector<std::string>{"ab", "cde", "f"})) << c.length;
  }
}

TEST_F(ValueTextsTest, DatesNullsAndOccurrencesOutsideTheVariable) {
  TreePoolHandle date = array(20, VAL_DATE, 8, 1);
  XSSetVariableFromText(date, "20200229");
  TreePoolHandle text = array(21, VAL_CHAR, 10, 2);
  XSSetVariableFromText(text, "  x y    ");
  // Element 1 of the text stays null.
  EXPECT_EQ(texts({{date, 0}, {text, 0}, {text, 1}, {text, 2}, {text, -1}, {date, 1}}),
            (std::vector<std::string>{"20200229", "  x y", "<null>", "<null>", "<null>", "<null>"}));
  // A blank text is an empty one, not a null.
  XSSetVariableFromText(text, " ");
  uint8_t *first = firstElement(text);
  ASSERT_NE(first, nullptr);
  first[0] = VAL_STATE_VALUE;
  std::memset(first + 1, ' ', 10);
  EXPECT_EQ(texts({{text, 0}}), std::vector<std::string>{""});
  EXPECT_TRUE(texts({}).empty());
}

}  // namespace
