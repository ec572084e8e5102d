// Fuzz entry point for B-tree nodes read from disk. The input's first 4
// bytes give the root of index 20 in a sound header, its fifth byte chooses
// the key (a longint, or a text of 1 to 64 bytes); the rest are blocks 1,
// 2, ... as they are. The index is then searched and stepped with every
// operator, added to, deleted from and checked, all of which must end with
// a result code on any bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "btree.h"
#include "btree_check.h"
#include "buffer_cache.h"
#include "bytes.h"
#include "db_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5 || size > 32 * 1024) return 0;
  uint8_t header[1024];
  XFBuildHeader(header, nullptr);
  const size_t blocks = (size - 5 + 1023) / 1024;
  BYTPut32LE(header + DBH_FILE_TOP, uint32_t(1 + blocks));
  std::memcpy(header + DBH_FIRST_BLOCKS + 4 * 20, data, 4);
  const uint8_t choice = data[4];
  std::string bytes(reinterpret_cast<const char *>(header), sizeof header);
  bytes.append(reinterpret_cast<const char *>(data) + 5, size - 5);
  bytes.resize((1 + blocks) * 1024, '\0');

  const char *base = std::getenv("TMPDIR");
  std::string path = std::string(base && *base ? base : "/tmp") + "/vakfuzz_bt.XXXXXX";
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
  settings.buffers = 24;
  settings.runtimeBuffers = 0;
  if (BIOInitWith(settings) == 0) {
    ValueDescriptor key{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr};
    if (choice & 0x80) key = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(1 + (choice & 0x3f)), nullptr};
    BTHandle h;
    if (BTOpen(path.c_str(), 20, key, 2, &h) == 0) {
      uint8_t value[64];
      std::memset(value, '5', sizeof value);
      BYTPut32LE(value, 5);
      BTKey k;
      k.value = key;
      k.value.data = value;
      k.address.TblockNum = 3;
      const int ops[] = {40, 41, 42, 43, 44, 48, 49, 210};
      for (int op : ops) {
        BTCursor c;
        int16_t rc = BTFind(&h, k, op, &k, &c);
        for (int i = 0; rc == 0 && i < 50; ++i) rc = BTFindNext(&h, op, &k, &c);
      }
      BTCheckResult r;
      (void)BTCheckTree(&h, &r);
      for (int i = 0; i < 30; ++i) {
        BYTPut32LE(value, uint32_t(i * 3));
        value[0] = uint8_t('0' + i % 10);
        k.address.TblockNum = i;
        if (BTAdd(&h, k, i % 2) == 2509) break;
      }
      for (int i = 0; i < 30; ++i) {
        BYTPut32LE(value, uint32_t(i * 3));
        value[0] = uint8_t('0' + i % 10);
        k.address.TblockNum = i;
        if (BTDelete(&h, k) == 2509) break;
      }
      (void)BTCheckTree(&h, &r);
      BTClose(&h);
    }
    (void)BIOTerm();
  }
  unlink(path.c_str());
  return 0;
}
