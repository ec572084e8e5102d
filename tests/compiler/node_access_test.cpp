// Bounds-checked access to nodes: a node is read and written only when it
// lies inside the page of its handle; every other handle is reported as a
// bad handle (5010 for the null handle, 5013 for the others), never read.
#include <gtest/gtest.h>

#include <cstring>

#include "node_fixture.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

using NodeAccessTest = NodeTest;

TEST_F(NodeAccessTest, NewNodeReadsBackThroughThePool) {
  FieldRefNode f;
  f.type = 4;
  f.length = 2;
  f.slot = 23;
  f.objectId = 77;
  TreePoolHandle h = NDNew(f);
  ASSERT_NE(h, TR_NULL_HANDLE);
  EXPECT_EQ(bytesAt(h, 40), encoded(f));
  FieldRefNode back;
  ASSERT_EQ(NDLoad(h, back), 0);
  EXPECT_EQ(back.slot, 23);
  EXPECT_EQ(back.objectId, 77);
  back.slot = 45;
  ASSERT_EQ(NDStore(h, back), 0);
  EXPECT_EQ(NDWord(h, FieldRefNode::kSlot), 45);
  EXPECT_EQ(lastCode(), 0);
}

TEST_F(NodeAccessTest, BadHandlesAreReportedNotRead) {
  // Page 0 nearly full, then a 6000-byte object on a page of its own size.
  TRAllocCopy(nullptr, 4040);                       // page 0 up to byte 4064
  TreePoolHandle big = TRAllocCopy(nullptr, 6000);  // page 1, 6008 bytes
  ASSERT_EQ(TRHandlePage(big), 1);
  struct Case {
    const char *what;
    TreePoolHandle handle;
    int16_t code;
  } cases[] = {
      {"null handle", TR_NULL_HANDLE, 5010},
      {"offset part 511", TreePoolHandle((3 << 9) | 511), 5013},
      {"inside the StmtContext", 1, 5013},
      {"absent page", TRMakeHandle(40, 8), 5013},
      {"last place of page 0", TRMakeHandle(0, 4080), 5013},
      {"inside a page's size word", TreePoolHandle(1 << 9), 5013},
  };
  for (const Case &c : cases) {
    clearOutcome();
    FieldRefNode f;
    EXPECT_EQ(NDLoad(c.handle, f), c.code) << c.what;
    EXPECT_EQ(lastCode(), c.code) << c.what;
    EXPECT_EQ(NDPeek(c.handle, 40), nullptr) << c.what;
    clearOutcome();
    EXPECT_EQ(NDStore(c.handle, f), c.code) << c.what;
    EXPECT_EQ(lastCode(), c.code) << c.what;
  }
  // The large page holds its object to its end.
  EXPECT_EQ(NDRoom(big), 6000);
  EXPECT_NE(NDPeek(big, 6000), nullptr);
  EXPECT_EQ(NDPeek(big, 6001), nullptr);
}

TEST_F(NodeAccessTest, VariablePartReachingPastThePageIsReported) {
  // An n-ary node in the last 8 bytes of page 0 whose count asks for more.
  TreePoolHandle h = TRMakeHandle(0, 4080);
  uint8_t *p = static_cast<uint8_t *>(TRHandleToPtr(h));
  const uint8_t nary[8] = {0xF1, 0x00, 0x01, 0x00, 0xFF, 0x01, 0x14, 0x00};  // one argument: fits
  std::memcpy(p, nary, 8);
  NaryNode n;
  ASSERT_EQ(NDLoad(h, n), 0);
  EXPECT_EQ(n.args.size(), 1u);
  p[2] = 2;  // two arguments: 10 bytes, 8 in the page
  EXPECT_EQ(NDLoad(h, n), 5013);
  EXPECT_EQ(lastCode(), 5013);

  // A named node whose name has no NUL before the page's end.
  TreePoolHandle named = TRMakeHandle(0, 4072);
  uint8_t *q = static_cast<uint8_t *>(TRHandleToPtr(named));
  const uint8_t find[16] = {0x05, 0x00, 0x0F, 0x00, 0x04, 0x00, 0xFF, 0x01, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  std::memcpy(q, find, 16);
  clearOutcome();
  FindNode f;
  EXPECT_EQ(NDLoad(named, f), 5013);
  q[15] = 0;
  EXPECT_EQ(NDLoad(named, f), 0);
  EXPECT_EQ(f.name, "ABCDEFG");
}

TEST_F(NodeAccessTest, CallNodeNeedsOnlyItsOwnBytes) {
  // A 108-byte call node in the last 112 bytes of page 0 is read whole;
  // the 364 bytes of a message are not asked for.
  CallMessage m;
  m.name = "P";
  m.path = "p.vak";
  TreePoolHandle h = TRMakeHandle(0, 3976);
  ASSERT_EQ(NDStore(h, m), 0);
  CallMessage back;
  ASSERT_EQ(NDLoad(h, back), 0);
  EXPECT_EQ(back.name, "P");
  EXPECT_EQ(back.path, "p.vak");
  EXPECT_EQ(NDLoad(TRMakeHandle(0, 3984), back), 5013);
}

TEST_F(NodeAccessTest, WordsAndArrayElementsAreBoundsChecked) {
  TreePoolHandle words = TRMakeHandle(0, 4082 & ~7);  // 4080: room 8
  uint8_t *p = static_cast<uint8_t *>(TRHandleToPtr(words));
  for (int i = 0; i < 8; ++i) p[i] = uint8_t(i + 1);
  int16_t w = 0;
  EXPECT_EQ(NDArrayWord(words, 3, &w), 0);
  EXPECT_EQ(w, 0x0807);
  EXPECT_EQ(NDArrayWord(words, 4, &w), 5013);
  EXPECT_EQ(NDArrayWord(words, -1, &w), 5013);
  uint8_t b = 0;
  EXPECT_EQ(NDArrayByte(words, 7, &b), 0);
  EXPECT_EQ(b, 8);
  EXPECT_EQ(NDArrayByte(words, 8, &b), 5013);
  EXPECT_EQ(NDArrayByte(TR_NULL_HANDLE, 0, &b), 5010);
  int16_t error = 0;
  EXPECT_EQ(NDWord(words, 6, &error), 0x0807);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(NDWord(words, 7, &error), 0);
  EXPECT_EQ(error, 5013);
}

TEST_F(NodeAccessTest, ConstantWithItsData) {
  TreePoolHandle c = NDNewConstant(EK_CONST, 1, "SMITH", 5, 0);
  ASSERT_NE(c, TR_NULL_HANDLE);
  ConstNode n;
  ASSERT_EQ(NDLoad(c, n), 0);
  EXPECT_EQ(n.length, 5);
  EXPECT_EQ(n.data, c - 1);  // the data went first
  const uint8_t *d = NDConstData(n);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::memcmp(d, "SMITH", 5), 0);
  n.length = 5000;  // longer than the data's page
  EXPECT_EQ(NDConstData(n), nullptr);
}

}  // namespace
