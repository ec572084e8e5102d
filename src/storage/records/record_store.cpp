// Opening and closing record sub-files, reading records and sequential scans.
#include "storage/records/record_store.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/start/fast_paths.h"
#include "storage/records/record_internal.h"
#include "storage/records/record_page.h"

namespace {

// The header and slot directory of the last page that passed its check.
// The check reads nothing else, so a page whose bytes up to the end of its
// directory are the same passes again without walking its slots: a scan
// checks each page once, not once for each of its records.
struct CheckedPage {
  int length = 0;  // 0: none kept
  uint8_t bytes[DB_BLOCK_SIZE];
};
thread_local CheckedPage checkedPage;

thread_local int64_t recordChanges = 0;

// The page the last step of a scan read, and the block layer's epoch right
// after that read: while the epoch stays nothing was read, written, taken
// or released since, so the next step on the same page uses the handle
// again (the page passed its checks then and its bytes are the same).
struct KeptScanPage {
  const XFILE *file = nullptr;
  int32_t block = -1;
  int16_t subfile = -1;
  BlockHandle *handle = nullptr;
  uint64_t epoch = 0;
};
thread_local KeptScanPage keptScanPage;

BlockHandle *scanPage(ESFILE *file, int32_t block, int16_t *error) {
  KeptScanPage &kept = keptScanPage;
  if (kept.handle && kept.epoch == BIOEpoch() && kept.file == file->pfcb && kept.block == block &&
      kept.subfile == file->SubFileNo && RTFastPaths())
    return kept.handle;
  BlockHandle *h = eioReadPage(file, block, BIO_READ_ONLY, MU_ACCESS_READ, error);
  kept = h && BIOKeepsReads() ? KeptScanPage{file->pfcb, block, file->SubFileNo, h, BIOEpoch()} : KeptScanPage{};
  return h;
}

int checkedLength(const uint8_t *page) {
  const int dir = RPDirSize(page);
  return dir >= 0 && dir <= RP_EMPTY_LOW ? RP_DIR + dir : 0;
}

int16_t checkPage(const uint8_t *page) {
  const int length = checkedLength(page);
  CheckedPage &kept = checkedPage;
  if (!RTFastPaths()) return RPCheckPage(page);
  if (length > 0 && kept.length == length && std::memcmp(kept.bytes, page, size_t(length)) == 0) return 0;
  const int16_t rc = RPCheckPage(page);
  if (rc == 0 && length > 0) {
    std::memcpy(kept.bytes, page, size_t(length));
    kept.length = length;
  }
  return rc;
}

}  // namespace

BlockHandle *eioReadPage(ESFILE *file, int32_t block, int biomode, int access, int16_t *error) {
  BlockHandle *h = MUReadBlock(file->pfcb, block, biomode, access, error);
  if (!h) return nullptr;
  int16_t rc = 0;
  if (RPOwner(h->data) != file->SubFileNo)
    rc = EC_NO_RECORD;
  else
    rc = checkPage(h->data);
  if (rc) {
    if (biomode == BIO_PIN) MUReleaseBlock(h);
    *error = rc;
    ERRPushInt32(ERR_SLOT_NUMBER, block);
    ERRPushText(ERR_SLOT_SUBJECT, file->pfcb->sysname.c_str());
    return nullptr;
  }
  return h;
}

void eioCountChange() { ++recordChanges; }

int64_t EIOChangeCount() { return recordChanges; }

void eioMarkDirtyKeepPin(BlockHandle *handle) {
  const bool pinned = (handle->buffer->flags & BIO_PINNED) != 0;
  BIOMarkDirty(handle->buffer);
  if (pinned) MUPinBlock(handle);
}

int64_t eioWalkLimit(const XFILE *file) {
  const int64_t top = file->FileTop > 0 ? file->FileTop : 1;
  return top * (RP_EMPTY_LOW / RP_SLOT_SIZE + 1) + 16;
}

int16_t EIOOpen(const char *name, int subfile, int mode, ESFILE *file) {
  *file = ESFILE{};
  int16_t err = 0;
  bool memorySet = false;
  if (int16_t rc = eioOpenMemorySet(name, file, &memorySet); memorySet) return rc;
  if (subfile < 0 || subfile >= DB_RECORD_SUBFILES) {
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return EC_NO_RECORD;
  }
  XFILE *f = MUOpenFile(name, mode, &err);
  if (!f) {
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return err ? err : 1007;
  }
  BlockHandle *h = MUReadBlock(f, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (h) {
    const uint8_t *hd = h->data;
    if (hd[DBH_VERSION] != DB_VERSION)
      err = EC_RECORD_LAYER_VERSION;
    else if (BYTGet16LE(hd + DBH_BLOCK_SIZE) != DB_BLOCK_SIZE)
      err = EC_BLOCK_SIZE;
    else if (hd[DBH_KIND] == 1)
      err = EC_NOT_RECORD_FILE;
    if (!err) {
      file->pfcb = f;
      file->block1 = DBHFirstBlock(hd, subfile);
      file->blockn = DBHFillPage(hd, subfile);
      file->SubFileNo = int16_t(subfile);
      file->CryptFlag = BYTGet16LE(hd + DBH_CRYPT_FLAG);
      file->CurrPos = RecordAddress{};
      return 0;
    }
  }
  XFClose(f);
  ERRPushText(ERR_SLOT_SUBJECT, name);
  return err;
}

int16_t EIOClose(ESFILE *file) {
  if (!file->pfcb) return 0;
  int16_t rc = XFClose(file->pfcb);
  file->pfcb = nullptr;
  return rc;
}

int16_t eioReadFrom(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length, BlockHandle *first) {
  if (!file->pfcb) return EC_NO_RECORD;
  const int room = *length < 0 ? -*length : *length;
  int got = 0;
  RecordAddress cur = address;
  int16_t err = 0;
  const int64_t limit = eioWalkLimit(file->pfcb);
  for (int64_t step = 0;; ++step) {
    if (step > limit) {
      err = EC_BAD_RECORD_PAGE;
      break;
    }
    BlockHandle *h = first ? first : eioReadPage(file, cur.TblockNum, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    first = nullptr;
    if (!h) break;
    const uint8_t *pg = h->data;
    // A slot beyond the directory is a bad address (2004), a free one a deleted record (2005).
    if (cur.TOffset < 0 || cur.TOffset >= RPSlotCount(pg)) {
      err = step == 0 ? EC_BAD_SLOT : EC_NO_RECORD;
      break;
    }
    if (RPSlot(pg, cur.TOffset).offset < 0) {
      err = EC_NO_RECORD;
      break;
    }
    const RecordSlot s = RPSlot(pg, cur.TOffset);
    const bool continued = (s.flags & RP_CONTINUED) != 0;
    const int skip = continued ? RP_LINK_SIZE : 0;
    int take = s.length - skip;
    if (take > room - got) take = room - got;
    if (take > 0) std::memcpy(buffer + got, RPFragment(pg, s) + skip, size_t(take));
    got += take;
    if (!continued || got >= room) {
      *length = got;
      return 0;
    }
    cur = RAGet(RPFragment(pg, s));
    if (cur.TblockNum == -1) {
      // A record whose add was cut short ends where its last fragment ends.
      *length = got;
      return 0;
    }
  }
  *length = got;
  if (file->SubFileNo > 0) ERRPushText(ERR_SLOT_SUBJECT, file->pfcb->sysname.c_str());
  return err;
}

int16_t EIORead(ESFILE *file, const RecordAddress &address, uint8_t *buffer, int *length) {
  if (file->SubFileNo < 0) return eioMemoryRead(file, address, buffer, length);
  return eioReadFrom(file, address, buffer, length, nullptr);
}

int16_t EIONext(ESFILE *file, RecordAddress *address, uint8_t *buffer, int *length) {
  if (file->SubFileNo < 0) return eioMemoryNext(file, address, buffer, length);
  if (!file->pfcb) return EC_NO_RECORD;
  RecordAddress pos = file->CurrPos;
  int16_t err = 0;
  if (pos.TblockNum == -1) {
    if (MUCurrentPath().transactionMode() == MU_READ_TRANSACTION) {
      BlockHandle *hd = MUReadBlock(file->pfcb, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
      if (!hd) return err;
      file->block1 = DBHFirstBlock(hd->data, file->SubFileNo);
    }
    pos.TblockNum = file->block1;
    pos.TOffset = 0;
  } else {
    pos.TOffset = int16_t(pos.TOffset < 0 ? 0 : pos.TOffset + 1);
  }
  const int64_t limit = eioWalkLimit(file->pfcb);
  int32_t from = -1;  // the page whose next link led here
  for (int64_t step = 0; pos.TblockNum > 0; ++step) {
    if (step > limit) return EC_BAD_RECORD_PAGE;
    BlockHandle *h = scanPage(file, pos.TblockNum, &err);
    if (!h) return err == EC_NO_RECORD ? int16_t(EC_BAD_RECORD_PAGE) : err;
    const uint8_t *pg = h->data;
    // A chain whose links do not agree is damaged (and could loop).
    if (from != -1 && RPPrev(pg) != from) {
      ERRPushInt32(ERR_SLOT_NUMBER, pos.TblockNum);
      ERRPushText(ERR_SLOT_SUBJECT, file->pfcb->sysname.c_str());
      return EC_BAD_RECORD_PAGE;
    }
    const int n = RPSlotCount(pg);
    for (int s = pos.TOffset; s < n; ++s) {
      RecordSlot e = RPSlot(pg, s);
      if (e.offset >= 0 && (e.flags & RP_FIRST)) {
        pos.TOffset = int16_t(s);
        file->CurrPos = pos;
        *address = pos;
        return eioReadFrom(file, pos, buffer, length, h);
      }
    }
    from = pos.TblockNum;
    pos.TblockNum = RPNext(pg);
    pos.TOffset = 0;
  }
  file->CurrPos = RecordAddress{};
  return EC_END_OF_RECORDS;
}

void EIOSetPosition(ESFILE *file, const RecordAddress &address) { file->CurrPos = address; }
