// The tree pool: a paged memory of up to 128 pages in which compiled
// statements, expression trees and descriptors refer to each other by 16-bit
// handles. Front 1 (the statement region) grows upward from page 0 byte 24,
// front 2 (the persistent region) downward from page 127; both are reset
// before each statement. A whole pool can be saved into a snapshot, written
// out and brought back, and pushed on a stack of three saved pools.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Page number shifted left by 9, or-ed with the byte offset in the page / 8.
using TreePoolHandle = uint16_t;

constexpr TreePoolHandle TR_NULL_HANDLE = 511;  // page 0, offset part 511
constexpr int TR_PAGES = 128;
constexpr int TR_PAGE_SIZE = 4088;       // size of pages 0 and 127, least size of the others
constexpr int TR_PAGE_HEADER = 8;        // pages 1..126: int16 size word, objects from byte 8
constexpr int TR_STATEMENT_START = 24;   // front 1 starts after the StmtContext
constexpr int TR_SNAPSHOT_RECORD_SIZE = 268;  // stored form of a TreePoolSnapshot

// The one current pool of the process. The page table is an array of 128
// page pointers (null: page absent) from MEMAlloc, each page from MEMAlloc.
struct TreePool {
  uint8_t **pageTable;
  TreePoolHandle front1;  // next free place of the statement region
  int16_t front1High;     // highest page front 1 has used since the last reset
  TreePoolHandle front2;  // next free place of the persistent region
  int16_t front2Low;      // lowest page front 2 has used since the last reset
};

// A saved pool, owned by whoever saved it (MEMAlloc'd; freed by TRFreeSnapshot).
struct TreePoolSnapshot {
  uint8_t **pageTable;
  TreePoolHandle front1;
  TreePoolHandle front2;
  int16_t front1High;
  int16_t front2Low;
  int16_t pageSizes[TR_PAGES];  // 4088 for pages 0 and 127, the size word of others, 0 absent
};

// The record that TRAllocDesc stores after its data (12 bytes in the pool).
struct TreePoolDescriptor {
  int16_t kind;     // 1 text
  uint8_t aux;      // auxiliary value
  uint8_t unused;   // left unset
  int32_t length;   // length of the data
  int32_t data;     // the data's TreePoolHandle
};
static_assert(sizeof(TreePoolDescriptor) == 12 && offsetof(TreePoolDescriptor, length) == 4 &&
                  offsetof(TreePoolDescriptor, data) == 8,
              "TreePoolDescriptor layout differs from its stored form");

// The current pool itself: TRCurrentPool and the bounds checks below read
// it in every per-record loop, so they are defined here and inlined.
extern TreePool trCurrentPool;
inline TreePool *TRCurrentPool() { return &trCurrentPool; }

// The pool's generation: a number that changes whenever a handle may come
// to name other bytes than before (a front set back or reset, a page made,
// freed or swapped, another pool made current, a tree bound again). What
// is decoded from a node holds while the generation stays the same.
extern uint32_t trGeneration;
inline uint32_t TRGeneration() { return trGeneration; }
inline void TRNewGeneration() { ++trGeneration; }

inline int TRHandlePage(TreePoolHandle h) { return h >> 9; }
inline int TRHandleOffset(TreePoolHandle h) { return (h & 511) * 8; }

// The address of the object; null after raising 5010 for the null handle (and
// for a handle whose page is absent or whose offset part marks a full page).
void *TRHandleToPtr(TreePoolHandle handle);
// The bytes from the handle's place to the end of its page, or -1 (raising
// nothing) when the handle names no place an object can take: the null
// handle or offset part 511, an absent page, a place inside page 0's
// StmtContext or a page's size word, or past the page's end.
inline int TRPageRoom(TreePoolHandle handle);
// The handle of a place: the offset rounded up to 8; above 4080 the offset part is 511.
TreePoolHandle TRMakeHandle(int page, int offset);

// Makes page usable for front (1 or 2) with room for at least size bytes;
// *sizeOut (may be null) receives the page's size. 0, 5001 (fronts meet, page
// 0 or 127 would grow) or 5002 (no memory; page too large). Raises nothing.
int16_t TRAllocPage(int page, int size, int *sizeOut, int front);
// Takes length bytes (rounded up to 8) from front, whose position *frontHandle
// is moved on; the object's handle, or 511 after raising 5001 or 5002. The
// object's bytes (all of the rounded length) are zeros.
TreePoolHandle TRAlloc(int front, int32_t length, TreePoolHandle *frontHandle);
// TRAlloc on front 1; copies length bytes of data into the object when data is given.
TreePoolHandle TRAllocCopy(const void *data, int32_t length);
// Copies the data into the pool, then a TreePoolDescriptor for it; the
// descriptor's handle, or 511.
TreePoolHandle TRAllocDesc(int kind, const void *data, int32_t length, int aux);
// The quiet mode of a builder that reports a full pool itself: while it is
// on, a new page comes from MEMTryAlloc (no release of cached definitions,
// no fatal end) and TRAlloc raises neither 5001 nor 5002, so that the
// builder only sees 511. Off unless a builder turns it on; every other
// caller keeps the raised codes and the allocator's shortage rules.
void TRSetQuietAlloc(bool on);
bool TRQuietAlloc();
// TRAllocDesc with kind 1 (text).
TreePoolHandle TRAllocText(const char *text, int32_t length, int aux);

// The current position of front 1 or 2, and setting it back: moving a front
// back to a position read earlier releases what was allocated after it.
TreePoolHandle TRGetFront(int front);
void TRSetFront(int front, TreePoolHandle position);

// Front 1 to page 0 byte 24 (high mark 0), front 2 to page 127 byte 0 (low mark 127).
void TRResetFronts();
// Creates the page table and page 0, makes page 0's start the current
// StmtContext (taking over the fields of the current one), resets the fronts
// and empties the pool stack; 0 or 5002. A pool made earlier is freed first.
int16_t TRInitPool();
// Frees the pages 3 and up used by front 1 and those down to 126 used by
// front 2, then resets the fronts; pages 0, 1, 2 and 127 stay.
void TRFreeUnusedPages();

// Moves the current pool into a new snapshot and leaves an empty pool with the
// same StmtContext (fronts reset, page 127 made); null when memory runs out
// (the current pool is then unchanged).
TreePoolSnapshot *TRSaveTreePool();
// Frees every page of the snapshot, its page table and the snapshot (null: nothing).
void TRFreeSnapshot(TreePoolSnapshot *snapshot);
// Makes a saved pool current and keeps the current one on the pool stack; its
// page 0 becomes the current StmtContext. Null does nothing. 0; 5011 when the
// stack already holds three pools, 5012 when the snapshot has no page table or
// page 0 (both raised; nothing changes).
int16_t TRPushPool(TreePoolSnapshot *snapshot);
// Makes the pool on top of the stack current again; nothing when it is empty.
void TRPopPool();
// TRPopPool for a pool pushed from a snapshot that stays in use: the
// snapshot first takes over the fronts, marks and page sizes that the pool
// has now, so that the next push goes on where this one ended.
void TRPopPoolInto(TreePoolSnapshot *snapshot);
// Number of pools on the stack (0 to 3).
int TRPoolStackDepth();

// Stored form of a snapshot (268 bytes, little-endian): int32 page table (0:
// a pointer is never stored), uint16 front 1, uint16 front 2, int16 front-1
// high mark, int16 front-2 low mark, int16 page sizes [128]. Appends to out.
void TRSnapshotEncode(const TreePoolSnapshot &snapshot, std::vector<uint8_t> &out);
// A new snapshot from its stored form, with a page table of 128 absent pages
// for the loader to fill (TRSnapshotAllocPage); null after raising 5012 when
// the record is short or its fronts, marks or page sizes are impossible.
TreePoolSnapshot *TRSnapshotDecode(const uint8_t *bytes, size_t size);
// A zeroed page of the snapshot's recorded size for page (stored in its page
// table, replacing an earlier one); null when the page's size is 0.
uint8_t *TRSnapshotAllocPage(TreePoolSnapshot *snapshot, int page);

// The size of a page of a page table: 4088 for pages 0 and 127, the size
// word for the others, 0 when absent.
inline int TRPageSize(uint8_t *const *pageTable, int page) {
  if (pageTable == nullptr || pageTable[page] == nullptr) return 0;
  if (page == 0 || page == TR_PAGES - 1) return TR_PAGE_SIZE;
  int16_t size;
  std::memcpy(&size, pageTable[page], sizeof size);
  return size;
}

inline int TRPageRoom(TreePoolHandle handle) {
  int page = TRHandlePage(handle);
  if ((handle & 511) == 511 || trCurrentPool.pageTable == nullptr) return -1;
  int size = TRPageSize(trCurrentPool.pageTable, page);
  int offset = TRHandleOffset(handle);
  int first = page == 0 ? TR_STATEMENT_START : page == TR_PAGES - 1 ? 0 : TR_PAGE_HEADER;
  if (size == 0 || offset < first || offset >= size) return -1;
  return size - offset;
}
