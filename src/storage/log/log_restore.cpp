// Undoing the logged copy-back of a process that died: every before-image
// after the begin record written back into its database file (see
// log_manager.h).
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_names.h"
#include "storage/files/free_list.h"
#include "storage/log/log_internal.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_txpath.h"
#include "storage/multiuser/mu_txstate.h"
#include "storage/records/record_store.h"

namespace {

int32_t physicalBlocks(const XFILE *f) {
  struct stat st;
  if (fstat(f->fp, &st) != 0) return 0;
  return int32_t(std::min<int64_t>(int64_t(st.st_size) / 1024, INT32_MAX));
}

int16_t readRecord(const RecordAddress &at, LOGRecord *r, uint8_t *bytes) {
  int length = LOG_RECORD_SIZE + 4;
  int16_t rc = EIORead(&LOGS().records, at, bytes, &length);
  if (rc == 0 && length != LOG_RECORD_SIZE) rc = LOG_ERR_OTHER_TRANSACTION;
  if (rc == 0) *r = LOGDecodeRecord(bytes);
  return rc;
}

// Writes one before-image back into its block; 0 or the code.
int16_t restoreImage(const LOGRecord &r) {
  LOGState &s = LOGS();
  int16_t rc = 0;
  LOGRefreshFileTop(s.records.pfcb);
  BIOSetReread(true);
  BIOBuffer *image = BIORead(s.records.pfcb, r.logBlock, BIO_PIN, &rc);
  BIOSetReread(false);
  if (!image) return rc ? rc : int16_t(EC_DEADLOCK);
  char name[AR_NAME_SIZE];
  rc = MUNameOfFile(r.file, r.dir, name, int(sizeof name));
  XFILE *f = rc == 0 ? XFOpen(name, XF_READ_WRITE, &rc, 1, 0) : nullptr;
  if (!f && rc == EC_FILE_VERSION) f = XFOpen(name, XF_READ_WRITE, &rc, 0, 0);
  if (!f) {
    BIOUnpin(image);
    return rc ? rc : int16_t(EC_DEADLOCK);
  }
  LOGRefreshFileTop(f);
  // The image goes back as it was, its write counter included.
  const int16_t number = f->filenum;
  f->filenum = -1;
  BIOSetReread(true);
  BIOBuffer *target = BIORead(f, r.block, BIO_PIN, &rc);
  BIOSetReread(false);
  if (target) {
    const int32_t imageTop = BYTGet32LE(image->data + DBH_FILE_TOP);
    // The current size: what the header or, when the dead copy-back extended
    // the file but did not write its header, the disk says.
    int32_t currentTop = r.block == 0 ? BYTGet32LE(target->data + DBH_FILE_TOP) : 0;
    if (r.block == 0) currentTop = std::max(currentTop, physicalBlocks(f));
    std::memcpy(target->data, image->data, 1024);
    if (r.block == 0 && imageTop != currentTop) {
      // The file keeps its grown size; the blocks the copy-back added go
      // to its free list.
      BYTPut32LE(target->data + DBH_FILE_TOP, uint32_t(currentTop));
      f->FileTop = currentTop;
      BIOMarkDirty(target);
      for (int32_t b = imageTop; b < currentTop; ++b) {
        int16_t err = 0;
        BIOBuffer *added = BIORead(f, b, BIO_PIN, &err);
        if (!added || BIOFree(added) != 0) {
          if (added) BIOUnpin(added);
          BIOBuffer *header = BIORead(f, 0, BIO_PIN, &err);
          if (header) {
            BYTPut32LE(header->data + DBH_FILE_TOP, uint32_t(b));
            BIOMarkDirty(header);
          }
          f->FileTop = b;
          break;
        }
      }
    } else {
      BIOMarkDirty(target);
    }
  }
  BIOUnpin(image);
  int16_t written = XFFlush(f);
  if (written == 0 && !MU().opt.deferredWrites) written = XFSync(f, false);
  f->filenum = number;
  int16_t closed = XFClose(f);
  if (rc == 0) rc = written ? written : closed;
  return rc;
}

}  // namespace

int16_t LOGRestore(LOGHeader *header) {
  LOGState &s = LOGS();
  uint8_t bytes[LOG_RECORD_SIZE + 4];
  LOGRecord begin;
  if (readRecord(header->begin, &begin, bytes) != 0) return EC_DEADLOCK;
  if (begin.event != LOG_BEGIN && begin.event != LOG_RESTORED) return EC_DEADLOCK;
  if (begin.count != header->count) {
    ERRPushInt32(6, begin.count);
    ERRPushInt32(7, header->count);
    ERRRaise(LOG_ERR_OTHER_TRANSACTION);
    return EC_DEADLOCK;
  }
  EIOSetPosition(&s.records, header->begin);
  bool first = true;
  for (;;) {
    RecordAddress at;
    int length = LOG_RECORD_SIZE + 4;
    int16_t rc = EIONext(&s.records, &at, bytes, &length);
    if (rc == EC_END_OF_RECORDS) break;
    if (rc || length != LOG_RECORD_SIZE) return EC_DEADLOCK;
    const LOGRecord r = LOGDecodeRecord(bytes);
    if (r.count != header->count) {
      ERRPushInt32(6, r.count);
      ERRPushInt32(7, header->count);
      ERRRaise(LOG_ERR_OTHER_TRANSACTION);
      return EC_DEADLOCK;
    }
    if (r.event == LOG_END || r.event == LOG_END_ALT) return EC_DEADLOCK;
    if (r.event != LOG_IMAGE && r.event != LOG_IMAGE_ALT) continue;
    if (!first) MUFaultPoint("restore");
    first = false;
    if (restoreImage(r) != 0) return EC_DEADLOCK;
  }
  // The begin record tells that its transaction has been undone.
  LOGRecord restored = begin;
  if (readRecord(header->begin, &restored, bytes) != 0) return EC_DEADLOCK;
  BYTPut16LE(bytes + 22, uint16_t(LOG_RESTORED));
  if (EIOUpdate(&s.records, header->begin, bytes, LOG_RECORD_SIZE) != 0) return EC_DEADLOCK;
  return 0;
}
