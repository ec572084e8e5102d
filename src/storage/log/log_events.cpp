// The events of the before-image log: begin, before-image and end of a
// logged copy-back, the check of a commit that logged nothing, and the
// recovery's hand-over (see log_manager.h).
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "storage/files/free_list.h"
#include "storage/log/log_internal.h"
#include "storage/multiuser/mu_state.h"
#include "storage/multiuser/mu_txstate.h"

namespace {

// A failed begin: the locks taken given back, 2010.
int16_t refuse(bool lockA) {
  LOGUnlock(LOG_LOCK_B);
  if (lockA) LOGUnlock(LOG_LOCK_A);
  MUPushLockReason();
  ERRRaise(EC_DEADLOCK);
  return EC_DEADLOCK;
}

// Steps of the begin that LOGCommitCheck shares: both locks taken, the log
// read again, a restore since the transaction began or one needed now. 0
// with both locks held, or 2010 with none.
int16_t inspect() {
  LOGState &s = LOGS();
  if (LOGLock(LOG_LOCK_A)) {
    MUPushLockReason();
    ERRRaise(EC_DEADLOCK);
    return EC_DEADLOCK;
  }
  if (LOGLock(LOG_LOCK_B)) {
    LOGUnlock(LOG_LOCK_A);
    MUPushLockReason();
    ERRRaise(EC_DEADLOCK);
    return EC_DEADLOCK;
  }
  if (LOGRefresh() != 0) return refuse(true);
  LOGHeader h = LOGCurrentHeader();
  // Data this transaction read may have been restored since it began.
  if (h.restores != s.restoresAtBegin) return refuse(true);
  if (h.state == LOG_STATE_BUSY) {
    // The process that logged last died during its copy-back.
    if (LOGRestore(&h) == 0) {
      h.restores += 1;
      h.state = LOG_STATE_IDLE;
      LOGPutHeader(h);
      LOGFlush(true);
    }
    return refuse(true);
  }
  return 0;
}

int16_t begin() {
  LOGState &s = LOGS();
  int16_t rc = inspect();
  if (rc) return rc;
  LOGHeader h = LOGCurrentHeader();
  h.state = LOG_STATE_BUSY;
  h.count += 1;
  LOGRecord r = s.record;
  r.mark = LOG_MARK_BEGIN;
  r.event = LOG_BEGIN;
  r.count = h.count;
  r.time = int32_t(std::time(nullptr));
  RecordAddress at;
  rc = LOGAddRecord(r, &at);
  if (rc == 0) {
    s.record.count = r.count;
    s.record.time = r.time;
    h.begin = at;
    LOGPutHeader(h);
    rc = LOGFlush(true);
  }
  if (rc) {
    ERRRaise(rc);
    return refuse(true);
  }
  LOGUnlock(LOG_LOCK_B);
  s.begun = true;
  s.images.clear();
  MUFaultPoint("logbegin");
  return 0;
}

int16_t end() {
  LOGState &s = LOGS();
  LOGHeader h = LOGCurrentHeader();
  if (!s.begun || h.state != LOG_STATE_BUSY) {
    ERRRaise(LOG_ERR_NOT_BUSY);
    return LOG_ERR_NOT_BUSY;
  }
  LOGRecord r = s.record;
  r.mark = LOG_MARK_END;
  r.event = LOG_END;
  RecordAddress at;
  int16_t rc = LOGAddRecord(r, &at);
  if (rc == 0) {
    // The images are not needed any more: their blocks are used again.
    int16_t err = 0;
    for (int32_t b : s.images)
      if (BIOBuffer *buffer = BIORead(s.records.pfcb, b, BIO_PIN, &err)) BIOFree(buffer);
    s.images.clear();
    h = LOGCurrentHeader();
    h.state = LOG_STATE_IDLE;
    LOGPutHeader(h);
    rc = LOGFlush(true);
  }
  if (rc) {
    ERRRaise(rc);
    LOGAbandon();
    return rc;
  }
  s.begun = false;
  LOGUnlock(LOG_LOCK_A);
  return 0;
}

// The before-image of the buffer: a new log block with its bytes and the
// record that names it, written before the block is overwritten.
int16_t image(int16_t file, int32_t block, BIOBuffer *buffer) {
  LOGState &s = LOGS();
  if (!buffer || !s.begun) {
    ERRRaise(LOG_ERR_EVENT);
    return LOG_ERR_EVENT;
  }
  int16_t rc = 0;
  BIOBuffer *copy = BIOAlloc(s.records.pfcb, &rc, 1);
  if (!copy) {
    ERRRaise(rc);
    return rc;
  }
  rc = 0;
  std::memcpy(copy->data, buffer->data, 1024);
  s.record.mark = LOG_MARK_IMAGE;
  s.record.event = LOG_IMAGE;
  s.record.file = file;
  s.record.block = block;
  s.record.logBlock = copy->block;
  BIOMarkDirty(copy);
  s.images.push_back(copy->block);
  RecordAddress at;
  rc = LOGAddRecord(s.record, &at);
  if (rc == 0) rc = LOGFlush(false);
  if (rc) {
    ERRRaise(rc);
    return rc;
  }
  MUFaultPoint("logimage");
  return 0;
}

}  // namespace

int16_t LOGImage(int16_t file, int16_t dir, int32_t fileTop, BIOBuffer *buffer) {
  LOGState &s = LOGS();
  s.record.dir = dir;
  s.record.fileTop = fileTop;
  return LOGEvent(LOG_IMAGE, file, buffer->block, buffer);
}

int16_t LOGEvent(int event, int16_t file, int32_t block, BIOBuffer *buffer) {
  LOGState &s = LOGS();
  std::fprintf(stderr, "LogFilenum-> %d. LogBlkNum-> %ld.\n", int(file), long(block));
  if (!s.eventSeen) {
    s.eventSeen = true;
    s.record.word38 = 1;
    s.record.word42 = 2;
  }
  switch (event) {
    case LOG_SESSION_START:
    case LOG_SESSION_END:
      return 0;
    case LOG_BEGIN:
      return begin();
    case LOG_IMAGE:
    case LOG_IMAGE_ALT:
      return image(file, block, buffer);
    case LOG_END:
    case LOG_END_ALT:
      return end();
    default:
      ERRPushInt16(6, int16_t(event));
      ERRRaise(LOG_ERR_EVENT);
      return LOG_ERR_EVENT;
  }
}

void LOGAbandon() {
  LOGState &s = LOGS();
  if (!s.begun) return;
  s.begun = false;
  s.images.clear();
  if (s.records.pfcb) XFFlush(s.records.pfcb);
  LOGUnlock(LOG_LOCK_A);
}

void LOGStartTransaction() {
  LOGState &s = LOGS();
  if (!s.records.pfcb) return;
  uint8_t h[LOG_HEADER_SIZE];
  if (BIOPeek(s.records.pfcb, LOG_HEADER_BLOCK, h, LOG_HEADER_SIZE) == 0)
    s.restoresAtBegin = LOGDecodeHeader(h).restores;
}

int16_t LOGCommitCheck() {
  if (!LOGIsOpen()) return 0;
  int16_t rc = inspect();
  if (rc) return rc;
  LOGUnlock(LOG_LOCK_B);
  LOGUnlock(LOG_LOCK_A);
  return 0;
}

void LOGRecoveredUser(int16_t user) {
  LOGState &s = LOGS();
  if (!s.records.pfcb) return;
  // Lock B alone: the recovery holds the transaction table, and a process
  // that holds lock A may wait for that table.
  if (LOGLock(LOG_LOCK_B)) return;
  if (LOGRefresh() == 0) {
    LOGHeader h = LOGCurrentHeader();
    uint8_t bytes[LOG_RECORD_SIZE + 4];
    int length = int(sizeof bytes);
    if (h.state == LOG_STATE_BUSY && EIORead(&s.records, h.begin, bytes, &length) == 0 &&
        length == LOG_RECORD_SIZE && LOGDecodeRecord(bytes).slot == user) {
      BYTPut16LE(bytes + 22, uint16_t(LOG_RESTORED));
      if (EIOUpdate(&s.records, h.begin, bytes, LOG_RECORD_SIZE) == 0) {
        h.restores += 1;
        h.state = LOG_STATE_IDLE;
        LOGPutHeader(h);
        LOGFlush(true);
      }
    }
  }
  LOGUnlock(LOG_LOCK_B);
}
