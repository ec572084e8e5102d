// Fixture of the B-tree tests: the cache started, a database file with an
// index created for the test's key type, keys built from small numbers or
// texts, and whole-index scans and checks.
#pragma once
#include <climits>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "storage/files/block_access.h"
#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "storage/btree/btree_node.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "storage_fixture.h"

class BTreeTest : public StorageTest {
 protected:
  std::string file;
  BTHandle h;
  std::deque<std::vector<uint8_t>> store;  // bytes the test's keys point at

  void SetUp() override {
    StorageTest::SetUp();
    start(30, 60, 40, 1);
    BTSetPageUsage();
    file = makeFile("vak0030");
  }
  void TearDown() override {
    BTClose(&h);
    StorageTest::TearDown();
  }

  // Creates and opens index n for keys of this type and length.
  void openIndex(uint8_t type, int16_t length, int n = 20) {
    ValueDescriptor key{type, VAL_STATE_VALUE, 0, length, nullptr};
    ASSERT_EQ(BTCreate(file.c_str(), n, &key), 0);
    ASSERT_EQ(BTOpen(file.c_str(), n, key, 2, &h), 0);
  }

  static RecordAddress at(int32_t block, int16_t slot = 0) {
    RecordAddress a;
    a.TblockNum = block;
    a.TOffset = slot;
    return a;
  }
  BTKey num(int32_t v, RecordAddress a = at(1)) {
    store.emplace_back(4);
    BYTPut32LE(store.back().data(), uint32_t(v));
    BTKey k;
    k.value = ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, store.back().data()};
    k.address = a;
    return k;
  }
  BTKey text(const std::string &s, RecordAddress a = at(1), uint8_t type = VAL_CHAR) {
    store.emplace_back(s.begin(), s.end());
    if (store.back().empty()) store.back().push_back(' ');
    BTKey k;
    k.value = ValueDescriptor{type, VAL_STATE_VALUE, 0, int16_t(s.size()), store.back().data()};
    k.address = a;
    return k;
  }

  // The longint key and address of the cursor's entry.
  static std::pair<int32_t, int32_t> numAt(const BTCursor &c) {
    return {BYTGet32LE(c.entry.value.data), c.entry.address.TblockNum};
  }
  static std::string textAt(const BTCursor &c) {
    return std::string(reinterpret_cast<const char *>(c.entry.value.data), size_t(c.entry.value.length));
  }

  // Every entry from the lowest key on (longint keys): (key, block).
  std::vector<std::pair<int32_t, int32_t>> scanAll() {
    std::vector<std::pair<int32_t, int32_t>> out;
    BTCursor c;
    BTKey low = num(INT32_MIN);
    int16_t rc = BTFind(&h, low, VAL_OP_GREATER_EQUAL, nullptr, &c);
    while (rc == 0) {
      out.push_back(numAt(c));
      rc = BTFindNext(&h, VAL_OP_GREATER_EQUAL, nullptr, &c);
    }
    EXPECT_EQ(rc, 2502);
    return out;
  }

  void expectSound() {
    BTCheckResult r;
    ASSERT_EQ(BTCheckTree(&h, &r), 0);
    EXPECT_EQ(r.problem, "");
  }

  // The cached bytes of block b of the index's file.
  const uint8_t *node(int32_t b) {
    int16_t err = 0;
    BlockHandle *nd = MUReadBlock(h.file, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    EXPECT_NE(nd, nullptr);
    return nd ? nd->data : nullptr;
  }
  int32_t root() {
    int16_t err = 0;
    return DBHFirstBlock(MUReadBlock(h.file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err)->data, h.index);
  }
};
