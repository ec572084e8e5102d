// Allocation and release of blocks through a file's free list.
#include "storage/files/free_list.h"

#include <cstdint>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"

// Allocates and frees blocks through a chain that starts in block 0: the header links to the first
// free block, each free block links to the next at the same offset, and -1 ends it. BIOAlloc takes
// the head or, with an empty chain, grows the file; BIOFree pushes at the front, so the block
// freed last is reused first. The header stays pinned while other blocks are fetched.
static int32_t nextLink(const BIOBuffer *b) { return BYTGet32LE(b->data + DBH_FREE_HEAD); }
static void setNextLink(BIOBuffer *b, int32_t next) { BYTPut32LE(b->data + DBH_FREE_HEAD, uint32_t(next)); }

BIOBuffer *BIOAlloc(XFILE *file, int16_t *error, int extend) {
  *error = 0;
  BIOBuffer *header = BIORead(file, 0, BIO_PIN, error);
  if (!header) return nullptr;
  int32_t head = nextLink(header);
  if (head != -1) {
    // A head of block 0 would hand out the header itself.
    if (head <= 0) {
      BIOUnpin(header);
      *error = EC_BLOCK_OUTSIDE_FILE;
      ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
      return nullptr;
    }
    BIOBuffer *b = BIORead(file, head, BIO_PIN, error);
    if (!b) {
      BIOUnpin(header);
      return nullptr;
    }
    // With header to 7 and 7 to 3, the header now links to 3 and block 7 is handed out. Its old
    // contents are not cleared here.
    setNextLink(header, nextLink(b));
    BIOMarkDirty(header);
    return b;
  }
  int32_t top = BYTGet32LE(header->data + DBH_FILE_TOP);
  // Block 0 is the header, so a valid top is at least 1; at INT32_MAX, top + 1 would overflow.
  if (top < 1 || top == INT32_MAX) {
    BIOUnpin(header);
    *error = EC_BLOCK_OUTSIDE_FILE;
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return nullptr;
  }
  BIOBuffer *b = BIONew(file, top, error);
  if (!b) {
    BIOUnpin(header);
    return nullptr;
  }
  BYTPut32LE(header->data + DBH_FILE_TOP, uint32_t(top + 1));
  file->FileTop = top + 1;
  file->XTended = 1;
  b->flags |= BIO_PINNED;
  int fileExtend = BIOCurrentSettings().fileExtend;
  // The raised top must already be in the header, as BIOExtendFile reads it there. With fileExtend
  // 4 and top 10, block 10 is returned, 11 to 13 join the chain and the top ends at 14.
  if (fileExtend > 1 && extend == 1) *error = BIOExtendFile(file, fileExtend - 1);
  BIOMarkDirty(header);
  return b;
}

int16_t BIOExtendFile(XFILE *file, int n) {
  if (n <= 0) return 0;
  int16_t rc = 0;
  BIOBuffer *header = BIORead(file, 0, BIO_PIN, &rc);
  if (!header) return rc;
  int32_t oldHead = nextLink(header);
  int32_t first = BYTGet32LE(header->data + DBH_FILE_TOP);
  // Written as a subtraction because first + n could overflow.
  if (first < 1 || first > INT32_MAX - n) {
    BIOUnpin(header);
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return EC_BLOCK_OUTSIDE_FILE;
  }
  for (int i = 1; i <= n; ++i) {
    int32_t block = first + i - 1;
    BIOBuffer *b = BIONew(file, block, &rc);
    if (!b) {
      // The blocks written so far lie beyond FileTop and are not referenced.
      BIOUnpin(header);
      return rc;
    }
    // With first 10, n 3 and old head 5 the chain becomes 10, 11, 12, 5.
    setNextLink(b, i < n ? block + 1 : oldHead);
    BIOMarkDirty(b);
  }
  // Changed only after the whole chain is built, so a failure above leaves the old head and top in
  // force.
  setNextLink(header, first);
  BYTPut32LE(header->data + DBH_FILE_TOP, uint32_t(first + n));
  file->FileTop = first + n;
  file->XTended = 1;
  BIOMarkDirty(header);
  return 0;
}

int16_t BIOFree(BIOBuffer *buffer) {
  XFILE *file = buffer->file;
  if (buffer->block == 0) {
    ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
    return EC_BLOCK_OUTSIDE_FILE;
  }
  // Pinned so that reading the header cannot reuse this buffer.
  buffer->flags |= BIO_PINNED;
  int16_t rc = 0;
  BIOBuffer *header = BIORead(file, 0, BIO_PIN, &rc);
  if (!header) {
    BIOUnpin(buffer);
    return rc;
  }
  BYTPut16LE(buffer->data + DBH_OWNER, 0xFFFF);
  // Must come before the header's link is overwritten, or the block would link to itself.
  setNextLink(buffer, nextLink(header));
  setNextLink(header, buffer->block);
  BIOMarkDirty(buffer);
  BIOMarkDirty(header);
  return 0;
}
