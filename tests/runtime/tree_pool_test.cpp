// The tree pool: handle arithmetic, the two allocation fronts, pages made for
// large objects, the fronts meeting, the null handle, descriptors, setting a
// front back, and the statement reset of the pages.
#include <gtest/gtest.h>

#include <cstring>

#include "raise_capture.h"
#include "runtime/memory/allocator.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"

namespace {

class TreePoolTest : public RaiseCapture {
 protected:
  void SetUp() override {
    RaiseCapture::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    clearOutcome();
  }
  TreePool &pool() { return *TRCurrentPool(); }
  bool present(int page) { return pool().pageTable[page] != nullptr; }
  int16_t sizeWord(int page) {
    int16_t w;
    std::memcpy(&w, pool().pageTable[page], 2);
    return w;
  }
};

TEST(TreePoolHandle, MakeHandle) {
  struct Case {
    int page, offset;
    TreePoolHandle expected;
  } cases[] = {
      {0, 24, 3},
      {127, 0, 65024},
      {5, 4081, TreePoolHandle((5 << 9) | 511)},
      {0, 1, 1},                                 // rounded up to 8
      {3, 4080, TreePoolHandle((3 << 9) | 510)},  // the last place of a page
      {3, 4075, TreePoolHandle((3 << 9) | 510)},
      {1, 8, 513},
  };
  for (const Case &c : cases) EXPECT_EQ(TRMakeHandle(c.page, c.offset), c.expected) << c.page << "," << c.offset;
  EXPECT_EQ(TRHandlePage(65024), 127);
  EXPECT_EQ(TRHandleOffset(TRMakeHandle(4, 200)), 200);
}

TEST_F(TreePoolTest, InitPutsTheStatementContextAtTheStartOfPageZero) {
  EXPECT_EQ(static_cast<void *>(TRCurrentContext()), static_cast<void *>(pool().pageTable[0]));
  EXPECT_EQ(TRHandleToPtr(0), static_cast<void *>(pool().pageTable[0]));
  EXPECT_EQ(pool().front1, 3);
  EXPECT_EQ(pool().front2, 65024);
  EXPECT_EQ(pool().front1High, 0);
  EXPECT_EQ(pool().front2Low, 127);
  EXPECT_FALSE(present(1));
  EXPECT_FALSE(present(127));
  EXPECT_EQ(TRPoolStackDepth(), 0);

  // The fields of the record in force before carry over into a new pool.
  TRCurrentContext()->user = 7;
  TRCurrentContext()->lineNumber = 42;
  ASSERT_EQ(TRInitPool(), 0);
  EXPECT_EQ(TRCurrentContext()->user, 7);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 42);
  EXPECT_EQ(static_cast<void *>(TRCurrentContext()), static_cast<void *>(pool().pageTable[0]));
}

TEST_F(TreePoolTest, SmallAllocationsTakeEightByteSteps) {
  EXPECT_EQ(TRAllocCopy(nullptr, 8), 3);
  EXPECT_EQ(TRAllocCopy(nullptr, 8), 4);
  EXPECT_EQ(TRAllocCopy(nullptr, 1), 5);  // one byte takes 8
  EXPECT_EQ(TRAllocCopy(nullptr, 9), 6);  // nine take 16
  EXPECT_EQ(TRAllocCopy(nullptr, 8), 8);
  const char data[] = "tree node";
  TreePoolHandle h = TRAllocCopy(data, sizeof data);
  EXPECT_EQ(std::memcmp(TRHandleToPtr(h), data, sizeof data), 0);
  EXPECT_EQ(pool().pageTable[0] + 9 * 8, TRHandleToPtr(h));
  EXPECT_EQ(lastCode(), 0);
}

TEST_F(TreePoolTest, ObjectThatNoLongerFitsGoesToByteEightOfTheNextPage) {
  // From byte 24, 4056 bytes end at byte 4080: the front's offset part is 510.
  EXPECT_EQ(TRAllocCopy(nullptr, 4056), 3);
  EXPECT_EQ(pool().front1, 510);
  // 4080 + 8 is above 4087.
  TreePoolHandle h = TRAllocCopy(nullptr, 8);
  EXPECT_EQ(h, 513);
  EXPECT_EQ(sizeWord(1), 4088);
  EXPECT_EQ(pool().front1High, 1);
  EXPECT_EQ(pool().front1, 514);
}

TEST_F(TreePoolTest, LargeObjectGetsAPageOfItsOwn) {
  TreePoolHandle big = TRAllocCopy(nullptr, 5000);
  EXPECT_EQ(big, 513);  // page 1 byte 8
  EXPECT_EQ(sizeWord(1), 5008);
  EXPECT_EQ(pool().front1 & 511, 511);  // the page is full
  std::memset(TRHandleToPtr(big), 0xAB, 5000);  // the whole object is addressable
  TreePoolHandle next = TRAllocCopy(nullptr, 8);
  EXPECT_EQ(next, TRMakeHandle(2, 8));
  EXPECT_EQ(sizeWord(2), 4088);
}

TEST_F(TreePoolTest, FrontOneReachingFrontTwosPageFails) {
  ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
  TreePoolHandle last = 0;
  int count = 0;
  for (;;) {
    TreePoolHandle h = TRAllocCopy(nullptr, 4000);
    if (h == TR_NULL_HANDLE) break;
    last = h;
    ASSERT_LT(++count, 200);
  }
  EXPECT_EQ(lastCode(), 5001);
  EXPECT_EQ(TRHandlePage(last), 126);  // pages 0..126 were used, none at or above 127
  EXPECT_EQ(TRHandlePage(pool().front1), 126);  // the front stays where it was
  EXPECT_EQ(pool().front1High, 126);
}

// The quiet mode raises neither code and takes pages from the allocator
// that may refuse them; off again, the fronts meeting raise 5001.
TEST_F(TreePoolTest, TheQuietModeRaisesNothingAndSurvivesAShortHeap) {
  ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
  TRSetQuietAlloc(true);
  TRSetFront(1, TRMakeHandle(40, TR_PAGE_SIZE));  // the next object needs page 41
  MEMTestFailNext(1);
  EXPECT_EQ(TRAllocCopy(nullptr, 8), TR_NULL_HANDLE);
  EXPECT_FALSE(present(41));
  EXPECT_EQ(TRAllocCopy(nullptr, 8), TreePoolHandle((41 << 9) | 1));  // the heap gives it now
  while (TRAllocCopy(nullptr, 4000) != TR_NULL_HANDLE) {
  }
  EXPECT_EQ(TRHandlePage(pool().front1), 126);
  EXPECT_EQ(TRAllocCopy(nullptr, 100000), TR_NULL_HANDLE);  // too large for a page
  EXPECT_EQ(lastCode(), 0);
  TRSetQuietAlloc(false);
  EXPECT_EQ(TRAllocCopy(nullptr, 4000), TR_NULL_HANDLE);
  EXPECT_EQ(lastCode(), 5001);
}

TEST_F(TreePoolTest, FrontTwoGrowsDownwardAndStopsAtFrontOne) {
  // Page 127 does not exist before compiler start-up makes it: the first
  // allocation of front 2 makes it.
  TreePoolHandle h = TRAlloc(2, 16, &pool().front2);
  EXPECT_EQ(h, 65024);
  EXPECT_EQ(TRAlloc(2, 8, &pool().front2), 65026);
  EXPECT_TRUE(present(127));
  TreePoolHandle big = TRAlloc(2, 4080, &pool().front2);  // no longer fits on 127
  EXPECT_EQ(big, TRMakeHandle(126, 8));
  EXPECT_EQ(pool().front2Low, 126);

  // Front 1 on page 3 blocks front 2 from going below page 4.
  pool().front1 = TRMakeHandle(3, 8);
  pool().front2 = TRMakeHandle(4, 4080);
  clearOutcome();
  EXPECT_EQ(TRAlloc(2, 16, &pool().front2), TR_NULL_HANDLE);
  EXPECT_EQ(lastCode(), 5001);
  EXPECT_EQ(pool().front2, TRMakeHandle(4, 4080));
}

TEST_F(TreePoolTest, PageErrors) {
  int size = 0;
  EXPECT_EQ(TRAllocPage(0, 5000, &size, 1), 5001);    // page 0 never grows
  EXPECT_EQ(TRAllocPage(127, 5000, &size, 2), 5001);  // nor does page 127
  EXPECT_EQ(TRAllocPage(0, 100, &size, 1), 0);        // page 0 stays as it is
  EXPECT_EQ(size, 4088);
  EXPECT_EQ(TRAllocPage(127, 0, &size, 1), 5001);     // front 1 may not take front 2's page
  EXPECT_EQ(TRAllocPage(0, 4088, &size, 2), 5001);    // front 2 may not take front 1's page
  EXPECT_EQ(TRAllocPage(1, 40000, &size, 1), 5002);   // the size word could not hold it

  // An existing page of another size is made again at the size asked.
  ASSERT_EQ(TRAllocPage(1, 6000, &size, 1), 0);
  EXPECT_EQ(size, 6000);
  EXPECT_EQ(sizeWord(1), 6000);
  ASSERT_EQ(TRAllocPage(1, 10, &size, 1), 0);
  EXPECT_EQ(size, 4088);
  EXPECT_EQ(sizeWord(1), 4088);
  EXPECT_EQ(lastCode(), 0);  // TRAllocPage raises nothing itself
}

TEST_F(TreePoolTest, BadLengthsAreRefused) {
  EXPECT_EQ(TRAllocCopy(nullptr, -1), TR_NULL_HANDLE);
  EXPECT_EQ(lastCode(), 5002);
  clearOutcome();
  EXPECT_EQ(TRAllocCopy(nullptr, 40000), TR_NULL_HANDLE);
  EXPECT_EQ(lastCode(), 5002);
  EXPECT_EQ(pool().front1, 3);
}

TEST_F(TreePoolTest, DereferencingTheNullHandleRaises5010) {
  EXPECT_EQ(TRHandleToPtr(TR_NULL_HANDLE), nullptr);
  EXPECT_EQ(lastCode(), 5010);
  clearOutcome();
  EXPECT_EQ(TRHandleToPtr(TRMakeHandle(40, 8)), nullptr);  // an absent page gives no address either
  EXPECT_EQ(lastCode(), 5010);
}

TEST_F(TreePoolTest, DescriptorLayout) {
  TreePoolHandle d = TRAllocText("abc", 3, 7);
  ASSERT_NE(d, TR_NULL_HANDLE);
  // The text went first, at handle 3; the descriptor follows it.
  EXPECT_EQ(d, 4);
  EXPECT_EQ(std::memcmp(TRHandleToPtr(3), "abc", 3), 0);
  const auto *p = static_cast<const uint8_t *>(TRHandleToPtr(d));
  const uint8_t kind[] = {0x01, 0x00, 0x07};
  const uint8_t rest[] = {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(p, kind, 3), 0);
  EXPECT_EQ(std::memcmp(p + 4, rest, 8), 0);

  TreePoolHandle d2 = TRAllocDesc(5, "\x10\x20\x30\x40", 4, 300);  // the auxiliary value is a byte
  p = static_cast<const uint8_t *>(TRHandleToPtr(d2));
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(p[2], 300 & 0xFF);
  EXPECT_EQ(p[8], d2 - 1);
}

TEST_F(TreePoolTest, SettingTheFrontBackReleasesWhatCameAfter) {
  TRAllocCopy(nullptr, 64);
  TreePoolHandle mark = TRGetFront(1);
  TreePoolHandle first = TRAllocCopy(nullptr, 100);
  TRAllocCopy(nullptr, 5000);
  EXPECT_NE(TRGetFront(1), mark);
  TRSetFront(1, mark);
  EXPECT_EQ(TRAllocCopy(nullptr, 8), first);
  TreePoolHandle mark2 = TRGetFront(2);
  TRAlloc(2, 32, &pool().front2);
  TRSetFront(2, mark2);
  EXPECT_EQ(TRGetFront(2), mark2);
}

TEST_F(TreePoolTest, FreeUnusedPagesKeepsPagesZeroToTwoAndPage127) {
  ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
  for (int i = 0; i < 6; ++i) TRAllocCopy(nullptr, 4000);  // page 0, then pages 1 to 5
  ASSERT_EQ(TRHandlePage(pool().front1), 5);
  for (int i = 0; i < 4; ++i) TRAlloc(2, 4000, &pool().front2);  // pages 127 down to 124
  ASSERT_EQ(TRHandlePage(pool().front2), 124);
  // A front set back below its high mark still frees up to the mark.
  TRSetFront(1, TRMakeHandle(1, 8));

  TRFreeUnusedPages();
  for (int p : {0, 1, 2, 127}) EXPECT_TRUE(present(p)) << p;
  for (int p : {3, 4, 5, 124, 125, 126}) EXPECT_FALSE(present(p)) << p;
  EXPECT_EQ(pool().front1, 3);
  EXPECT_EQ(pool().front2, 65024);
  EXPECT_EQ(pool().front1High, 0);
  EXPECT_EQ(pool().front2Low, 127);
  // The next statement starts again at page 0 byte 24 and reuses page 1.
  EXPECT_EQ(TRAllocCopy(nullptr, 8), 3);
}

TEST_F(TreePoolTest, AllocationsAreZerosAfterTheStatementReset) {
  // Fill page 0, page 1 and page 127, as a statement does, then reset the
  // fronts as the next statement begins: the kept pages are handed out again.
  ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
  TreePoolHandle a = TRAllocCopy(nullptr, 4000);
  TreePoolHandle b = TRAllocCopy(nullptr, 4000);
  TreePoolHandle c = TRAlloc(2, 4000, &pool().front2);
  ASSERT_EQ(TRHandlePage(b), 1);
  for (TreePoolHandle h : {a, b, c}) std::memset(TRHandleToPtr(h), 0xA5, 4000);
  TRFreeUnusedPages();
  for (TreePoolHandle want : {a, b}) {
    TreePoolHandle h = TRAllocCopy(nullptr, 4000);
    ASSERT_EQ(h, want);
    const auto *p = static_cast<const uint8_t *>(TRHandleToPtr(h));
    for (int i = 0; i < 4000; ++i) ASSERT_EQ(p[i], 0) << "byte " << i << " of " << h;
  }
  TreePoolHandle d = TRAlloc(2, 13, &pool().front2);  // 13 bytes take 16, all zeros
  ASSERT_EQ(d, c);
  const auto *p = static_cast<const uint8_t *>(TRHandleToPtr(d));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[16], 0xA5);  // only what was handed out is cleared
}

TEST_F(TreePoolTest, ResetFronts) {
  TRAllocCopy(nullptr, 5000);
  TRAlloc(2, 8, &pool().front2);
  TRResetFronts();
  EXPECT_EQ(pool().front1, TRMakeHandle(0, 24));
  EXPECT_EQ(pool().front2, TRMakeHandle(127, 0));
  EXPECT_EQ(pool().front1High, 0);
  EXPECT_EQ(pool().front2Low, 127);
}

}  // namespace
