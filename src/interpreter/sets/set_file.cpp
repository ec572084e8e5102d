// The set work file (see set_file.h). The newest block stays pinned in the
// cache while it is the newest; an older block being written is pinned as
// the current block until the writer moves past it.
#include "interpreter/sets/set_file.h"

#include <cstring>
#include <string>

#include "storage/files/block_access.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/exec_start.h"
#include "storage/files/file_slots.h"

namespace {

// Position of the file or set name among the error message arguments.
constexpr int kArgName = 5;

// There is one work file at a time, held in this single static state. The newest block and at most
// one older block are held here, and both must be given back before the file is closed.
struct WorkFile {
  XFILE *file = nullptr;
  // Block 0 is the header, so members start at block 1.
  int32_t writeBlock = 1;
  int16_t writeOffset = 0;
  int32_t newestBlock = 1;
  BlockHandle *newest = nullptr;
  BlockHandle *current = nullptr;  // an older block being written (pinned)
};
WorkFile work;

// With written set the buffer is marked dirty, otherwise the block is simply released. Nothing
// happens when there is no current block, so callers need not check first.
void releaseCurrent(bool written) {
  if (!work.current) return;
  if (written) BIOMarkDirty(work.current->buffer);
  else MUReleaseBlock(work.current);
  work.current = nullptr;
}

// Allocates blocks at the end up to block; the old newest is written.
int16_t growTo(int32_t block) {
  while (work.newestBlock < block) {
    int16_t rc = 0;
    BlockHandle *h = MUNewBlock(work.file, &rc, 0);
    // A null handle without an error code still has to report a failure; a 0 here would let
    // writeData go on as if the block existed.
    if (!h) return rc ? rc : int16_t(2002);
    // The old newest block is given up only after the new one exists, so a failed allocation
    // leaves the former state usable.
    if (work.newest) BIOMarkDirty(work.newest->buffer);
    work.newest = h;
    work.newestBlock = h->block;
  }
  return 0;
}

// The data of a block to be written; 0 or the block error in *rc.
uint8_t *writeData(int32_t block, int16_t *rc) {
  *rc = 0;
  if (block >= work.newestBlock) {
    releaseCurrent(true);
    if ((*rc = growTo(block)) != 0) return nullptr;
    return work.newest->data;
  }
  if (work.current && work.current->block == block && work.current->file == work.file) return work.current->data;
  releaseCurrent(true);
  work.current = MUReadBlock(work.file, block, BIO_PIN, MU_ACCESS_UPDATE, rc);
  return work.current ? work.current->data : nullptr;
}

}  // namespace

const char *XSSetFileName() { return XSExecution().setFile; }
XFILE *XSSetFile() { return work.file; }
int32_t XSSetWriteBlock() { return work.writeBlock; }
int16_t XSSetWriteOffset() { return work.writeOffset; }

int16_t XSSetFileCreate() {
  // This forgets any open file without closing it, so XSSetFileRelease has to come first.
  work = WorkFile{};
  XSWorkFileName(kXSSetFileBase, XSExecution().setFile);
  const char *name = XSExecution().setFile;
  int16_t rc = XFCreate(name, 0);
  if (rc == 0) work.file = XFOpen(name, XF_READ_WRITE, &rc, 1, 0);
  if (work.file) {
    work.file->filenum = -1;
    // Only the header exists yet. Starting from 0 makes growTo(1) allocate block 1; the default of
    // 1 would skip it.
    work.newestBlock = 0;
    rc = growTo(1);
  }
  if (rc != 0) {
    ERRPushText(kArgName, name);
    return rc;
  }
  return 0;
}

// Pins go first, then the buffers, then the file. With remove false the name stays, so a later
// call can still delete the file.
void XSSetFileRelease(bool remove) {
  if (work.file) {
    releaseCurrent(false);
    if (work.newest) MUReleaseBlock(work.newest);
    // The members die with the file: its buffers go without being written.
    for (int32_t b = 0; b <= work.newestBlock; ++b)
      if (BIOBuffer *buffer = BIOFind(work.file, b)) BIODropBuffer(buffer);
    XFClose(work.file);
  }
  work = WorkFile{};
  char *name = XSExecution().setFile;
  if (name[0] && remove && !XSKeepWorkFiles()) XFDelete(name);
  if (remove) name[0] = 0;
}

int16_t XSSetBeginWrite(SetEntry *t, const char *name, int nameLength, int itemCount, const int16_t *fileNumbers,
                        const int16_t *recordLengths, const int16_t *addressLengths, const uint8_t *servers) {
  *t = SetEntry{};
  t->kind = XS_ENTRY_SET;
  if (nameLength > XS_KEY_ROOM) nameLength = XS_KEY_ROOM;
  t->keyLength = uint8_t(nameLength);
  std::memcpy(t->key, name, size_t(nameLength));
  if (itemCount > XS_MAX_ITEMS) itemCount = XS_MAX_ITEMS;
  t->itemCount = int16_t(itemCount);
  t->firstBlock = work.writeBlock;
  t->firstOffset = work.writeOffset;
  for (int i = 0; i < itemCount; ++i) {
    int32_t length = fileNumbers[i] == -2 ? 0 : recordLengths[i];
    // The item's position is a weight, so order counts: files 3 and 5 with lengths 100 and 200
    // give 103 + 2 * 205 = 513, swapped 205 + 2 * 103 = 411.
    t->signatureA += (i + 1) * (fileNumbers[i] + length);
    t->signatureB += (i + 1) * servers[i];
    t->addressLengths[i] = addressLengths[i];
    t->memberSize = int16_t(t->memberSize + addressLengths[i] + XS_ITEM_HEADER);
  }
  if (t->memberSize <= 0 || t->memberSize > XS_SET_BLOCK) return 0;
  // Rounds up to a multiple of the member size, which XSSetOpenRead relies on. At offset 40 with
  // 24-byte members the set starts at 48.
  if (work.writeOffset % t->memberSize != 0) {
    work.writeOffset = int16_t((work.writeOffset / t->memberSize + 1) * t->memberSize);
    t->firstOffset = work.writeOffset;
  }
  if (work.writeOffset + t->memberSize > XS_SET_BLOCK) {
    work.writeOffset = 0;
    work.writeBlock += 1;
    t->firstBlock = work.writeBlock;
    t->firstOffset = 0;
  }
  if (!work.file) return 0;
  int16_t rc = 0;
  // The error is raised here as well as returned, whereas XSSetAppendMember only returns it.
  if (!writeData(work.writeBlock, &rc)) ERRRaise(rc);
  return rc;
}

int16_t XSSetAppendMember(SetEntry *t, const uint8_t *member) {
  if (!work.file) return 0;
  if (work.writeOffset + t->memberSize > XS_SET_BLOCK) {
    work.writeOffset = 0;
    work.writeBlock += 1;
  }
  int16_t rc = 0;
  uint8_t *data = writeData(work.writeBlock, &rc);
  if (!data) return rc;
  std::memcpy(data + work.writeOffset, member, size_t(t->memberSize));
  // The offset moves only after the copy, so a failed block load does not count as a written
  // member.
  work.writeOffset = int16_t(work.writeOffset + t->memberSize);
  return 0;
}

void XSSetReleaseBlock() { releaseCurrent(true); }

int16_t XSSetOpenRead(SetEntry *e, int expectedItems, SetReadCursor *c) {
  if (e->itemCount != expectedItems) {
    std::string name(reinterpret_cast<const char *>(e->key), e->keyLength);
    ERRPushText(kArgName, name.c_str());
    return EC_SET_NESTING;
  }
  // With 24-byte members a block holds 42. For firstOffset 48 and currentMember 45, k is 2 + 45 =
  // 47, giving the block after firstBlock and offset 24 * 5 = 120.
  int p = e->memberSize > 0 ? XS_SET_BLOCK / e->memberSize : 1;
  int32_t k = e->currentMember + (e->memberSize > 0 ? e->firstOffset / e->memberSize : 0);
  c->block = e->firstBlock + k / p;
  c->offset = int16_t(e->memberSize * (k % p));
  // One before the current member, because XSSetNextMember adds 1 before it reads.
  c->index = e->currentMember - 1;
  return 0;
}

int16_t XSSetNextMember(SetEntry *e, SetReadCursor *c, uint8_t *member) {
  // Saves the position before the step, so savedIndex is one less than the index of the member
  // delivered.
  e->savedBlock = uint32_t(c->block);
  e->savedOffset = c->offset;
  e->savedIndex = c->index;
  c->index += 1;
  if (c->index > e->lastMember) return XS_ERR_END_OF_SET;
  if (c->offset + e->memberSize > XS_SET_BLOCK) {
    c->offset = 0;
    c->block += 1;
  }
  if (!work.file) return XS_ERR_END_OF_SET;
  // The newest and current blocks are copied straight from their pinned buffers, with no further
  // block read.
  if (c->block >= work.newestBlock) {
    std::memcpy(member, work.newest->data + c->offset, size_t(e->memberSize));
  } else if (work.current && work.current->block == c->block) {
    std::memcpy(member, work.current->data + c->offset, size_t(e->memberSize));
  } else {
    int16_t rc = 0;
    BlockHandle *h = MUReadBlock(work.file, c->block, BIO_PIN, MU_ACCESS_READ, &rc);
    if (!h) return rc;
    std::memcpy(member, h->data + c->offset, size_t(e->memberSize));
    MUReleaseBlock(h);
  }
  c->offset = int16_t(c->offset + e->memberSize);
  return 0;
}
