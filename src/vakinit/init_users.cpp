// The initial users (see init_users.h).
#include "vakinit/init_users.h"

#include <cstdio>
#include <cstring>

#include "storage/btree/btree.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "vakinit/init_main.h"
#include "storage/records/record_io.h"

// Creates the starting user records and indexes each one by name. INIWriteUsers opens the record
// file and then its index, and writes each record before its index entry, because the entry
// carries the address that the write fills in. A failing step goes to INIFatalStage, which does
// not return, so no step runs on after an error.
std::string INIUserRecord(const char *name, int user, int group) {
  char record[INI_USER_RECORD_SIZE + 1];
  // The widths add up to 1 + 18 + 1 + 3 + 1 + 3 = 27 bytes. The modulo keeps them fixed: user 1234
  // becomes 234 instead of pushing the group out of place.
  std::snprintf(record, sizeof record, "\x01%-18.18s\x01%3u\x01%3u", name, unsigned(user) % 1000u, unsigned(group) % 1000u);
  return std::string(record, INI_USER_RECORD_SIZE);
}

void INIWriteUsers() {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, 14, 1);
  if (rc == 0) rc = XFCloseByName(name);
  if (rc != 0) INIFatalStage(710, rc);

  ESFILE users;
  rc = EIOOpen(name, 0, 2, &users);
  if (rc != 0) INIFatalStage(701, rc);

  uint8_t keyBytes[INI_USER_NAME_SIZE];
  ValueDescriptor keyType{VAL_CHAR, VAL_STATE_VALUE, 0, INI_USER_NAME_SIZE, keyBytes};
  BTHandle index;
  rc = BTOpen(name, 20, keyType, 2, &index);
  if (rc != 0) INIFatalStage(702, rc);

  for (const char *user : {"VAK", "super"}) {
    std::string record = INIUserRecord(user, 0, 0);
    RecordAddress address;
    rc = RCWriteRecord(&users, &address, reinterpret_cast<const uint8_t *>(record.data()), int32_t(record.size()),
                       TR_NULL_HANDLE, 1);
    if (rc != 0) INIFatalStage(703, rc);
    BTKey entry;
    entry.value = keyType;
    entry.value.data = reinterpret_cast<uint8_t *>(record.data()) + 1;
    entry.address = address;
    rc = BTAdd(&index, entry, 1);
    if (rc != 0) INIFatalStage(704, rc);
  }

  rc = BTClose(&index);
  if (rc != 0) INIFatalStage(705, rc);
  rc = EIOClose(&users);
  if (rc != 0) INIFatalStage(706, rc);
}
