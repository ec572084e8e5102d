// Codes 42, 48, 59 and 49 on the definitions file 99 of the template: the
// records of an object read back as a chain in key order with the long
// header marked, the menu header's length, and the deletion of every
// record and key of the object's range.
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "data_run_fixture.h"
#include "interpreter/definition_records.h"
#include "dictionary/definitions/fd_records.h"
#include "mktemplates.h"

namespace {

class DefinitionRecordsTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    ASSERT_EQ(MKTWriteDefinitions(db.path()), 0);
  }
  static TreePoolHandle bytes(const std::vector<uint8_t> &b) { return TRAllocCopy(b.data(), int32_t(b.size())); }
  static std::vector<uint8_t> filled(int n, uint8_t first) {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(i)] = uint8_t(first + i);
    return b;
  }
  // Node {code, 511, id, header, list} with the records of the list.
  static TreePoolHandle writeNode(int16_t code, int32_t id, TreePoolHandle header,
                                  const std::vector<std::vector<uint8_t>> &records) {
    TreePoolHandle list = TR_NULL_HANDLE;
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      std::vector<uint8_t> item(6);
      BYTPut16LE(item.data(), bytes(*it));
      BYTPut16LE(item.data() + 2, uint16_t(it->size()));
      BYTPut16LE(item.data() + 4, list);
      list = bytes(item);
    }
    std::vector<uint8_t> n(12);
    BYTPut16LE(n.data(), uint16_t(code));
    BYTPut16LE(n.data() + 2, TR_NULL_HANDLE);
    BYTPut32LE(n.data() + 4, uint32_t(id));
    BYTPut16LE(n.data() + 8, header);
    BYTPut16LE(n.data() + 10, list);
    return bytes(n);
  }
  static TreePoolHandle idNode(int16_t code, int32_t id) {
    std::vector<uint8_t> n(10);
    BYTPut16LE(n.data(), uint16_t(code));
    BYTPut16LE(n.data() + 2, TR_NULL_HANDLE);
    BYTPut32LE(n.data() + 4, uint32_t(id));
    BYTPut16LE(n.data() + 8, TR_NULL_HANDLE);
    return bytes(n);
  }
  // The records of the chain code 42 gives, each as its bytes.
  std::vector<std::vector<uint8_t>> read(int32_t id) {
    TreePoolHandle out = TR_NULL_HANDLE;
    reports().clear();
    XSExec(idNode(42, id), &out);
    EXPECT_TRUE(reports().empty());
    std::vector<std::vector<uint8_t>> records;
    for (TreePoolHandle at = out; at != TR_NULL_HANDLE;) {
      const uint8_t *node = NDPeek(at, 4);
      if (!node) break;
      TreePoolHandle copy = BYTGetU16LE(node);
      int room = NDRoom(copy);
      const uint8_t *p = NDPeek(copy, room);
      records.emplace_back(p, p + room);
      at = BYTGetU16LE(node + 2);
    }
    return records;
  }
  // The keys of index 20 of the range of the id.
  int keysOf(int32_t id) {
    FDRecords r;
    EXPECT_EQ(FDOpenById(0, id, &r), 0);
    BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
    BTCursor c;
    int n = 0;
    for (int16_t rc = BTFind(&r.index, low, 210, &high, &c); rc == 0; rc = BTFindNext(&r.index, 210, &high, &c)) ++n;
    EXPECT_EQ(FDCloseById(false, &r), 0);
    return n;
  }
};

TEST_F(DefinitionRecordsTest, ObjectWithoutRecordsGivesAnEmptyChain) {
  TreePoolHandle out = 0;
  XSExec(idNode(42, 4711), &out);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(reports().empty());
}

TEST_F(DefinitionRecordsTest, FormRecordsReadBackInKeyOrderAndAreDeleted) {
  std::vector<uint8_t> header = filled(40, 1);
  std::vector<std::vector<uint8_t>> fields = {filled(30, 100), filled(12, 200)};
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(writeNode(48, 4711, bytes(header), fields), &out);
  EXPECT_TRUE(reports().empty());
  // Another object's records stay apart.
  XSExec(writeNode(48, 4712, bytes(filled(40, 7)), {filled(5, 9)}), &out);
  std::vector<std::vector<uint8_t>> got = read(4711);
  ASSERT_EQ(got.size(), 3u);
  // The pool's room of a copy reaches to its page's end: its first bytes.
  EXPECT_EQ(std::vector<uint8_t>(got[0].begin(), got[0].begin() + 40), header);  // 40 bytes: no mark
  EXPECT_EQ(std::vector<uint8_t>(got[1].begin(), got[1].begin() + 30), fields[0]);
  EXPECT_EQ(std::vector<uint8_t>(got[2].begin(), got[2].begin() + 12), fields[1]);
  EXPECT_EQ(keysOf(4711), 3);

  XSExec(idNode(49, 4711), &out);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(keysOf(4711), 0);
  EXPECT_TRUE(read(4711).empty());
  EXPECT_EQ(read(4712).size(), 2u);
}

TEST_F(DefinitionRecordsTest, MenuHeaderLengthAndTheLongHeaderMark) {
  // The menu header's length: the int16 at byte 94 plus 100.
  std::vector<uint8_t> header = filled(130, 0);
  BYTPut16LE(header.data() + 94, 30);
  BYTPut16LE(header.data() + 20, 0x0102);
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(writeNode(59, 4713, bytes(header), {}), &out);
  EXPECT_TRUE(reports().empty());
  std::vector<std::vector<uint8_t>> got = read(4713);
  ASSERT_EQ(got.size(), 1u);
  // The record as stored, 130 bytes, with the long-header mark.
  std::vector<uint8_t> expected = header;
  BYTPut16LE(expected.data() + 20, 0x8102);
  ASSERT_GE(got[0].size(), 130u);
  EXPECT_EQ(std::vector<uint8_t>(got[0].begin(), got[0].begin() + 130), expected);
  // The stored record's own length.
  FDRecords r;
  ASSERT_EQ(FDOpenById(0, 4713, &r), 0);
  BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
  BTCursor c;
  ASSERT_EQ(BTFind(&r.index, low, 210, &high, &c), 0);
  std::vector<uint8_t> record(400);
  int length = 400;
  ASSERT_EQ(EIORead(&r.file, c.entry.address, record.data(), &length), 0);
  EXPECT_EQ(length, 130);
  EXPECT_EQ(FDCloseById(false, &r), 0);
}

}  // namespace
