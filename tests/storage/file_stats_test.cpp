// The statistics file "vakstats" in the work path, line by line.
#include "storage/files/file_stats.h"
#include "storage_fixture.h"

namespace {

class StatsTest : public StorageTest {};

TEST_F(StatsTest, HeaderFileLinesAndSummary) {
  start();
  std::string a = makeFile("vak0001", 5);
  std::string b = makeFile("vak0002", 2);
  // Ends the session that made the files, so their reads and writes stay out of the figures
  // counted after the restart with statistics on.
  BIOTerm();
  start(30, 40, 40, 1, true);
  std::string stats = work.file("vakstats");
  EXPECT_EQ(disk(stats),
            "VAKSTATS: Buffers  40, Runtime Buffers  40.\n"
            " FSize PhysRd LogRd  Hit  PhysWr FileName\n");
  int16_t err = 0;
  XFILE *f = XFOpen(a.c_str(), XF_READ_WRITE, &err, 1, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->logicalReads, 0);  // the header check is not counted for the file
  // Ten reads of four different blocks. With 40 buffers each block comes from disk once, so 4
  // reads are physical and 6 are hits: 60%.
  for (int32_t block : {1, 2, 3, 4, 1, 2, 3, 4, 1, 2}) ASSERT_NE(BIORead(f, block, BIO_READ_ONLY, &err), nullptr);
  EXPECT_EQ(f->logicalReads, 10);
  EXPECT_EQ(f->physicalReads, 4);
  XFClose(f);
  // XFClose only drops the reference and may leave the slot open; closing the slot as well ends
  // the counting for this file before the next one is opened.
  ASSERT_EQ(XFCloseSlot(f), 0);

  XFILE *g = XFOpen(b.c_str(), XF_READ_WRITE, &err, 1, 0);
  ASSERT_NE(g, nullptr);
  BIOBuffer *buf = BIORead(g, 1, BIO_PIN, &err);
  ASSERT_NE(buf, nullptr);
  buf->data[9] = 1;
  BIOMarkDirty(buf);
  XFClose(g);
  ASSERT_EQ(XFCloseSlot(g), 0);
  ASSERT_EQ(BIOTerm(), 0);

  // The file lines add up to 11 logical and 5 physical reads. The totals are 13 and 7, two more
  // each, which matches the two header checks that are not counted for a file.
  EXPECT_EQ(disk(stats),
            "VAKSTATS: Buffers  40, Runtime Buffers  40.\n"
            " FSize PhysRd LogRd  Hit  PhysWr FileName\n"
            "     5      4     10  60%      0 " + a + "\n"
            "     2      1      1   0%      1 " + b + "\n"
            "LogRds     13, PhysRds      7, Hit Rate  47.\n");
}

TEST_F(StatsTest, NoSummaryWithoutReadsAndNothingWhenOff) {
  start(30, 40, 40, 1, true);
  ASSERT_EQ(BIOTerm(), 0);
  std::string stats = work.file("vakstats");
  EXPECT_EQ(disk(stats),
            "VAKSTATS: Buffers  40, Runtime Buffers  40.\n"
            " FSize PhysRd LogRd  Hit  PhysWr FileName\n");
  // The file of the first session must be gone, or the last check could not show that a session
  // without statistics writes none.
  unlink(stats.c_str());
  start();
  std::string a = makeFile("vak0001", 3);
  ASSERT_EQ(BIOTerm(), 0);
  EXPECT_NE(access(stats.c_str(), F_OK), 0);
}

TEST_F(StatsTest, UnwritableStatisticsFileIsSkipped) {
  configure("work path " + work.path() + "/missing/folder\n");
  start(30, 40, 40, 1, true);
  std::string a = makeFile("vak0001", 3);
  EXPECT_EQ(BIOTerm(), 0);
}

TEST(StatsRate, HitRate) {
  EXPECT_EQ(STATHitRate(10, 4), 60);
  EXPECT_EQ(STATHitRate(0, 0), 0);
  EXPECT_EQ(STATHitRate(3, 3), 0);
  // The share of misses is what gets cut to a whole number: 100 / 3 gives 33, and 100 - 33 is 67.
  // In the same way 13 and 7 give 47 in the summary above.
  EXPECT_EQ(STATHitRate(3, 1), 67);
}

}  // namespace
