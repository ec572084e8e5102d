// The buffer cache: every block of every database file is read and written
// through one cache of 1024-byte buffers in two pools ("buffers" for
// database files, "runtime buffers" for code files). A hash table on (file
// slot, block) finds cached blocks; reuse takes the least recently used
// unpinned buffer of the pool and writes it back first when it is dirty.
#pragma once
#include <cstdint>

#include "storage/files/file_slots.h"

// BIOBuffer flags.
enum : uint8_t { BIO_HOLDS = 1, BIO_PINNED = 2, BIO_DIRTY = 4 };
// BIORead modes.
enum : int { BIO_PIN = 1, BIO_READ_ONLY = 2 };

struct BIOBuffer {
  XFILE *file = nullptr;     // the file whose block it holds
  int32_t block = -1;        // block number
  uint8_t *data = nullptr;   // its own 1024-byte data area
  BIOBuffer *prev = nullptr; // toward the least recently used end
  BIOBuffer *next = nullptr; // toward the most recently used end
  uint8_t flags = 0;         // BIO_HOLDS, BIO_PINNED, BIO_DIRTY
  uint8_t pool = 0;
  int index = 0;             // place in the buffer array
};

// Sizes taken from the options at BIOInit.
struct BIOSettings {
  int files = 30;           // "files"
  int buffers = 40;         // "buffers"
  int runtimeBuffers = 40;  // "runtime buffers" (kept within 0..400)
  int fileExtend = 1;       // "file extend"
  bool statistics = false;  // "file statistics"
};

// The settings the options give, with the ranges that keep the hash table
// larger than the number of buffers.
BIOSettings BIOSettingsFromOptions();
// Starts the cache from the options; 1008 when memory is short.
int16_t BIOInit();
// Starts the cache with explicit settings (a running cache is stopped first).
int16_t BIOInitWith(const BIOSettings &settings);
// Closes every slot, frees everything, writes the statistics summary;
// the highest code of the closes.
int16_t BIOTerm();
bool BIOStarted();
const BIOSettings &BIOCurrentSettings();

// The block's buffer (read when not cached), pinned with mode 1; null and
// *error on failure.
BIOBuffer *BIORead(XFILE *file, int32_t block, int mode, int16_t *error);
// A buffer for a new block written at once (first word -1, rest zero), not pinned.
BIOBuffer *BIONew(XFILE *file, int32_t block, int16_t *error);
// Writes the buffer's 1024 bytes to its block (a numbered file's write counter first).
int16_t BIOWrite(BIOBuffer *buffer);
// Marks the buffer dirty, ends its pin and makes it most recently used.
void BIOMarkDirty(BIOBuffer *buffer);
// Ends the pin and makes it most recently used.
void BIOUnpin(BIOBuffer *buffer);
// The cached buffer of the block, or null; no reading.
BIOBuffer *BIOFind(XFILE *file, int32_t block);
// Takes the buffer out of the cache without writing it.
void BIODropBuffer(BIOBuffer *buffer);
// Writes every dirty buffer of the file; the first write error is returned.
int16_t BIOFlushFile(XFILE *file);
// Writes back and takes out all the file's buffers. A buffer whose write
// fails stays cached and dirty; the error is returned.
int16_t BIODropFile(XFILE *file);
// BIODropFile of the first open slot with that sysname; 0 when none.
int16_t BIODropFileByName(const char *name);
// Takes every clean unpinned buffer out; flag 1: only of numbered files.
void BIODropClean(int flag);
// flag 1 outside a read transaction: nothing; else BIODropClean (flag) and
// the end of a current read transaction.
void BIODiscardCache(int flag);
// Reads the first n bytes of a block from the file, bypassing the cache.
int16_t BIOPeek(XFILE *file, int32_t block, uint8_t *buffer, int n);
// The write counter (bytes 2-3) of the block on disk.
int16_t BIOPeekCounter(XFILE *file, int32_t block, int16_t *counter);
// A buffer for the block without reading the file, filled with the source's
// bytes and marked dirty.
BIOBuffer *BIOCopyBlock(const BIOBuffer *source, XFILE *file, int32_t block, int16_t *error);
// While on, BIORead reads a cached block again from the file.
void BIOSetReread(bool on);

// The buffer array (both pools, pool 1 after pool 0) and its size.
BIOBuffer *BIOBuffers();
int BIOBufferCount();
// Number of buffers of a pool, and its least / most recently used buffer.
int BIOPoolSize(int pool);
BIOBuffer *BIOPoolLRU(int pool);
BIOBuffer *BIOPoolMRU(int pool);
// The block layer's epoch: stepped whenever a buffer takes, loads, drops
// or changes a block, and by the block-access and lock layers at every
// read, new or freed block, change of transaction and release of locks.
// A handle read at one epoch holds the same bytes, under the same locks,
// while the epoch stays (a reader may use it again instead of reading),
// except while re-reading is on (BIOSetReread), when every read is to be
// a new one: then nothing read is kept for use again.
extern uint64_t bioEpoch;
extern bool bioRereading;
inline uint64_t BIOEpoch() { return bioEpoch; }
inline void BIOEpochStep() { ++bioEpoch; }
inline bool BIOKeepsReads() { return !bioRereading; }
// Process-wide statistics totals.
int32_t BIOTotalLogicalReads();
int32_t BIOTotalPhysicalReads();
