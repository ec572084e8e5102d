// The sort of set members on its own: runs in chunks, the work files and
// their merge passes, records that fit one run, the work-file names of a
// sort number, a break, and the memory bounds; a sort in a total order
// (many runs merged at a time) gives the records of the other way.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/exec_start.h"
#include "runtime/start/options.h"
#include "interpreter/sets/sort.h"
#include "temp_dir.h"

namespace {

constexpr int kSortRecord = 100;

// Members with an int32 key at offset 0 and their arrival number at 4.
struct Feed {
  std::vector<int32_t> keys;
  size_t at = 0;
  int breakAfter = -1;
  static void build(void *c, uint8_t *record) {
    auto *f = static_cast<Feed *>(c);
    BYTPut32LE(record, uint32_t(f->keys[f->at]));
    BYTPut32LE(record + 4, uint32_t(f->at));
  }
  static bool advance(void *c) {
    auto *f = static_cast<Feed *>(c);
    if (f->breakAfter >= 0 && int(f->at) == f->breakAfter) RTSetBreakFlag(1);
    return ++f->at < f->keys.size();
  }
  SortFeed feed() { return SortFeed{this, build, advance}; }
};

bool exists(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class SortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CNFResetForTests();
    CNFReadConfigFile(dir_.write("sort.cfg", "work path " + dir_.path() + "\n").c_str(), 1);
    RTSetBreakFlag(0);
  }
  void TearDown() override {
    RTSetBreakFlag(0);
    CNFResetForTests();
  }
  // A sort on the int32 key, ties kept by the arrival number.
  static SortState state(int32_t memory, int32_t number) {
    SortState s;
    s.recordLength = kSortRecord;
    s.compares = {SortCompare{0, 4, 5}, SortCompare{4, 4, 5}};
    s.memory = memory;
    s.sortNumber = number;
    return s;
  }
  // Sorts the keys; the keys and arrival numbers handed out.
  static std::vector<std::pair<int32_t, int32_t>> drain(SortState *s) {
    std::vector<std::pair<int32_t, int32_t>> out;
    while (SRTNext(s) != SRT_END) out.push_back({int32_t(BYTGet32LE(s->current)), int32_t(BYTGet32LE(s->current + 4))});
    return out;
  }
  TempDir dir_;
};

TEST_F(SortTest, OneKilobyteOfSortMemoryGivesRunsOf60OnTwoFilesAndTwoMergePasses) {
  Feed f;
  for (int i = 0; i < 150; ++i) f.keys.push_back(i % 7);  // many equal keys
  SortState s = state(1000, 7);
  ASSERT_EQ(SRTStart(&s), 0);
  EXPECT_EQ(s.chunkSize, 6000);
  EXPECT_EQ(s.recordsPerRun, 60);  // the chunk bound wins over 1000 div 104
  ASSERT_EQ(SRTFinish(&s, f.feed()), 0);
  EXPECT_FALSE(s.inMemory);
  EXPECT_EQ(s.stats.runs, 3);
  EXPECT_EQ(s.stats.runsOnFile[0], 2);
  EXPECT_EQ(s.stats.runsOnFile[1], 1);
  EXPECT_EQ(s.stats.mergePasses, 2);
  EXPECT_LE(s.bufferSize, SRT_MERGE_BYTES);
  // Only the result is left while it is read.
  for (int i = 1; i < SRT_FILES; ++i) EXPECT_FALSE(exists(s.names[i])) << s.names[i];
  EXPECT_TRUE(exists(s.names[0]));
  auto out = drain(&s);
  ASSERT_EQ(out.size(), 150u);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1], out[i]) << i;
  SRTRelease(&s);
  for (const std::string &name : s.names) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(SortTest, RecordsThatFitOneRunNeverTouchTheWorkFiles) {
  Feed f;
  for (int i = 0; i < 60; ++i) f.keys.push_back(60 - i);
  SortState s = state(1000, 8);
  ASSERT_EQ(SRTStart(&s), 0);
  ASSERT_EQ(SRTFinish(&s, f.feed()), 0);
  EXPECT_TRUE(s.inMemory);
  EXPECT_EQ(s.stats.runs, 0);
  EXPECT_EQ(s.stats.peakWorkBytes, 0);
  for (const std::string &name : s.names) EXPECT_FALSE(exists(name)) << name;
  auto out = drain(&s);
  ASSERT_EQ(out.size(), 60u);
  EXPECT_EQ(out.front().first, 1);
  EXPECT_EQ(out.back().first, 60);
  SRTRelease(&s);
}

TEST_F(SortTest, MemoryStaysWithinTheSortMemoryAndTheWorkFilesHoldAboutTwiceTheData) {
  Feed f;
  for (int i = 0; i < 3000; ++i) f.keys.push_back((i * 7919) % 3001);
  SortState s = state(64000, 9);
  ASSERT_EQ(SRTStart(&s), 0);
  ASSERT_EQ(SRTFinish(&s, f.feed()), 0);
  // Chunks and the pointer array of a run within the sort memory, the merge
  // buffer after the chunks are gone.
  EXPECT_LE(s.stats.peakMemory, 64000);
  EXPECT_LE(s.stats.peakWorkBytes, 2 * 3000 * int64_t(kSortRecord) + 64 * kSortRecord);
  EXPECT_GT(s.stats.mergePasses, 1);
  auto out = drain(&s);
  ASSERT_EQ(out.size(), 3000u);
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LE(out[i - 1].first, out[i].first) << i;
  SRTRelease(&s);
}

TEST_F(SortTest, WorkFilesAreNamedByProcessAndSortNumberBeyond99Sorts) {
  std::string pid = "." + std::to_string(::getpid()) + "p";
  EXPECT_EQ(SRTWorkFileName(0, 7), dir_.path() + "/vakst007" + pid);
  EXPECT_EQ(SRTWorkFileName(3, 7), dir_.path() + "/vakst307" + pid);
  EXPECT_NE(SRTWorkFileName(0, 7), SRTWorkFileName(0, 8));
  EXPECT_NE(SRTWorkFileName(0, 100), SRTWorkFileName(1, 0));
  // More than 99 sorts in one session, each through the work files.
  for (int n = 95; n < 106; ++n) {
    Feed f;
    for (int i = 0; i < 130; ++i) f.keys.push_back(130 - i);
    SortState s = state(1000, n);
    ASSERT_EQ(SRTStart(&s), 0);
    ASSERT_EQ(SRTFinish(&s, f.feed()), 0) << n;
    EXPECT_GT(s.stats.runs, 1);
    auto out = drain(&s);
    ASSERT_EQ(out.size(), 130u) << n;
    EXPECT_EQ(out.front().first, 1) << n;
    SRTRelease(&s);
    for (const std::string &name : s.names) EXPECT_FALSE(exists(name)) << name;
  }
}

TEST_F(SortTest, ABreakReturns5009AndTheReleaseRemovesTheFiles) {
  Feed f;
  for (int i = 0; i < 150; ++i) f.keys.push_back(i);
  f.breakAfter = 100;
  SortState s = state(1000, 11);
  ASSERT_EQ(SRTStart(&s), 0);
  EXPECT_EQ(SRTFinish(&s, f.feed()), SRT_ERR_BREAK);
  SRTRelease(&s);
  for (const std::string &name : s.names) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(SortTest, ARefusedFirstBlockComesBackToTheSortAs8010) {
  SortState s = state(64000, 12);
  MEMTestFailNext(1000);
  EXPECT_EQ(SRTStart(&s), SRT_ERR_NO_MEMORY);
  MEMTestFailNext(0);
  EXPECT_EQ(s.block, nullptr);
  SRTRelease(&s);
  // Without the refusal the same sort starts.
  SortState t = state(64000, 12);
  EXPECT_EQ(SRTStart(&t), 0);
  SRTRelease(&t);
}

// Members of a double key at 0 (some not a number), a text at 8 and their
// arrival number at 12, in records of the given length with a filler.
struct MixedFeed {
  int count = 0, at = 0;
  int nanFrom = -1;  // from this member on, one in 50 is not a number
  static void build(void *c, uint8_t *record) {
    auto *f = static_cast<MixedFeed *>(c);
    const int i = f->at;
    double key = double((i * 7919) % 97) / 4.0;
    if (f->nanFrom >= 0 && i >= f->nanFrom && i % 50 == 17) key = std::nan("");
    BYTPutDoubleLE(record, key);
    record[8] = uint8_t('a' + (i * 31) % 5);  // ties on the double and the text
    record[9] = uint8_t(i % 3);
    BYTPut32LE(record + 12, uint32_t(i));
    record[16] = uint8_t(i);
  }
  static bool advance(void *c) { return ++static_cast<MixedFeed *>(c)->at < static_cast<MixedFeed *>(c)->count; }
  SortFeed feed() { return SortFeed{this, build, advance}; }
};

// The records a sort hands out, and its stats, the order total or not.
struct Sorted {
  std::vector<std::vector<uint8_t>> records;
  SortStats stats;
  bool inMemory = false;
  std::vector<std::string> leftAfterRelease;
};
Sorted sortMixed(int count, int length, int32_t memory, bool total, int nanFrom, int32_t number) {
  SortState s;
  s.recordLength = length;
  s.compares = {SortCompare{0, 8, 8}, SortCompare{8, 2, 1}, SortCompare{12, 4, 5}};
  s.memory = memory;
  s.sortNumber = number;
  s.totalOrder = total;
  Sorted out;
  MixedFeed f;
  f.count = count;
  f.nanFrom = nanFrom;
  if (SRTStart(&s) != 0 || SRTFinish(&s, f.feed()) != 0) return out;
  out.inMemory = s.inMemory;
  while (SRTNext(&s) != SRT_END) out.records.emplace_back(s.current, s.current + length);
  out.stats = s.stats;
  SRTRelease(&s);
  for (const std::string &name : s.names)
    if (exists(name)) out.leftAfterRelease.push_back(name);
  return out;
}

TEST_F(SortTest, ATotalOrderMergesManyRunsAtATimeAndGivesTheSameRecords) {
  struct Case {
    int count, length;
    int32_t memory;
    int nanFrom;
    bool fewerPasses;
  };
  const Case cases[] = {
      {50, 20, 64000, -1, false},     // one run in memory
      {150, 100, 1000, -1, false},    // three runs, one merge
      {3000, 100, 64000, -1, true},   // five runs, one merge instead of three passes
      {4000, 200, 1000, -1, true},    // runs of 30, merges of three: merges of merges
      {1200, 1600, 1000, -1, false},  // long records: two inputs of a record each
      // A key that is not a number: the two-way merge, from the first run
      // on or after runs sorted the other way.
      {3000, 100, 64000, 0, false},
      {3000, 100, 64000, 2500, false},
  };
  int32_t number = 40;
  for (const Case &c : cases) {
    Sorted two = sortMixed(c.count, c.length, c.memory, false, c.nanFrom, number++);
    Sorted many = sortMixed(c.count, c.length, c.memory, true, c.nanFrom, number++);
    const std::string what = std::to_string(c.count) + " of " + std::to_string(c.length);
    ASSERT_EQ(two.records.size(), size_t(c.count)) << what;
    EXPECT_EQ(many.records, two.records) << what;
    EXPECT_EQ(many.inMemory, two.inMemory) << what;
    EXPECT_EQ(many.stats.runs, two.stats.runs) << what;
    EXPECT_LE(many.stats.peakMemory, two.stats.peakMemory) << what;
    if (c.fewerPasses) {
      EXPECT_LT(many.stats.mergePasses, two.stats.mergePasses) << what;
    }
    if (c.nanFrom >= 0) {
      EXPECT_EQ(many.stats.mergePasses, two.stats.mergePasses) << what;
    }
    EXPECT_TRUE(many.leftAfterRelease.empty()) << what << " " << many.leftAfterRelease.front();
  }
}

TEST_F(SortTest, ABreakAfterManyRunsInATotalOrderReturns5009AndTheReleaseRemovesTheFiles) {
  Feed f;
  for (int i = 0; i < 3000; ++i) f.keys.push_back((i * 7919) % 3001);
  f.breakAfter = 2999;  // set by the last member, seen by the last run's sort
  SortState s = state(1000, 60);
  s.totalOrder = true;
  ASSERT_EQ(SRTStart(&s), 0);
  EXPECT_EQ(SRTFinish(&s, f.feed()), SRT_ERR_BREAK);
  SRTRelease(&s);
  for (const std::string &name : s.names) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(SortTest, ComparedFieldsDecideInOrderAndBySign) {
  SortState s;
  s.recordLength = 16;
  s.compares = {SortCompare{0, 2, 4}, SortCompare{2, 3, 1}, SortCompare{8, 8, 6}};
  uint8_t a[16] = {}, b[16] = {};
  BYTPut16LE(a, uint16_t(-5));
  BYTPut16LE(b, 3);
  EXPECT_LT(SRTCompare(s, a, b), 0);  // signed
  BYTPut16LE(b, uint16_t(-5));
  a[2] = 200;
  b[2] = 100;
  EXPECT_GT(SRTCompare(s, a, b), 0);  // unsigned bytes
  b[2] = 200;
  BYTPutDoubleLE(a + 8, -1.5);
  BYTPutDoubleLE(b + 8, -2.5);
  EXPECT_GT(SRTCompare(s, a, b), 0);
  BYTPutDoubleLE(b + 8, -1.5);
  EXPECT_EQ(SRTCompare(s, a, b), 0);
  uint8_t separator[16];
  std::memset(separator, 255, sizeof separator);
  EXPECT_EQ(XSAllBytesEqual(separator, 255, 16), 1);
  separator[15] = 0;
  EXPECT_EQ(XSAllBytesEqual(separator, 255, 16), 0);
}

}  // namespace
