// Records in sub-files: deleting (pages freed and unlinked), rewriting with
// other lengths at a stable address, sequential scans, several sub-files in
// one file, damaged pages met on the way, and a scan step that uses the
// read of the step before.
#include <map>

#include "runtime/start/fast_paths.h"
#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "record_fixture.h"

namespace {

using RecordStoreTest = RecordTest;

// Adds records of 900 bytes: one page each.
std::vector<RecordAddress> addPages(RecordTest *t, ESFILE &f, int n) {
  std::vector<RecordAddress> out;
  for (int i = 0; i < n; ++i) {
    RecordAddress a;
    std::vector<uint8_t> rec = RecordTest::bytes(900, i);
    EXPECT_EQ(EIOAdd(&f, &a, rec.data(), 900), 0);
    out.push_back(a);
  }
  (void)t;
  return out;
}

// Adds n records of the length, record i of bytes(length, i).
std::vector<RecordAddress> addRecords(ESFILE &f, int n, int length) {
  std::vector<RecordAddress> out;
  for (int i = 0; i < n; ++i) {
    RecordAddress at;
    std::vector<uint8_t> rec = RecordTest::bytes(length, i);
    EXPECT_EQ(EIOAdd(&f, &at, rec.data(), length), 0);
    out.push_back(at);
  }
  return out;
}

TEST_F(RecordStoreTest, DeletingTheOnlyRecordOfAPageFreesAndUnlinksIt) {
  ESFILE f = open(1);
  std::vector<RecordAddress> a = addPages(this, f, 3);
  ASSERT_EQ(a[0].TblockNum, 1);
  ASSERT_EQ(a[1].TblockNum, 2);
  ASSERT_EQ(a[2].TblockNum, 3);
  EXPECT_EQ(f.blockn, 3);

  ASSERT_EQ(EIODelete(&f, a[1]), 0);
  EXPECT_EQ(RPNext(block(f, 1)), 3);
  EXPECT_EQ(RPPrev(block(f, 3)), 1);
  EXPECT_EQ(BYTGet16LE(block(f, 2)), -1);
  EXPECT_EQ(headerInt32(f, DBH_FREE_HEAD), 2);
  EXPECT_EQ(EIODelete(&f, a[1]), 2005);

  // The first page: the header's first block moves on.
  ASSERT_EQ(EIODelete(&f, a[0]), 0);
  EXPECT_EQ(headerInt32(f, DBH_FIRST_BLOCKS + 4), 3);
  EXPECT_EQ(f.block1, 3);
  EXPECT_EQ(RPPrev(block(f, 3)), -1);
  // The fill page: with no page before it, the next one; none left here.
  ASSERT_EQ(EIODelete(&f, a[2]), 0);
  EXPECT_EQ(headerInt32(f, DBH_FIRST_BLOCKS + 4), -1);
  EXPECT_EQ(headerInt32(f, DBH_FILL_PAGES + 4), -1);
  EXPECT_EQ(f.block1, -1);
  EXPECT_EQ(f.blockn, -1);
  // Freed last in, first out: 3, 1, 2.
  EXPECT_EQ(headerInt32(f, DBH_FREE_HEAD), 3);

  // The sub-file starts again from nothing, on a reused block.
  RecordAddress b;
  std::vector<uint8_t> rec = bytes(10, 4);
  ASSERT_EQ(EIOAdd(&f, &b, rec.data(), 10), 0);
  EXPECT_EQ(b.TblockNum, 3);
  EXPECT_EQ(f.block1, 3);
  EXPECT_EQ(read(f, b, 10), rec);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, DeletingAContinuedRecordFreesAllItsPages) {
  ESFILE f = open(0);
  RecordAddress a;
  std::vector<uint8_t> rec = bytes(3000, 1);
  ASSERT_EQ(EIOAdd(&f, &a, rec.data(), 3000), 0);
  ASSERT_EQ(EIODelete(&f, a), 0);
  for (int b = 1; b <= 4; ++b) EXPECT_EQ(BYTGet16LE(block(f, b)), -1) << b;
  EXPECT_EQ(f.block1, -1);
  uint8_t buf[10];
  int len = 10;
  RecordAddress at;
  EXPECT_EQ(EIONext(&f, &at, buf, &len), 2003);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, BadSlotsGive2004And2005) {
  ESFILE f = open(0);
  RecordAddress a;
  std::vector<uint8_t> rec = bytes(50, 1);
  ASSERT_EQ(EIOAdd(&f, &a, rec.data(), 50), 0);
  RecordAddress beyond = a;
  beyond.TOffset = 5;
  EXPECT_EQ(EIODelete(&f, beyond), 2004);
  EXPECT_EQ(EIOUpdate(&f, beyond, rec.data(), 50), 2004);
  int16_t rc = 0;
  read(f, beyond, 50, &rc);
  EXPECT_EQ(rc, 2004);
  ASSERT_EQ(EIODelete(&f, a), 0);
  ASSERT_EQ(EIOAdd(&f, &beyond, rec.data(), 50), 0);
  ASSERT_EQ(EIOAdd(&f, &beyond, rec.data(), 50), 0);
  ASSERT_EQ(EIODelete(&f, beyond), 0);
  // A deleted record's slot stays in the directory, free.
  read(f, beyond, 50, &rc);
  EXPECT_EQ(rc, 2005);
  EXPECT_EQ(EIOUpdate(&f, beyond, rec.data(), 50), 2005);
  // Block 0 is no page of the sub-file.
  RecordAddress header;
  header.TblockNum = 0;
  read(f, header, 50, &rc);
  EXPECT_EQ(rc, 2005);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, RewritesOfAnyLengthKeepTheAddress) {
  ESFILE f = open(0);
  RecordAddress a, other;
  std::vector<uint8_t> first = bytes(100, 1), neighbour = bytes(200, 2);
  ASSERT_EQ(EIOAdd(&f, &a, first.data(), 100), 0);
  ASSERT_EQ(EIOAdd(&f, &other, neighbour.data(), 200), 0);

  for (int length : {100, 60, 2500, 700, 5000, 30, 0, 1200}) {
    std::vector<uint8_t> rec = bytes(length, length);
    ASSERT_EQ(EIOUpdate(&f, a, rec.data(), length), 0) << length;
    EXPECT_EQ(read(f, a, 6000), rec) << length;
    EXPECT_EQ(read(f, other, 6000), neighbour) << length;
    // A scan meets each record once: continuations are not first fragments.
    std::map<int32_t, int> seen;
    RecordAddress at;
    std::vector<uint8_t> buf(6000);
    int len = 6000, n = 0;
    while (EIONext(&f, &at, buf.data(), &len) == 0) {
      ++seen[at.TblockNum * 1000 + at.TOffset];
      ++n;
      len = 6000;
    }
    EXPECT_EQ(n, 2) << length;
    EXPECT_EQ(seen.size(), 2u);
  }
  // Shrinking back freed the continuation pages: only page 1 is used.
  std::vector<uint8_t> small = bytes(10, 3);
  ASSERT_EQ(EIOUpdate(&f, a, small.data(), 10), 0);
  for (int32_t b = 2; b < f.pfcb->FileTop; ++b) EXPECT_EQ(BYTGet16LE(block(f, b)), -1) << b;
  EIOClose(&f);
}

TEST_F(RecordStoreTest, GrowingRecordInAFullPageMovesBehindALink) {
  ESFILE f = open(0);
  RecordAddress a, b;
  std::vector<uint8_t> small = bytes(20, 1), big = bytes(3000, 2);
  ASSERT_EQ(EIOAdd(&f, &a, small.data(), 20), 0);
  ASSERT_EQ(EIOAdd(&f, &b, big.data(), 3000), 0);
  ASSERT_EQ(b.TblockNum, a.TblockNum);  // the big record's first fragment fills page 1
  EXPECT_EQ(RPLow(block(f, 1)), RPDirSize(block(f, 1)));
  // 20 bytes of room: a link and 12 data bytes stay, the rest goes elsewhere.
  std::vector<uint8_t> grown = bytes(500, 7);
  ASSERT_EQ(EIOUpdate(&f, a, grown.data(), 500), 0);
  RecordSlot s = RPSlot(block(f, 1), 0);
  EXPECT_EQ(s.length, 20);
  EXPECT_EQ(s.flags, RP_FIRST | RP_CONTINUED);
  EXPECT_EQ(read(f, a, 1000), grown);
  EXPECT_EQ(read(f, b, 4000), big);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, GrowingBeyondARoomTooSmallForALinkIsRefused) {
  ESFILE f = open(0);
  RecordAddress a, b;
  std::vector<uint8_t> tiny = bytes(3, 1), big = bytes(3000, 2);
  ASSERT_EQ(EIOAdd(&f, &a, tiny.data(), 3), 0);
  ASSERT_EQ(EIOAdd(&f, &b, big.data(), 3000), 0);
  std::vector<uint8_t> grown = bytes(40, 3);
  EXPECT_EQ(EIOUpdate(&f, a, grown.data(), 40), 2007);
  EXPECT_EQ(read(f, a, 100), tiny);
  EXPECT_EQ(read(f, b, 4000), big);
  // Within its 3 bytes it can still change.
  std::vector<uint8_t> other = bytes(2, 9);
  EXPECT_EQ(EIOUpdate(&f, a, other.data(), 2), 0);
  EXPECT_EQ(read(f, a, 100), other);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, ScanEndsWith2003AndThenStartsAgain) {
  ESFILE f = open(2);
  std::vector<RecordAddress> want;
  for (int i = 0; i < 12; ++i) {
    RecordAddress a;
    std::vector<uint8_t> rec = bytes(150 + 40 * i, i);
    ASSERT_EQ(EIOAdd(&f, &a, rec.data(), int(rec.size())), 0);
    want.push_back(a);
  }
  ASSERT_EQ(EIODelete(&f, want[4]), 0);
  want.erase(want.begin() + 4);
  for (int round = 0; round < 2; ++round) {
    std::vector<RecordAddress> got;
    RecordAddress at;
    std::vector<uint8_t> buf(2000);
    int len = 2000;
    int16_t rc;
    while ((rc = EIONext(&f, &at, buf.data(), &len)) == 0) {
      got.push_back(at);
      EXPECT_EQ(len, int(read(f, at, 2000).size()));
      len = 2000;
    }
    EXPECT_EQ(rc, 2003);
    EXPECT_EQ(f.CurrPos.TblockNum, -1);
    ASSERT_EQ(got.size(), want.size()) << round;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].TblockNum, want[i].TblockNum);
      EXPECT_EQ(got[i].TOffset, want[i].TOffset);
    }
  }
  EIOClose(&f);
}

TEST_F(RecordStoreTest, DataExtendChainsSeveralPagesAtOnce) {
  dataExtend(3);
  ESFILE f = open(0);
  RecordAddress a;
  std::vector<uint8_t> rec = bytes(10, 1);
  ASSERT_EQ(EIOAdd(&f, &a, rec.data(), 10), 0);
  EXPECT_EQ(f.pfcb->FileTop, 4);
  EXPECT_EQ(RPNext(block(f, 1)), 2);
  EXPECT_EQ(RPNext(block(f, 2)), 3);
  EXPECT_EQ(RPPrev(block(f, 3)), 2);
  EXPECT_EQ(RPNext(block(f, 3)), -1);
  EXPECT_EQ(RPOwner(block(f, 3)), 0);
  EXPECT_EQ(f.blockn, 1);
  // The empty pages end a scan like any other.
  std::vector<uint8_t> buf(20);
  int len = 20;
  RecordAddress at;
  EXPECT_EQ(EIONext(&f, &at, buf.data(), &len), 0);
  len = 20;
  EXPECT_EQ(EIONext(&f, &at, buf.data(), &len), 2003);
  EIOClose(&f);
}

TEST_F(RecordStoreTest, SubFilesOfOneFileStayApart) {
  ESFILE f0 = open(0), f5 = open(5);
  std::vector<RecordAddress> a0, a5;
  for (int i = 0; i < 20; ++i) {
    RecordAddress a;
    std::vector<uint8_t> rec = bytes(300, i);
    ASSERT_EQ(EIOAdd(i % 2 ? &f5 : &f0, &a, rec.data(), 300), 0);
    (i % 2 ? a5 : a0).push_back(a);
  }
  int16_t rc = 0;
  read(f5, a0[0], 300, &rc);
  EXPECT_EQ(rc, 2005);
  for (size_t i = 0; i < a5.size(); ++i) EXPECT_EQ(read(f5, a5[i], 300), bytes(300, int(2 * i + 1)));
  EIOClose(&f0);
  EIOClose(&f5);
  // Reopened, the header still tells each sub-file's first page.
  ESFILE g = open(5);
  EXPECT_EQ(g.block1, a5[0].TblockNum);
  EIOClose(&g);
}

TEST_F(RecordStoreTest, DamagedPagesGiveErrorsNotCrashes) {
  ESFILE f = open(0);
  std::vector<RecordAddress> a = addPages(this, f, 2);
  ASSERT_EQ(XFClose(f.pfcb), 0);
  ASSERT_EQ(XFCloseSlot(f.pfcb), 0);
  // Page 1 points forward to itself; page 2's slot runs off the block.
  std::string self(4, '\0');
  BYTPut32LE(reinterpret_cast<uint8_t *>(self.data()), 1);
  poke(file, 1024 + RP_NEXT, self);
  std::string len(2, '\0');
  BYTPut16LE(reinterpret_cast<uint8_t *>(len.data()), 2000);
  poke(file, 2 * 1024 + RP_DIR + 2, len);

  f = open(0);
  int16_t rc = 0;
  read(f, a[1], 900, &rc);
  EXPECT_EQ(rc, 2002);
  EXPECT_EQ(EIODelete(&f, a[1]), 2002);
  std::vector<uint8_t> buf(1000);
  int n = 1000, records = 0;
  RecordAddress at;
  while ((rc = EIONext(&f, &at, buf.data(), &n)) == 0 && records < 100000) {
    ++records;
    n = 1000;
  }
  // The looping chain repeats page 1 until the walk bound stops it.
  EXPECT_NE(rc, 0);
  EIOClose(&f);
}

// A scan checks a page once for all its records: a page whose slot
// directory changed since it passed is checked again, and its damage found.
TEST_F(RecordStoreTest, APageCheckedOnceIsCheckedAgainWhenItsDirectoryChanged) {
  ESFILE f = open(0);
  std::vector<RecordAddress> a = addRecords(f, 5, 50);
  ASSERT_EQ(a[4].TblockNum, a[0].TblockNum);
  auto scan = [&](int *records) {
    std::vector<uint8_t> buf(100);
    int n = 100;
    RecordAddress at;
    int16_t rc;
    *records = 0;
    while ((rc = EIONext(&f, &at, buf.data(), &n)) == 0 && *records < 100) {
      EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), bytes(50, *records)) << *records;
      ++*records;
      n = 100;
    }
    return rc;
  };
  int records = 0;
  EXPECT_EQ(scan(&records), EC_END_OF_RECORDS);
  EXPECT_EQ(records, 5);
  ASSERT_EQ(XFClose(f.pfcb), 0);
  ASSERT_EQ(XFCloseSlot(f.pfcb), 0);
  // The last slot's fragment now runs off the block.
  std::string len(2, '\0');
  BYTPut16LE(reinterpret_cast<uint8_t *>(len.data()), 2000);
  poke(file, a[0].TblockNum * 1024 + RP_DIR + 4 * RP_SLOT_SIZE + 2, len);
  f = open(0);
  EXPECT_EQ(scan(&records), 2002);
  EXPECT_EQ(records, 0);
  EIOClose(&f);
}

}  // namespace

namespace {

// The records a scan meets, in order, and the cache's reads it took; before
// each step, changes(i) may change the file (i: the records met so far).
struct Walk {
  std::vector<std::vector<uint8_t>> records;
  int32_t reads = 0;
  int16_t end = 0;
};
template <class Changes>
Walk walk(ESFILE &f, Changes changes) {
  Walk w;
  std::vector<uint8_t> buf(100);
  RecordAddress at;
  const int32_t before = BIOTotalLogicalReads();
  for (int n = 100; w.records.size() < 1000; n = 100) {
    changes(int(w.records.size()));
    if ((w.end = EIONext(&f, &at, buf.data(), &n)) != 0) break;
    w.records.emplace_back(buf.begin(), buf.begin() + n);
  }
  w.reads = BIOTotalLogicalReads() - before;
  return w;
}

}  // namespace

// A step of a scan on the page of the step before uses that read again
// while the block layer did nothing in between; a change of the page, a
// delete, or any read between the steps makes it read the page again.
TEST_F(RecordStoreTest, AScanStepOnTheSamePageReadsItAgainOnlyAfterTheBlockLayerMoved) {
  BIOTerm();
  start(30, 40, 40, 1, true);  // the cache counts its reads
  file = makeFile("vak0013");
  ESFILE f = open(0);
  std::vector<RecordAddress> a = addRecords(f, 60, 50);
  ASSERT_EQ(a[1].TblockNum, a[0].TblockNum);
  ASSERT_NE(a[59].TblockNum, a[0].TblockNum);
  const int8_t was = rtFastPathsState;
  Walk plain[2];
  for (int fast = 0; fast < 2; ++fast) {
    rtFastPathsState = int8_t(fast);
    plain[fast] = walk(f, [](int) {});
    EXPECT_EQ(plain[fast].end, EC_END_OF_RECORDS);
  }
  rtFastPathsState = was;
  ASSERT_EQ(plain[0].records.size(), 60u);
  EXPECT_EQ(plain[1].records, plain[0].records);
  EXPECT_LT(plain[1].reads * 3, plain[0].reads);  // a read a page, not a record

  // Between steps on one page: record 3 rewritten, record 5 deleted, and
  // record 8 read by its address (another block read between, same page).
  std::vector<uint8_t> changed = bytes(50, 99);
  int16_t openError = 0;
  XFILE *other = MUOpenFile(makeFile("vak0014", 50).c_str(), 2, &openError);
  ASSERT_NE(other, nullptr) << openError;
  Walk w = walk(f, [&](int met) {
    if (met == 2) {
      ASSERT_EQ(EIOUpdate(&f, a[3], changed.data(), 50), 0);
    }
    if (met == 4) {
      ASSERT_EQ(EIODelete(&f, a[5]), 0);
    }
    if (met == 6) {
      EXPECT_EQ(read(f, a[8], 100), bytes(50, 8));
    }
    // Every buffer taken by blocks of another file, read past the record
    // layer: the page's buffer holds another block now.
    if (met == 10)
      for (int32_t b = 1; b <= 45; ++b) {
        int16_t err = 0;
        EXPECT_NE(BIORead(other, b, BIO_READ_ONLY, &err), nullptr) << b;
      }
  });
  EXPECT_EQ(w.end, EC_END_OF_RECORDS);
  ASSERT_EQ(w.records.size(), 59u);
  EXPECT_EQ(w.records[3], changed);
  EXPECT_EQ(w.records[5], bytes(50, 6));
  EXPECT_EQ(w.records[7], bytes(50, 8));
  for (int i = 8; i < 59; ++i) EXPECT_EQ(w.records[size_t(i)], bytes(50, i + 1)) << i;
  EIOClose(&f);
  XFClose(other);
}
