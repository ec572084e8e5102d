// Begin, commit and abort of the transactions of this agent process, the
// copy-back of the shadow copies, and the installation of the layer.
#include "storage/multiuser/transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_names.h"
#include "storage/files/free_list.h"
#include "storage/log/log_manager.h"
#include "storage/multiuser/mu_counters.h"
#include "storage/multiuser/mu_journal.h"
#include "storage/multiuser/mu_locklist.h"
#include "storage/multiuser/mu_recovery.h"
#include "storage/multiuser/mu_slots.h"
#include "storage/multiuser/mu_startup.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_trace.h"
#include "storage/multiuser/mu_transtable.h"
#include "storage/multiuser/mu_txpath.h"
#include "storage/multiuser/mu_txstate.h"
#include "runtime/start/options.h"

MUTxState &MUTx() {
  static MUTxState state;
  return state;
}

ESFILE *MUActiveJournal() {
  MUTxState &t = MUTx();
  ESFILE *es = t.active ? t.active : &t.own;
  return es->pfcb ? es : nullptr;
}

XFILE *MUJournalFile() { return MUTx().own.pfcb; }

MUExecutorHooks &MUExecutor() {
  static MUExecutorHooks hooks;
  return hooks;
}

bool MUCopyBackRunning() { return MUTx().copyBack; }

namespace {

struct CopyFile {
  int16_t number = 0;
  int16_t dir = 0;
  XFILE *file = nullptr;
  int32_t top = 0;  // number of blocks when the commit opened it
  int64_t reservedAt = 0;  // disk space the commit reserved beyond its end
  size_t reserved = 0;
};

// Whole blocks the file holds on disk.
int32_t physicalBlocks(const XFILE *file) {
  struct stat st;
  if (fstat(file->fp, &st) != 0) return 0;
  return int32_t(std::min<int64_t>(int64_t(st.st_size) / DB_BLOCK_SIZE, INT32_MAX));
}

// Gives up a copy file's reference; its writes are durable one by one again.
int16_t releaseCopyFile(XFILE *file) {
  file->syncDeferred = false;
  return XFClose(file);
}

// Writes a copied-back file's blocks and, with "deferred writes" no, puts
// them on disk with one sync before the file is closed and any lock given
// back; then gives up the reference.
int16_t closeCopyFile(const CopyFile &c) {
  XFILE *file = c.file;
  int16_t rc = XFFlush(file);
  if (rc == 0) {
    MUFaultPoint("sync");
    if (!MU().opt.deferredWrites) rc = XFSync(file, file->FileTop != c.top);
  }
  int16_t closed = releaseCopyFile(file);
  return rc ? rc : closed;
}

// Every file that the commit copies back is opened before anything is
// copied, so that a file that cannot be opened stops the commit whole.
// With "deferred writes" no its writes are synced once, when it is closed.
//
// A recovery also opens a file whose header block is not a header: the
// power went while the dead user's copy-back had written it and before the
// file's sync; the header is among the blocks it copies back.
int16_t openCopyFiles(std::vector<CopyFile> *files, bool recovering) {
  const bool durable = !MU().opt.deferredWrites;
  const int mode = XF_READ_WRITE | (durable ? XF_SYNC : 0);
  for (PINode *n = MULockListHead(); n; n = n->next)
    for (int i = 0; i < n->count; ++i) {
      const PIEntry &e = n->entries[i];
      if (e.Location == -1) continue;
      if (!files->empty() && files->back().number == e.FileNum && files->back().dir == e.Dir) continue;
      char name[AR_NAME_SIZE];
      int16_t rc = MUNameOfFile(e.FileNum, e.Dir, name, int(sizeof name));
      XFILE *f = rc == 0 ? XFOpen(name, mode, &rc, 1, 0) : nullptr;
      if (!f && rc == EC_FILE_VERSION && recovering) {
        f = XFOpen(name, mode, &rc, 0, 0);
        if (f) f->FileTop = std::max<int32_t>(1, physicalBlocks(f));
      }
      if (!f) {
        if (!rc) rc = EC_OPEN_FAILED;
        ERRRaise(rc);
        for (CopyFile &c : *files) releaseCopyFile(c.file);
        files->clear();
        return rc;
      }
      f->filenum = e.FileNum;
      f->syncDeferred = durable;
      files->push_back({e.FileNum, e.Dir, f, f->FileTop});
    }
  return 0;
}

// Makes the file as long as the shadow header says before its blocks are
// copied: the new blocks are written as copies of the header image (their
// own shadow copies follow in the list).
int16_t extendForHeader(XFILE *file, const uint8_t *shadowHeader) {
  // What the file holds on disk counts, not what its header says: a power
  // loss may have kept the one and not the other.
  const int32_t top = physicalBlocks(file);
  int16_t rc = 0;
  const int32_t wanted = BYTGet32LE(shadowHeader + DBH_FILE_TOP);
  if (wanted <= top) {
    // Already long enough (a copy-back completed again, or an extension
    // that reached the disk before its header did).
    if (file->FileTop < wanted) file->FileTop = wanted;
    return 0;
  }
  // The new blocks go to the old end in one write.
  const size_t length = size_t(wanted - top) * DB_BLOCK_SIZE;
  std::vector<uint8_t> images(length);
  for (size_t at = 0; at < length; at += DB_BLOCK_SIZE) std::memcpy(images.data() + at, shadowHeader, DB_BLOCK_SIZE);
  const int64_t start = int64_t(top) * DB_BLOCK_SIZE;
  if (!FIOWriteAt(file->fp, images.data(), length, start)) {
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return EC_WRITE_FAILED;
  }
  rc = XFFlush(file);
  if (rc) return rc;
  file->FileTop = wanted;
  return 0;
}

}  // namespace

int16_t MUCopyBack(const PIEntry &e, XFILE *file, XFILE *journal) {
  int16_t err = 0;
  BIOBuffer *jb = journal ? BIORead(journal, e.Location, BIO_PIN, &err) : nullptr;
  if (!jb) {
    if (!err) err = EC_JOURNAL_OPEN;
    ERRRaise(err);
    return err;
  }
  if (e.BlockNum == 0) err = extendForHeader(file, jb->data);
  BIOBuffer *b = err ? nullptr : BIOCopyBlock(jb, file, e.BlockNum, &err);
  if (b) MUMakeHandle(b, file, e.BlockNum);
  BIOUnpin(jb);
  if (err) ERRRaise(err);
  return err;
}

int16_t MUFreeShadowCopy(const PIEntry &e, XFILE *journal) {
  int16_t err = 0;
  BIOBuffer *jb = BIORead(journal, e.Location, BIO_PIN, &err);
  if (jb) err = BIOFree(jb);
  if (err) ERRRaise(err);
  return err;
}

namespace {

// The journal blocks of the list go back to the journal's free list (or
// stay as audit trail).
void releaseJournalBlocks(XFILE *journal) {
  if (!journal) return;
  for (PINode *n = MULockListHead(); n; n = n->next)
    for (int i = 0; i < n->count; ++i)
      if (n->entries[i].Location != -1) MUFreeShadowCopy(n->entries[i], journal);
}

// The line of a deferred hangup, appended to xxx.trc in the work path.
void writeHangupLine() {
  std::string path = CNFValue(OPT_WORK_PATH);
  path += "/xxx.trc";
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return;
  char line[64];
  int n = std::snprintf(line, sizeof line, "%s %d\n", "../../../merged/ruzuzo", 8195);
  if (n > 0 && write(fd, line, size_t(n)) < 0) {
  }
  close(fd);
}

}  // namespace

int32_t MUBeginTransaction() {
  MUState &s = MU();
  MUTxState &t = MUTx();
  if (MULockListHead()) {
    MUPushLockReason();
    ERRRaise(EC_DEADLOCK);
    MUEndTransaction(s.transNumber, MU_ABORT);
  }
  MUBeginLockState();
  s.lastBegun = s.lastBegun == 2147483647 ? 1 : s.lastBegun + 1;
  const int32_t n = s.lastBegun;
  if (s.opt.automaticRecovery && MUCounter(MU_COUNTER_READ, MU_COUNTER_COMMIT, &t.commitAtBegin) != 0)
    t.commitAtBegin = 2147483647;
  if (s.opt.logManager) LOGStartTransaction();
  if (s.opt.lockTrace) MUTraceNoteBegin();
  if (s.opt.concurrentUsers && n != 1) {
    int16_t rc = MUTakeConcurrentSlot();
    if (rc) ERRRaise(rc);
  }
  s.lockReason = MU_REASON_NONE;
  return n;
}

int16_t MUEndTransaction(int32_t n, int how) {
  RecordAddress end;
  return MUFinishTransaction(n, how, 1, MU().slot, &end);
}

namespace {

// One end of a transaction, carried through the steps of MUFinishTransaction.
struct Finish {
  int32_t n = 0;
  int how = MU_ABORT;
  int journalled = 0;
  int user = 0;
  RecordAddress *end = nullptr;
  int16_t worst = 0;
  bool commitAborted = false;
  bool recoveredSinceBegin = false;
  bool copyFailed = false;  // a copy-back write, sync or close failed
  bool pending = false;     // the commit is left to a recovery pass
  std::vector<CopyFile> files;
  ESFILE *journalEs = nullptr;
  XFILE *journal = nullptr;
  bool listed = false;  // a lock list was present after the commit records
  bool logged = false;  // the before-image log was begun for this commit

  void note(int16_t rc) {
    if (rc && !worst) worst = rc;
  }
  void abortCommit() {
    how = MU_ABORT;
    commitAborted = true;
  }
};

// Gives 2010 for a read the transaction may have made of a dead user's
// half-copied commit (rule 9).
void raiseRecovered() {
  MUSetLockReason(MU_REASON_RECOVERY);
  MUPushLockReason();
  ERRRaise(EC_DEADLOCK);
}

// Step 1, with "automatic recovery" yes: a recovery pass, and whether a
// recovery ended after the transaction began (rule 9).
void checkRecovery(Finish &f) {
  MUState &s = MU();
  if (!f.journalled || !s.opt.automaticRecovery) return;
  if (f.how == MU_ABORT && f.n != 0) {
    // A user that died during its copy-back left its files half old and
    // half new until a recovery completes them, and a recovery writes
    // blocks without their locks: what this transaction read may have
    // been inconsistent, and the error that made the caller abort is to
    // be retried like any 2010. The pass completes a pending commit now,
    // so that the retry reads it whole; once it has held the table byte,
    // a recovery of another user that overlapped has written its mark.
    int32_t recovered = 0;
    f.recoveredSinceBegin = MURecoverDeadUsers(true);
    if (!f.recoveredSinceBegin && MUCounter(MU_COUNTER_READ, MU_COUNTER_RECOVERY, &recovered) == 0 &&
        recovered > MUTx().commitAtBegin) {
      f.recoveredSinceBegin = true;
      ERRRaise(EC_RECOVERED_SINCE_BEGIN);
      raiseRecovered();
    }
  }
  if (f.how != MU_COMMIT) return;
  if (MURecoverDeadUsers(true)) {
    f.abortCommit();
    return;
  }
  int32_t recovered = 0;
  int16_t rc = MUCounter(MU_COUNTER_READ, MU_COUNTER_RECOVERY, &recovered);
  if (rc || recovered > MUTx().commitAtBegin) {
    // A recovery completed another user's commit after this transaction
    // began: what it read may be out of date.
    if (!rc) ERRRaise(EC_RECOVERED_SINCE_BEGIN);
    raiseRecovered();
    f.abortCommit();
  }
}

// Step 2: every file of the commit opened (rule 3). False when a recovery
// could not open one: the dead user's commit stays pending, its locks are
// given back and the step's code is the result.
bool openFiles(Finish &f) {
  if (f.how != MU_COMMIT || !MULockListHead()) return true;
  int16_t rc = openCopyFiles(&f.files, f.journalled == 0);
  if (!rc) return true;
  if (!f.journalled) {
    MUReleaseAll(MU_ABORT, 0);
    f.worst = rc;
    return false;
  }
  f.note(rc);
  f.abortCommit();
  return true;
}

// Step 2b: the disk space of every file that the commit makes longer is
// reserved before the commit is decided (rule 12), so that a full disk ends
// it as an abort that changed no file, with 1006 as its result. Where the
// file system reserves nothing the extension is left to the copy-back.
void reserveSpace(Finish &f) {
  if (f.how != MU_COMMIT || !f.journalled || f.files.empty()) return;
  ESFILE *es = MUActiveJournal();
  XFILE *journal = es ? es->pfcb : nullptr;
  int16_t rc = 0;
  for (PINode *n = MULockListHead(); n && rc == 0; n = n->next)
    for (int i = 0; i < n->count && rc == 0; ++i) {
      const PIEntry &e = n->entries[i];
      if (e.Location == -1 || e.BlockNum != 0) continue;
      auto c = std::find_if(f.files.begin(), f.files.end(),
                            [&e](const CopyFile &x) { return x.number == e.FileNum && x.dir == e.Dir; });
      if (c == f.files.end()) continue;
      BIOBuffer *jb = journal ? BIORead(journal, e.Location, BIO_PIN, &rc) : nullptr;
      if (!jb) {
        if (!rc) rc = EC_JOURNAL_OPEN;
        break;
      }
      const int32_t top = physicalBlocks(c->file);
      const int32_t wanted = BYTGet32LE(jb->data + DBH_FILE_TOP);
      BIOUnpin(jb);
      if (wanted <= top) continue;
      const int64_t at = int64_t(top) * DB_BLOCK_SIZE;
      const size_t length = size_t(wanted - top) * DB_BLOCK_SIZE;
      if (FIOReserve(c->file->fp, at, length)) {
        c->reservedAt = at;
        c->reserved = length;
      } else if (errno == ENOSPC || errno == EDQUOT || errno == EIO) {
        ERRPushText(ERR_SLOT_SUBJECT, c->file->sysname.c_str());
        rc = EC_WRITE_FAILED;
      }
    }
  if (rc == 0) return;
  ERRRaise(rc);
  f.note(rc);
  f.how = MU_ABORT;
}

// The files of a commit that became an abort are given back with the
// space reserved for them.
void giveBackFiles(Finish &f) {
  for (CopyFile &c : f.files) {
    if (c.reserved) FIOUnreserve(c.file->fp, c.reservedAt, c.reserved);
    releaseCopyFile(c.file);
  }
  f.files.clear();
}

// Step 3: the commit records in the journal and the table bit set, both
// on disk before the first copy-back write (rules 1 and 2). A commit that
// cannot write them aborts with 8812 and changes no file.
void writeCommitRecords(Finish &f) {
  MUState &s = MU();
  if (f.journalled && f.how == MU_COMMIT) {
    MUSetTransaction(0, MU_NO_TRANSACTION);
    RecordAddress begin;
    int32_t commit = 0;
    if (s.opt.auditUpdates || s.opt.automaticRecovery) {
      int16_t rc = MUWriteCommitRecords(&begin, f.end, &commit);
      if (rc) {
        // Without its journal records the commit could not be recovered.
        ERRRaise(EC_COMMIT_RECORDS);
        f.note(rc);
        f.abortCommit();
        *f.end = RecordAddress{};
      }
    }
    if (f.how == MU_COMMIT && s.opt.automaticRecovery && f.end->TblockNum != -1) {
      int16_t rc = MUMarkCommitting(f.user, begin, commit, f.n);
      if (rc) {
        ERRRaise(rc);
        ERRRaise(EC_COMMIT_RECORDS);
        f.note(8812);
        f.abortCommit();
        *f.end = RecordAddress{};
      } else {
        MUFaultPoint("committing");
      }
    }
  }
  if (f.how != MU_COMMIT) giveBackFiles(f);
}

// Step 4: the shadow copies written back to their files, each file synced
// once before it is closed (rule 4); then the end record marked committed
// and the table bit cleared (rule 2), or, after a failed write, sync or
// extension, the commit left pending (rule 5).
// With the before-image log: the current contents of the file's blocks of
// the list from (node, i) on that lie below its size before the copy-back,
// logged and put on disk before any of them is overwritten. 0 or the code.
int16_t logImages(PINode *node, int i, const CopyFile &c) {
  // The size on disk: the header of block 0 as the file holds it.
  uint8_t header[DBH_FILE_TOP + 4];
  int16_t rc = BIOPeek(c.file, 0, header, int(sizeof header));
  if (rc) return rc;
  const int32_t top = std::min(BYTGet32LE(header + DBH_FILE_TOP), physicalBlocks(c.file));
  for (; node; node = node->next, i = 0)
    for (; i < node->count; ++i) {
      const PIEntry &e = node->entries[i];
      if (e.Location == -1) continue;
      if (e.FileNum != c.number || e.Dir != c.dir) return LOGSync();
      if (e.BlockNum >= top) continue;
      int16_t err = 0;
      BIOSetReread(true);
      BIOBuffer *b = BIORead(c.file, e.BlockNum, BIO_PIN, &err);
      BIOSetReread(false);
      if (!b) return err ? err : int16_t(EC_SHORT_READ);
      err = LOGImage(e.FileNum, e.Dir, top, b);
      BIOUnpin(b);
      if (err) return err;
    }
  return LOGSync();
}

void copyBackAll(Finish &f) {
  MUTxState &t = MUTx();
  t.copyBack = true;
  size_t next = 0;
  const CopyFile *current = nullptr;
  bool failed = false;
  auto close = [&f](const CopyFile &c) {
    int16_t rc = closeCopyFile(c);
    f.note(rc);
    f.copyFailed = f.copyFailed || rc != 0;
  };
  for (PINode *node = MULockListHead(); node; node = node->next)
    for (int i = 0; i < node->count; ++i) {
      const PIEntry &e = node->entries[i];
      if (e.Location == -1) continue;
      if (!current || current->number != e.FileNum || current->dir != e.Dir) {
        if (current) {
          close(*current);
          MUFaultPoint("file");
        }
        current = next < f.files.size() ? &f.files[next++] : nullptr;
        failed = false;
        if (current && f.logged && !f.copyFailed) {
          int16_t rc = logImages(node, i, *current);
          if (rc) {
            // Nothing of this file is copied; what was copied before is
            // undone from the log.
            ERRRaise(rc);
            f.note(rc);
            f.copyFailed = true;
          }
        }
      }
      if (f.logged && f.copyFailed) continue;
      if (failed || !current) continue;
      int16_t rc = MUCopyBack(e, current->file, f.journal);
      if (rc) {
        f.note(rc);
        failed = f.copyFailed = true;
        continue;
      }
      MUFaultPoint("block");
    }
  if (current) close(*current);
  for (; next < f.files.size(); ++next) releaseCopyFile(f.files[next].file);
  if (f.logged) {
    // The log ends before the commit is marked completed: an end after the
    // locks were given back could undo a commit that others have read.
    if (!f.copyFailed) {
      int16_t rc = LOGEvent(LOG_END, 0, 0, nullptr);
      f.note(rc);
    } else {
      LOGAbandon();
      if (!MU().opt.automaticRecovery) f.abortCommit();
    }
  }
  t.copyBack = false;
  if (!MU().opt.automaticRecovery || f.end->TblockNum == -1 || !f.journalEs) return;
  if (!f.copyFailed) {
    f.note(MUMarkCommitted(f.journalEs, *f.end));
    MUFaultPoint("clearbit");
    f.note(MUClearCommitting(f.user, f.journalled != 0));
  } else {
    // A write or sync of the copy-back failed: the files may hold part of
    // the commit. It stays pending, its bit set and its shadow copies
    // kept, and the next recovery pass (of any agent, this one's next
    // commit included) completes it from the journal, as it would after a
    // death during the copy-back.
    f.pending = true;
    if (f.journalled) MUUnlockCommitByte(f.user);
  }
}

// With the before-image log, a commit that copies shadow copies back begins
// the log first (its records and table bit are written only after that):
// a begin that fails, or that undid a dead user's copy-back, makes the
// commit an abort with 2010 before anything is written. A recovery
// (journalled 0) is not logged: its journal holds every after-image.
void beginLog(Finish &f) {
  MUState &s = MU();
  if (!s.opt.logManager || !f.journalled || f.how != MU_COMMIT || !LOGIsOpen()) return;
  bool shadowed = false;
  for (PINode *n = MULockListHead(); n && !shadowed; n = n->next)
    for (int i = 0; i < n->count && !shadowed; ++i) shadowed = n->entries[i].Location != -1;
  if (!shadowed) return;
  if (LOGEvent(LOG_BEGIN, 0, 0, nullptr) != 0) {
    f.abortCommit();
    return;
  }
  f.logged = true;
}

// A commit that logged nothing still fails when a restore ran since its
// transaction began, or runs now. An abort runs the same check: the error
// that ended the transaction may come from the blocks of a dead agent's
// half-done copy-back, which the check undoes, and the caller retries.
void checkLog(Finish &f) {
  if (!MU().opt.logManager || !f.journalled || f.logged || !LOGIsOpen()) return;
  if (f.how == MU_COMMIT) {
    if (LOGCommitCheck() != 0) f.abortCommit();
  } else if (f.how == MU_ABORT && f.n != 0 && !f.commitAborted && LOGCommitCheck() != 0) {
    f.recoveredSinceBegin = true;
  }
}

// Step 5: the journal blocks given back (rule 6), the locks released
// (rule 7) and the executor told.
void release(Finish &f) {
  MUState &s = MU();
  if (f.listed) {
    // Only now that no recovery can need them again are the shadow copies
    // given back to the journal. Without "automatic recovery" and "audit
    // updates" a commit leaves the journal in the cache: no recovery reads it.
    if (!f.pending && !(s.opt.auditUpdates && f.how == MU_COMMIT)) releaseJournalBlocks(f.journal);
    const bool journalRead = s.opt.auditUpdates || s.opt.automaticRecovery;
    if (f.journalEs && (f.how != MU_COMMIT || journalRead)) XFFlush(f.journal);
  }
  MUReleaseAll(f.how, f.journalled);
  if (!s.opt.verifyBuffers) BIODropClean(1);
  if (!f.journalled) return;
  MUReleaseConcurrentSlot();
  if (s.opt.lockTrace) MUTraceLine(2);
  MUSetTransaction(0, MU_NO_TRANSACTION);
  if (f.how == MU_ABORT && MUExecutor().transactionAborted) MUExecutor().transactionAborted(2010);
  if (MUExecutor().hangupDeferred && MUExecutor().hangupDeferred()) {
    writeHangupLine();
    if (MUExecutor().fatalExit) MUExecutor().fatalExit();
  }
}

}  // namespace

int16_t MUFinishTransaction(int32_t n, int how, int journalled, int user, RecordAddress *end) {
  Finish f;
  f.n = n;
  f.how = how;
  f.journalled = journalled;
  f.user = user;
  f.end = end;
  if (journalled) {
    if (MU().opt.lockTrace) MUTraceNoteEnd(n);
    *end = RecordAddress{};
  }
  checkRecovery(f);
  if (!openFiles(f)) return f.worst;
  reserveSpace(f);
  beginLog(f);
  writeCommitRecords(f);
  f.journalEs = MUActiveJournal();
  f.journal = f.journalEs ? f.journalEs->pfcb : nullptr;
  f.listed = MULockListHead() != nullptr;
  if (f.listed && f.how == MU_COMMIT) copyBackAll(f);
  if (f.logged && f.how != MU_COMMIT && LOGBegun()) {
    // The commit ended before its copy-back: the begun log has nothing to undo.
    f.note(LOGEvent(LOG_END, 0, 0, nullptr));
  }
  checkLog(f);
  release(f);
  if (f.pending && f.journalled) {
    // The commit is decided (its records and bit are on disk) and the
    // recovery completes it: it succeeded, with a warning (rule 5).
    ERRRaise(EC_COMMIT_LEFT_TO_RECOVERY);
    return 0;
  }
  return f.commitAborted || f.recoveredSinceBegin ? int16_t(EC_DEADLOCK) : f.worst;
}

int32_t MUBegin(int16_t mode) {
  int32_t n = MUBeginTransaction();
  MUSetTransaction(n, mode);
  return n;
}

int16_t MUCommit() {
  const int32_t n = MU().transNumber;
  // A transaction that a failed lock or read has already ended cannot commit.
  if (n == 0) return EC_DEADLOCK;
  return MUEndTransaction(n, MU().transMode == MU_READ_TRANSACTION ? MU_END_READ : MU_COMMIT);
}

int16_t MUAbort() { return MUEndTransaction(MU().transNumber, MU_ABORT); }

namespace {

void layerRecover() {
  MUTx().ownRecovery = 0;
  MURecoverDeadUsers(false);
  MUMendCommitCounter();
}

int16_t layerOpenJournal() {
  MUState &s = MU();
  MUTxState &t = MUTx();
  // A failed recovery of this slot's own commit keeps its journal: the
  // agent does not start rather than lose the dead user's work.
  const int16_t failed = t.ownRecovery;
  t.ownRecovery = 0;
  if (failed) return failed;
  t.active = &t.own;
  t.copyBack = false;
  t.userId = s.opt.auditUpdates ? int32_t(getuid()) : 0;
  return MUOpenJournal(s.slot, s.opt.auditUpdates ? 2 : 1, &t.own);
}

int16_t layerCheckJournal() {
  MUTxState &t = MUTx();
  if (!t.own.pfcb) return 0;
  MUJournalRecord r;
  RecordAddress at;
  int16_t rc = MUReadJournalRecord(&t.own, &r, &at);
  EIOSetPosition(&t.own, RecordAddress{});
  if (rc == EC_INCOMPLETE_COMMIT) {
    ERRRaise(EC_JOURNAL_FORMAT);
    return EC_JOURNAL_FORMAT;
  }
  return 0;
}

void layerCloseJournal() { MUCloseJournal(&MUTx().own); }

int16_t layerStartLog() {
  int16_t rc = LOGOpen(LOG_FILE_NAME, 0, 0, MU().slot);
  if (rc == 0) rc = LOGEvent(LOG_SESSION_START, 0, 0, nullptr);
  return rc;
}

void layerStopLog() {
  if (!LOGIsOpen()) return;
  LOGEvent(LOG_SESSION_END, 0, 0, nullptr);
  LOGClose();
}
void layerAbort() { MUEndTransaction(MU().transNumber, MU_ABORT); }

}  // namespace

void MUTransactionInstall() {
  MUTransactionLayer &layer = MULayer();
  layer.openTransactionTable = MUOpenTransTable;
  layer.recoverDeadUsers = layerRecover;
  layer.openJournal = layerOpenJournal;
  layer.checkJournal = layerCheckJournal;
  layer.closeJournal = layerCloseJournal;
  layer.startLog = layerStartLog;
  layer.stopLog = layerStopLog;
  layer.closeTransactionTable = MUCloseTransTable;
  layer.abortTransaction = layerAbort;
  MUSetBlockAccessPath(&MUTxPath());
}

void MUTransactionUninstall() {
  MULayer() = MUTransactionLayer{};
  MUSetBlockAccessPath(nullptr);
}
