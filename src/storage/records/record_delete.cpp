// Deleting records (a page left without fragments is unlinked from its
// chain and freed) and dropping the blocks of a whole index.
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/records/record_internal.h"
#include "storage/records/record_page.h"
#include "storage/records/record_store.h"

// Takes the emptied, pinned page out of its chain, moves the header's first
// and fill pages off it and frees it.
static int16_t unlinkAndFree(ESFILE *f, BlockHandle *h) {
  XFILE *file = f->pfcb;
  const int32_t blk = h->block, prev = RPPrev(h->data), next = RPNext(h->data);
  int16_t err = 0;
  if (prev != -1) {
    BlockHandle *ph = eioReadPage(f, prev, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
    if (!ph) {
      // The fragment is already gone from this page, so the change is marked dirty before the pin
      // is given back.
      eioMarkDirtyKeepPin(h);
      MUReleaseBlock(h);
      // A neighbour that does not exist means a damaged chain; passed on unchanged, the code would
      // read as a missing record.
      return err == EC_NO_RECORD ? int16_t(EC_BAD_RECORD_PAGE) : err;
    }
    RPSetNext(ph->data, next);
    eioMarkDirtyKeepPin(ph);
  }
  if (next != -1) {
    BlockHandle *nh = eioReadPage(f, next, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
    if (!nh) {
      eioMarkDirtyKeepPin(h);
      MUReleaseBlock(h);
      return err == EC_NO_RECORD ? int16_t(EC_BAD_RECORD_PAGE) : err;
    }
    RPSetPrev(nh->data, prev);
    eioMarkDirtyKeepPin(nh);
  }
  BlockHandle *hd = MUReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
  if (!hd) {
    eioMarkDirtyKeepPin(h);
    MUReleaseBlock(h);
    return err;
  }
  const int sub = f->SubFileNo;
  if (DBHFirstBlock(hd->data, sub) == blk) DBHSetFirstBlock(hd->data, sub, next);
  // In a chain 4, 9 with fill page 9, freeing 9 makes 4 the fill page; freeing 4 as fill page
  // makes it 9. A page that stood alone leaves both entries at -1.
  if (DBHFillPage(hd->data, sub) == blk) DBHSetFillPage(hd->data, sub, prev != -1 ? prev : next);
  // The open sub-file keeps its own copies of both entries, which must follow the header.
  f->block1 = DBHFirstBlock(hd->data, sub);
  f->blockn = DBHFillPage(hd->data, sub);
  eioMarkDirtyKeepPin(hd);
  return MUFreeBlock(h);
}

int16_t EIODelete(ESFILE *f, const RecordAddress &address) {
  if (f->SubFileNo < 0) {
    eioCountChange();
    return eioMemoryDelete(f, address);
  }
  if (!f->pfcb) return EC_NO_RECORD;
  eioCountChange();
  RecordAddress cur = address;
  const int64_t limit = eioWalkLimit(f->pfcb);
  for (int64_t step = 0;; ++step) {
    if (step > limit) return EC_BAD_RECORD_PAGE;
    int16_t err = 0;
    BlockHandle *h = eioReadPage(f, cur.TblockNum, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
    if (!h) return err;
    uint8_t *pg = h->data;
    // A low mark of -1 passes RPCheckPage, but RPRemoveFragment moves bytes starting at the mark,
    // so such a page is refused here.
    if (RPLow(pg) == -1) return EC_BAD_RECORD_PAGE;
    if (cur.TOffset < 0 || cur.TOffset >= RPSlotCount(pg)) return EC_BAD_SLOT;
    const RecordSlot s = RPSlot(pg, cur.TOffset);
    if (s.offset < 0) return EC_NO_RECORD;
    const bool continued = (s.flags & RP_CONTINUED) != 0;
    // The link is copied out before the removal, which can overwrite the fragment's bytes.
    const RecordAddress link = continued ? RAGet(RPFragment(pg, s)) : RecordAddress{};
    RPRemoveFragment(pg, cur.TOffset);
    if (RPIsEmpty(pg)) {
      // The pin holds the page while unlinkAndFree reads its neighbours and the header block.
      MUPinBlock(h);
      err = unlinkAndFree(f, h);
      if (err) return err;
    } else {
      eioMarkDirtyKeepPin(h);
    }
    // Block -1 in a link is what RPPutFragment writes until the next fragment is known, so it ends
    // the record too.
    if (!continued || link.TblockNum == -1) return 0;
    cur = link;
  }
}

int16_t EIODropIndex(XFILE *file, int index) {
  if (index < DB_RECORD_SUBFILES || index >= DB_SUBFILES) return EC_BAD_INDEX_NUMBER;
  int16_t err = 0;
  BlockHandle *hd = MUReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!hd) return err;
  // An index without a first block owns nothing to free, which counts as success.
  if (DBHFirstBlock(hd->data, index) == -1) return 0;
  int32_t top = BYTGet32LE(hd->data + DBH_FILE_TOP);
  if (file->FileTop < top) top = file->FileTop;
  for (int32_t b = 1; b < top; ++b) {
    BlockHandle *h = MUReadBlock(file, b, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!h) return err;
    // Blocks are found by the owner number in their first two bytes, not by following the index.
    // Only a match is read again for update.
    if (BYTGet16LE(h->data) != index) continue;
    h = MUReadBlock(file, b, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
    if (!h) return err;
    err = MUFreeBlock(h);
    if (err) return err;
  }
  hd = MUReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
  if (!hd) return err;
  // Cleared last: after an error in the loop the entry still stands, so a repeated call scans
  // again instead of returning at the check above.
  DBHSetFirstBlock(hd->data, index, -1);
  BIOMarkDirty(hd->buffer);
  return 0;
}
