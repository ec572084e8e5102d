// The block-access interface and its plain path: without the multi-user
// layer every operation is the buffer-cache operation itself.
#include "storage/files/block_access.h"

#include <new>
#include <vector>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/files/free_list.h"

// Sends block operations through the installed path and keeps the table of handles they return.
// The wrappers step the buffer cache's epoch before reading, taking or freeing a block, which ends
// the use of nodes the B-tree search has kept. The plain path calls the cache and then fills the
// handle that belongs to the buffer. MUAttachBuffers must have run before any handle is made, with
// a count above every buffer index.
static std::vector<BlockHandle> handles;

static int16_t plainTransactionMode() { return MU_NO_TRANSACTION; }
static int32_t plainLastTransaction() { return 0; }
static void plainEndReadTransaction() {}

static const BlockAccessPath plainPath = {
    MUPlainOpenFile, MUPlainReadBlock,     MUPlainNewBlock,         MUPlainFreeBlock,
    plainTransactionMode, plainLastTransaction, plainEndReadTransaction,
};
static const BlockAccessPath *current = &plainPath;

const BlockAccessPath &MUPlainPath() { return plainPath; }
// Only the pointer is kept, so the path must live as long as it is installed.
void MUSetBlockAccessPath(const BlockAccessPath *path) {
  BIOEpochStep();
  current = path ? path : &plainPath;
}
const BlockAccessPath &MUCurrentPath() { return *current; }

// Replaces the whole table, so handle pointers from before are no longer valid. If memory runs out
// the table is left empty.
int16_t MUAttachBuffers(int count) {
  try {
    handles.assign(size_t(count), BlockHandle{});
  } catch (const std::bad_alloc &) {
    handles.clear();
    return EC_NO_CACHE_MEMORY;
  }
  return 0;
}

void MUDetachBuffers() {
  handles.clear();
  handles.shrink_to_fit();
}

BlockHandle *MUMakeHandle(BIOBuffer *buffer, XFILE *file, int32_t block) {
  // A buffer has one handle: when the buffer takes another block, an older pointer to this handle
  // describes the new block too.
  BlockHandle *h = &handles[size_t(buffer->index)];
  h->file = file;
  h->block = block;
  h->data = buffer->data;
  h->buffer = buffer;
  h->transaction = current->lastTransaction();
  return h;
}

BlockHandle *MUHandleOfBuffer(BIOBuffer *buffer) { return &handles[size_t(buffer->index)]; }

XFILE *MUOpenFile(const char *name, int xmode, int16_t *error) { return current->openFile(name, xmode, error); }
BlockHandle *MUReadBlock(XFILE *file, int32_t block, int biomode, int access, int16_t *error) {
  BIOEpochStep();
  return current->readBlock(file, block, biomode, access, error);
}
BlockHandle *MUNewBlock(XFILE *file, int16_t *error, int extend) {
  BIOEpochStep();
  return current->newBlock(file, error, extend);
}
int16_t MUFreeBlock(BlockHandle *handle) {
  BIOEpochStep();
  return current->freeBlock(handle);
}

void MUPinBlock(BlockHandle *handle) { handle->buffer->flags |= BIO_PINNED; }
void MUReleaseBlock(BlockHandle *handle) { BIOUnpin(handle->buffer); }

XFILE *MUPlainOpenFile(const char *name, int xmode, int16_t *error) {
  XFILE *f = XFOpen(name, xmode, error, 1, 0);
  if (f) f->filenum = -1;
  return f;
}

// The access kind is ignored, since nothing is locked on this path.
BlockHandle *MUPlainReadBlock(XFILE *file, int32_t block, int biomode, int, int16_t *error) {
  BIOBuffer *b = BIORead(file, block, biomode, error);
  return b ? MUMakeHandle(b, file, block) : nullptr;
}

BlockHandle *MUPlainNewBlock(XFILE *file, int16_t *error, int extend) {
  BIOBuffer *b = BIOAlloc(file, error, extend);
  // The block number is chosen by BIOAlloc, so it is taken from the buffer.
  return b ? MUMakeHandle(b, file, b->block) : nullptr;
}

int16_t MUPlainFreeBlock(BlockHandle *handle) {
  // A block already marked free is not chained a second time.
  if (BYTGet16LE(handle->data + DBH_OWNER) == -1) {
    BIOUnpin(handle->buffer);
    return 0;
  }
  return BIOFree(handle->buffer);
}
