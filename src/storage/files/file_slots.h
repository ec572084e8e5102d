// Database files and the table of open-file slots (XFILE): creating a file
// with its header block, opening it by system name (shared by exact name),
// closing with reference counts, closing the least recently used
// unreferenced slot when slots or descriptors run out, flushing, deleting.
// A system name may begin with a flag byte (1..16: bit 0 read-only, bit 1 not
// shared) that is not part of the path.
#pragma once
#include <cstdint>
#include <string>

struct FLEntry;  // per-file lock record of the multi-user layer

// Open modes of XFOpen; XF_SYNC asks for durable writes: every write of the
// slot is on disk before it is reported done (a commit's copy-back defers
// this to one sync of the file at its end).
enum : int { XF_READ = 0, XF_WRITE = 1, XF_READ_WRITE = 2, XF_SYNC = 0x40 };
// XFILE flags.
enum : uint8_t { XF_IN_USE = 1, XF_HAS_DIRTY = 2 };
// Flag-byte bits of a system name.
enum : uint8_t { XF_NAME_READ_ONLY = 1, XF_NAME_NOT_SHARED = 2 };

struct XFILE {
  int fp = -1;                  // the open descriptor
  int16_t RefCount = 0;         // users of the slot; 0 keeps it open for reuse
  int32_t logicalReads = 0;     // statistics ("file statistics" yes)
  int32_t physicalReads = 0;
  int32_t physicalWrites = 0;
  std::string sysname;          // path without the flag byte
  int16_t filenum = -1;         // database file number under locking; -1 none
  uint8_t XMode = 0;            // 0 read, 1 write, 2 read and write
  uint8_t XTended = 0;          // 1 when the file grew since open or XFFlush
  bool syncWrites = false;      // opened for durable writes (XF_SYNC)
  bool syncDeferred = false;    // a copy-back syncs the file once at its end
  int32_t FileTop = 0;          // number of blocks
  uint32_t LastOpen = 0;        // close counter at the last XFClose
  FLEntry *lockEntry = nullptr; // the multi-user layer's lock record
  uint8_t flags = 0;            // XF_IN_USE, XF_HAS_DIRTY
  uint8_t pool = 0;             // 0 "buffers" pool, 1 "runtime buffers" pool
  int16_t slot = 0;             // index in the slot table
};

// The slot table (sized by BIOInit from the option "files").
int16_t XFInitSlots(int count);
void XFFreeSlots();
int XFSlotCount();
XFILE *XFSlotAt(int index);
// The process-wide close counter (0 when the cache starts).
void XFResetCloseCounter();

// Positions the descriptor at block x 1024 (64-bit offsets); 1002 on failure.
int16_t XFSEEK(XFILE *file, int32_t block);
// The byte offset of block x 1024 in *at (64-bit); 1002 for a negative block.
int16_t XFBlockOffset(int32_t block, int64_t *at);
// Steps *name over a flag byte; *flags gets its value (0 none). 1030 when the
// flag marks the file read-only and mode is not 0.
int16_t XFNameFlag(const char **name, int mode, uint8_t *flags = nullptr);
// Creates or truncates a database file and writes its header block (the
// key field from the session). Callers pass 0 as the flag.
int16_t XFCreate(const char *name, int flag = 0);
// Opens a database file in a slot; null with *error set on failure.
XFILE *XFOpen(const char *name, int mode, int16_t *error, int checkHeader, int pool);
// 0 when the header's version byte is 4 (FileTop taken from it); else the
// slot is closed and 1029 returned.
int16_t XFCheckHeader(XFILE *file, const uint8_t *block0);
// Gives up one reference and writes back the file's dirty buffers.
int16_t XFClose(XFILE *file);
// Writes back and drops the file's buffers, appends its statistics line,
// closes the descriptor and frees the slot. When the write-back fails the
// slot stays open with its dirty buffers and the code is returned.
int16_t XFCloseSlot(XFILE *file);
// Closes the least recently used open slot without references: 1 or 0.
int XFCloseLRU();
// Closes every open slot without references.
void XFCloseUnused();
// Closes every open slot of the path; 1017 when one is still referenced.
int16_t XFCloseByName(const char *name);
// Closes the path's slots and removes the file.
int16_t XFDelete(const char *name);
// Writes back the dirty buffers; a grown file's descriptor is reopened.
int16_t XFFlush(XFILE *file);
// Puts what was written to the file on disk: fdatasync, or fsync when the
// file grew. 1006 on failure (errno kept).
int16_t XFSync(XFILE *file, bool grew);
// Syncs made by XFSync since the process started.
int64_t XFSyncCount();

// Test hook only: the next count opens and creates fail as if the process had
// run out of descriptors (EMFILE).
void XFTestFailOpens(int count);
// Opens path with open(2) flags, honouring the test hook; -1 and errno on failure.
int XFOpenDescriptor(const char *path, int flags);
