// Adding records and rewriting them: placing fragments from the fill page
// on, chaining new pages when no page has room, keeping the header's first
// and fill pages, and rewriting a record in place or behind a link so that
// its address stays.
#include <cstring>

#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/records/record_internal.h"
#include "storage/records/record_page.h"
#include "storage/records/record_store.h"
#include "storage/storage_engine.h"

// After new pages were taken: the first page of an empty sub-file, and the
// fill page moved to the first page from the old fill page on whose free
// space exceeds the reserve (or the last page).
static int16_t updateHeaderAfterGrowth(ESFILE *f, int32_t firstNew) {
  int16_t err = 0;
  XFILE *file = f->pfcb;
  BlockHandle *hd = MUReadBlock(file, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!hd) return err;
  const int sub = f->SubFileNo;
  if (DBHFirstBlock(hd->data, sub) == -1) DBHSetFirstBlock(hd->data, sub, firstNew);
  f->block1 = DBHFirstBlock(hd->data, sub);
  int32_t b = DBHFillPage(hd->data, sub);
  if (b == -1) b = f->block1;
  int32_t fill = b;
  const int64_t limit = eioWalkLimit(file);
  for (int64_t step = 0; b != -1 && step <= limit; ++step) {
    int16_t rc = 0;
    BlockHandle *p = eioReadPage(f, b, BIO_READ_ONLY, MU_ACCESS_READ, &rc);
    if (!p) break;
    fill = b;
    if (RPFreeForNewSlot(p->data) > RP_RESERVE) break;
    b = RPNext(p->data);
  }
  DBHSetFillPage(hd->data, sub, fill);
  f->blockn = fill;
  BIOMarkDirty(hd->buffer);
  return 0;
}

// Takes "data extend" new pages chained after page `last` (-1: the sub-file
// is empty). *first gets the first new page; 0, or the code of the failure
// with the pages taken so far chained.
static int16_t extendChain(ESFILE *f, int32_t last, int32_t *first) {
  XFILE *file = f->pfcb;
  *first = -1;
  int16_t err = 0;
  BlockHandle *prev = nullptr;
  int32_t prevBlock = last;
  const int n = EIODataExtend();
  for (int i = 0; i < n; ++i) {
    BlockHandle *nb = MUNewBlock(file, &err, 1);
    if (!nb) break;
    err = 0;  // a failed extension beyond the block returned does not count here
    RPInitPage(nb->data, f->SubFileNo, prevBlock, -1);
    if (prev) {
      RPSetNext(prev->data, nb->block);
      BIOMarkDirty(prev->buffer);
    } else if (last != -1) {
      BlockHandle *lh = eioReadPage(f, last, BIO_READ_ONLY, MU_ACCESS_UPDATE, &err);
      if (!lh) {
        MUFreeBlock(nb);
        return err;
      }
      RPSetNext(lh->data, nb->block);
      eioMarkDirtyKeepPin(lh);
    }
    if (*first == -1) *first = nb->block;
    prev = nb;
    prevBlock = nb->block;
  }
  if (prev) BIOMarkDirty(prev->buffer);
  return *first == -1 && !err ? int16_t(EC_NO_FREE_BUFFER) : err;
}

int16_t eioAdd(ESFILE *f, RecordAddress *address, const uint8_t *data, int length, bool forUpdate) {
  if (!f->pfcb) return EC_NO_RECORD;
  XFILE *file = f->pfcb;
  const uint8_t *p = data;
  int remaining = length < 0 ? 0 : length;
  bool first = true;
  BlockHandle *linkPage = nullptr;
  int linkOffset = -1;
  int32_t start = f->blockn != -1 ? f->blockn : f->block1;
  int32_t cur = start, last = -1, firstNewEver = -1;
  bool wait = false, fellBack = false;
  int16_t err = 0;
  const int64_t limit = eioWalkLimit(file) * 2;
  int64_t steps = 0;

  for (;;) {
    while (cur != -1) {
      if (++steps > limit) {
        err = EC_BAD_RECORD_PAGE;
        goto fail;
      }
      const int access = wait ? MU_ACCESS_UPDATE : (MU_ACCESS_UPDATE | MU_TRY);
      wait = false;
      BlockHandle *h = MUReadBlock(file, cur, BIO_READ_ONLY, access, &err);
      if (!h) {
        if (err != EC_LOCK_HELD) goto fail;
        // Another user holds the page: walk past it on its header alone.
        uint8_t head[20];
        err = BIOPeek(file, cur, head, sizeof head);
        if (err) goto fail;
        const int32_t next = RPNext(head);
        if (next == -1 || RPOwner(head) != f->SubFileNo) {
          cur = start;
          wait = true;
        } else {
          cur = next;
        }
        continue;
      }
      if (RPOwner(h->data) != f->SubFileNo || RPCheckPage(h->data)) {
        // A fill page that is no longer a page of this sub-file: start again
        // at the first page, once.
        if (cur == start && !fellBack && f->block1 != -1 && f->block1 != cur) {
          fellBack = true;
          start = cur = f->block1;
          continue;
        }
        err = EC_BAD_RECORD_PAGE;
        ERRPushInt32(ERR_SLOT_NUMBER, cur);
        ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
        goto fail;
      }
      uint8_t *pg = h->data;
      const int32_t next = RPNext(pg);
      if (RPLow(pg) != -1) {
        int slot = 0, lo = -1;
        if (RPPutFragment(pg, &p, &remaining, -1, first, &slot, &lo) == 0) {
          RecordAddress here;
          here.TblockNum = cur;
          here.TOffset = int16_t(slot);
          if (first) {
            if (!forUpdate) {
              RecordSlot s = RPSlot(pg, slot);
              s.flags |= RP_FIRST;
              RPSetSlot(pg, slot, s);
            }
            *address = here;
            first = false;
          }
          if (linkPage) {
            RAPut(linkPage->data + linkOffset, here);
            BIOMarkDirty(linkPage->buffer);
            linkPage = nullptr;
          }
          if (lo == -1) {
            BIOMarkDirty(h->buffer);
            goto placed;
          }
          MUPinBlock(h);
          linkPage = h;
          linkOffset = lo;
        }
      }
      if (cur == start) start = next;
      last = cur;
      cur = next;
    }
    int32_t firstNew = -1;
    err = extendChain(f, last, &firstNew);
    if (firstNew != -1 && firstNewEver == -1) firstNewEver = firstNew;
    if (err) goto fail;
    cur = firstNew;
  }

placed:
  if (firstNewEver != -1) return updateHeaderAfterGrowth(f, firstNewEver);
  return 0;

fail:
  // The fragments placed so far stay (a transaction's abort discards them).
  if (linkPage) BIOMarkDirty(linkPage->buffer);
  if (firstNewEver != -1) updateHeaderAfterGrowth(f, firstNewEver);
  return err;
}

int16_t EIOAdd(ESFILE *file, RecordAddress *address, const uint8_t *data, int length) {
  eioCountChange();
  if (file->SubFileNo < 0) return eioMemoryAdd(file, address, data, length);
  return eioAdd(file, address, data, length, false);
}

int16_t EIOUpdate(ESFILE *f, const RecordAddress &address, const uint8_t *data, int length) {
  // A written in-memory record can change what the other sets read (the
  // command record runs a command): it counts as a change as well.
  if (f->SubFileNo < 0) {
    eioCountChange();
    return eioMemoryUpdate(f, address, data, length);
  }
  if (!f->pfcb) return EC_NO_RECORD;
  eioCountChange();
  XFILE *file = f->pfcb;
  RecordAddress at = address;
  const uint8_t *d = data;
  int L = length < 0 ? 0 : length;
  const int64_t limit = eioWalkLimit(file);
  // Each pass rewrites one fragment; a continued old fragment keeps its link,
  // and the rest of the data goes on into that continuation.
  for (int64_t step = 0;; ++step) {
    if (step > limit) return EC_BAD_RECORD_PAGE;
    int16_t err = 0;
    BlockHandle *h = eioReadPage(f, at.TblockNum, BIO_PIN, MU_ACCESS_UPDATE, &err);
    if (!h) return err;
    uint8_t *pg = h->data;
    if (RPLow(pg) == -1) {
      MUReleaseBlock(h);
      return EC_BAD_RECORD_PAGE;
    }
    if (at.TOffset < 0 || at.TOffset >= RPSlotCount(pg)) {
      MUReleaseBlock(h);
      return EC_BAD_SLOT;
    }
    RecordSlot s = RPSlot(pg, at.TOffset);
    if (s.offset < 0) {
      MUReleaseBlock(h);
      return EC_NO_RECORD;
    }
    const bool continued = (s.flags & RP_CONTINUED) != 0;
    const RecordAddress oldLink = continued ? RAGet(RPFragment(pg, s)) : RecordAddress{};
    const int room = s.length + (RPLow(pg) - RPDirSize(pg));
    RecordAddress link;
    bool linked = false, goOn = false;
    int firstData = L;
    if (L > room) {
      if (room < RP_LINK_SIZE) {
        // Not even a continuation link fits in the record's page.
        MUReleaseBlock(h);
        ERRPushInt32(ERR_SLOT_NUMBER, at.TblockNum);
        ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
        return EC_NO_ROOM_FOR_LINK;
      }
      firstData = room - RP_LINK_SIZE;
      linked = true;
      if (continued && oldLink.TblockNum != -1) {
        link = oldLink;
        goOn = true;
      } else {
        // The rest becomes a record of its own behind the link; the page is
        // marked busy so that the add does not place it here.
        const int16_t low = RPLow(pg);
        RPSetLow(pg, -1);
        err = eioAdd(f, &link, d + firstData, L - firstData, true);
        RPSetLow(pg, low);
        if (err) {
          BIOMarkDirty(h->buffer);
          return err;
        }
      }
    } else if (continued && oldLink.TblockNum != -1) {
      err = EIODelete(f, oldLink);
      if (err) {
        BIOMarkDirty(h->buffer);
        return err;
      }
    }
    const int newLen = linked ? room : L;
    const uint8_t flags = uint8_t((s.flags & RP_FIRST) | (linked ? RP_CONTINUED : 0));
    uint8_t *frag;
    if (newLen == s.length) {
      frag = RPFragment(pg, s);
      s.flags = flags;
      RPSetSlot(pg, at.TOffset, s);
    } else {
      RPRemoveFragment(pg, at.TOffset);
      frag = RPPlaceInSlot(pg, at.TOffset, newLen, flags);
    }
    if (linked) {
      RAPut(frag, link);
      if (firstData) std::memcpy(frag + RP_LINK_SIZE, d, size_t(firstData));
    } else if (L) {
      std::memcpy(frag, d, size_t(L));
    }
    BIOMarkDirty(h->buffer);
    if (!goOn) return 0;
    at = link;
    d += firstData;
    L -= firstData;
  }
}
