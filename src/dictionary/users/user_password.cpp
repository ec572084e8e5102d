// Password hashing and checking of user records (see user_password.h).
#include "dictionary/users/user_password.h"

#include <crypt.h>

#include <cstring>

#include "storage/records/record_cipher.h"

namespace {

constexpr uint8_t kStateByte = 1;
constexpr uint8_t kFold = 0x20;
const char kHashPrefix[] = "$y$";  // yescrypt
constexpr int kHashRoom = OBJ_USER_RECORD_ROOM - OBJ_PASSWORD_AT;

// The folded password as a zero-terminated phrase: each byte ORed with
// 0x20, trailing blanks cut (no byte can be zero after the fold).
void fold(const uint8_t *password, char *phrase) {
  int n = OBJ_PASSWORD_SIZE;
  for (int i = 0; i < n; ++i) phrase[i] = char(password[i] | kFold);
  while (n > 0 && phrase[n - 1] == ' ') --n;
  phrase[n] = 0;
}

bool sameBytes(const uint8_t *a, const uint8_t *b, int n) {
  uint8_t diff = 0;
  for (int i = 0; i < n; ++i) diff |= uint8_t(a[i] ^ b[i]);
  return diff == 0;
}

bool isHashForm(const uint8_t *record, int32_t length) {
  return length > OBJ_CIPHER_USER_RECORD && length <= OBJ_USER_RECORD_ROOM && record[27] == kStateByte &&
         record[OBJ_PASSWORD_AT] == '$';
}

// The older form: the stored field deciphered and compared byte by byte
// with both sides folded.
bool cipherFormMatches(const uint8_t *record, const uint8_t *given) {
  uint8_t stored[OBJ_PASSWORD_SIZE];
  std::memcpy(stored, record + OBJ_PASSWORD_AT, sizeof stored);
  RCCipher(stored, OBJ_PASSWORD_SIZE);
  uint8_t diff = 0;
  for (int i = 0; i < OBJ_PASSWORD_SIZE; ++i) diff |= uint8_t((stored[i] | kFold) ^ (given[i] | kFold));
  explicit_bzero(stored, sizeof stored);
  return diff == 0;
}

bool hashFormMatches(const uint8_t *record, int32_t length, const uint8_t *given) {
  int n = int(length - OBJ_PASSWORD_AT);
  crypt_data data;
  std::memset(&data, 0, sizeof data);
  std::memcpy(data.setting, record + OBJ_PASSWORD_AT, size_t(n));
  data.setting[n] = 0;
  fold(given, data.input);
  bool ok = crypt_rn(data.input, data.setting, &data, sizeof data) != nullptr && data.output[0] != '*' &&
            int(std::strlen(data.output)) == n &&
            sameBytes(reinterpret_cast<const uint8_t *>(data.output), record + OBJ_PASSWORD_AT, n);
  explicit_bzero(&data, sizeof data);
  return ok;
}

}  // namespace

bool OBJRecordHasPassword(const uint8_t *record, int32_t length) {
  (void)record;
  return length != OBJ_PLAIN_USER_RECORD;  // a record of an unknown form has one nobody can give
}

bool OBJPasswordMatches(const uint8_t *record, int32_t length, const uint8_t *given) {
  if (length == OBJ_CIPHER_USER_RECORD) return cipherFormMatches(record, given);
  if (isHashForm(record, length)) return hashFormMatches(record, length, given);
  return false;
}

int32_t OBJStorePassword(uint8_t *record, const uint8_t *password) {
  crypt_data data;
  std::memset(&data, 0, sizeof data);
  int32_t length = -1;
  if (crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, data.setting, sizeof data.setting) != nullptr) {
    fold(password, data.input);
    if (crypt_rn(data.input, data.setting, &data, sizeof data) != nullptr && data.output[0] == '$') {
      int n = int(std::strlen(data.output));
      if (n > OBJ_CIPHER_USER_RECORD - OBJ_PASSWORD_AT && n <= kHashRoom) {
        record[27] = kStateByte;
        std::memcpy(record + OBJ_PASSWORD_AT, data.output, size_t(n));
        length = OBJ_PASSWORD_AT + n;
      }
    }
  }
  explicit_bzero(&data, sizeof data);
  return length;
}
