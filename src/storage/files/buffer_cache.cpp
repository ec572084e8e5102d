// The buffer cache: pools, recency lists, reading, writing, reuse, flushing
// and dropping of cached blocks.
#include "storage/files/buffer_cache.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "storage/files/block_access.h"
#include "runtime/os/break_flag.h"
#include "storage/files/buffer_hash.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_stats.h"
#include "runtime/start/options.h"

// Serves file blocks from a fixed set of memory buffers. BIORead and BIONew look a block up in the
// hash table; on a miss they take a buffer from the recency list of the file's pool, write back
// and unhash what it held, and enter it for the new block. BIOMarkDirty only flags a change, which
// reaches the disk later through writeRaw, on a flush, a file drop or reuse of the buffer. All
// methods share the one cache object, which BIOInitWith has to set up first and BIOTerm takes
// down. The epoch is stepped along the way so that holders of earlier reads can tell that buffers
// may have changed.
uint64_t bioEpoch = 0;
bool bioRereading = false;

namespace {

// Both ends are null in an empty pool. A buffer stays linked in its pool's list even when it holds
// no block.
struct Pool {
  BIOBuffer *lru = nullptr;  // least recently used end
  BIOBuffer *mru = nullptr;  // most recently used end
  int size = 0;
};

struct CacheState {
  bool started = false;
  BIOSettings settings;
  // The recency lists and the hash nodes point at elements of this vector, so it must not grow or
  // shrink while the cache runs.
  std::vector<BIOBuffer> buffers;
  uint8_t *dataAreas = nullptr;
  Pool pools[2];
  // Makes BIORead load clean cached blocks again; bioRereading carries the same value for the
  // inline BIOKeepsReads.
  bool reread = false;
  // Set only while BIOCopyBlock calls BIORead, so that a miss yields a buffer without a disk read.
  bool noRead = false;
  int32_t totalLogical = 0;
  int32_t totalPhysical = 0;
};

CacheState cache;

int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A missing neighbour means b is at that end of the list, so the pool's end pointer moves instead
// of a neighbour's link.
void listRemove(Pool &pool, BIOBuffer *b) {
  if (b->prev)
    b->prev->next = b->next;
  else
    pool.lru = b->next;
  if (b->next)
    b->next->prev = b->prev;
  else
    pool.mru = b->prev;
  b->prev = b->next = nullptr;
}

// With the list A, B, C from least to most recent, moving A gives B, C, A. The pool is found
// through b->pool, so a buffer never changes pools.
void moveToMRU(BIOBuffer *b) {
  Pool &pool = cache.pools[b->pool];
  if (pool.mru == b) return;
  listRemove(pool, b);
  b->prev = pool.mru;
  b->next = nullptr;
  if (pool.mru)
    pool.mru->next = b;
  else
    pool.lru = b;
  pool.mru = b;
}

void moveToLRU(BIOBuffer *b) {
  Pool &pool = cache.pools[b->pool];
  if (pool.lru == b) return;
  listRemove(pool, b);
  b->next = pool.lru;
  b->prev = nullptr;
  if (pool.lru)
    pool.lru->prev = b;
  else
    pool.mru = b;
  pool.lru = b;
}

// Writes the buffer to its block; the numbered file's write counter is
// raised first and put back when the write fails. A file opened for durable
// writes is synced before the write counts as done, unless a copy-back
// syncs it at its end. *sysError gets errno.
int16_t writeRaw(BIOBuffer *b, int *sysError) {
  XFILE *f = b->file;
  uint16_t oldCounter = BYTGetU16LE(b->data + DBH_COUNTER);
  // The counter is 16 bits wide and wraps, so 65535 is followed by 0.
  if (f->filenum != -1) BYTPut16LE(b->data + DBH_COUNTER, uint16_t(oldCounter + 1));
  int64_t at = 0;
  int16_t rc = XFBlockOffset(b->block, &at);
  if (rc == 0) {
    if (!FIOWriteAt(f->fp, b->data, DB_BLOCK_SIZE, at)) {
      *sysError = errno;
      rc = EC_WRITE_FAILED;
    }
  }
  if (rc == 0 && f->syncWrites && !f->syncDeferred && XFSync(f, f->XTended == 1) != 0) {
    *sysError = errno;
    rc = EC_WRITE_FAILED;
  }
  // Every failure lands here with BIO_DIRTY untouched, so a dirty buffer stays dirty and can be
  // written again.
  if (rc != 0) {
    BYTPut16LE(b->data + DBH_COUNTER, oldCounter);
    return rc;
  }
  if (cache.settings.statistics) ++f->physicalWrites;
  // Only the dirty bit goes; a pin survives the write.
  b->flags = uint8_t(b->flags & ~BIO_DIRTY);
  return 0;
}

// Reads the block's 1024 bytes into the buffer; the count read in *count.
bool readRaw(BIOBuffer *b, int *count) {
  // The product is formed in 64 bits: block 3000000 starts at byte 3072000000, which is beyond a
  // 32-bit int.
  const int64_t at = int64_t(b->block) * DB_BLOCK_SIZE;
  const ssize_t done = FIOReadAt(b->file->fp, b->data, DB_BLOCK_SIZE, at);
  *count = done < 0 ? 0 : int(done);
  return done == ssize_t(DB_BLOCK_SIZE);
}

// Takes the least recently used unpinned buffer of a pool for a new block.
BIOBuffer *takeBuffer(int16_t *error, int poolIndex) {
  BIOEpochStep();
  Pool &pool = cache.pools[poolIndex];
  BIOBuffer *b = pool.lru;
  while (b && (b->flags & BIO_PINNED)) b = b->next;
  // Reached when every buffer of the pool is pinned, or when the pool has size 0.
  if (!b) {
    *error = EC_NO_FREE_BUFFER;
    return nullptr;
  }
  // Moved before the write-back: if that fails, the buffer keeps its block at the far end of the
  // list, and the next call starts with another candidate instead of the same failing one.
  moveToMRU(b);
  if (b->flags & BIO_DIRTY) {
    int16_t rc = BIOWrite(b);
    if (rc) {
      *error = rc;
      return nullptr;
    }
  }
  // Unhashing needs the old file and block to find the home node, so it comes before they are
  // cleared below.
  if (b->flags & BIO_HOLDS) {
    int16_t rc = BIOUnhash(b);
    if (rc) {
      *error = rc;
      return nullptr;
    }
  }
  b->flags = BIO_HOLDS;
  b->file = nullptr;
  b->block = -1;
  return b;
}

// Takes a buffer out of the cache: least recently used end, no hash, flags 0.
void dropOut(BIOBuffer *b) {
  BIOEpochStep();
  moveToLRU(b);
  // Must run while file and block are still set, because the hash code computes the home node from
  // them.
  if (b->flags & BIO_HOLDS) BIOUnhash(b);
  b->flags = 0;
  b->file = nullptr;
  b->block = -1;
}

// Enters a freshly taken buffer for (file, block); on failure it is free again.
bool enter(BIOBuffer *b, XFILE *file, int32_t block, int16_t *error) {
  b->file = file;
  b->block = block;
  int16_t rc = BIOHashInsert(b);
  if (rc) {
    b->flags = 0;
    b->file = nullptr;
    b->block = -1;
    moveToLRU(b);
    *error = rc;
    return false;
  }
  return true;
}

bool bufferOfFile(const BIOBuffer &b, const XFILE *file) { return (b.flags & BIO_HOLDS) && b.file == file; }

}  // namespace

BIOSettings BIOSettingsFromOptions() {
  BIOSettings s;
  s.files = CNFNumber(OPT_FILES);
  s.buffers = CNFNumber(OPT_BUFFERS);
  const char *rb = CNFValue(OPT_RUNTIME_BUFFERS);
  // Without a value the default is 40; text that does not start with a number gives 0, and
  // BIOInitWith clamps the result.
  s.runtimeBuffers = rb ? std::atoi(rb) : 40;
  s.fileExtend = CNFNumber(OPT_FILE_EXTEND);
  s.statistics = CNFYes(OPT_FILE_STATISTICS);
  return s;
}

int16_t BIOInit() { return BIOInitWith(BIOSettingsFromOptions()); }

// Builds slots, buffer array, data areas and hash table in that order; a failing step releases
// what the earlier ones obtained, and started stays false.
int16_t BIOInitWith(const BIOSettings &requested) {
  if (cache.started) BIOTerm();
  BIOSettings s = requested;
  // "runtime buffers" is a text option and is not range-checked by the
  // configuration reader; both pools are kept within ranges whose sum stays
  // below the largest hash table (1024 nodes).
  s.files = clampInt(s.files, 1, 1000);
  s.buffers = clampInt(s.buffers, 0, 512);
  s.runtimeBuffers = clampInt(s.runtimeBuffers, 0, 400);
  s.fileExtend = clampInt(s.fileExtend, 1, 1000);
  // At most 512 + 400 = 912 buffers. A total of 0 is accepted, and then each read that needs a
  // buffer ends in EC_NO_FREE_BUFFER.
  int total = s.buffers + s.runtimeBuffers;

  int16_t rc = XFInitSlots(s.files);
  if (rc) return rc;
  try {
    cache.buffers.assign(size_t(total), BIOBuffer{});
  } catch (const std::bad_alloc &) {
    XFFreeSlots();
    return EC_NO_CACHE_MEMORY;
  }
  cache.dataAreas = total ? static_cast<uint8_t *>(std::calloc(size_t(total), DB_BLOCK_SIZE)) : nullptr;
  if (total && !cache.dataAreas) {
    cache.buffers.clear();
    XFFreeSlots();
    return EC_NO_CACHE_MEMORY;
  }
  rc = BIOHashInit(total);
  if (rc == 0) rc = MUAttachBuffers(total);
  if (rc) {
    BIOHashTerm();
    std::free(cache.dataAreas);
    cache.dataAreas = nullptr;
    cache.buffers.clear();
    XFFreeSlots();
    return EC_NO_CACHE_MEMORY;
  }
  // Each pool's recency list runs in array order with the pool's first
  // buffer at the most recently used end.
  int first[2] = {0, s.buffers};
  int size[2] = {s.buffers, s.runtimeBuffers};
  for (int p = 0; p < 2; ++p) {
    Pool &pool = cache.pools[p];
    pool.size = size[p];
    pool.lru = pool.mru = nullptr;
    for (int i = 0; i < size[p]; ++i) {
      BIOBuffer &b = cache.buffers[size_t(first[p] + i)];
      b.index = first[p] + i;
      b.pool = uint8_t(p);
      b.data = cache.dataAreas + size_t(b.index) * DB_BLOCK_SIZE;
      b.flags = 0;
      // Toward the least recently used end the index rises: in a pool of three, buffer 0 is most
      // recent and buffer 2 is the first to be taken.
      b.prev = i + 1 < size[p] ? &cache.buffers[size_t(first[p] + i + 1)] : nullptr;
      b.next = i > 0 ? &cache.buffers[size_t(first[p] + i - 1)] : nullptr;
    }
    if (size[p]) {
      pool.mru = &cache.buffers[size_t(first[p])];
      pool.lru = &cache.buffers[size_t(first[p] + size[p] - 1)];
    }
  }
  cache.settings = s;
  cache.reread = cache.noRead = bioRereading = false;
  cache.totalLogical = cache.totalPhysical = 0;
  XFResetCloseCounter();
  cache.started = true;
  if (s.statistics) STATStart(s.buffers, s.runtimeBuffers);
  return 0;
}

// Files are closed first, while buffers and hash table still exist for their write-back; memory
// and slots go last. Calling it on a stopped cache does nothing.
int16_t BIOTerm() {
  if (!cache.started) return 0;
  int16_t highest = 0;
  for (int i = 0; i < XFSlotCount(); ++i) {
    XFILE *f = XFSlotAt(i);
    if (f->flags & XF_IN_USE) {
      int16_t rc = XFCloseSlot(f);
      if (rc > highest) highest = rc;
    }
  }
  if (cache.settings.statistics) STATSummary(cache.totalLogical, cache.totalPhysical);
  // Descriptors of slots whose write-back failed are closed now; their
  // failure has been reported and is returned.
  for (int i = 0; i < XFSlotCount(); ++i) {
    XFILE *f = XFSlotAt(i);
    if (f->fp >= 0) close(f->fp);
    f->fp = -1;
  }
  MUDetachBuffers();
  BIOHashTerm();
  std::free(cache.dataAreas);
  cache.dataAreas = nullptr;
  cache.buffers.clear();
  cache.pools[0] = cache.pools[1] = Pool{};
  XFFreeSlots();
  cache.started = false;
  return highest;
}

bool BIOStarted() { return cache.started; }
const BIOSettings &BIOCurrentSettings() { return cache.settings; }
BIOBuffer *BIOBuffers() { return cache.buffers.data(); }
int BIOBufferCount() { return int(cache.buffers.size()); }
int BIOPoolSize(int pool) { return cache.pools[pool].size; }
BIOBuffer *BIOPoolLRU(int pool) { return cache.pools[pool].lru; }
BIOBuffer *BIOPoolMRU(int pool) { return cache.pools[pool].mru; }
int32_t BIOTotalLogicalReads() { return cache.totalLogical; }
int32_t BIOTotalPhysicalReads() { return cache.totalPhysical; }
// The epoch step ends the reuse of blocks read before the switch changed.
void BIOSetReread(bool on) {
  BIOEpochStep();
  cache.reread = bioRereading = on;
}

// A hit does not change the buffer's place in the recency list; BIOUnpin and BIOMarkDirty do that.
// A buffer read without a pin may be given to another block by any later call that takes a buffer.
BIOBuffer *BIORead(XFILE *file, int32_t block, int mode, int16_t *error) {
  // A pending hang-up ends the process here, before the cache changes.
  RTPollHangup();
  *error = 0;
  // Valid blocks run from 0 to FileTop - 1.
  if (block < 0 || block >= file->FileTop) {
    *error = EC_BLOCK_OUTSIDE_FILE;
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return nullptr;
  }
  if (cache.settings.statistics) {
    ++file->logicalReads;
    ++cache.totalLogical;
  }
  BIOBuffer *b = BIOHashFind(file, block);
  // The re-read switch never overwrites a changed block that is not written yet.
  bool load = b == nullptr || (cache.reread && !(b->flags & BIO_DIRTY));
  if (!b) {
    b = takeBuffer(error, file->pool);
    if (!b || !enter(b, file, block, error)) {
      ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
      return nullptr;
    }
  }
  if (load && !cache.noRead) {
    BIOEpochStep();
    int16_t rc = 0;
    int count = 0;
    if (!readRaw(b, &count)) {
      // Saved at once, since the output call below may change errno.
      int err = errno;
      std::fprintf(stderr, "BIORead: FN=%s, errno=%d. Block=%ld\n", file->sysname.c_str(), err, long(block));
      ERRPushInt16(ERR_SLOT_SYSTEM_ERROR, int16_t(err));
      ERRPushInt32(ERR_SLOT_NUMBER, block);
      ERRPushInt16(ERR_SLOT_COUNT, int16_t(count));
      rc = EC_SHORT_READ;
    }
    if (rc) {
      // The data area may be partly overwritten, so the buffer must not be found under this block
      // again. This also covers a cached block whose re-read failed.
      dropOut(b);
      *error = rc;
      ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
      return nullptr;
    }
    if (cache.settings.statistics) {
      ++file->physicalReads;
      ++cache.totalPhysical;
    }
  }
  if (mode == BIO_PIN) b->flags |= BIO_PINNED;
  return b;
}

// The block is not compared with FileTop, so a file can be extended by writing the block before
// FileTop is raised.
BIOBuffer *BIONew(XFILE *file, int32_t block, int16_t *error) {
  *error = 0;
  BIOEpochStep();
  // A copy of the block may still be cached (an extension that failed half
  // way leaves blocks beyond FileTop): reuse it rather than enter a second.
  BIOBuffer *b = BIOHashFind(file, block);
  if (!b) {
    b = takeBuffer(error, file->pool);
    if (!b || !enter(b, file, block, error)) {
      ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
      return nullptr;
    }
  }
  // This clears the counter too, so in a numbered file the new block reaches the disk with counter
  // 1.
  std::memset(b->data, 0, DB_BLOCK_SIZE);
  BYTPut16LE(b->data + DBH_OWNER, 0xFFFF);
  // Clears a dirty mark left on a reused copy, since its old content is gone, but keeps a pin
  // somebody may hold.
  b->flags = uint8_t((b->flags & BIO_PINNED) | BIO_HOLDS);
  int sysError = 0;
  int16_t rc = writeRaw(b, &sysError);
  if (rc) {
    if (rc == EC_WRITE_FAILED)
      std::fprintf(stderr, "BIONew: FN=%s, Block=%ld, errno=%d.\n", file->sysname.c_str(), long(block), sysError);
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    dropOut(b);
    *error = rc;
    return nullptr;
  }
  return b;
}

int16_t BIOWrite(BIOBuffer *buffer) {
  int sysError = 0;
  int16_t rc = writeRaw(buffer, &sysError);
  if (rc == EC_WRITE_FAILED) {
    std::fprintf(stderr, "BIOWrite failure: FN=%s, Block=%ld\n", buffer->file->sysname.c_str(),
                 long(buffer->block));
  }
  if (rc) ERRPushText(ERR_SLOT_SUBJECT, buffer->file->sysname.c_str());
  return rc;
}

void BIOMarkDirty(BIOBuffer *buffer) {
  BIOEpochStep();
  // Plain assignment, not an OR: this is what ends the pin.
  buffer->flags = BIO_HOLDS | BIO_DIRTY;
  // BIOFlushFile returns at once when this flag is missing, so a dirty buffer without it would not
  // be flushed.
  buffer->file->flags |= XF_HAS_DIRTY;
  moveToMRU(buffer);
}

void BIOUnpin(BIOBuffer *buffer) {
  buffer->flags = uint8_t(buffer->flags & ~BIO_PINNED);
  moveToMRU(buffer);
}

BIOBuffer *BIOFind(XFILE *file, int32_t block) { return BIOHashFind(file, block); }

void BIODropBuffer(BIOBuffer *buffer) { dropOut(buffer); }

// Only the file's own pool is walked, because BIORead and BIONew take buffers from there. BIOWrite
// leaves the list order alone, so the walk can go on after it.
int16_t BIOFlushFile(XFILE *file) {
  if (!(file->flags & XF_HAS_DIRTY)) return 0;
  Pool &pool = cache.pools[file->pool];
  for (BIOBuffer *b = pool.lru; b; b = b->next) {
    if (bufferOfFile(*b, file) && (b->flags & BIO_DIRTY)) {
      int16_t rc = BIOWrite(b);
      // XF_HAS_DIRTY stays set, so the next flush comes back to the buffers not yet written.
      if (rc) return rc;
    }
  }
  file->flags = uint8_t(file->flags & ~XF_HAS_DIRTY);
  return 0;
}

int16_t BIODropFile(XFILE *file) {
  int16_t result = 0;
  bool keptDirty = false;
  // Walks the array rather than the recency list, because dropOut relinks the buffers as it goes.
  for (BIOBuffer &b : cache.buffers) {
    if (!bufferOfFile(b, file)) continue;
    if (b.flags & BIO_DIRTY) {
      int16_t rc = BIOWrite(&b);
      if (rc) {
        // The block is not lost: it stays cached and dirty.
        if (!result) result = rc;
        keptDirty = true;
        continue;
      }
    }
    dropOut(&b);
  }
  if (!keptDirty) file->flags = uint8_t(file->flags & ~XF_HAS_DIRTY);
  return result;
}

int16_t BIODropFileByName(const char *name) {
  for (int i = 0; i < XFSlotCount(); ++i) {
    XFILE *f = XFSlotAt(i);
    if ((f->flags & XF_IN_USE) && f->sysname == name) return BIODropFile(f);
  }
  return 0;
}

void BIODropClean(int flag) {
  for (BIOBuffer &b : cache.buffers) {
    // The exact comparison skips free buffers (0) as well as pinned and dirty ones, whose flags
    // have further bits.
    if (b.flags != BIO_HOLDS) continue;
    if (flag == 1 && b.file->filenum < 0) continue;
    dropOut(&b);
  }
}

// With flag 0 outside a read transaction the clean buffers are dropped and no transaction is
// ended.
void BIODiscardCache(int flag) {
  const BlockAccessPath &path = MUCurrentPath();
  bool readTransaction = path.transactionMode() == MU_READ_TRANSACTION;
  if (flag == 1 && !readTransaction) return;
  BIODropClean(flag);
  if (readTransaction) path.endReadTransaction();
}

// Reads the disk state: a cached dirty copy of the block is not consulted and may be newer. n is
// brought into 0 to 1024, and a shorter read than that is an error.
int16_t BIOPeek(XFILE *file, int32_t block, uint8_t *buffer, int n) {
  if (n < 0) n = 0;
  if (n > DB_BLOCK_SIZE) n = DB_BLOCK_SIZE;
  int64_t at = 0;
  int16_t rc = XFBlockOffset(block, &at);
  if (rc) {
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return rc;
  }
  const ssize_t got = FIOReadAt(file->fp, buffer, size_t(n), at);
  const int done = got < 0 ? 0 : int(got);
  if (done != n) {
    int err = errno;
    std::fprintf(stderr, "BIOPeek=%s,#read=%d. Block=%ld\n", file->sysname.c_str(), done, long(block));
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    ERRPushInt16(ERR_SLOT_SYSTEM_ERROR, int16_t(err));
    ERRPushInt32(ERR_SLOT_NUMBER, block);
    // Two counts are pushed in this order: bytes read, then bytes wanted.
    ERRPushInt16(ERR_SLOT_COUNT, int16_t(done));
    ERRPushInt16(ERR_SLOT_COUNT, int16_t(n));
    return EC_SHORT_READ;
  }
  return 0;
}

// Four bytes are enough, as the counter occupies bytes 2 and 3. On failure *counter is left as it
// was.
int16_t BIOPeekCounter(XFILE *file, int32_t block, int16_t *counter) {
  uint8_t head[4];
  int16_t rc = BIOPeek(file, block, head, 4);
  if (rc == 0) *counter = BYTGet16LE(head + DBH_COUNTER);
  return rc;
}

// The block must lie below FileTop, as for any BIORead. The source has to keep its content during
// that call, which may reuse an unpinned buffer; a pinned source is passed over.
BIOBuffer *BIOCopyBlock(const BIOBuffer *source, XFILE *file, int32_t block, int16_t *error) {
  cache.noRead = true;
  BIOBuffer *b = BIORead(file, block, BIO_READ_ONLY, error);
  // Reset before the result is looked at, so a failure cannot leave it on; later misses would then
  // return a buffer's old bytes as the block.
  cache.noRead = false;
  if (!b) return nullptr;
  std::memcpy(b->data, source->data, DB_BLOCK_SIZE);
  BIOMarkDirty(b);
  return b;
}
