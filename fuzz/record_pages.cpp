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

#include "buffer_cache.h"
#include "bytes.h"
#include "db_header.h"
#include "record_store.h"
#include "storage_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8 || size > 32 * 1024) return 0;
  uint8_t header[1024];
  XFBuildHeader(header, nullptr);
  const size_t blocks = (size - 8 + 1023) / 1024;
  BYTPut32LE(header + DBH_FILE_TOP, uint32_t(1 + blocks));
  std::memcpy(header + DBH_FIRST_BLOCKS, data, 4);
  std::memcpy(header + DBH_FILL_PAGES, data + 4, 4);
  std::string bytes(reinterpret_cast<const char *>(header), sizeof header);
  bytes.append(reinterpret_cast<const char *>(data) + 8, size - 8);
  bytes.resize((1 + blocks) * 1024, '\0');

  const char *base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/vakfuzz_rec.XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);

  BIOSettings settings;
  settings.files = 4;
  settings.buffers = 16;
  settings.runtimeBuffers = 0;
  if (BIOInitWith(settings) == 0) {
    ESFILE f;
    if (EIOOpen(path.c_str(), 0, 2, &f) == 0) {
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
  unlink(path.c_str());
  return 0;
}
