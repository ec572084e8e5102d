// The one block-access interface of the record and B-tree layers: open a
// database file, read a block for reading or for update, take a new block,
// free a block, pin and release. Every block comes back in a BlockHandle
// (one per cache buffer). The path installed here decides how: the plain
// path of the programs that run without the multi-user layer works on the
// buffer cache directly; the transaction layer installs its locked,
// journalled path beside it and falls back to the plain operations for
// unnumbered files and outside transactions.
#pragma once
#include <cstdint>

#include "storage/files/buffer_cache.h"
#include "storage/files/file_slots.h"

struct BlockHandle {
  XFILE *file = nullptr;      // the file the caller asked for
  int32_t block = -1;         // the block number in that file
  uint8_t *data = nullptr;    // the block's 1024 bytes
  BIOBuffer *buffer = nullptr; // the buffer that really holds the data
  int32_t transaction = 0;    // last transaction begun when the handle was filled
};

// Access kinds of MUReadBlock; MU_TRY asks to try without waiting.
enum : int { MU_ACCESS_READ = 1, MU_ACCESS_UPDATE = 2, MU_TRY = 16 };
// Transaction modes.
enum : int16_t { MU_UPDATE_TRANSACTION = 1, MU_NO_TRANSACTION = 2, MU_READ_TRANSACTION = 3 };

// One way of reaching blocks. Every field is set.
struct BlockAccessPath {
  XFILE *(*openFile)(const char *name, int xmode, int16_t *error);
  BlockHandle *(*readBlock)(XFILE *file, int32_t block, int biomode, int access, int16_t *error);
  BlockHandle *(*newBlock)(XFILE *file, int16_t *error, int extend);
  int16_t (*freeBlock)(BlockHandle *handle);
  // The current transaction mode (MU_NO_TRANSACTION on the plain path).
  int16_t (*transactionMode)();
  // The number of the last transaction begun (0 none).
  int32_t (*lastTransaction)();
  // Ends the current read transaction (BIODiscardCache).
  void (*endReadTransaction)();
};

// The plain, non-transactional path over the buffer cache.
const BlockAccessPath &MUPlainPath();
// Installs a path (null: the plain path again).
void MUSetBlockAccessPath(const BlockAccessPath *path);
const BlockAccessPath &MUCurrentPath();

// The operations of the installed path.
XFILE *MUOpenFile(const char *name, int xmode, int16_t *error);
BlockHandle *MUReadBlock(XFILE *file, int32_t block, int biomode, int access, int16_t *error);
BlockHandle *MUNewBlock(XFILE *file, int16_t *error, int extend);
int16_t MUFreeBlock(BlockHandle *handle);
// Sets the pin of the handle's buffer; MUReleaseBlock ends it without a change.
void MUPinBlock(BlockHandle *handle);
void MUReleaseBlock(BlockHandle *handle);
// Fills the handle of the buffer with these values and returns it.
BlockHandle *MUMakeHandle(BIOBuffer *buffer, XFILE *file, int32_t block);
// The handle of a buffer as last filled (not refilled).
BlockHandle *MUHandleOfBuffer(BIOBuffer *buffer);

// The plain operations themselves (for paths that fall back to them).
XFILE *MUPlainOpenFile(const char *name, int xmode, int16_t *error);
BlockHandle *MUPlainReadBlock(XFILE *file, int32_t block, int biomode, int access, int16_t *error);
BlockHandle *MUPlainNewBlock(XFILE *file, int16_t *error, int extend);
int16_t MUPlainFreeBlock(BlockHandle *handle);

// The handle table, one entry per cache buffer (BIOInit and BIOTerm).
int16_t MUAttachBuffers(int count);
void MUDetachBuffers();
