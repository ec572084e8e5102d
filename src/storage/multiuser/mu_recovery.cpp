// Recovery of the commits of dead users.
#include "storage/multiuser/mu_recovery.h"

#include <vector>

#include "storage/files/buffer_cache.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_names.h"
#include "storage/log/log_manager.h"
#include "storage/multiuser/mu_counters.h"
#include "storage/multiuser/mu_lockfile.h"
#include "storage/multiuser/mu_journal.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_transtable.h"
#include "storage/multiuser/mu_txstate.h"
#include "storage/multiuser/transaction.h"

int16_t MULoadJournal(ESFILE *journal, RecordAddress *end) {
  MUJournalRecord r;
  RecordAddress at;
  int16_t rc = MUReadJournalRecord(journal, &r, &at);
  if (rc || r.mark != MU_MARK_BEGIN) {
    ERRRaise(EC_INCOMPLETE_COMMIT);
    return EC_INCOMPLETE_COMMIT;
  }
  for (;;) {
    rc = MUReadJournalRecord(journal, &r, &at);
    if (rc) break;
    if (r.mark == MU_MARK_BLOCK) {
      if (r.location == -1) continue;
      int16_t err = 0;
      if (!BIORead(journal->pfcb, r.location, BIO_READ_ONLY, &err)) {
        ERRPushInt32(ERR_SLOT_NUMBER, r.location);
        ERRRaise(EC_JOURNAL_BLOCK_UNREADABLE);
        return EC_JOURNAL_BLOCK_UNREADABLE;
      }
      PIEntry e;
      e.FileNum = r.file;
      e.BlockNum = r.block;
      e.Location = r.location;
      e.Dir = r.dir;
      rc = MULockListAppend(e);
      if (rc) return rc;
      continue;
    }
    // A commit whose end record was already rewritten as completed but whose
    // bit was not yet cleared is copied back once more: the copy is the same.
    if (r.mark == MU_MARK_PENDING || r.mark == MU_MARK_COMMITTED) {
      *end = at;
      return 0;
    }
    break;
  }
  ERRRaise(EC_INCOMPLETE_COMMIT);
  return EC_INCOMPLETE_COMMIT;
}

namespace {

// Rule 10 of the commit (transaction.h): a dead user's journal is read as
// the disk holds it. A slot that this process kept open on it since an
// earlier recovery is closed and its blocks dropped unwritten: the slot's
// next user rewrote the journal since, in the very blocks this process
// gave back to the free list then.
void forgetJournal(const char *name) {
  for (int i = 0; i < XFSlotCount(); ++i) {
    XFILE *f = XFSlotAt(i);
    if (!(f->flags & XF_IN_USE) || f->RefCount != 0 || f->sysname != name) continue;
    BIOBuffer *buffers = BIOBuffers();
    for (int b = 0; b < BIOBufferCount(); ++b)
      if ((buffers[b].flags & BIO_HOLDS) && buffers[b].file == f) BIODropBuffer(&buffers[b]);
    XFCloseSlot(f);
  }
}

}  // namespace

int16_t MURecoverUser(int u) {
  MUTableRecord record;
  int16_t rc = MUReadTableRecord(u, &record);
  if (rc) return rc;
  RecordAddress from = record.begin;
  from.TOffset = int16_t(from.TOffset - 1);
  MUSetTransaction(0, MU_NO_TRANSACTION);
  char name[AR_NAME_SIZE];
  rc = MUJournalName(u, name, int(sizeof name));
  if (rc) return rc;
  forgetJournal(name);
  ESFILE dead;
  rc = MUOpenJournal(u, 0, &dead);
  if (rc) return rc;
  EIOSetPosition(&dead, from);
  MUReleaseAll(MU_ABORT, 0);
  RecordAddress end;
  rc = MULoadJournal(&dead, &end);
  if (rc == 0) {
    MUTxState &t = MUTx();
    ESFILE *saved = t.active;
    t.active = &dead;
    rc = MUFinishTransaction(record.transaction, MU_COMMIT, 0, u, &end);
    t.active = saved;
  } else {
    MUReleaseAll(MU_ABORT, 0);
  }
  // The slot is closed with what the recovery wrote to it (the end record,
  // the freed blocks): no copy of the journal stays in the cache.
  XFILE *slot = dead.pfcb;
  MUCloseJournal(&dead);
  if (slot && slot->RefCount == 0) XFCloseSlot(slot);
  return rc;
}

// Rule 8 of the commit (transaction.h): the counter never behind the mark.
void MUMendCommitCounter() {
  MULockTransTable();
  int32_t commit = 0, mark = 0;
  if (MUCounter(MU_COUNTER_READ, MU_COUNTER_COMMIT, &commit) == 0 &&
      MUCounter(MU_COUNTER_READ, MU_COUNTER_RECOVERY, &mark) == 0 && mark > commit &&
      MUCounter(MU_COUNTER_WRITE, MU_COUNTER_COMMIT, &mark) == 0 && !MU().opt.deferredWrites)
    FIOSync(MUMainLockFd(), false);
  MUUnlockTransTable();
}

bool MURecoverDeadUsers(bool ownOpen) {
  MUState &s = MU();
  MUTxState &t = MUTx();
  if (!ownOpen) t.ownRecovery = 0;
  MULockTransTable();
  std::vector<uint8_t> bitmap;
  if (MUReadBitmap(&bitmap) != 0) {
    MUUnlockTransTable();
    return false;
  }
  bool handled = false;
  bool ownClosed = false;
  for (int u = 0; u < s.opt.users; ++u) {
    if (!MUBitSet(bitmap, u)) continue;
    // A living user holds its commit byte for as long as its commit runs.
    if (MULockCommitByte(u, false) != 0) continue;
    MUUnlockCommitByte(u);
    ERRPushInt16(ERR_SLOT_CAUSE, int16_t(u));
    ERRRaise(EC_COMMIT_RECOVERED);
    MUSetLockReason(MU_REASON_RECOVERY);
    MUPushLockReason();
    ERRRaise(EC_DEADLOCK);
    if (!handled && ownOpen && t.own.pfcb) {
      // What this transaction read may be part of the dead user's commit.
      MUReleaseAll(MU_COMMIT, 1);
      MUCloseJournal(&t.own);
      ownClosed = true;
    }
    if (s.opt.logManager) {
      // The journal's after-images win: the dead user's logged copy-back
      // is completed, never undone.
      const bool open = LOGIsOpen();
      if (open || LOGOpen(LOG_FILE_NAME, 0, 0, s.slot) == 0) {
        LOGRecoveredUser(int16_t(u));
        if (!open) LOGClose();
      }
    }
    int16_t rc = MURecoverUser(u);
    if (rc && u == s.slot) t.ownRecovery = rc;
    handled = true;
  }
  if (handled) {
    // The recovery mark is a commit number of its own, taken after the
    // last copy-back of the pass: every transaction that began before it
    // (its commit number at begin is lower) may have read blocks of a dead
    // user's commit as they were before, and fails its commit. The dead
    // user's commit number itself would not do: a transaction that began
    // after the death read it at begin (rule 9 of the commit, transaction.h).
    int32_t mark = 0;
    if (MUCounter(MU_COUNTER_INCREMENT, MU_COUNTER_COMMIT, &mark) == 0 &&
        MUCounter(MU_COUNTER_WRITE, MU_COUNTER_RECOVERY, &mark) == 0 && !s.opt.deferredWrites)
      FIOSync(MUMainLockFd(), false);
  }
  MUUnlockTransTable();
  if (ownClosed) MUOpenJournal(s.slot, s.opt.auditUpdates ? 2 : 0, &t.own);
  return handled;
}
