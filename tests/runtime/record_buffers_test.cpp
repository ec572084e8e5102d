// The record-buffer chain: node sizes from the session limits, a buffer's
// state byte, linking and unlinking nodes, and which buffers a node frees.
#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/memory/allocator.h"
#include "runtime/memory/record_buffers.h"

namespace {

class RecordBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    UTBufSetLimits(3, 10);
    ASSERT_EQ(UTBufInit(), 0);
  }
  void TearDown() override {
    while (UTBufChain() != nullptr) UTBufNodeFree(UTBufChain(), nullptr, nullptr);
    UTBufSetLimits(20, 256);
  }
};

TEST_F(RecordBuffers, FirstNodeHasTheSessionSlotCount) {
  RecordBufferNode *first = UTBufChain();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->slots, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first->buffers[i], nullptr);
    EXPECT_EQ(first->owned[i], 0);
  }
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(first->previous, nullptr);
  EXPECT_EQ(first->extra, nullptr);
}

TEST_F(RecordBuffers, BufferStartsWithTheNullState) {
  void *buffer = nullptr;
  ASSERT_EQ(UTBufAlloc(&buffer), 0);
  auto *p = static_cast<uint8_t *>(buffer);
  EXPECT_EQ(p[-1], 2);  // the state byte before the address given
  for (int i = 0; i < 10 + 3; ++i) EXPECT_EQ(p[i], 0) << i;  // the rest of the 14 bytes
  UTBufChain()->buffers[0] = buffer;
  UTBufChain()->owned[0] = 1;
}

TEST_F(RecordBuffers, NodesLinkAndUnlink) {
  RecordBufferNode *a = UTBufChain();
  RecordBufferNode *c = nullptr, *b = nullptr;
  ASSERT_EQ(UTBufNodeNew(a, &c), 0);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);
  ASSERT_EQ(UTBufNodeNew(a, &b), 0);  // between a and c
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->previous, b);
  EXPECT_EQ(b->previous, a);

  b->extra = MEMAlloc(32);
  RecordBufferNode *next = nullptr, *previous = nullptr;
  EXPECT_EQ(UTBufNodeFree(b, &next, &previous), 0);
  EXPECT_EQ(next, c);
  EXPECT_EQ(previous, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(c->previous, a);

  UTBufNodeFree(a, &next, &previous);  // the first node: the chain starts at c
  EXPECT_EQ(next, c);
  EXPECT_EQ(previous, nullptr);
  EXPECT_EQ(UTBufChain(), c);
  EXPECT_EQ(c->previous, nullptr);
}

TEST_F(RecordBuffers, ClearFreesOnlyOwnedBuffers) {
  RecordBufferNode *node = UTBufChain();
  uint8_t foreign[16] = {7};
  void *own = nullptr;
  ASSERT_EQ(UTBufAlloc(&own), 0);
  node->buffers[0] = own;
  node->owned[0] = 1;
  node->buffers[1] = foreign + 1;  // refers to a value that lives elsewhere
  node->owned[1] = 2;
  EXPECT_EQ(UTBufNodeClear(node), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(node->buffers[i], nullptr);
    EXPECT_EQ(node->owned[i], 0);
  }
  EXPECT_EQ(foreign[0], 7);  // the leak checker sees whether the owned one was freed
}

TEST(RecordBufferLimits, ZeroSlotsAndInitAgain) {
  UTBufSetLimits(0, 0);
  ASSERT_EQ(UTBufInit(), 0);
  EXPECT_EQ(UTBufChain()->slots, 0);
  EXPECT_EQ(UTBufNodeClear(UTBufChain()), 0);
  void *b = nullptr;
  ASSERT_EQ(UTBufAlloc(&b), 0);
  EXPECT_EQ(static_cast<uint8_t *>(b)[-1], 2);
  MEMFree(static_cast<uint8_t *>(b) - 1);
  UTBufSetLimits(2, 8);
  ASSERT_EQ(UTBufInit(), 0);  // the earlier chain is freed
  EXPECT_EQ(UTBufChain()->slots, 2);
  UTBufNodeFree(UTBufChain(), nullptr, nullptr);
  EXPECT_EQ(UTBufChain(), nullptr);
  UTBufSetLimits(20, 256);
}

}  // namespace
