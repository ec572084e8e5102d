// The locked, journalled block access of transactions, and what a
// transaction forgets of a database file removed while it is open.
#include "storage/multiuser/mu_txpath.h"

#include <cstring>
#include <vector>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "storage/files/dir_list.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/free_list.h"
#include "storage/multiuser/mu_filetable.h"
#include "storage/multiuser/mu_escalate.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_readage.h"
#include "storage/multiuser/mu_startup.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_txstate.h"
#include "runtime/os/string_utils.h"
#include "storage/multiuser/transaction.h"

namespace {

// Directory code per file slot, set when a numbered file is opened.
std::vector<int16_t> slotDirs;

void setFileDir(const XFILE *file, int16_t dir) {
  if (file->slot < 0) return;
  if (slotDirs.size() <= size_t(file->slot)) slotDirs.resize(size_t(file->slot) + 1, 0);
  slotDirs[size_t(file->slot)] = dir;
}

// The number of a database file from its name, whose last part (behind a
// folder or the flag byte) is "vak" and four digits, outside the ".ws"
// folders of code files; -1 for any other name, even one ending in four
// digits ("prog0001", a user's "clerk2024", a code file "x.ws/vak0005"), so
// that such files never share the locks and journals of a numbered file.
int16_t fileNumberOfName(const char *name, size_t length) {
  constexpr size_t kDigits = 4;
  constexpr char kPrefix[] = "vak", kWorkFolder[] = ".ws";
  constexpr size_t kPrefixLength = sizeof kPrefix - 1, kWorkFolderLength = sizeof kWorkFolder - 1;
  if (length < kPrefixLength + kDigits) return -1;
  const char *base = name + length - kDigits - kPrefixLength;
  if (std::memcmp(base, kPrefix, kPrefixLength) != 0) return -1;
  if (base != name) {
    const unsigned char before = static_cast<unsigned char>(base[-1]);
    const bool flagByte = base - 1 == name && before >= 1 && before <= 16;
    if (before != '/' && before != '\\' && !flagByte) return -1;
    const char *folder = base - 1;
    if (!flagByte && size_t(folder - name) >= kWorkFolderLength &&
        std::memcmp(folder - kWorkFolderLength, kWorkFolder, kWorkFolderLength) == 0)
      return -1;
  }
  int16_t number = -1;
  return UTParseDigits(base + kPrefixLength, kDigits, &number) == 0 ? number : int16_t(-1);
}

bool outsideLocking(const XFILE *file) { return MU().transMode == MU_NO_TRANSACTION || file->filenum == -1; }

XFILE *journalFile() {
  ESFILE *es = MUActiveJournal();
  return es ? es->pfcb : nullptr;
}

void dropReadLock(const PIPosition &pos) {
  PIEntry *e = MULockListAt(pos);
  if (!e) return;
  FLEntry *fe = MUFindFileEntry(e->FileNum);
  if (fe) --fe->RCount;
  MULockBlock(nullptr, MU_UNLOCK_SHARED, e->FileNum, e->BlockNum, fe);
  MULockListRemove(pos);
}

// After a new read lock, which becomes the youngest: past "maximum readonly
// locks" the least recently used one is given back. The read-lock counter
// follows the recency list, which every removal from the lock list updates.
void ageReadLocks(int16_t f, int16_t dir, int32_t block) {
  MUState &s = MU();
  MUReadAgeAdd(f, dir, block);
  s.readLockCount = int16_t(MUReadAgeCount() - 1);
  MUReadAgeKey oldest;
  if (s.readLockCount <= s.opt.maxReadonlyLocks || !MUReadAgeOldest(&oldest)) return;
  PIPosition pos;
  if (MULockListLocate(oldest.file, oldest.block, &pos, oldest.dir))
    dropReadLock(pos);
  else
    MUReadAgeForget(oldest.file, oldest.dir, oldest.block);
  s.readLockCount = int16_t(MUReadAgeCount() - 1);
}

// The first change of a block: its data go to a new block of the journal
// and the handle is redirected there.
int16_t shadowBlock(BlockHandle **handle, PIEntry *readEntry, const PIPosition &insertAt) {
  BlockHandle *h = *handle;
  XFILE *file = h->file;
  const int32_t block = h->block;
  BIOBuffer *fileBuffer = h->buffer;
  const uint8_t flags = uint8_t(fileBuffer->flags | BIO_DIRTY);
  fileBuffer->flags |= BIO_PINNED;
  int16_t err = 0;
  XFILE *journal = journalFile();
  BIOBuffer *jb = journal ? BIOAlloc(journal, &err, 1) : nullptr;
  if (!jb) {
    if (!err) err = EC_JOURNAL_OPEN;
    ERRRaise(err);
    BIOUnpin(fileBuffer);
    return err;
  }
  std::memcpy(jb->data, fileBuffer->data, DB_BLOCK_SIZE);
  jb->flags = uint8_t((jb->flags & BIO_HOLDS) | (flags & (BIO_PINNED | BIO_DIRTY)));
  *handle = MUMakeHandle(jb, file, block);
  BIOUnpin(fileBuffer);

  MUState &s = MU();
  if (readEntry) {
    int16_t rc = 0;
    FLEntry *fe = MUFileEntry(file, &rc);
    MULockListSetLocation(readEntry, jb->block);
    if (!fe) {
      MUAbortTransaction();
      return rc;
    }
    --fe->RCount;
    ++fe->WCount;
    if (fe->FileLock != MU_FILE_LOCK_EXCLUSIVE &&
        !(fe->WCount <= s.opt.maxWriteCount && s.heldLocks <= s.opt.maxLocks)) {
      rc = MUEscalateExclusive(file);
      if (rc) {
        MUAbortTransaction();
        return rc;
      }
      fe->FileLock = MU_FILE_LOCK_EXCLUSIVE;
    }
    return 0;
  }
  PIPosition out;
  return MULockListInsert(file, block, jb->block, insertAt, &out, MUFileDir(file));
}

void failTransaction() { MUAbortTransaction(); }

int16_t txMode() { return MU().transMode; }
int32_t txLast() { return MU().lastBegun; }
void txEndRead() {
  if (MU().transMode == MU_READ_TRANSACTION) MUEndTransaction(MU().transNumber, MU_END_READ);
}

const BlockAccessPath txPath = {MUTxOpenFile, MUTxReadBlock, MUTxNewBlock, MUTxFreeBlock, txMode, txLast, txEndRead};

}  // namespace

const BlockAccessPath &MUTxPath() { return txPath; }

int16_t MUFileDir(const XFILE *file) {
  if (!file || file->slot < 0 || size_t(file->slot) >= slotDirs.size()) return 0;
  return slotDirs[size_t(file->slot)];
}

int16_t MUDirOfName(const char *name, int n) {
  // Only the main files of the listed directories live apart from the
  // database's own files of the same number.
  char buffer[AR_NAME_SIZE];
  for (int i = 0; i < ARDirCount(); ++i) {
    const DirListEntry *d = ARDirAt(i);
    if (!d || d->number < 10000 || d->mainFile != n) continue;
    if (ARDbFileName(buffer, 0, d->number) != 0) continue;
    const char *p = buffer;
    if (*p >= 1 && *p <= 16) ++p;
    if (std::strcmp(p, name) == 0) return d->number;
  }
  return 0;
}

int16_t MUNameOfFile(int n, int16_t dir, char *buffer, int size) {
  if (dir == 0) return ARDbFileName(buffer, n, 1, size_t(size));
  const DirListEntry *d = ARFindDir(dir);
  if (d && d->mainFile == n) return ARDbFileName(buffer, 0, dir, size_t(size));
  return ARDbFileName(buffer, n, dir, size_t(size));
}

void MUForgetFileChanges(const char *name) {
  const int16_t f = fileNumberOfName(name, std::strlen(name));
  if (f < 0 || !MULockListHead()) return;
  const unsigned char flag = static_cast<unsigned char>(name[0]);
  const int16_t dir = MUDirOfName(flag >= 1 && flag <= 16 ? name + 1 : name, f);
  XFILE *journal = journalFile();
  FLEntry *fe = MUFindFileEntry(f);
  PIPosition pos;
  if (!MULockListLocate(f, -1, &pos)) return;
  for (PIEntry *e = MULockListAt(pos); e; e = MULockListNext(&pos)) {
    if (e->Dir != dir || e->Location == -1) continue;
    if (journal) MUFreeShadowCopy(*e, journal);
    MULockListSetLocation(e, -1);
    if (fe) {
      --fe->WCount;
      ++fe->RCount;
    }
  }
}

XFILE *MUTxOpenFile(const char *name, int xmode, int16_t *error) {
  MUState &s = MU();
  *error = 0;
  const unsigned char flag = static_cast<unsigned char>(name[0]);
  const bool flagged = flag != 0 && flag <= 16 && (flag & 3) != 0;
  const size_t length = std::strlen(name);
  const int16_t number = fileNumberOfName(name, length);
  // Outside a transaction, the dictionary's file 99, read-only and private
  // files, and names without a file number take no part in locking.
  if (s.transMode == MU_NO_TRANSACTION || flagged || number == 99 || number < 0 || name[length - 1] == ' ')
    return MUPlainOpenFile(name, xmode, error);
  if (s.transNumber == 0) {
    *error = MULockFailure(MU_REASON_OUTSIDE_TRANSACTION);
    return nullptr;
  }
  if (!s.opt.deferredWrites) xmode |= XF_SYNC;
  XFILE *file = XFOpen(name, xmode, error, 0, 0);
  if (!file) return nullptr;
  if (number >= s.opt.maxFileNumber) {
    file->filenum = -1;
    XFClose(file);
    MUAbortTransaction();
    ERRPushInt16(ERR_SLOT_SUBJECT, number);
    *error = EC_FILE_NUMBER_TOO_HIGH;
    return nullptr;
  }
  file->filenum = number;
  setFileDir(file, MUDirOfName(file->sysname.c_str(), number));
  if (!MUFileEntry(file, error)) {
    MUAbortTransaction();
    XFClose(file);
    return nullptr;
  }
  BlockHandle *h = MUTxReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_READ, error);
  if (!h) {
    XFClose(file);
    return nullptr;
  }
  *error = XFCheckHeader(file, h->data);
  if (*error) return nullptr;
  // Blocks that other users add after this open must stay readable.
  if (s.transMode == MU_READ_TRANSACTION) file->FileTop = 2147483647;
  return file;
}

BlockHandle *MUTxReadBlock(XFILE *file, int32_t block, int biomode, int access, int16_t *error) {
  MUState &s = MU();
  *error = 0;
  if (outsideLocking(file)) return MUPlainReadBlock(file, block, biomode, access, error);
  const int kind = access & ~MU_TRY;
  const bool tryMode = (access & MU_TRY) != 0;
  if (s.transMode == MU_READ_TRANSACTION && kind == MU_ACCESS_UPDATE) {
    *error = MULockFailure(MU_REASON_UPDATE_IN_READ);
    failTransaction();
    return nullptr;
  }
  const int16_t f = file->filenum;
  const int16_t dir = MUFileDir(file);
  PIPosition pos;
  // A read needs only to know whether the block is locked and where its
  // data are; an update may change the entry itself.
  bool listed = false;
  int32_t location = -1;
  PIEntry *entry = nullptr;
  if (kind == MU_ACCESS_READ) {
    listed = MULockListFind(f, block, dir, &location, &pos);
  } else if (MULockListLocate(f, block, &pos, dir)) {
    entry = MULockListAt(pos);
    listed = true;
    location = entry->Location;
  }
  PIEntry *readEntry = entry && location == -1 ? entry : nullptr;
  const bool shadowed = listed && location != -1;
  // In a read transaction a used lock becomes the most recently used one.
  if (listed && s.transMode == MU_READ_TRANSACTION) MUReadAgeTouch(f, dir, block);

  int16_t rc = 0;
  if (kind == MU_ACCESS_READ && !listed)
    rc = MULockBlock(file, tryMode ? int(MU_LOCK_SHARED) + int(MU_TRY) : int(MU_LOCK_SHARED), f, block, nullptr);
  else if (kind == MU_ACCESS_UPDATE && !shadowed)
    rc = MULockBlock(file, tryMode ? int(MU_LOCK_EXCLUSIVE) + int(MU_TRY) : int(MU_LOCK_EXCLUSIVE), f, block, nullptr);
  if (rc) {
    if (!(rc == EC_LOCK_HELD && tryMode)) failTransaction();
    *error = rc;
    return nullptr;
  }

  BIOBuffer *buffer = nullptr;
  if (shadowed) {
    XFILE *journal = journalFile();
    buffer = journal ? BIORead(journal, location, biomode, error) : nullptr;
    if (!buffer && !*error) *error = EC_JOURNAL_OPEN;
  } else {
    buffer = BIORead(file, block, biomode, error);
  }
  if (!buffer) {
    failTransaction();
    // A recovery that overlapped the transaction may have written the link
    // to a block this transaction does not know (past its file size).
    if (s.lockReason == MU_REASON_RECOVERY) *error = EC_DEADLOCK;
    return nullptr;
  }
  BlockHandle *h = MUMakeHandle(buffer, file, block);

  if (kind == MU_ACCESS_READ && !listed) {
    PIPosition out;
    rc = MULockListInsert(file, block, -1, pos, &out, dir);
    if (rc) {
      if (biomode == BIO_PIN) BIOUnpin(buffer);
      *error = rc;
      return nullptr;
    }
    if (s.transMode == MU_READ_TRANSACTION && out.node) ageReadLocks(f, dir, block);
  } else if (kind == MU_ACCESS_UPDATE && !shadowed) {
    rc = shadowBlock(&h, readEntry, pos);
    if (rc) {
      *error = rc;
      return nullptr;
    }
  }
  return h;
}

BlockHandle *MUTxNewBlock(XFILE *file, int16_t *error, int extend) {
  MUState &s = MU();
  *error = 0;
  if (s.transMode != MU_UPDATE_TRANSACTION || file->filenum == -1) return MUPlainNewBlock(file, error, extend);
  BlockHandle *header = MUTxReadBlock(file, 0, BIO_PIN, MU_ACCESS_UPDATE, error);
  if (!header) return nullptr;
  uint8_t *hd = header->data;
  const int32_t head = BYTGet32LE(hd + DBH_FREE_HEAD);
  if (head != -1) {
    BlockHandle *h = head > 0 ? MUTxReadBlock(file, head, BIO_PIN, MU_ACCESS_UPDATE, error) : nullptr;
    if (h) BYTPut32LE(hd + DBH_FREE_HEAD, uint32_t(BYTGet32LE(h->data + DBH_FREE_HEAD)));
    else if (head <= 0 && !*error) *error = EC_BLOCK_OUTSIDE_FILE;
    BIOMarkDirty(header->buffer);
    return h;
  }

  XFILE *journal = journalFile();
  const int32_t top = BYTGet32LE(hd + DBH_FILE_TOP);
  const int count = extend == 2 ? 1 : (s.opt.fileExtend < 1 ? 1 : s.opt.fileExtend);
  const int16_t dir = MUFileDir(file);
  int32_t freeHead = -1;
  BlockHandle *first = nullptr;
  for (int i = 0; i < count; ++i) {
    const int32_t b = top + i;
    BIOBuffer *jb = journal ? BIOAlloc(journal, error, extend) : nullptr;
    if (!jb) {
      if (!*error) *error = EC_JOURNAL_OPEN;
      if (first) BIOUnpin(first->buffer);
      BIOUnpin(header->buffer);
      return nullptr;
    }
    // The new block starts as a fresh block of the file would.
    std::memset(jb->data, 0, DB_BLOCK_SIZE);
    BYTPut16LE(jb->data + DBH_OWNER, uint16_t(-1));
    BYTPut32LE(jb->data + DBH_FREE_HEAD, uint32_t(-1));
    BlockHandle *h = MUMakeHandle(jb, file, b);
    if (i == 0) {
      first = h;
      jb->flags |= BIO_DIRTY;
    } else {
      BYTPut32LE(jb->data + DBH_FREE_HEAD, uint32_t(i + 1 < count ? b + 1 : -1));
      BIOMarkDirty(jb);
      freeHead = top + 1;
    }
    int16_t rc = MULockBlock(file, MU_LOCK_EXCLUSIVE, file->filenum, b, nullptr);
    if (rc) {
      *error = rc;
      MUAbortTransaction();
      return nullptr;
    }
    PIPosition pos, out;
    MULockListLocate(file->filenum, b, &pos, dir);
    rc = MULockListInsert(file, b, jb->block, pos, &out, dir);
    if (rc) {
      *error = rc;
      return nullptr;
    }
  }
  BYTPut32LE(hd + DBH_FREE_HEAD, uint32_t(freeHead));
  BYTPut32LE(hd + DBH_FILE_TOP, uint32_t(top + count));
  if (file->FileTop < top + count) file->FileTop = top + count;
  BIOMarkDirty(header->buffer);
  return first;
}

int16_t MUTxFreeBlock(BlockHandle *handle) {
  if (BYTGet16LE(handle->data + DBH_OWNER) == -1) {
    BIOUnpin(handle->buffer);
    return 0;
  }
  XFILE *file = handle->file;
  if (MU().transMode != MU_UPDATE_TRANSACTION || file->filenum == -1) return MUPlainFreeBlock(handle);
  handle->buffer->flags |= BIO_PINNED;
  int16_t err = 0;
  BlockHandle *header = MUTxReadBlock(file, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!header) {
    BIOUnpin(handle->buffer);
    return err;
  }
  BYTPut16LE(handle->data + DBH_OWNER, uint16_t(-1));
  BYTPut32LE(handle->data + DBH_FREE_HEAD, uint32_t(BYTGet32LE(header->data + DBH_FREE_HEAD)));
  BYTPut32LE(header->data + DBH_FREE_HEAD, uint32_t(handle->block));
  BIOMarkDirty(handle->buffer);
  BIOMarkDirty(header->buffer);
  return 0;
}
