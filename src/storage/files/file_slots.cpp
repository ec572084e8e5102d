// The slot table of open database files: opening by system name, sharing
// slots by exact name, reference counts, least-recently-used closing and
// flushing.
#include "storage/files/file_slots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_stats.h"
#include "runtime/os/os_services.h"
#include "runtime/start/runtime_hooks.h"

static std::vector<XFILE> slots;
static uint32_t closeCounter = 0;
static int failOpens = 0;
static int64_t syncCount = 0;

int16_t XFInitSlots(int count) {
  try {
    slots.assign(size_t(count), XFILE{});
  } catch (const std::bad_alloc &) {
    slots.clear();
    return EC_NO_CACHE_MEMORY;
  }
  for (int i = 0; i < count; ++i) slots[size_t(i)].slot = int16_t(i);
  // A text channel that meets too many open files asks for a slot nobody
  // holds to be closed, as the database files' own opens do.
  RTHooks().closeLruFile = [] { return XFCloseLRU() != 0; };
  return 0;
}

void XFFreeSlots() {
  RTHooks().closeLruFile = nullptr;
  slots.clear();
  slots.shrink_to_fit();
}

int XFSlotCount() { return int(slots.size()); }
XFILE *XFSlotAt(int index) { return &slots[size_t(index)]; }
void XFResetCloseCounter() { closeCounter = 0; }
void XFTestFailOpens(int count) { failOpens = count; }

int XFOpenDescriptor(const char *path, int flags) {
  if (failOpens > 0) {
    --failOpens;
    errno = EMFILE;
    return -1;
  }
  return FIOOpen(path, flags, 0660);
}

static bool tooManyFiles(int err) { return err == EMFILE || err == ENFILE; }

// Opens path, closing least recently used unreferenced slots while the
// process or the system has too many open files.
static int openRetrying(const char *path, int flags) {
  for (;;) {
    int fd = XFOpenDescriptor(path, flags);
    if (fd >= 0) return fd;
    int err = errno;
    if (!tooManyFiles(err) || !XFCloseLRU()) {
      errno = err;
      return -1;
    }
  }
}

static int accessFlags(int mode) {
  switch (mode) {
    case XF_READ:
      return O_RDONLY;
    case XF_WRITE:
      return O_WRONLY;
    default:
      return O_RDWR;
  }
}

int16_t XFBlockOffset(int32_t block, int64_t *at) {
  *at = int64_t(block) * DB_BLOCK_SIZE;
  if (block < 0) {
    std::fprintf(stderr, "XFSEEK: seek error to block=%ld\n", long(block));
    return EC_SEEK_FAILED;
  }
  return 0;
}

int16_t XFSEEK(XFILE *file, int32_t block) {
  off_t offset = off_t(block) * DB_BLOCK_SIZE;
  if (block < 0 || lseek(file->fp, offset, SEEK_SET) != offset) {
    std::fprintf(stderr, "XFSEEK: seek error to block=%ld\n", long(block));
    return EC_SEEK_FAILED;
  }
  return 0;
}

int16_t XFNameFlag(const char **name, int mode, uint8_t *flags) {
  uint8_t flag = 0;
  const unsigned char first = static_cast<unsigned char>(**name);
  if (first >= 1 && first <= 16) {
    flag = first;
    ++*name;
  }
  if (flags) *flags = flag;
  if ((flag & XF_NAME_READ_ONLY) && mode != XF_READ) return EC_READ_ONLY_FILE;
  return 0;
}

int16_t XFCheckHeader(XFILE *file, const uint8_t *block0) {
  int32_t top = 0;
  if (XFCheckHeaderImage(block0, &top) != 0) {
    XFCloseSlot(file);
    return EC_FILE_VERSION;
  }
  file->FileTop = top;
  return 0;
}

// Frees a slot whose descriptor is closed.
static void clearSlot(XFILE *f) {
  int16_t index = f->slot;
  *f = XFILE{};
  f->slot = index;
}

int16_t XFCloseSlot(XFILE *file) {
  int16_t rc = BIODropFile(file);
  if (rc) return rc;
  if ((file->flags & XF_IN_USE) && BIOCurrentSettings().statistics) STATFileLine(file);
  if (file->fp >= 0) FIOClose(file->fp);
  clearSlot(file);
  return 0;
}

int16_t XFClose(XFILE *file) {
  if (!file) return 0;
  if (file->RefCount > 0) --file->RefCount;
  file->LastOpen = closeCounter++;
  return BIOFlushFile(file);
}

int XFCloseLRU() {
  // Candidates in order of least recent use; the first that closes counts.
  std::vector<bool> tried(slots.size(), false);
  for (;;) {
    XFILE *best = nullptr;
    for (XFILE &f : slots) {
      if (!(f.flags & XF_IN_USE) || f.RefCount != 0 || tried[size_t(f.slot)]) continue;
      if (!best || f.LastOpen < best->LastOpen) best = &f;
    }
    if (!best) return 0;
    tried[size_t(best->slot)] = true;
    if (XFCloseSlot(best) == 0) return 1;
  }
}

void XFCloseUnused() {
  for (XFILE &f : slots)
    if ((f.flags & XF_IN_USE) && f.RefCount == 0) XFCloseSlot(&f);
}

int16_t XFCloseByName(const char *name) {
  XFNameFlag(&name, XF_READ);
  int16_t highest = 0;
  bool referenced = false;
  for (XFILE &f : slots) {
    if (!(f.flags & XF_IN_USE) || f.sysname != name) continue;
    if (f.RefCount > 0) {
      referenced = true;
      continue;
    }
    int16_t rc = XFCloseSlot(&f);
    if (rc > highest) highest = rc;
  }
  return referenced ? 1017 : highest;
}

// Before a file is created or removed: *name passes its leading flag byte
// (the file must not be marked read-only) and no slot stays open on it. On
// failure the name is pushed and the code returned.
static int16_t releaseForReplace(const char **name) {
  const char *fullName = *name;
  int16_t rc = XFNameFlag(name, XF_READ_WRITE);
  if (rc == 0) rc = XFCloseByName(fullName);
  if (rc) ERRPushText(ERR_SLOT_SUBJECT, *name);
  return rc;
}

int16_t XFCreate(const char *name, int) {
  int16_t rc = releaseForReplace(&name);
  if (rc) return rc;
  uint8_t header[DB_BLOCK_SIZE];
  XFBuildHeader(header, XFSessionKey());
  int fd = openRetrying(name, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) {
    rc = OSErrnoToCode();
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return rc;
  }
  const bool written = FIOWrite(fd, header, sizeof header);
  FIOClose(fd);
  if (!written) {
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return EC_HEADER_IO;
  }
  return 0;
}

// Replaces the slot's descriptor by a new one on the same path; the old one
// stays when the new open fails, so the slot's users keep a usable descriptor.
static int16_t reopen(XFILE *f, int mode, bool sync) {
  int fd = openRetrying(f->sysname.c_str(), accessFlags(mode));
  if (fd < 0) return OSErrnoToCode();
  FIOClose(f->fp);
  f->fp = fd;
  f->XMode = uint8_t(mode);
  f->syncWrites = sync;
  return 0;
}

XFILE *XFOpen(const char *name, int mode, int16_t *error, int checkHeader, int pool) {
  *error = 0;
  bool sync = (mode & XF_SYNC) != 0;
  mode &= 3;
  if (mode == 3) mode = XF_READ_WRITE;
  int16_t rc = XFNameFlag(&name, mode);
  if (rc) {
    *error = rc;
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return nullptr;
  }

  XFILE *freeSlot = nullptr;
  XFILE *candidate = nullptr;
  for (XFILE &f : slots) {
    if (!(f.flags & XF_IN_USE)) {
      freeSlot = &f;
      continue;
    }
    if (f.RefCount == 0 && (!candidate || f.LastOpen < candidate->LastOpen)) candidate = &f;
    if (f.sysname == name) {
      // A descriptor that cannot serve the mode asked is reopened read-write.
      if (f.XMode != mode && f.XMode != XF_READ_WRITE) {
        rc = reopen(&f, XF_READ_WRITE, f.syncWrites || sync);
        if (rc) {
          *error = rc;
          ERRPushText(ERR_SLOT_SUBJECT, name);
          return nullptr;
        }
      }
      if (sync) f.syncWrites = true;
      ++f.RefCount;
      return &f;
    }
  }
  if (!freeSlot) {
    if (!candidate) {
      *error = EC_NO_FILE_SLOT;
      ERRPushText(ERR_SLOT_SUBJECT, name);
      return nullptr;
    }
    rc = XFCloseSlot(candidate);
    if (rc) {
      *error = rc;
      ERRPushText(ERR_SLOT_SUBJECT, name);
      return nullptr;
    }
    freeSlot = candidate;
  }

  XFILE *f = freeSlot;
  int fd = openRetrying(name, accessFlags(mode));
  if (fd < 0) {
    *error = OSErrnoToCode();
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return nullptr;
  }
  f->fp = fd;
  f->FileTop = 1;
  f->pool = uint8_t(pool ? 1 : 0);
  f->sysname = name;
  f->syncWrites = sync;
  f->XMode = uint8_t(mode);
  f->filenum = -1;

  if (checkHeader == 1) {
    int16_t readError = 0;
    BIOBuffer *b = BIORead(f, 0, BIO_READ_ONLY, &readError);
    if (!b) {
      FIOClose(f->fp);
      clearSlot(f);
      *error = EC_HEADER_IO;
      ERRPushText(ERR_SLOT_SUBJECT, name);
      return nullptr;
    }
    rc = XFCheckHeader(f, b->data);
    if (rc) {
      *error = rc;
      ERRPushText(ERR_SLOT_SUBJECT, name);
      return nullptr;
    }
  }

  f->flags = XF_IN_USE;
  f->XTended = 0;
  f->RefCount = 1;
  f->logicalReads = f->physicalReads = f->physicalWrites = 0;
  return f;
}

int16_t XFDelete(const char *name) {
  int16_t rc = releaseForReplace(&name);
  if (rc) return rc;
  if (unlink(name) != 0) {
    rc = OSErrnoToCode();
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return rc;
  }
  return 0;
}

int16_t XFSync(XFILE *file, bool grew) {
  ++syncCount;
  return FIOSync(file->fp, grew) ? 0 : 1006;
}

int64_t XFSyncCount() { return syncCount; }

int16_t XFFlush(XFILE *file) {
  int16_t rc = BIOFlushFile(file);
  if (rc) return rc;
  if (file->XTended == 1) {
    file->XTended = 0;
    rc = reopen(file, file->XMode, file->syncWrites);
    if (rc) {
      // The old descriptor is still open and usable; the growth stays noted.
      file->XTended = 1;
      ERRPushText(ERR_SLOT_SUBJECT, file->sysname.c_str());
      return rc;
    }
  }
  return 0;
}
