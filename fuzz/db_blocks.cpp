// Fuzz entry point for database blocks read from disk. The first 1024 input
// bytes are XORed onto the header of a new, empty file (so every header can
// be reached and a short input is a small change of a sound header); the
// rest are blocks 1, 2, ... as they are. The header check runs over the
// resulting 1024 bytes, then the file is opened with its header check, its
// blocks are read through the cache and its free list is walked by
// allocation and release.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "buffer_cache.h"
#include "db_header.h"
#include "file_slots.h"
#include "free_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;
  uint8_t block[1024];
  XFBuildHeader(block, nullptr);
  for (size_t i = 0; i < size && i < sizeof block; ++i) block[i] ^= data[i];
  int32_t top = 0;
  (void)XFCheckHeaderImage(block, &top);

  const char *base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/vakfuzz_db.XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) return 0;
  std::string bytes(reinterpret_cast<const char *>(block), sizeof block);
  if (size > sizeof block) bytes.append(reinterpret_cast<const char *>(data) + sizeof block, size - sizeof block);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  close(fd);

  BIOSettings settings;
  settings.files = 4;
  settings.buffers = 4;
  settings.runtimeBuffers = 0;
  settings.fileExtend = 2;
  if (BIOInitWith(settings) == 0) {
    int16_t err = 0;
    XFILE *f = XFOpen(path.c_str(), XF_READ_WRITE, &err, 1, 0);
    if (f) {
      int32_t last = f->FileTop < 16 ? f->FileTop : 16;
      for (int32_t b = 0; b < last; ++b) (void)BIORead(f, b, BIO_READ_ONLY, &err);
      // Growth writes into the file, so only small files are extended.
      if (f->FileTop <= 64) {
        for (int i = 0; i < 3; ++i) {
          BIOBuffer *b = BIOAlloc(f, &err, 1);
          if (!b) break;
          BIOMarkDirty(b);
        }
        BIOBuffer *b = BIORead(f, f->FileTop - 1, BIO_PIN, &err);
        if (b && b->block > 0) (void)BIOFree(b);
      }
      (void)XFClose(f);
    }
    (void)BIOTerm();
  }
  unlink(path.c_str());
  return 0;
}
