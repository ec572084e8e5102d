// The start-up login from the users file (see user_login.h).
#include "user_login.h"

#include <cstdio>
#include <cstring>

#include "btree.h"
#include "errors.h"
#include "file_names.h"
#include "record_io.h"
#include "record_store.h"
#include "stmt_context.h"

namespace {

// Logs the session in at start-up: the fixed user name is looked up through the name index, the
// record found is read and tested, and the two numbers in it become the session's user and group.
// One rc runs through the open, find and read steps, so the first failure skips the rest.
// OBJSessionUser and the current StmtContext are set together, on failure both to 255.
constexpr int kUsersFile = 14, kUsersDirectory = 1, kNameIndex = 20;
constexpr int kNameLength = 18, kName = 1, kUserNumber = 20, kGroupNumber = 24, kNumberLength = 3;
constexpr int32_t kPlainRecord = 27, kRecordRoom = 46;

int number(const uint8_t *p) {
  int n = 0;
  for (int i = 0; i < kNumberLength; ++i)
    if (p[i] >= '0' && p[i] <= '9') n = n * 10 + (p[i] - '0');
  return n % 256;
}

void setUser(uint8_t user, uint8_t group) {
  SessionUser &s = OBJSessionUser();
  s.user = user;
  s.group = group;
  StmtContext *ctx = TRCurrentContext();
  ctx->user = user;
  ctx->group = group;
}

// "No index entry" and "end of records" only mean that the user was not found: they end as a
// refused login, not as a raised error.
void raiseInner(int16_t rc) {
  if (rc != 0 && rc != EC_NO_INDEX_ENTRY && rc != EC_END_OF_RECORDS) ERRRaise(rc);
}

}  // namespace

SessionUser &OBJSessionUser() {
  static SessionUser user;
  return user;
}

int16_t OBJSetStartupUser() {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, kUsersFile, kUsersDirectory);
  uint8_t key[kNameLength];
  std::memset(key, ' ', sizeof key);
  std::memcpy(key, OBJ_STARTUP_USER, std::strlen(OBJ_STARTUP_USER));
  ValueDescriptor keyType{VAL_CHAR, VAL_STATE_VALUE, 0, kNameLength, key};
  ESFILE users;
  bool usersOpen = false, indexOpen = false;
  BTHandle index;
  uint8_t record[kRecordRoom] = {};
  int32_t length = kRecordRoom;
  RecordAddress address;
  if (rc == 0) rc = EIOOpen(name, 0, 0, &users);
  usersOpen = rc == 0;
  if (rc == 0) rc = BTOpen(name, kNameIndex, keyType, 0, &index);
  // The two flags note what was really opened, so that the end closes just that: when BTOpen
  // fails, only the users file is closed.
  indexOpen = usersOpen && rc == 0;
  if (rc == 0) {
    BTKey wanted;
    wanted.value = keyType;
    BTCursor cursor;
    rc = BTFind(&index, wanted, 44, nullptr, &cursor);
    if (rc == 0) address = cursor.entry.address;
  }
  if (rc == 0) rc = RCReadRecord(&users, &address, record, &length, TR_NULL_HANDLE, 1);
  // Nobody gives a password at start-up: only a record without one logs in.
  bool ok = rc == 0 && length == kPlainRecord && std::memcmp(record + kName, key, kNameLength) == 0;
  if (ok) {
    OBJSessionUser().record = address;
    setUser(uint8_t(number(record + kUserNumber)), uint8_t(number(record + kGroupNumber)));
  } else {
    // A record that was read but has another length or name arrives here with rc 0, so nothing is
    // raised for it.
    raiseInner(rc);
    setUser(OBJ_NO_USER, OBJ_NO_USER);
  }
  if (indexOpen) raiseInner(BTClose(&index));
  if (usersOpen) raiseInner(EIOClose(&users));
  return ok ? 0 : OBJ_ERR_LOGIN;
}
