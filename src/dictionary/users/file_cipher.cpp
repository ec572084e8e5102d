// Enciphering and deciphering a database file's records (see file_cipher.h).
#include "dictionary/users/file_cipher.h"

#include <vector>

#include "storage/files/block_access.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/records/record_cipher.h"
#include "storage/records/record_store.h"
#include "dictionary/users/user_login.h"

namespace {

constexpr int kRecordSubFile = 0, kOpenUpdate = 2;
constexpr int32_t kShortestStored = 8;  // packed records are stored with at least 8 bytes

// The stored records of the sub-file, each read raw: the cipher works on the
// stored form, so turning it on or off is the same transform of every byte.
int16_t eachRecord(ESFILE *f, std::vector<uint8_t> &buffer, int32_t longest, bool change) {
  RecordAddress at;
  for (;;) {
    int length = int(buffer.size());
    int16_t rc = EIONext(f, &at, buffer.data(), &length);
    if (rc == EC_END_OF_RECORDS) return 0;
    if (rc != 0) return rc;
    if (length > longest) return EC_RECORD_TOO_BIG;
    if (!change) continue;
    RCCipher(buffer.data(), length);
    rc = EIOUpdate(f, at, buffer.data(), length);
    if (rc != 0) return rc;
  }
}

}  // namespace

int16_t OBJSetFileCipher(int16_t file, int16_t directory, int16_t owner, int32_t longest, bool encipher) {
  const SessionUser &s = OBJSessionUser();
  if (s.group != 0 && s.user != owner) return EC_NOT_OWNER;
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, file, directory);
  if (rc != 0) return rc;
  ESFILE f;
  rc = EIOOpen(name, kRecordSubFile, kOpenUpdate, &f);
  if (rc != 0) return rc;
  if (f.CryptFlag == (encipher ? 1 : 0)) {
    rc = encipher ? int16_t(OBJ_ERR_ENCIPHERED) : int16_t(OBJ_ERR_PLAIN);
  } else {
    if (longest < kShortestStored) longest = kShortestStored;
    // One byte more than the longest record shows a record that is longer.
    std::vector<uint8_t> buffer(size_t(longest) + 1);
    rc = eachRecord(&f, buffer, longest, false);
    if (rc == 0) rc = eachRecord(&f, buffer, longest, true);
    if (rc == 0) {
      BlockHandle *header = MUReadBlock(f.pfcb, 0, BIO_READ_ONLY, MU_ACCESS_UPDATE, &rc);
      if (header) {
        BYTPut16LE(header->data + DBH_CRYPT_FLAG, uint16_t(encipher ? 1 : 0));
        BIOMarkDirty(header->buffer);
      }
    }
  }
  int16_t closed = EIOClose(&f);
  return rc != 0 ? rc : closed;
}
