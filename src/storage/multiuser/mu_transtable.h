// The transaction table translog.vak ("automatic recovery"): a header with
// the number of user slots, a bitmap of the users whose commit has its
// copy-back pending, and one 24-byte record per user (slot, commit number,
// transaction number, address of the commit's begin record, state). Changes
// are serialised by the transaction-table byte of vaklock.vak; a committing
// user holds its commit byte until its bit is cleared.
//
// translog.vak, little-endian, for U user slots ("maximum users"):
//   offset        size  field
//        0           4  zeros
//        4           2  U, the number of user slots it was made for
//        6           6  zeros
//       12   (U+7)/8    bitmap: bit u%8 of byte u/8 set while user u's
//                       copy-back is pending
//   12 + (U+7)/8 + 24u  24  the record of user u:
//                  +0   2  user slot, -1 free
//                  +4   4  commit number
//                  +8   4  transaction number
//                 +12   4  begin record: journal block
//                 +16   2  begin record: offset in the block
//                 +20   2  state, 1 committing
//   (the bytes between the fields are zeros)
#pragma once
#include <cstdint>
#include <vector>

#include "storage/records/record_address.h"

struct MUTableRecord {
  int16_t user = -1;         // user slot, -1 free
  int32_t commit = 0;        // commit number
  int32_t transaction = 0;   // transaction number
  RecordAddress begin;       // begin record in the user's journal
  int16_t state = 0;         // 1 committing
};

enum : int {
  MU_TABLE_HEADER = 12,
  MU_TABLE_RECORD = 24,
  MUT_USERS = 4,  // header: the number of user slots
  // Offsets in a user's record.
  MUT_USER = 0,
  MUT_COMMIT = 4,
  MUT_TRANSACTION = 8,
  MUT_BEGIN_BLOCK = 12,
  MUT_BEGIN_OFFSET = 16,
  MUT_STATE = 20,
};

// Opens translog.vak in the current directory, creating it (mode 0660) when
// missing: 0, 8839 (cannot be opened or created), 8844 (made for another
// number of users).
int16_t MUOpenTransTable();
void MUCloseTransTable();
bool MUTransTableOpen();

// The table byte (waiting, repeated until it is had) and its release.
void MULockTransTable();
void MUUnlockTransTable();
// The commit byte of user u: locked with wait false tries once: 0, 2100
// busy, or the system error code. Unlock gives it back.
int16_t MULockCommitByte(int u, bool wait);
void MUUnlockCommitByte(int u);

// The bitmap and the records (the table byte held by the caller).
int16_t MUReadBitmap(std::vector<uint8_t> *bitmap);
int16_t MUWriteBitmap(const std::vector<uint8_t> &bitmap);
int16_t MUReadTableRecord(int u, MUTableRecord *r);
int16_t MUWriteTableRecord(int u, const MUTableRecord &r);
bool MUBitSet(const std::vector<uint8_t> &bitmap, int u);
void MUSetBit(std::vector<uint8_t> *bitmap, int u, bool on);

// The commit of user u is pending: table byte, commit byte, record, bit.
int16_t MUMarkCommitting(int u, const RecordAddress &begin, int32_t commit, int32_t transaction);
// The commit of user u is complete: bit cleared, record freed; with locking
// the table byte is taken around it and the commit byte released.
int16_t MUClearCommitting(int u, bool locking);
