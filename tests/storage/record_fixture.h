// Fixture of the record and B-tree tests: the cache started, a fresh
// database file, and helpers to look at blocks as the cache holds them and
// as the file holds them after a flush.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "storage/files/block_access.h"
#include "runtime/values/bytes.h"
#include "storage/records/record_page.h"
#include "storage/records/record_store.h"
#include "storage/storage_engine.h"
#include "storage_fixture.h"

class RecordTest : public StorageTest {
 protected:
  std::string file;

  void SetUp() override {
    StorageTest::SetUp();
    start(30, 40, 40, 1);
    EIOReadSettings();
    file = makeFile("vak0012");
  }

  // Reads "data extend" again after a configuration line.
  void dataExtend(int n) {
    configure("data extend " + std::to_string(n) + "\n");
    EIOReadSettings();
  }

  ESFILE open(int subfile = 0) {
    ESFILE f;
    EXPECT_EQ(EIOOpen(file.c_str(), subfile, 2, &f), 0);
    return f;
  }

  // Writes back the file's dirty buffers so the disk shows the blocks.
  void flush(ESFILE &f) { ASSERT_EQ(BIOFlushFile(f.pfcb), 0); }


 public:
  static std::vector<uint8_t> bytes(int n, int seed) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[size_t(i)] = uint8_t(seed + i * 7);
    return v;
  }


 protected:
  std::vector<uint8_t> read(ESFILE &f, RecordAddress a, int room, int16_t *rc = nullptr) {
    std::vector<uint8_t> buf(size_t(room > 0 ? room : 1));
    int len = room;
    int16_t r = EIORead(&f, a, buf.data(), &len);
    if (rc) *rc = r;
    else EXPECT_EQ(r, 0);
    buf.resize(r ? 0 : size_t(len));
    return buf;
  }

  // The cached bytes of a block of the sub-file's file.
  const uint8_t *block(ESFILE &f, int32_t b) {
    int16_t err = 0;
    BlockHandle *h = MUReadBlock(f.pfcb, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    EXPECT_NE(h, nullptr) << "block " << b << " error " << err;
    return h ? h->data : nullptr;
  }

  int32_t headerInt32(ESFILE &f, int offset) { return BYTGet32LE(block(f, 0) + offset); }
};
