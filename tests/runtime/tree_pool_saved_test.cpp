// Saved tree pools: saving keeps the statement context, the stack of three
// pushed pools (a fourth push is refused), and the stored form of a snapshot
// against hand-built bytes, with a whole save, store, load and run.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "raise_capture.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"

namespace {

// Follows a tree pool as it is saved, run again from the pool stack, and turned into bytes and
// back. TRSaveTreePool hands the current pages to a snapshot and leaves a new pool with the same
// context fields. TRPushPool makes a snapshot current until TRPopPool returns to the pool below. A
// stored record holds fronts, marks and page sizes but no contents, so a loader decodes it, makes
// and fills the pages, and only then pushes it. Snapshots stay with the caller, which frees them
// after the pop.
class SavedPoolTest : public RaiseCapture {
 protected:
  void SetUp() override {
    RaiseCapture::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
    // Forget whatever the set-up recorded, so that lastCode() in a test speaks only of that test.
    clearOutcome();
  }
  TreePool &pool() { return *TRCurrentPool(); }

  // Saves a pool whose context carries line and whose first object holds tag.
  TreePoolSnapshot *savedPool(int16_t line, const char *tag) {
    TRCurrentContext()->lineNumber = line;
    TreePoolHandle h = TRAllocCopy(tag, int32_t(std::strlen(tag) + 1));
    // Handles count 8-byte steps and front 1 starts at byte 24, so the first object gets 24 / 8 =
    // 3. This holds only in a fresh pool, which each save leaves behind for the next call.
    EXPECT_EQ(h, 3);
    TreePoolSnapshot *s = TRSaveTreePool();
    EXPECT_NE(s, nullptr);
    return s;
  }
  // The handle is looked up in the pool that is current now, so handle 3 names another object
  // after a push or pop.
  std::string objectAt(TreePoolHandle h) { return static_cast<const char *>(TRHandleToPtr(h)); }
};

TEST_F(SavedPoolTest, SaveKeepsTheContextAndLeavesAnEmptyPool) {
  StmtContext *ctx = TRCurrentContext();
  ctx->frontPage = 1;
  ctx->frontOffset = 64;
  ctx->statement = 0x0203;
  ctx->paramChain = 9;
  ctx->errorCode = 1234;
  ctx->severity = 3;
  ctx->stmtClass = 2;
  ctx->keepFlag = 1;
  ctx->lineNumber = 77;
  ctx->retryFlag = 1;
  ctx->user = 4;
  ctx->group = 5;
  ctx->spare = 9;
  TRAllocCopy(nullptr, 5000);  // page 1 of 5008 bytes
  TRAlloc(2, 8, &pool().front2);
  TreePoolHandle oldFront1 = pool().front1;
  uint8_t *oldPage0 = pool().pageTable[0];

  TreePoolSnapshot *s = TRSaveTreePool();
  ASSERT_NE(s, nullptr);
  StmtContext *now = TRCurrentContext();
  // The old record went away with page 0, so a context pointer taken before a save no longer
  // points to the current context and must be fetched again.
  EXPECT_NE(static_cast<void *>(now), static_cast<void *>(oldPage0));
  EXPECT_EQ(static_cast<void *>(now), static_cast<void *>(pool().pageTable[0]));
  EXPECT_EQ(now->frontPage, 1);
  EXPECT_EQ(now->frontOffset, 64);
  EXPECT_EQ(now->statement, 0x0203);
  EXPECT_EQ(now->paramChain, 9);
  EXPECT_EQ(now->errorCode, 1234);
  EXPECT_EQ(now->severity, 3);
  EXPECT_EQ(now->stmtClass, 2);
  EXPECT_EQ(now->keepFlag, 1);
  EXPECT_EQ(now->lineNumber, 77);
  EXPECT_EQ(now->retryFlag, 1);
  EXPECT_EQ(now->user, 4);
  EXPECT_EQ(now->group, 5);
  EXPECT_EQ(now->spare, 0);  // the spare byte is not copied
  EXPECT_EQ(pool().front1, TRMakeHandle(0, 24));
  EXPECT_EQ(pool().front2, TRMakeHandle(127, 0));
  EXPECT_NE(pool().pageTable[127], nullptr);
  for (int p = 1; p < 127; ++p) EXPECT_EQ(pool().pageTable[p], nullptr) << p;

  // The snapshot takes the page itself, not a copy of it.
  EXPECT_EQ(s->pageTable[0], oldPage0);
  EXPECT_EQ(s->front1, oldFront1);
  EXPECT_EQ(s->front1High, 1);
  // Page 127 starts at handle 127 * 512 = 65024, and the 8 bytes taken above moved the front one
  // step.
  EXPECT_EQ(s->front2, 65025);
  EXPECT_EQ(s->front2Low, 127);
  EXPECT_EQ(s->pageSizes[0], 4088);
  EXPECT_EQ(s->pageSizes[1], 5008);
  // Size 0 stands for a page that does not exist.
  EXPECT_EQ(s->pageSizes[2], 0);
  EXPECT_EQ(s->pageSizes[127], 4088);
  TRFreeSnapshot(s);
  TRFreeSnapshot(nullptr);
}

TEST_F(SavedPoolTest, ThreePushesAndThreePopsRestoreInReverseOrder) {
  TreePoolSnapshot *s1 = savedPool(1, "one");
  TreePoolSnapshot *s2 = savedPool(2, "two");
  TreePoolSnapshot *s3 = savedPool(3, "three");
  TreePoolSnapshot *s4 = savedPool(4, "four");
  TRCurrentContext()->lineNumber = 100;
  TRAllocCopy("base", 5);
  // Kept to show that the last pop brings back the very same page 0, not a copy of its fields.
  StmtContext *base = TRCurrentContext();

  EXPECT_EQ(TRPushPool(nullptr), 0);  // nothing
  EXPECT_EQ(TRPoolStackDepth(), 0);
  ASSERT_EQ(TRPushPool(s1), 0);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 1);
  EXPECT_EQ(objectAt(3), "one");
  // Work done while a saved pool runs lands in its own pages.
  TRAllocCopy(nullptr, 5000);
  ASSERT_EQ(TRPushPool(s2), 0);
  ASSERT_EQ(TRPushPool(s3), 0);
  EXPECT_EQ(TRPoolStackDepth(), 3);
  EXPECT_EQ(objectAt(3), "three");

  // A fourth push would lose a pool that a caller expects back: refused.
  clearOutcome();
  EXPECT_EQ(TRPushPool(s4), 5011);
  EXPECT_EQ(lastCode(), 5011);
  EXPECT_EQ(TRPoolStackDepth(), 3);
  // The refusal must come before anything is switched: the third pool is still current and the
  // depth unchanged.
  EXPECT_EQ(objectAt(3), "three");
  EXPECT_EQ(TRCurrentContext()->lineNumber, 3);

  TRPopPool();
  EXPECT_EQ(TRCurrentContext()->lineNumber, 2);
  EXPECT_EQ(objectAt(3), "two");
  TRPopPool();
  EXPECT_EQ(TRCurrentContext()->lineNumber, 1);
  EXPECT_EQ(objectAt(3), "one");
  EXPECT_EQ(TRHandlePage(pool().front1), 1);  // the front it reached while running
  TRPopPool();
  EXPECT_EQ(TRCurrentContext(), base);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 100);
  EXPECT_EQ(objectAt(3), "base");
  EXPECT_EQ(TRPoolStackDepth(), 0);
  TRPopPool();  // empty: nothing
  EXPECT_EQ(TRCurrentContext(), base);

  // Popping does not free a snapshot, so all four are freed here, including s4, which was never
  // pushed.
  for (TreePoolSnapshot *s : {s1, s2, s3, s4}) TRFreeSnapshot(s);
}

TEST_F(SavedPoolTest, PushOfASnapshotWithoutPageZeroIsRefused) {
  TreePoolSnapshot *s = savedPool(5, "x");
  uint8_t *page0 = s->pageTable[0];
  s->pageTable[0] = nullptr;
  clearOutcome();
  EXPECT_EQ(TRPushPool(s), 5012);
  EXPECT_EQ(lastCode(), 5012);
  EXPECT_EQ(TRPoolStackDepth(), 0);
  // Put the page back first, or freeing the snapshot could not find it.
  s->pageTable[0] = page0;
  TRFreeSnapshot(s);
}

// The stored form written out by hand: int32 0, front 1, front 2, high
// mark, low mark, then 128 page sizes, all little-endian.
std::vector<uint8_t> handBuiltRecord() {
  // 12 bytes of head and 128 sizes of 2 bytes make 268. The size of page p is at 12 + 2 * p, so
  // page 127 has the last two bytes, 266 and 267.
  std::vector<uint8_t> b(268, 0);
  // Front 1 is 0x0403, page 2 and step 3, as 2 * 512 + 3 = 1027. Front 2 is 0xFC00, the start of
  // page 126. The marks 2 and 126 agree with them.
  const uint8_t head[] = {0x00, 0x00, 0x00, 0x00, 0x03, 0x04, 0x00, 0xFC, 0x02, 0x00, 0x7E, 0x00};
  std::memcpy(b.data(), head, sizeof head);
  b[12] = 0xF8, b[13] = 0x0F;            // page 0: 4088
  b[14] = 0x90, b[15] = 0x13;            // page 1: 5008
  b[16] = 0xF8, b[17] = 0x0F;            // page 2: 4088
  b[12 + 2 * 127] = 0xF8, b[13 + 2 * 127] = 0x0F;  // page 127: 4088
  return b;
}

TEST(TreePoolSnapshotRecord, EncodeGivesTheHandBuiltBytes) {
  TreePoolSnapshot s{};
  s.pageTable = reinterpret_cast<uint8_t **>(&s);  // a pointer is never stored
  s.front1 = 0x0403;
  s.front2 = 0xFC00;
  s.front1High = 2;
  s.front2Low = 126;
  s.pageSizes[0] = 4088;
  s.pageSizes[1] = 5008;
  s.pageSizes[2] = 4088;
  s.pageSizes[127] = 4088;
  std::vector<uint8_t> out = {0xEE};  // appended after what is there
  TRSnapshotEncode(s, out);
  ASSERT_EQ(out.size(), 269u);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end()), handBuiltRecord());
}

TEST_F(SavedPoolTest, DecodeReadsTheHandBuiltBytes) {
  std::vector<uint8_t> b = handBuiltRecord();
  TreePoolSnapshot *s = TRSnapshotDecode(b.data(), b.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->front1, 0x0403);
  EXPECT_EQ(s->front2, 0xFC00);
  EXPECT_EQ(s->front1High, 2);
  EXPECT_EQ(s->front2Low, 126);
  EXPECT_EQ(s->pageSizes[1], 5008);
  EXPECT_EQ(s->pageSizes[3], 0);
  ASSERT_NE(s->pageTable, nullptr);
  // Decoding restores sizes only. Each page stays absent until TRSnapshotAllocPage makes it at its
  // recorded size.
  for (int p = 0; p < TR_PAGES; ++p) EXPECT_EQ(s->pageTable[p], nullptr);
  uint8_t *page1 = TRSnapshotAllocPage(s, 1);
  ASSERT_NE(page1, nullptr);
  int16_t word;
  std::memcpy(&word, page1, 2);
  // A new page begins with its own size as a 16-bit word.
  EXPECT_EQ(word, 5008);
  EXPECT_EQ(TRSnapshotAllocPage(s, 3), nullptr);  // size 0: no page
  TRFreeSnapshot(s);
}

TEST_F(SavedPoolTest, DecodeRefusesDamagedRecords) {
  struct Case {
    const char *what;
    size_t offset;  // byte to change (268: cut the record short)
    uint8_t low, high;
  } cases[] = {
      {"short record", 268, 0, 0},
      {"page 0 absent", 12, 0x00, 0x00},
      {"page size below 4088", 14, 0x64, 0x00},
      {"negative page size", 16, 0x00, 0x80},
      {"page 127 larger than 4088", 12 + 2 * 127, 0x90, 0x13},
      {"front 1 on page 127", 4, 0x00, 0xFE},
      {"front 2 on page 0", 6, 0x05, 0x00},
      {"negative high mark", 8, 0xFF, 0xFF},
      {"low mark 0", 10, 0x00, 0x00},
  };
  // Each case starts from a good record and changes one 16-bit value, low byte first. For example
  // 0x64, 0x00 is a size of 100, and 0x00, 0xFE is front 1 at 0xFE00, whose page is 0xFE00 >> 9 =
  // 127.
  for (const Case &c : cases) {
    std::vector<uint8_t> b = handBuiltRecord();
    size_t size = b.size();
    // Offset 268 lies just past the record and selects the short case, one byte less than needed.
    if (c.offset >= b.size())
      size = 267;
    else
      b[c.offset] = c.low, b[c.offset + 1] = c.high;
    clearOutcome();
    EXPECT_EQ(TRSnapshotDecode(b.data(), size), nullptr) << c.what;
    EXPECT_EQ(lastCode(), 5012) << c.what;
  }
}

TEST_F(SavedPoolTest, StoredPoolIsLoadedAndRunAgain) {
  // Save a pool whose statement spans pages 0 and 1, as a compile request does.
  TRCurrentContext()->lineNumber = 12;
  TreePoolHandle a = TRAllocCopy("first node", 11);
  // "first node" takes 16 bytes, from 24 to 40, and 4040 more reach 4080. The 16 bytes for "second
  // node" no longer fit, so it lands on page 1.
  TRAllocCopy(nullptr, 4040);  // page 0 is full up to byte 4080
  TreePoolHandle b = TRAllocCopy("second node", 12);
  ASSERT_EQ(TRHandlePage(b), 1);
  // A handle is stored, not an address, so it stays valid when the pages are made again elsewhere
  // in memory.
  TRCurrentContext()->statement = b;
  TreePoolSnapshot *saved = TRSaveTreePool();
  ASSERT_NE(saved, nullptr);

  // The record and each statement-region page, as the store writes them.
  std::vector<uint8_t> record;
  TRSnapshotEncode(*saved, record);
  // Front 1 can be set back below its high mark, so the higher of the two gives the last page to
  // store.
  int last = TRHandlePage(saved->front1) > saved->front1High ? TRHandlePage(saved->front1) : saved->front1High;
  std::vector<std::vector<uint8_t>> pages;
  for (int p = 0; p <= last; ++p)
    pages.emplace_back(saved->pageTable[p], saved->pageTable[p] + saved->pageSizes[p]);
  TRFreeSnapshot(saved);

  // A different number in the current pool shows that the 12 seen after the push comes from the
  // stored page 0.
  TRCurrentContext()->lineNumber = 99;
  TreePoolSnapshot *loaded = TRSnapshotDecode(record.data(), record.size());
  ASSERT_NE(loaded, nullptr);
  // Front 2's pages were not stored, so its front and low mark go back to the start of page 127,
  // and that page is made new after the push.
  loaded->front2 = TRMakeHandle(127, 0);
  loaded->front2Low = 127;
  for (int p = 0; p <= last; ++p) {
    uint8_t *page = TRSnapshotAllocPage(loaded, p);
    ASSERT_NE(page, nullptr);
    // The pages must be filled before the push, because page 0 carries the context that becomes
    // current with it.
    std::memcpy(page, pages[p].data(), pages[p].size());
  }
  ASSERT_EQ(TRPushPool(loaded), 0);
  ASSERT_EQ(TRAllocPage(127, 4088, nullptr, 2), 0);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 12);
  EXPECT_EQ(objectAt(TRCurrentContext()->statement), "second node");
  EXPECT_EQ(objectAt(a), "first node");
  TRPopPool();
  EXPECT_EQ(TRCurrentContext()->lineNumber, 99);
  TRFreeSnapshot(loaded);
}

}  // namespace
