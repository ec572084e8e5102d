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

#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 5 || size > 32 * 1024) return 0;
  uint8_t header[1024];
  FuzzSoundHeader(header, FuzzBlockCount(size - 5));
  std::memcpy(header + DBH_FIRST_BLOCKS + 4 * 20, data, 4);
  const uint8_t choice = data[4];
  FuzzTempFile file("vakfuzz_bt", FuzzFileImage(header, data + 5, size - 5, true));
  if (!file.ok()) return 0;

  if (FuzzStartCache(24)) {
    ValueDescriptor key{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr};
    if (choice & 0x80) key = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(1 + (choice & 0x3f)), nullptr};
    BTHandle h;
    if (BTOpen(file.path(), 20, key, 2, &h) == 0) {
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
  return 0;
}
