// Opening, creating, refreshing and closing the before-image log, its header
// and its locks (see log_manager.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"

#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/free_list.h"
#include "storage/log/log_internal.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_state.h"

// Keeps this process's single before-image log open and owns its pinned header, its two locks and
// the flushing of what was logged. LOGOpen takes lock B, creates the file if it is missing and
// opens it, and LOGRefresh later drops the cached blocks and opens it again so that other agents'
// changes are seen. All functions here share the one static LOGState. The header functions need a
// log that is open, because they use the pinned buffer without checking it.
LOGState &LOGS() {
  static LOGState state;
  return state;
}

bool LOGIsOpen() { return LOGS().records.pfcb != nullptr; }
bool LOGBegun() { return LOGS().begun; }

// Returns a decoded copy, so changes to it reach the buffer only through LOGPutHeader, and a copy
// taken before LOGRefresh is out of date afterwards.
LOGHeader LOGCurrentHeader() { return LOGDecodeHeader(LOGS().header->data); }

void LOGPutHeader(const LOGHeader &h) {
  BIOBuffer *b = LOGS().header;
  LOGEncodeHeader(h, b->data);
  BIOMarkDirty(b);
  // The header stays pinned while the log is open.
  b->flags |= BIO_PINNED;
}

int16_t LOGFlush(bool sync) {
  XFILE *f = LOGS().records.pfcb;
  if (!f) return LOG_ERR_OPEN;
  int16_t rc = XFFlush(f);
  // A sync happens only when the caller asks for it, the flush worked and deferred writes are off.
  if (rc == 0 && sync && !MU().opt.deferredWrites) rc = XFSync(f, true);
  return rc;
}

int16_t LOGSync() { return LOGFlush(true); }

int16_t LOGLock(int32_t which) {
  int16_t rc = MULockByte(0, 2, 1, which);
  return rc ? int16_t(EC_DEADLOCK) : int16_t(0);
}

void LOGUnlock(int32_t which) { MULockByte(0, 1, 0, which); }

int16_t LOGAddRecord(const LOGRecord &r, RecordAddress *at) {
  uint8_t bytes[LOG_RECORD_SIZE];
  LOGEncodeRecord(r, bytes);
  return EIOAdd(&LOGS().records, at, bytes, LOG_RECORD_SIZE);
}

int16_t LOGCreate(const char *name) {
  int16_t rc = XFCreate(name);
  if (rc) return LOG_ERR_OPEN;
  chmod(name, 0660);
  XFILE *f = XFOpen(name, XF_READ_WRITE, &rc, 1, 0);
  if (!f) return LOG_ERR_OPEN;
  BIOBuffer *b = BIOAlloc(f, &rc, 0);
  // openFile reads the header from this fixed block number, so a file whose first allocated block
  // is another one is refused.
  if (b && b->block != LOG_HEADER_BLOCK) rc = LOG_ERR_OPEN;
  if (b) {
    std::memset(b->data, 0, 1024);
    LOGEncodeHeader(LOGHeader{}, b->data);
    BIOMarkDirty(b);
  }
  if (rc == 0) rc = XFFlush(f);
  if (rc == 0 && !MU().opt.deferredWrites) rc = XFSync(f, true);
  XFClose(f);
  return rc ? int16_t(LOG_ERR_OPEN) : int16_t(0);
}

void LOGRefreshFileTop(XFILE *file) {
  uint8_t header[DBH_FILE_TOP + 4];
  int32_t top = 0;
  if (BIOPeek(file, 0, header, int(sizeof header)) == 0) top = BYTGet32LE(header + DBH_FILE_TOP);
  struct stat st;
  // The larger size wins: a header saying 10 blocks and a file of 12288 bytes give 12. If neither
  // can be read, top stays 0 and FileTop is left alone.
  if (fstat(file->fp, &st) == 0) top = std::max<int32_t>(top, int32_t(std::min<int64_t>(st.st_size / 1024, INT32_MAX)));
  if (top > 0) file->FileTop = top;
}

namespace {

void closeFile() {
  LOGState &s = LOGS();
  // The header's pin is given back before its file is closed. Both tests let this run on a log
  // that is closed or only half open.
  if (s.header) {
    BIOUnpin(s.header);
    s.header = nullptr;
  }
  if (s.records.pfcb) EIOClose(&s.records);
  s.records = ESFILE{};
}

// Opens the log's record sub-file and pins its header; 0, 8903 or 8904.
int16_t openFile() {
  LOGState &s = LOGS();
  int16_t rc = EIOOpen(s.name.c_str(), 0, 2, &s.records);
  if (rc) {
    s.records = ESFILE{};
    return LOG_ERR_OPEN;
  }
  LOGRefreshFileTop(s.records.pfcb);
  BIOSetReread(true);
  s.header = BIORead(s.records.pfcb, LOG_HEADER_BLOCK, BIO_PIN, &rc);
  BIOSetReread(false);
  if (!s.header) {
    closeFile();
    return LOG_ERR_OPEN;
  }
  if (LOGCurrentHeader().mark != LOG_MARK_HEADER) {
    closeFile();
    return LOG_ERR_MARK;
  }
  return 0;
}

int16_t failed(int16_t rc) {
  ERRPushText(5, LOGS().name.c_str());
  ERRRaise(rc);
  return rc;
}

}  // namespace

int16_t LOGOpen(const char *name, int, int, int16_t slot) {
  LOGState &s = LOGS();
  closeFile();
  s = LOGState{};
  s.name = name;
  s.record.slot = slot;
  s.record.user = int16_t(getuid());
  s.record.group = int16_t(getgid());
  // Two agents that start together make the log once.
  if (LOGLock(LOG_LOCK_B)) return failed(LOG_ERR_OPEN);
  struct stat st;
  int16_t rc = 0;
  // Only a missing file is created; any other stat error ends as 8903.
  if (stat(name, &st) != 0) rc = errno == ENOENT ? LOGCreate(name) : int16_t(LOG_ERR_OPEN);
  if (rc == 0) rc = openFile();
  LOGUnlock(LOG_LOCK_B);
  if (rc) return failed(rc);
  return 0;
}

int16_t LOGRefresh() {
  LOGState &s = LOGS();
  // Every cached block of the log is read again: other agents change it.
  if (s.header) {
    BIOUnpin(s.header);
    s.header = nullptr;
  }
  if (s.records.pfcb) {
    // Changed blocks are written before the drop, which would otherwise lose them.
    XFFlush(s.records.pfcb);
    BIODropFile(s.records.pfcb);
  }
  closeFile();
  return openFile();
}

void LOGClose() {
  LOGState &s = LOGS();
  // Abandoning comes first because it still flushes through the open file and releases lock A.
  if (s.begun) LOGAbandon();
  if (s.records.pfcb) XFFlush(s.records.pfcb);
  closeFile();
}
