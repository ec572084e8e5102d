// The user's journal and its commit records.
#include "storage/multiuser/mu_journal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/multiuser/mu_counters.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_txstate.h"
#include "runtime/start/options.h"
#include "storage/multiuser/transaction.h"

// Keeps the on-disk trail of a commit. MUWriteCommitRecords walks the lock list, appends the
// begin, block and end records to the active journal and syncs it; MUMarkCommitted later turns a
// pending end into a committed one. Both work on a journal that is already open, and a scan gets
// the records back through MUReadJournalRecord. The encoder clears its buffer first, so that bytes
// 2 and 3, which no field covers, are zero.
void MUEncodeJournalRecord(const MUJournalRecord &r, uint8_t *out) {
  std::memset(out, 0, MU_JOURNAL_RECORD);
  BYTPut16LE(out + MUJ_MARK, r.mark);
  BYTPut32LE(out + MUJ_USER, uint32_t(r.user));
  BYTPut32LE(out + MUJ_TIME, uint32_t(r.time));
  BYTPut32LE(out + MUJ_COMMIT, uint32_t(r.commit));
  BYTPut16LE(out + MUJ_FILE, uint16_t(r.file));
  BYTPut16LE(out + MUJ_DIR, uint16_t(r.dir));
  BYTPut32LE(out + MUJ_BLOCK, uint32_t(r.block));
  BYTPut32LE(out + MUJ_LOCATION, uint32_t(r.location));
}

MUJournalRecord MUDecodeJournalRecord(const uint8_t *in) {
  MUJournalRecord r;
  r.mark = BYTGetU16LE(in + MUJ_MARK);
  r.user = BYTGet32LE(in + MUJ_USER);
  r.time = BYTGet32LE(in + MUJ_TIME);
  r.commit = BYTGet32LE(in + MUJ_COMMIT);
  r.file = BYTGet16LE(in + MUJ_FILE);
  r.dir = BYTGet16LE(in + MUJ_DIR);
  r.block = BYTGet32LE(in + MUJ_BLOCK);
  r.location = BYTGet32LE(in + MUJ_LOCATION);
  return r;
}

int16_t MUJournalName(int slot, char *buffer, int size) {
  std::string name = CNFValue(OPT_AUDIT_PATH);
  if (!name.empty()) name += "/";
  name += "vaktrans." + std::to_string(slot);
  // The terminating zero needs a byte too: path "/a" and slot 3 give "/a/vaktrans.3", 13
  // characters, so size must be at least 14.
  if (name.size() >= 256 || int(name.size()) >= size) {
    ERRPushText(ERR_SLOT_VALUE, "AUDIT");
    ERRPushText(ERR_SLOT_SUBJECT, name.c_str());
    ERRRaise(EC_JOURNAL_NAME_TOO_LONG);
    if (size > 0) buffer[0] = '\0';
    return EC_JOURNAL_NAME_TOO_LONG;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return 0;
}

int16_t MUOpenJournal(int slot, int create, ESFILE *es) {
  *es = ESFILE{};
  char name[260];
  int16_t rc = MUJournalName(slot, name, int(sizeof name));
  if (rc) return rc;
  struct stat st;
  const bool exists = stat(name, &st) == 0;
  // With create 2 an existing journal is only opened, so the records in it survive; create 1 calls
  // XFCreate even when the file exists.
  if (create == 1 || (create == 2 && !exists)) {
    rc = XFCreate(name);
    // Any agent may have to recover this journal, but nobody outside the group.
    if (rc == 0) chmod(name, 0660);
  } else if (!exists) {
    rc = EC_NO_SUCH_FILE;
  }
  // The journal takes no part in locking: it is opened outside a transaction.
  const int32_t number = MU().transNumber;
  const int16_t mode = MU().transMode;
  MUSetTransaction(0, MU_NO_TRANSACTION);
  if (rc == 0) rc = EIOOpen(name, 0, 2, es);
  // Restored before the result is looked at, so that a failed open does not leave the caller
  // outside its transaction.
  MUSetTransaction(number, mode);
  if (rc) {
    *es = ESFILE{};
    ERRPushText(ERR_SLOT_VALUE, "AUDIT");
    ERRPushText(ERR_SLOT_SUBJECT, name);
    ERRRaise(EC_JOURNAL_OPEN);
    return EC_JOURNAL_OPEN;
  }
  return 0;
}

void MUCloseJournal(ESFILE *es) {
  if (es->pfcb) EIOClose(es);
  *es = ESFILE{};
}

int16_t MUSyncJournal(ESFILE *es) {
  if (!es->pfcb) return 0;
  // The buffers must reach the file before the sync below can force them to disk.
  int16_t rc = XFFlush(es->pfcb);
  // Rule 1 of the commit (transaction.h): the records on disk first.
  if (rc == 0 && !MU().opt.deferredWrites && !FIOSync(es->pfcb->fp, true)) rc = EC_WRITE_FAILED;
  return rc;
}

int16_t MUReadJournalRecord(ESFILE *es, MUJournalRecord *r, RecordAddress *address) {
  // Four bytes more than a record, to leave room for a somewhat longer one, which the length check
  // then refuses.
  uint8_t buffer[MU_JOURNAL_RECORD + 4];
  int length = int(sizeof buffer);
  int16_t rc = EIONext(es, address, buffer, &length);
  if (rc) return rc;
  if (length != MU_JOURNAL_RECORD) return EC_INCOMPLETE_COMMIT;
  *r = MUDecodeJournalRecord(buffer);
  return 0;
}

namespace {

int16_t addRecord(ESFILE *es, const MUJournalRecord &r, RecordAddress *address) {
  uint8_t bytes[MU_JOURNAL_RECORD];
  MUEncodeJournalRecord(r, bytes);
  return EIOAdd(es, address, bytes, MU_JOURNAL_RECORD);
}

}  // namespace

// The begin record is written when the first shadow copy is met. A transaction with read locks
// only therefore uses up no commit number, leaves *commit untouched, writes no records and still
// returns 0 if the journal syncs.
int16_t MUWriteCommitRecords(RecordAddress *begin, RecordAddress *end, int32_t *commit) {
  MUState &s = MU();
  ESFILE *es = MUActiveJournal();
  *begin = RecordAddress{};
  *end = RecordAddress{};
  if (!es || !es->pfcb) {
    ERRRaise(EC_COMMIT_RECORDS);
    return EC_COMMIT_RECORDS;
  }
  // One record serves for the whole commit: user, time and commit number are set once and carried
  // into the block and end records, which change only the other fields.
  MUJournalRecord r;
  r.user = s.opt.auditUpdates ? MUTx().userId : 0;
  int16_t rc = 0;
  bool atMaximum = false;
  bool any = false;
  for (PINode *n = MULockListHead(); n && rc == 0; n = n->next) {
    for (int i = 0; i < n->count && rc == 0; ++i) {
      const PIEntry &e = n->entries[i];
      // Location -1 marks a read lock, which has no shadow copy to record.
      if (e.Location == -1) continue;
      if (!any) {
        any = true;
        rc = MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_COMMIT, commit);
        if (rc) {
          atMaximum = rc == EC_COMMIT_NUMBER_MAX;
          break;
        }
        r.commit = *commit;
        r.time = int32_t(std::time(nullptr));
        r.mark = MU_MARK_BEGIN;
        r.file = 2;
        r.dir = 0;
        r.block = 0;
        r.location = 0;
        rc = addRecord(es, r, begin);
        if (rc) break;
        MUFaultPoint("records");
      }
      r.mark = MU_MARK_BLOCK;
      r.file = e.FileNum;
      r.dir = e.Dir;
      r.block = e.BlockNum;
      r.location = e.Location;
      RecordAddress at;
      rc = addRecord(es, r, &at);
      if (rc == 0) MUFaultPoint("records");
    }
  }
  if (rc == 0 && any) {
    // Three shadow copies give five records: AAAA, three times BBBB, then DDDD or CCCC. A pending
    // end stays DDDD until MUMarkCommitted rewrites it.
    r.mark = s.opt.automaticRecovery ? MU_MARK_PENDING : MU_MARK_COMMITTED;
    r.file = 2;
    r.dir = 0;
    r.block = 0;
    r.location = 0;
    rc = addRecord(es, r, end);
  }
  // The journal goes to disk also after a failure: its shadow copies are
  // what a recovery would read.
  int16_t flushed = MUSyncJournal(es);
  // An earlier failure takes precedence over the result of the sync.
  if (rc == 0) rc = flushed;
  if (rc) {
    *end = RecordAddress{};
    // The underlying cause is raised, while the caller gets just one of two codes. The end address
    // is cleared even if that record was added, but *begin keeps its address.
    ERRRaise(rc);
    return atMaximum ? int16_t(EC_COMMIT_NUMBER_MAX) : int16_t(EC_COMMIT_RECORDS);
  }
  return 0;
}

// Reads the end record back and replaces its first two bytes, the mark, so that user, time and
// commit number stay as they were written.
int16_t MUMarkCommitted(ESFILE *es, const RecordAddress &end) {
  uint8_t bytes[MU_JOURNAL_RECORD + 4];
  int length = int(sizeof bytes);
  int16_t rc = EIORead(es, end, bytes, &length);
  if (rc == 0 && length != MU_JOURNAL_RECORD) rc = EC_INCOMPLETE_COMMIT;
  if (rc == 0) {
    BYTPut16LE(bytes, uint16_t(MU_MARK_COMMITTED));
    rc = EIOUpdate(es, end, bytes, MU_JOURNAL_RECORD);
  }
  // The sync runs even if the read or the update failed; the first error decides the outcome.
  int16_t flushed = MUSyncJournal(es);
  if (rc == 0) rc = flushed;
  if (rc) {
    ERRRaise(EC_COMMIT_RECORDS);
    return EC_COMMIT_RECORDS;
  }
  return 0;
}
