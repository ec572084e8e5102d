// Run-time and compiler start-up through their hooks, and the sequential
// reader over 1024-byte blocks against a fake buffer cache.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "runtime/memory/bounded_stack.h"
#include "raise_capture.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/start/runtime_start.h"

namespace {

// A fake buffer cache: block n holds the bytes (n * 7 + i) & 255.
struct FakeCache {
  // Blocks are filled on their first read and then served as they are, so a test can put its own
  // bytes into an entry and the next read hands those out.
  std::map<int32_t, std::vector<uint8_t>> blocks;
  std::vector<int32_t> reads;
  int held = 0;
  // Block numbers below 0 fail anyway, so -100 means that no otherwise readable block is refused.
  int32_t failAt = -100;
} cache;

// The block number is logged before the failure check, so refused reads show up in reads too. A
// failed read returns before held is raised, so the caller owes no release for it.
int16_t fakeRead(void *file, int32_t block, void **buffer, const uint8_t **data) {
  EXPECT_EQ(file, &cache);
  cache.reads.push_back(block);
  if (block == cache.failAt || block < 0) return 1003;
  auto &b = cache.blocks[block];
  if (b.empty()) {
    b.resize(1024);
    // The cast keeps the low 8 bits: byte 1000 of block 5 is 35 + 1000 = 1035, stored as 11.
    // Neighbouring blocks differ by 7 at the same offset, so a byte from the wrong block is
    // noticed.
    for (int i = 0; i < 1024; ++i) b[i] = uint8_t(block * 7 + i);
  }
  *buffer = &b;
  *data = b.data();
  cache.held++;
  return 0;
}
void fakeRelease(void *) { cache.held--; }

uint8_t expectedByte(int32_t block, int offset) { return uint8_t(block * 7 + offset); }

class ReadBlocks : public RaiseCapture {
 protected:
  // The address of cache plays the part of the file; fakeRead checks that the reader passes it
  // through unchanged.
  RTSHeldBlock held{&cache, 0};
  void SetUp() override {
    RaiseCapture::SetUp();
    // A fresh cache drops logged reads, a failAt setting and block contents changed by an earlier
    // test.
    cache = FakeCache();
    RTHooks().workBlockRead = fakeRead;
    RTHooks().workBlockRelease = fakeRelease;
  }
  void TearDown() override {
    EXPECT_EQ(cache.held, 0);  // every block read was given back
    RTHooks().workBlockRead = nullptr;
    RTHooks().workBlockRelease = nullptr;
    RaiseCapture::TearDown();
  }
};

TEST_F(ReadBlocks, PositionAfterAReadTable) {
  // A read that stops exactly at a block's end leaves the next block's number negated and offset
  // 0, without reading that block: 2048 bytes from block 5 use up 5 and 6 and leave -7. In the
  // fifth row, 3000 bytes from block 2 offset 10 take 1014, then 1024, then 962 bytes, which gives
  // block 4 offset 962.
  struct Case {
    int32_t block;
    int16_t offset;
    int32_t count;
    int32_t blockAfter;
    int16_t offsetAfter;
    std::vector<int32_t> reads;
  } cases[] = {
      {5, 0, 2048, -7, 0, {5, 6}},     // ends exactly at a block's end
      {5, 0, 100, 5, 100, {5}},
      {5, 1000, 50, 6, 26, {5, 6}},    // across a boundary
      {5, 1000, 24, -6, 0, {5}},       // to the end of the block
      {2, 10, 3000, 4, 962, {2, 3, 4}},
      {5, 0, 0, 5, 0, {}},             // nothing to read
  };
  for (const Case &c : cases) {
    cache.reads.clear();
    int32_t block = c.block;
    int16_t offset = c.offset;
    // One byte more than requested is allocated and filled with 0xEE, so a write past the count
    // shows.
    std::vector<uint8_t> dest(size_t(c.count) + 1, 0xEE);
    ASSERT_EQ(RTSReadBlocks(&held, dest.data(), &block, &offset, c.count, 0), 0);
    EXPECT_EQ(block, c.blockAfter) << c.block << "/" << c.offset << "/" << c.count;
    EXPECT_EQ(offset, c.offsetAfter) << c.block << "/" << c.offset << "/" << c.count;
    EXPECT_EQ(cache.reads, c.reads);
    // Block and offset are stepped here independently of the reader, moving to the next block
    // after byte 1023.
    int32_t b = c.block, o = c.offset;
    for (int32_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(dest[size_t(i)], expectedByte(b, o)) << i;
      if (++o == 1024) o = 0, ++b;
    }
    EXPECT_EQ(dest[size_t(c.count)], 0xEE);  // nothing written beyond the count
  }
}

TEST_F(ReadBlocks, SequentialReadsContinueWhereTheLastStopped) {
  int32_t block = 3;
  int16_t offset = 0;
  uint8_t a[600], b[600];
  ASSERT_EQ(RTSReadBlocks(&held, a, &block, &offset, 600, 1), 0);
  // The second read starts at offset 600, takes the last 424 bytes of block 3 and then 176 of
  // block 4. Hence b[423] and b[424] lie on either side of the boundary.
  ASSERT_EQ(RTSReadBlocks(&held, b, &block, &offset, 600, 0), 0);
  EXPECT_EQ(block, 4);
  EXPECT_EQ(offset, 176);
  EXPECT_EQ(b[0], expectedByte(3, 600));
  EXPECT_EQ(b[423], expectedByte(3, 1023));
  EXPECT_EQ(b[424], expectedByte(4, 0));
  // Another block's contents taking the cached buffer in between are never
  // copied: the block is read through the cache again.
  cache.blocks[4].assign(1024, 0x55);
  // The position is block 4 offset 176, where the original pattern holds 28 + 176 = 204. Getting
  // 0x55 proves that the new contents were read.
  ASSERT_EQ(RTSReadBlocks(&held, a, &block, &offset, 10, 0), 0);
  EXPECT_EQ(a[0], 0x55);
}

TEST_F(ReadBlocks, ReadErrorIsReturned) {
  // 3000 bytes from block 5 need blocks 5 to 7, so the failure comes after the first 1024 bytes.
  cache.failAt = 6;
  int32_t block = 5;
  int16_t offset = 0;
  std::vector<uint8_t> dest(3000);
  EXPECT_EQ(RTSReadBlocks(&held, dest.data(), &block, &offset, 3000, 0), 1003);
  EXPECT_EQ(block, 6);  // the block that could not be read
  RTHooks().workBlockRead = nullptr;
  EXPECT_EQ(RTSReadBlocks(&held, dest.data(), &block, &offset, 10, 0), 1003);  // no buffer cache
}

int initCalls = 0, pendingCalls = 0;
std::string initTerminal;
int16_t initResult = 0;
int16_t fakeInit(const char *terminal, int length) {
  ++initCalls;
  // The name is taken by the length passed, so a wrong length from the caller would show in
  // initTerminal.
  initTerminal.assign(terminal, size_t(length));
  return initResult;
}
int16_t fakePending() {
  ++pendingCalls;
  return 0;
}

TEST(RuntimeStart, StartsTheCompiledRunTimeAndReportsAFailure) {
  RTHooks().rtInitCompiled = fakeInit;
  RTHooks().rtCheckPendingTransfer = fakePending;
  initCalls = pendingCalls = 0;
  initResult = 0;
  // Mode and session kind are kept as the first characters of the first two arguments.
  EXPECT_EQ(RTSStart("1", "server", "/dev/tty"), 0);
  EXPECT_EQ(RTSRuntimeMode(), '1');
  EXPECT_EQ(RTSSessionKind(), 's');
  EXPECT_EQ(initTerminal, "/dev/tty");
  EXPECT_EQ(pendingCalls, 0);

  initResult = 9300;
  // Capturing has to begin before the call. The whole text is compared, so further output on
  // stderr would fail the test too.
  testing::internal::CaptureStderr();
  EXPECT_EQ(RTSStart("2", "batch", "tty9"), 9300);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "*** Run-time system failure. RC=9300.\n");
  EXPECT_EQ(pendingCalls, 1);
  EXPECT_EQ(RTSRuntimeMode(), '2');
  // The hooks are shared by the whole process and are cleared so that later tests do not reach
  // these fakes. initResult is still 9300 here, so the 0 below shows that the fake was not called.
  RTHooks().rtInitCompiled = nullptr;
  RTHooks().rtCheckPendingTransfer = nullptr;
  EXPECT_EQ(RTSStart("1", "s", "t"), 0);  // no compiled run time linked in: nothing to start
}

int openedDepth = -1;
int16_t openResult = 0;
int16_t fakeOpenWorkFile(int depth) {
  openedDepth = depth;
  return openResult;
}

class InitCompiler : public RaiseCapture {
 protected:
  // RaiseCapture::SetUp appends this line to the configuration it reads, so the option is in force
  // before the test body runs.
  std::string extraConfig() const override { return "compiler stack 7\n"; }
  void TearDown() override {
    RTHooks().cgOpenWorkFile = nullptr;
    // The stack size outlives a test, so it is put back to 40 here; otherwise the 7 would carry
    // over into later tests.
    RTSStackSetSize(40);
    RaiseCapture::TearDown();
  }
};

TEST_F(InitCompiler, DepthComesFromTheCompilerStackOption) {
  RTHooks().cgOpenWorkFile = fakeOpenWorkFile;
  openResult = 0;
  EXPECT_EQ(RTSInitCompiler(), 0);
  EXPECT_EQ(openedDepth, 7);
  EXPECT_EQ(RTSStackSize(), 7);
  BoundedStack *s = nullptr;
  // A newly made stack shows that the option reaches the allocation and not just the value that
  // RTSStackSize reports.
  ASSERT_EQ(RTSStackNew(&s), 0);
  EXPECT_EQ(s->capacity, 7);
  RTSStackFree(&s, 0, 0);

  // Starting again from 40 makes the failing case visible: when the work file cannot be opened,
  // the configured 7 is not applied.
  RTSStackSetSize(40);
  openResult = 1015;
  EXPECT_EQ(RTSInitCompiler(), 1015);
  EXPECT_EQ(lastCode(), 1015);  // raised
  EXPECT_EQ(RTSStackSize(), 40);
}

}  // namespace
