// Fuzz entry point for records read from disk: the input gives the room of
// the buffer (2 bytes), a packing list (a count byte, then 4 bytes per field:
// int16 data offset and int16 length) and then the stored record bytes. The
// record is unpacked into a buffer of that room filled behind it with the
// filler byte, as a read leaves it; the result is packed again by the same
// list, and the cipher must give the bytes back when applied twice.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "storage/records/record_cipher.h"
#include "storage/records/record_packer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3 || size > 16384) return 0;
  const int32_t room = BYTGetU16LE(data) % 4097;
  const int count = data[2] % 80;  // above 50 the entries come from the heap
  size_t at = 3;
  if (size < at + 4 * size_t(count)) return 0;

  std::vector<uint8_t> list(2 + 4 * size_t(count));
  int16_t n = int16_t(count);
  std::memcpy(list.data(), &n, 2);
  for (int i = 0; i < count; ++i) {
    int16_t offset = BYTGet16LE(data + at), length = BYTGet16LE(data + at + 2);
    std::memcpy(list.data() + 2 + 4 * i, &offset, 2);
    std::memcpy(list.data() + 4 + 4 * i, &length, 2);
    at += 4;
  }

  const uint8_t *record = data + at;
  const int32_t stored = int32_t(size - at) < room ? int32_t(size - at) : room;
  std::vector<uint8_t> buffer(size_t(room) + 1, RC_FILLER);  // + 1: never a zero-sized buffer
  if (stored > 0) std::memcpy(buffer.data(), record, size_t(stored));
  if (RCUnpack(buffer.data(), room, stored, list.data()) == 0) {
    int32_t packed = 0;
    RCPack(buffer.data(), room, list.data(), &packed);
    if (packed < 0 || packed > room) std::abort();
  }

  std::string key(reinterpret_cast<const char *>(record), size - at < 13 ? size - at : 13);
  RCCipherInit(key.c_str());
  std::vector<uint8_t> copy(record, record + (size - at));
  RCCipher(copy.data(), int32_t(copy.size()));
  RCCipher(copy.data(), int32_t(copy.size()));
  if (!std::equal(copy.begin(), copy.end(), record)) std::abort();
  return 0;
}
