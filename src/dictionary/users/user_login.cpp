// The login and the password change from the users file (see user_login.h).
#include "dictionary/users/user_login.h"

#include <cstdio>
#include <cstring>

#include "storage/btree/btree.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/records/record_io.h"
#include "storage/records/record_store.h"
#include "runtime/memory/stmt_context.h"
#include "dictionary/users/user_password.h"

namespace {

// Logs users in from the users file and changes the password of the one logged in. Both logins go
// through readUser, which finds and reads the record, then decide on the password, and leave it to
// logIn to set or clear the session. OBJSetPassword needs an earlier login, because it reads the
// record again at the address that logIn kept.
constexpr int kUsersFile = 14, kUsersDirectory = 1, kNameIndex = 20;
constexpr int kName = 1, kUserNumber = 20, kGroupNumber = 24, kNumberLength = 3;
constexpr int kHighestNumber = 254;  // 255 is "no user"
constexpr int kOpenRead = 0, kOpenUpdate = 2;

// The 3 decimal characters (blanks skipped); -1 when one is neither.
int number(const uint8_t *p) {
  int n = 0;
  for (int i = 0; i < kNumberLength; ++i) {
    if (p[i] >= '0' && p[i] <= '9')
      n = n * 10 + (p[i] - '0');
    else if (p[i] != ' ')
      return -1;
  }
  // The result can reach 999 and is not cut here, so that logIn can refuse it before narrowing to
  // uint8_t, where 300 would become 44.
  return n;
}

void setUser(uint8_t user, uint8_t group) {
  SessionUser &s = OBJSessionUser();
  s.user = user;
  s.group = group;
  StmtContext *ctx = TRCurrentContext();
  ctx->user = user;
  ctx->group = group;
}

void raiseInner(int16_t rc) {
  if (rc != 0 && rc != EC_NO_INDEX_ENTRY && rc != EC_END_OF_RECORDS) ERRRaise(rc);
}

// The record of the user of the 18-byte name, read from the users file.
struct UserRead {
  // Zero-filled because logIn parses the numbers before it looks at rc: after a failed read the
  // zero bytes give -1.
  uint8_t record[OBJ_USER_RECORD_ROOM] = {};
  int32_t length = OBJ_USER_RECORD_ROOM;
  RecordAddress address;
  int16_t rc = 0;
  // Runs on every return of the caller; explicit_bzero is used since a plain memset of a dying
  // object may be optimized away.
  ~UserRead() { explicit_bzero(record, sizeof record); }
};

void readUser(const uint8_t *name, UserRead *out) {
  char file[AR_NAME_SIZE];
  uint8_t key[OBJ_USER_NAME_SIZE];
  std::memcpy(key, name, sizeof key);
  ValueDescriptor keyType{VAL_CHAR, VAL_STATE_VALUE, 0, OBJ_USER_NAME_SIZE, key};
  ESFILE users;
  BTHandle index;
  int16_t rc = ARDbFileName(file, kUsersFile, kUsersDirectory);
  if (rc == 0) rc = EIOOpen(file, 0, kOpenRead, &users);
  bool usersOpen = rc == 0;
  if (rc == 0) rc = BTOpen(file, kNameIndex, keyType, kOpenRead, &index);
  bool indexOpen = usersOpen && rc == 0;
  if (rc == 0) {
    BTKey wanted;
    wanted.value = keyType;
    BTCursor cursor;
    rc = BTFind(&index, wanted, VAL_OP_EQUAL, nullptr, &cursor);
    if (rc == 0) out->address = cursor.entry.address;
  }
  if (rc == 0) rc = RCReadRecord(&users, &out->address, out->record, &out->length, TR_NULL_HANDLE, 1);
  // The name in the record must equal the wanted one byte for byte; otherwise the hit counts as
  // "not found", which raiseInner does not raise.
  if (rc == 0 && std::memcmp(out->record + kName, key, sizeof key) != 0) rc = EC_NO_INDEX_ENTRY;
  // Stored before the closes, so a failing close is raised but does not change the outcome of the
  // read.
  out->rc = rc;
  raiseInner(rc);
  if (indexOpen) raiseInner(BTClose(&index));
  if (usersOpen) raiseInner(EIOClose(&users));
}

// Logs in the user read (when the password test passed): 0, or 9980 with
// no user when the numbers are not those of a user.
int16_t logIn(const UserRead &read, bool passed) {
  int user = number(read.record + kUserNumber), group = number(read.record + kGroupNumber);
  if (read.rc != 0 || !passed || user < 0 || user > kHighestNumber || group < 0 || group > kHighestNumber) {
    setUser(OBJ_NO_USER, OBJ_NO_USER);
    OBJSessionUser().name[0] = 0;
    return OBJ_ERR_LOGIN;
  }
  SessionUser &s = OBJSessionUser();
  s.record = read.address;
  // Cuts the blank padding: "VAK" with 15 blanks gives length 3 and the zero at name[3]. A full
  // 18-byte name still fits, as the field has 19 bytes.
  int length = OBJ_USER_NAME_SIZE;
  while (length > 0 && read.record[kName + length - 1] == ' ') --length;
  std::memcpy(s.name, read.record + kName, size_t(length));
  s.name[length] = 0;
  setUser(uint8_t(user), uint8_t(group));
  return 0;
}

}  // namespace

SessionUser &OBJSessionUser() {
  static SessionUser user;
  return user;
}

int16_t OBJSetStartupUser() {
  uint8_t name[OBJ_USER_NAME_SIZE];
  std::memset(name, ' ', sizeof name);
  std::memcpy(name, OBJ_STARTUP_USER, std::strlen(OBJ_STARTUP_USER));
  UserRead read;
  readUser(name, &read);
  // Nobody gives a password at start-up: only a record without one logs in.
  return logIn(read, read.rc == 0 && !OBJRecordHasPassword(read.record, read.length));
}

int16_t OBJSetUser(const uint8_t *name, const uint8_t *password) {
  UserRead read;
  readUser(name, &read);
  bool passed = false;
  if (read.rc == 0) {
    if (!OBJRecordHasPassword(read.record, read.length))
      passed = password == nullptr;
    else
      passed = password != nullptr && OBJPasswordMatches(read.record, read.length, password);
  }
  // A refused login also ends an earlier one, since logIn then sets both numbers to 255 and
  // empties the name.
  return logIn(read, passed);
}

int16_t OBJSetPassword(const uint8_t *oldPassword, const uint8_t *newPassword) {
  // logIn accepts no group above 254, so 255 here can only mean that nobody is logged in.
  if (OBJSessionUser().group == OBJ_NO_USER) return OBJ_ERR_PASSWORD;
  char file[AR_NAME_SIZE];
  ESFILE users;
  UserRead read;
  int16_t rc = ARDbFileName(file, kUsersFile, kUsersDirectory);
  if (rc == 0) rc = EIOOpen(file, 0, kOpenUpdate, &users);
  bool usersOpen = rc == 0;
  read.address = OBJSessionUser().record;
  if (rc == 0) rc = RCReadRecord(&users, &read.address, read.record, &read.length, TR_NULL_HANDLE, 1);
  bool allowed = false;
  if (rc == 0) {
    if (!OBJRecordHasPassword(read.record, read.length))
      allowed = true;
    else
      allowed = oldPassword != nullptr && OBJPasswordMatches(read.record, read.length, oldPassword);
  }
  if (allowed) {
    // Without a new password the record is written with 27 bytes, which drops the state byte and
    // the password field behind them.
    int32_t length = OBJ_PLAIN_USER_RECORD;
    if (newPassword) length = OBJStorePassword(read.record, newPassword);
    // A negative length means that no hash was made: nothing is written, and the stored password
    // stays as it was.
    if (length < 0)
      allowed = false;
    else
      rc = RCWriteRecord(&users, &read.address, read.record, length, TR_NULL_HANDLE, 0);
  }
  if (rc > 0) ERRRaise(rc);
  if (usersOpen) {
    int16_t closed = EIOClose(&users);
    if (closed > 0) ERRRaise(closed);
    // An earlier failure keeps its code; the close counts only when all before it succeeded.
    if (rc == 0) rc = closed;
  }
  // Both tests are needed: a wrong old password leaves rc at 0 and shows only in allowed.
  return rc == 0 && allowed ? 0 : OBJ_ERR_PASSWORD;
}
