// Packing, enciphering and storing of records, and reading them back.
#include "storage/records/record_io.h"

#include <cstring>
#include <vector>

#include "runtime/errors/errors.h"
#include "storage/records/record_cipher.h"
#include "storage/records/record_packer.h"

namespace {

// Records up to 1024 bytes are transformed here; longer ones in a copy of
// their own. Used only within one call.
uint8_t workBuffer[RC_WORK_BUFFER];

// The work area for n bytes: the static buffer or the vector made for it.
uint8_t *workArea(int32_t n, std::vector<uint8_t> &large) {
  if (n <= RC_WORK_BUFFER) return workBuffer;
  large.resize(size_t(n));
  return large.data();
}

int16_t store(ESFILE *file, RecordAddress *address, const uint8_t *data, int32_t n, int add) {
  return add ? EIOAdd(file, address, data, n) : EIOUpdate(file, *address, data, n);
}

int16_t fetch(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length, int byAddress) {
  return byAddress ? EIORead(file, *address, buffer, length) : EIONext(file, address, buffer, length);
}

// The packing list of a handle; null (5010 raised) for a handle that leads nowhere.
const uint8_t *packListOf(TreePoolHandle list) { return static_cast<const uint8_t *>(TRHandleToPtr(list)); }

}  // namespace

int16_t RCWriteRecord(ESFILE *file, RecordAddress *address, const uint8_t *image, int32_t n, TreePoolHandle list,
                      int add) {
  const bool pack = list != TR_NULL_HANDLE;
  const bool encipher = file->CryptFlag == 1;
  if (file->SubFileNo < 0 || (!pack && !encipher) || n < 0) return store(file, address, image, n, add);

  const uint8_t *packList = nullptr;
  if (pack && !(packList = packListOf(list))) return EC_EMPTY_POOL_REFERENCE;

  // The image is transformed in a copy, so the caller's bytes never change,
  // also when the store fails.
  std::vector<uint8_t> large;
  uint8_t *work = workArea(n < RC_MIN_STORED ? RC_MIN_STORED : n, large);
  std::memcpy(work, image, size_t(n));
  int32_t stored = n;
  if (pack) {
    if (int16_t err = RCPack(work, n, packList, &stored)) return err;
    if (stored < RC_MIN_STORED) {
      // Filler behind a short record reads as null, should fields be
      // appended to its list later.
      std::memset(work + stored, RC_FILLER, size_t(RC_MIN_STORED - stored));
      stored = RC_MIN_STORED;
    }
  }
  if (encipher) RCCipher(work, stored);
  return store(file, address, work, stored, add);
}

int16_t RCReadRecord(ESFILE *file, RecordAddress *address, uint8_t *buffer, int32_t *length, TreePoolHandle list,
                     int byAddress) {
  const int32_t room = *length < 0 ? 0 : *length;
  if (file->SubFileNo < 0) {
    int got = room;
    int16_t err = fetch(file, address, buffer, &got, byAddress);
    if (err == 0) *length = got;
    return err;
  }

  const uint8_t *packList = nullptr;
  if (list != TR_NULL_HANDLE && !(packList = packListOf(list))) return EC_EMPTY_POOL_REFERENCE;

  // Read, decipher and unpack in a work area; the caller's buffer takes the
  // record only when all of it succeeded.
  std::vector<uint8_t> large;
  uint8_t *work = workArea(room, large);
  int got = room;
  if (int16_t err = fetch(file, address, work, &got, byAddress)) return err;
  if (got < 0) got = 0;
  if (got > room) got = room;
  if (file->CryptFlag == 1) RCCipher(work, got);
  std::memset(work + got, RC_FILLER, size_t(room - got));
  if (packList)
    if (int16_t err = RCUnpack(work, room, got, packList)) return err;
  std::memcpy(buffer, work, size_t(room));
  *length = got;
  return 0;
}
