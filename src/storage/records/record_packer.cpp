// Packing and unpacking of record images by their packing lists.
#include "storage/records/record_packer.h"

#include <cstring>
#include <new>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

namespace {

int16_t listWord(const uint8_t *p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A record image or buffer that does not hold what its list describes.
int16_t doesNotFit(int32_t room) {
  ERRPushInt32(ERR_SLOT_NUMBER, room);
  ERRRaise(EC_RECORD_TOO_BIG);
  return EC_RECORD_TOO_BIG;
}

// Where one field of a packed record lies and where it goes.
struct FieldMove {
  int32_t from;  // position of its state byte in the packed record
  int32_t to;    // position of its state byte in the image
  int32_t size;  // state byte and data
};

constexpr int kLocalEntries = 50;

}  // namespace

int RCPackCount(const uint8_t *packList) {
  int16_t n = listWord(packList);
  return n < 0 ? 0 : n;
}

void RCPackField(const uint8_t *packList, int i, int16_t *offset, int16_t *length) {
  *offset = listWord(packList + 2 + 4 * i);
  *length = listWord(packList + 4 + 4 * i);
}

int16_t RCPack(uint8_t *image, int32_t length, const uint8_t *packList, int32_t *packedLength) {
  int n = RCPackCount(packList);
  *packedLength = length;
  if (n == 0) return 0;

  // First check that every field lies in the image, in order and without
  // overlapping the next one, so that a bad image is refused before anything moves.
  int32_t placeEnd = 0;
  for (int i = 0; i < n; ++i) {
    int16_t offset, len;
    RCPackField(packList, i, &offset, &len);
    int32_t at = int32_t(offset) - 1;
    if (at < placeEnd) return doesNotFit(length);
    int32_t size;
    if (len < 0) {
      if (at + 3 > length) return doesNotFit(length);
      int32_t count = image[at] == 1 ? BYTGet16LE(image + offset) : 0;
      if (count < 0) return doesNotFit(length);
      size = 3 + count;
    } else {
      size = int32_t(len) + 1;
    }
    if (at + size > length) return doesNotFit(length);
    placeEnd = at + size;
  }

  int16_t firstOffset, firstLen;
  RCPackField(packList, 0, &firstOffset, &firstLen);
  int32_t w = int32_t(firstOffset) - 1;
  for (int i = 0; i < n; ++i) {
    int16_t offset, len;
    RCPackField(packList, i, &offset, &len);
    int32_t at = int32_t(offset) - 1;
    int32_t size;
    if (len < 0) {
      if (image[at] != 1) BYTPut16LE(image + offset, 0);
      size = 3 + BYTGet16LE(image + offset);
    } else {
      size = int32_t(len) + 1;
    }
    if (w != at) std::memmove(image + w, image + at, size_t(size));
    w += size;
  }
  *packedLength = w;
  return 0;
}

int16_t RCUnpack(uint8_t *image, int32_t room, int32_t storedLength, const uint8_t *packList) {
  int n = RCPackCount(packList);
  if (n == 0) return 0;
  if (storedLength > room) storedLength = room;

  FieldMove local[kLocalEntries];
  FieldMove *moves = local;
  if (n > kLocalEntries) {
    moves = new (std::nothrow) FieldMove[size_t(n)];
    if (!moves) return EC_NO_MEMORY;
  }
  struct Release {
    FieldMove *p, *local;
    ~Release() {
      if (p != local) delete[] p;
    }
  } release{moves, local};

  // 1. Find the fields in the packed bytes. Fields whose place starts at or
  // beyond the stored bytes were added to the list after the record was
  // stored, and keep what the buffer holds. A field that starts within them
  // but runs past their end is refused, unless the rest is filler: the
  // padding of a record stored with the least length of 8.
  int16_t firstOffset, firstLen;
  RCPackField(packList, 0, &firstOffset, &firstLen);
  int32_t r = int32_t(firstOffset) - 1;
  if (r < 0) return doesNotFit(room);
  int recorded = 0;
  for (int i = 0; i < n && r < storedLength; ++i) {
    int16_t offset, len;
    RCPackField(packList, i, &offset, &len);
    int32_t size;
    if (len < 0) {
      int32_t count = r + 3 > storedLength ? INT16_MAX : BYTGet16LE(image + r + 1);
      if (count < 0) return doesNotFit(room);
      size = 3 + count;
    } else {
      size = int32_t(len) + 1;
    }
    if (r + size > storedLength) {
      for (int32_t k = r; k < storedLength; ++k)
        if (image[k] != RC_FILLER) return doesNotFit(room);
      break;
    }
    moves[recorded++] = FieldMove{r, int32_t(offset) - 1, size};
    r += size;
  }

  // 2. Every field must fit its place: inside the room, never moving toward
  // lower addresses, and ending before the place of the next field.
  for (int k = 0; k < recorded; ++k) {
    const FieldMove &m = moves[k];
    if (m.to < m.from || m.to + m.size > room) return doesNotFit(room);
    if (k + 1 < n) {
      int16_t nextOffset, nextLen;
      RCPackField(packList, k + 1, &nextOffset, &nextLen);
      if (m.to + m.size > int32_t(nextOffset) - 1) return doesNotFit(room);
    }
  }

  // 3. Move them to their places, the last first: fields only move up.
  for (int k = recorded - 1; k >= 0; --k) {
    const FieldMove &m = moves[k];
    if (m.to != m.from) std::memmove(image + m.to, image + m.from, size_t(m.size));
  }
  return 0;
}
