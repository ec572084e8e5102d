// Fuzz entry point for record pages read from disk. The input's first 8
// bytes give the first and fill pages of sub-file 0 in a sound header; the
// rest are blocks 1, 2, ... as they are. The sub-file is then scanned, its
// records read, rewritten and deleted, and records added, all of which must
// end with a result code on any bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "fuzz_support.h"
#include "storage/records/record_store.h"
#include "storage/storage_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8 || size > 32 * 1024) return 0;
  uint8_t header[1024];
  FuzzSoundHeader(header, FuzzBlockCount(size - 8));
  std::memcpy(header + DBH_FIRST_BLOCKS, data, 4);
  std::memcpy(header + DBH_FILL_PAGES, data + 4, 4);
  FuzzTempFile file("vakfuzz_rec", FuzzFileImage(header, data + 8, size - 8, true));
  if (!file.ok()) return 0;

  if (FuzzStartCache(16)) {
    ESFILE f;
    if (EIOOpen(file.path(), 0, 2, &f) == 0) {
      std::vector<uint8_t> buf(4096);
      std::vector<RecordAddress> seen;
      RecordAddress at;
      for (int i = 0; i < 200; ++i) {
        int len = int(buf.size());
        if (EIONext(&f, &at, buf.data(), &len) != 0) break;
        seen.push_back(at);
      }
      std::vector<uint8_t> rec(2400, 'r');
      for (size_t i = 0; i < seen.size() && i < 4; ++i) {
        int len = int(buf.size());
        (void)EIORead(&f, seen[i], buf.data(), &len);
        (void)EIOUpdate(&f, seen[i], rec.data(), int(200 + 600 * i));
      }
      RecordAddress added;
      (void)EIOAdd(&f, &added, rec.data(), 40);
      (void)EIOAdd(&f, &added, rec.data(), 1500);
      for (size_t i = 0; i < seen.size() && i < 4; ++i) (void)EIODelete(&f, seen[i]);
      RecordAddress odd;
      odd.TblockNum = 1;
      odd.TOffset = 3;
      (void)EIODelete(&f, odd);
      EIOClose(&f);
    }
    (void)BIOTerm();
  }
  return 0;
}
