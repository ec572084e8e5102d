// The before-image log's process state, shared by its parts: the open log,
// its pinned header, the record under construction, the restore counter read
// at the transaction's begin, the log blocks of the running logged
// transaction and the two log locks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/log/log_manager.h"
#include "storage/records/record_store.h"

struct LOGState {
  std::string name;
  ESFILE records;               // sub-file 0 (records.pfcb: the log's slot; null closed)
  BIOBuffer *header = nullptr;  // block 1, pinned while the log is open
  LOGRecord record;             // constant fields filled at open
  int32_t restoresAtBegin = 0;
  bool begun = false;           // this process holds a begun log transaction (lock A)
  bool eventSeen = false;
  std::vector<int32_t> images;  // log blocks of the running logged transaction
};
LOGState &LOGS();

// The header as it stands in the pinned buffer, and writing it back (dirty).
LOGHeader LOGCurrentHeader();
void LOGPutHeader(const LOGHeader &h);
// Writes the log's dirty blocks (and with "deferred writes" no, syncs them).
int16_t LOGFlush(bool sync);
// Log locks: A (b 1) and B (b 2) of file 0; wait with the time-out. 0 or 2010.
int16_t LOGLock(int32_t which);
void LOGUnlock(int32_t which);
enum : int32_t { LOG_LOCK_A = 1, LOG_LOCK_B = 2 };
// Adds a record (the process's record with these changes); its address.
int16_t LOGAddRecord(const LOGRecord &r, RecordAddress *at);
// Sets the slot's number of blocks from the file as it is on disk (its
// header or, when longer, its length): a slot kept open for reuse may hold
// the size of an earlier open, and other agents grow the files.
void LOGRefreshFileTop(XFILE *file);
