// Record pages byte by byte: a first record in an empty sub-file, a record
// spread over four pages, the free-space reserve, and page checks.
#include "storage/files/db_header.h"
#include "record_fixture.h"

namespace {

using RecordPageTest = RecordTest;

// A hand-built 1024-byte block from a list of (offset, bytes) pieces.
struct Image {
  uint8_t b[1024] = {};
  Image &i16(int off, int16_t v) {
    BYTPut16LE(b + off, uint16_t(v));
    return *this;
  }
  Image &i32(int off, int32_t v) {
    BYTPut32LE(b + off, uint32_t(v));
    return *this;
  }
  Image &put(int off, const std::vector<uint8_t> &v) {
    std::memcpy(b + off, v.data(), v.size());
    return *this;
  }
  Image &u8(int off, uint8_t v) {
    b[off] = v;
    return *this;
  }
};

TEST_F(RecordPageTest, HundredByteRecordInAnEmptySubFile) {
  ESFILE f = open(3);
  RecordAddress a;
  std::vector<uint8_t> rec = bytes(100, 1);
  ASSERT_EQ(EIOAdd(&f, &a, rec.data(), 100), 0);
  EXPECT_EQ(a.TblockNum, 1);
  EXPECT_EQ(a.TOffset, 0);
  flush(f);

  Image want;
  want.i16(0, 3).i32(4, -1).i32(8, -1).i16(12, 906).i16(14, 6).i16(16, 1);
  want.i16(18, 906).i16(20, 100).u8(22, 1).put(18 + 906, rec);
  std::string page = diskBlock(file, 1);
  ASSERT_EQ(page.size(), 1024u);
  // The write counter of an unnumbered file stays 0.
  EXPECT_EQ(0, std::memcmp(page.data(), want.b, 1024));

  EXPECT_EQ(diskInt32(file, 0, DBH_FIRST_BLOCKS + 4 * 3), 1);
  EXPECT_EQ(diskInt32(file, 0, DBH_FILL_PAGES + 4 * 3), 1);
  EXPECT_EQ(f.block1, 1);
  EXPECT_EQ(f.blockn, 1);
  EXPECT_EQ(read(f, a, 200), rec);
  EIOClose(&f);
}

TEST_F(RecordPageTest, ThreeThousandBytesSpreadOverFourPages) {
  ESFILE f = open(0);
  RecordAddress a;
  std::vector<uint8_t> rec = bytes(3000, 5);
  ASSERT_EQ(EIOAdd(&f, &a, rec.data(), 3000), 0);
  EXPECT_EQ(a.TblockNum, 1);
  flush(f);

  // Pages 1..3: one continued fragment each, filling the page: a link to the
  // next page's slot 0 at offset 6, then 992 data bytes.
  for (int p = 1; p <= 3; ++p) {
    Image want;
    want.i16(0, 0).i32(4, p == 1 ? -1 : p - 1).i32(8, p + 1).i16(12, 6).i16(14, 6).i16(16, 1);
    want.i16(18, 6).i16(20, 1000).u8(22, p == 1 ? 3 : 2);
    want.i32(24, p + 1).i16(28, 0).i16(30, 0);
    want.put(32, std::vector<uint8_t>(rec.begin() + (p - 1) * 992, rec.begin() + p * 992));
    std::string page = diskBlock(file, p);
    ASSERT_EQ(page.size(), 1024u);
    EXPECT_EQ(0, std::memcmp(page.data(), want.b, 1024)) << "page " << p;
  }
  Image last;
  last.i16(0, 0).i32(4, 3).i32(8, -1).i16(12, 982).i16(14, 6).i16(16, 1);
  last.i16(18, 982).i16(20, 24).u8(22, 0).put(18 + 982, std::vector<uint8_t>(rec.begin() + 2976, rec.end()));
  EXPECT_EQ(0, std::memcmp(diskBlock(file, 4).data(), last.b, 1024));
  EXPECT_EQ(diskInt32(file, 0, DBH_FIRST_BLOCKS), 1);
  // The fill page moved to the first page with room above the reserve.
  EXPECT_EQ(diskInt32(file, 0, DBH_FILL_PAGES), 4);

  EXPECT_EQ(read(f, a, 3000), rec);
  EXPECT_EQ(read(f, a, 100), std::vector<uint8_t>(rec.begin(), rec.begin() + 100));
  EXPECT_EQ(read(f, a, 5000), rec);
  EIOClose(&f);
}

TEST_F(RecordPageTest, ReserveDecidesWhereANewRecordGoes) {
  // An 844-byte record leaves 150 bytes for a new slot in page 1.
  struct Case {
    int length;
    int32_t page;
  } cases[] = {{400, 2}, {140, 1}, {150, 1}, {151, 2}};
  for (const Case &c : cases) {
    std::string name = "vak" + std::to_string(100 + c.length);
    file = makeFile(name);
    ESFILE f = open(0);
    RecordAddress a, b;
    std::vector<uint8_t> big = bytes(844, 2);
    ASSERT_EQ(EIOAdd(&f, &a, big.data(), 844), 0);
    EXPECT_EQ(RPFreeForNewSlot(block(f, 1)), 150);
    std::vector<uint8_t> rec = bytes(c.length, 9);
    ASSERT_EQ(EIOAdd(&f, &b, rec.data(), c.length), 0);
    EXPECT_EQ(b.TblockNum, c.page) << c.length;
    EXPECT_EQ(read(f, b, 1000), rec);
    EIOClose(&f);
  }
}

TEST(RecordPageUnit, PutFragmentRefusesBelowReserveOnlyForFirstFragments) {
  uint8_t page[1024];
  RPInitPage(page, 0, -1, -1);
  std::vector<uint8_t> filler(844, 1);
  const uint8_t *p = filler.data();
  int rest = 844, slot = -1, link = -1;
  ASSERT_EQ(RPPutFragment(page, &p, &rest, -1, true, &slot, &link), 0);
  ASSERT_EQ(RPFreeForNewSlot(page), 150);

  std::vector<uint8_t> big(400, 2);
  p = big.data();
  rest = 400;
  EXPECT_EQ(RPPutFragment(page, &p, &rest, -1, true, &slot, &link), 1);
  EXPECT_EQ(rest, 400);
  // The same bytes as a later fragment of a record fill the page behind a link.
  EXPECT_EQ(RPPutFragment(page, &p, &rest, -1, false, &slot, &link), 0);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(rest, 400 - 142);
  EXPECT_EQ(link, 18 + RPLow(page));
  EXPECT_EQ(RPLow(page), RPDirSize(page));
  EXPECT_EQ(RPSlot(page, 1).flags, RP_CONTINUED);
  EXPECT_EQ(BYTGet32LE(page + link), -1);
  EXPECT_EQ(BYTGet16LE(page + link + 4), -1);
  EXPECT_EQ(RPCheckPage(page), 0);
  // A full page takes nothing more, not even an empty record's slot.
  std::vector<uint8_t> small(1, 3);
  p = small.data();
  rest = 1;
  EXPECT_EQ(RPPutFragment(page, &p, &rest, -1, false, &slot, &link), 1);
}

TEST(RecordPageUnit, RemoveFragmentCompactsThePage) {
  uint8_t page[1024];
  RPInitPage(page, 0, -1, -1);
  int slot, link;
  for (int size : {10, 20, 30}) {
    std::vector<uint8_t> v(static_cast<size_t>(size), static_cast<uint8_t>(size));
    const uint8_t *p = v.data();
    int rest = size;
    ASSERT_EQ(RPPutFragment(page, &p, &rest, -1, true, &slot, &link), 0);
  }
  // Offsets 996, 976, 946; removing the middle one moves the last up by 20.
  RPRemoveFragment(page, 1);
  EXPECT_EQ(RPLow(page), 966);
  EXPECT_EQ(RPSlot(page, 0).offset, 996);
  EXPECT_EQ(RPSlot(page, 1).offset, -1);
  EXPECT_EQ(RPSlot(page, 1).length, 20);
  EXPECT_EQ(RPSlot(page, 2).offset, 966);
  EXPECT_EQ(page[18 + 966], 30);
  EXPECT_EQ(page[18 + 995], 30);
  EXPECT_EQ(page[18 + 996], 10);
  EXPECT_EQ(RPCheckPage(page), 0);
  EXPECT_FALSE(RPIsEmpty(page));
}

TEST(RecordPageUnit, CheckRefusesDamagedPages) {
  struct Case {
    const char *what;
    int offset;
    int16_t value;
  } cases[] = {
      {"slot count without its directory", 16, 2},
      {"directory larger than the data area", 14, 1008},
      {"low mark below the directory", 12, 0},
      {"low mark beyond the block", 12, 1007},
      {"fragment beyond the block", 20, 200},
      {"fragment below the low mark", 18, 10},
      {"negative length", 20, -5},
  };
  for (const Case &c : cases) {
    uint8_t page[1024];
    RPInitPage(page, 0, -1, -1);
    std::vector<uint8_t> v(100, 1);
    const uint8_t *p = v.data();
    int rest = 100, slot, link;
    ASSERT_EQ(RPPutFragment(page, &p, &rest, -1, true, &slot, &link), 0);
    ASSERT_EQ(RPCheckPage(page), 0);
    BYTPut16LE(page + c.offset, uint16_t(c.value));
    EXPECT_EQ(RPCheckPage(page), 2002) << c.what;
  }
}

TEST_F(RecordPageTest, OpenChecksTheHeader) {
  struct Case {
    int offset;
    std::string bytes;
    int16_t code;
  } cases[] = {
      {DBH_VERSION, std::string(1, '\3'), 1029},  // the file layer refuses it first
      {DBH_BLOCK_SIZE, std::string("\0\2", 2), 2008},
      {DBH_KIND, std::string(1, '\1'), 2001},
  };
  int i = 0;
  for (const Case &c : cases) {
    std::string p = makeFile("vak02" + std::to_string(i++));
    poke(p, c.offset, c.bytes);
    ESFILE f;
    clearOutcome();
    EXPECT_EQ(EIOOpen(p.c_str(), 0, 2, &f), c.code);
    EXPECT_EQ(f.pfcb, nullptr);
  }
  ESFILE f;
  EXPECT_EQ(EIOOpen(file.c_str(), 20, 2, &f), 2005);
  EXPECT_EQ(f.pfcb, nullptr);
}

}  // namespace
