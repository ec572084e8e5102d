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

#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "storage/files/file_slots.h"
#include "storage/files/free_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 64 * 1024) return 0;
  uint8_t block[1024];
  XFBuildHeader(block, nullptr);
  for (size_t i = 0; i < size && i < sizeof block; ++i) block[i] ^= data[i];
  int32_t top = 0;
  (void)XFCheckHeaderImage(block, &top);

  const uint8_t *rest = size > sizeof block ? data + sizeof block : data;
  const size_t restSize = size > sizeof block ? size - sizeof block : 0;
  FuzzTempFile file("vakfuzz_db", FuzzFileImage(block, rest, restSize, false));
  if (!file.ok()) return 0;

  if (FuzzStartCache(4, 2)) {
    int16_t err = 0;
    XFILE *f = XFOpen(file.path(), XF_READ_WRITE, &err, 1, 0);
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
  return 0;
}
