// The bounded stack: capacity from the stack depth, push, pop from the top
// and from a depth, search by code and name, and freeing with the errors for
// entries left open.
#include <gtest/gtest.h>

#include <string>

#include "runtime/memory/bounded_stack.h"
#include "raise_capture.h"

namespace {

// Gives each test an empty stack for three entries. The size is set before the stack is made
// because the capacity is fixed at that moment, and it is put back to 40 afterwards since it is
// shared by all stacks.
class BoundedStackTest : public RaiseCapture {
 protected:
  BoundedStack *stack = nullptr;
  void SetUp() override {
    RaiseCapture::SetUp();
    RTSStackSetSize(3);
    ASSERT_EQ(RTSStackNew(&stack), 0);
  }
  void TearDown() override {
    // Both codes are 0, so entries a test left on the stack are freed without raising anything.
    RTSStackFree(&stack, 0, 0);
    RTSStackSetSize(40);
    RaiseCapture::TearDown();
  }
};

TEST_F(BoundedStackTest, FullAndEmpty) {
  int16_t code = 0;
  uint32_t value = 0;
  // Depth -1 means the top entry. An empty stack gives 9111 for a pop as well as for a search.
  EXPECT_EQ(RTSStackPop(stack, -1, &code, &value), 9111);
  EXPECT_EQ(RTSStackFind(stack, 5, nullptr, &value, nullptr), 9111);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(RTSStackPush(stack, int16_t(i), uint32_t(i * 10), nullptr), 0);
  EXPECT_EQ(RTSStackPush(stack, 9, 9, "x"), 9110);
  // The refused push changed nothing, so the pop below returns the third entry, code 2 with value
  // 2 * 10 = 20.
  EXPECT_EQ(stack->top, 3);
  EXPECT_EQ(RTSStackPop(stack, -1, &code, &value), 0);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(value, 20u);
  EXPECT_EQ(lastCode(), 0);  // results only; the callers raise
}

// Depth counts from the bottom: "outer" is at 0 and "Inner" at 2. Code 5 alone stops at 2, and
// adding the name carries the search down to 0.
TEST_F(BoundedStackTest, FindSearchesFromTheTop) {
  RTSStackPush(stack, 5, 100, "outer");
  RTSStackPush(stack, 7, 200, nullptr);
  RTSStackPush(stack, 5, 300, "Inner");
  uint32_t value = 0;
  int depth = -1;
  EXPECT_EQ(RTSStackFind(stack, 5, nullptr, &value, &depth), 0);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(value, 300u);
  EXPECT_EQ(RTSStackFind(stack, 5, "OUTER", &value, &depth), 0);  // name without regard to case
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(value, 100u);
  EXPECT_EQ(RTSStackFind(stack, 7, "any", &value, &depth), 9113);  // a name never matches no text
  EXPECT_EQ(RTSStackFind(stack, 8, nullptr, &value, &depth), 9113);
}

TEST_F(BoundedStackTest, Code19AlsoFindsCode147) {
  RTSStackPush(stack, 147, 55, "lbl");
  // An entry with another code lies on top, so the search for 19 has to pass it before it finds
  // 147 at depth 0.
  RTSStackPush(stack, 3, 1, nullptr);
  uint32_t value = 0;
  int depth = -1;
  EXPECT_EQ(RTSStackFind(stack, 19, nullptr, &value, &depth), 0);
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(value, 55u);
  EXPECT_EQ(RTSStackFind(stack, 147, nullptr, &value, &depth), 0);
  EXPECT_EQ(RTSStackFind(stack, 20, nullptr, &value, &depth), 9113);
}

TEST_F(BoundedStackTest, PopAtADepth) {
  RTSStackPush(stack, 1, 10, "a");
  RTSStackPush(stack, 2, 20, "b");
  RTSStackPush(stack, 3, 30, "c");
  int16_t code = 0;
  uint32_t value = 0;
  EXPECT_EQ(RTSStackPop(stack, 3, &code, &value), 9112);  // no entry there
  // Only -1 stands for the top; other negative depths are refused and leave all three entries in
  // place.
  EXPECT_EQ(RTSStackPop(stack, -2, &code, &value), 9112);
  EXPECT_EQ(stack->top, 3);
  EXPECT_EQ(RTSStackPop(stack, 0, &code, &value), 0);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(value, 10u);
  // Taking out the bottom entry moves those above it down by one, with code and text together, so
  // no gap is left.
  ASSERT_EQ(stack->top, 2);
  EXPECT_EQ(stack->entries[0]->code, 2);
  EXPECT_STREQ(stack->entries[0]->text, "b");
  EXPECT_EQ(stack->entries[1]->code, 3);
  EXPECT_STREQ(stack->entries[1]->text, "c");
  // The freed entry is reused by the next push.
  EXPECT_EQ(RTSStackPush(stack, 4, 40, "d"), 0);
  EXPECT_EQ(RTSStackPop(stack, -1, &code, &value), 0);
  EXPECT_EQ(code, 4);
}

TEST_F(BoundedStackTest, FreeRaisesForAStackLeftOpen) {
  RTSStackPush(stack, 1, 0, "first");
  RTSStackPush(stack, 1, 0, "second");
  EXPECT_EQ(RTSStackFree(&stack, 9129, 9133), 9129);
  EXPECT_EQ(stack, nullptr);
  EXPECT_EQ(raisedCount(), 3);  // 9129 once, 9133 for each entry
  EXPECT_EQ(lastCode(), 9133);
  // The last message names the top entry, so the entries are raised from the bottom up.
  EXPECT_STREQ(ERRLastMessage(), "GOTO waits for label second");

  clearOutcome();
  ASSERT_EQ(RTSStackNew(&stack), 0);
  EXPECT_EQ(RTSStackFree(&stack, 9129, 9133), 0);  // empty: nothing raised
  EXPECT_EQ(raisedCount(), 0);

  ASSERT_EQ(RTSStackNew(&stack), 0);
  RTSStackPush(stack, 1, 0, nullptr);
  // With 0 as the first code the result is 0 and no error is raised for the stack as a whole, but
  // the one open entry still raises 9133.
  EXPECT_EQ(RTSStackFree(&stack, 0, 9133), 0);
  EXPECT_EQ(raisedCount(), 1);
  EXPECT_EQ(RTSStackFree(&stack, 9129, 9133), 0);  // no stack
}

TEST_F(BoundedStackTest, CapacityIsTheDepthWhenTheStackWasMade) {
  RTSStackPush(stack, 1, 0, "kept");
  RTSStackSetSize(0);
  ASSERT_EQ(RTSStackNew(&stack), 0);  // frees the old stack and its entry
  EXPECT_EQ(stack->top, 0);
  // A depth of 0 makes a stack that is full from the start, so even the first push is refused.
  EXPECT_EQ(RTSStackPush(stack, 1, 0, nullptr), 9110);
  RTSStackSetSize(5000);
  // The depth is limited to 1000, so 5000 is not kept.
  EXPECT_EQ(RTSStackSize(), 1000);
  RTSStackSetSize(2);
  // Starts as null because RTSStackNew frees the stack its argument points to.
  BoundedStack *other = nullptr;
  ASSERT_EQ(RTSStackNew(&other), 0);
  EXPECT_EQ(RTSStackPush(other, 1, 0, nullptr), 0);
  EXPECT_EQ(RTSStackPush(other, 1, 0, nullptr), 0);
  EXPECT_EQ(RTSStackPush(other, 1, 0, nullptr), 9110);
  // TearDown frees only the fixture's stack, so this one is freed here.
  RTSStackFree(&other, 0, 0);
}

}  // namespace
