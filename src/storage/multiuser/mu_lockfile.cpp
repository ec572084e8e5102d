// The lock-file registry, lock-file names and sizing, opening the lock files
// and the "lock path" setting.
#include "storage/multiuser/mu_lockfile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/multiuser/mu_locks.h"
#include "storage/multiuser/mu_state.h"
#include "runtime/os/os_services.h"

namespace {

// Indexed by lock-file number, grown in steps of 64.
std::vector<std::unique_ptr<MULockFileRecord>> registry;

}  // namespace

// Gives null both for a number past the end of the registry and for a slot in it that holds no
// record.
MULockFileRecord *MUFindLockFile(int n) {
  if (n < 0 || size_t(n) >= registry.size()) return nullptr;
  return registry[size_t(n)].get();
}

static MULockFileRecord *createRecord(int n) {
  if (n < 0 || n > MU_MAX_LOCK_FILE) return nullptr;
  // Rounds up to whole steps: n = 70 gives (70 / 64 + 1) * 64 = 128 slots, so index 70 fits.
  if (size_t(n) >= registry.size()) registry.resize((size_t(n) / 64 + 1) * 64);
  auto rec = std::make_unique<MULockFileRecord>();
  rec->number = n;
  registry[size_t(n)] = std::move(rec);
  return registry[size_t(n)].get();
}

void MURegisterLockFile(int n, int kind, int value, const char *path) {
  // An existing record accepts a new descriptor but no new path, so a lock path has to be
  // registered before anything else creates the record.
  if (MULockFileRecord *rec = MUFindLockFile(n)) {
    if (kind == 1)
      rec->fd = value;
    else
      std::fputs("Attempt to set lock path on open locking file.; ignored.\n", stderr);
    return;
  }
  if (kind == 2 && (n < 0 || n > MU_MAX_LOCK_FILE)) {
    std::fprintf(stderr, "lock path \"%s\" names no lock file; it will be ignored.\n", path ? path : "");
    return;
  }
  MULockFileRecord *rec = createRecord(n);
  if (!rec) return;
  if (kind == 1) {
    rec->fd = value;
    return;
  }
  std::string p = path ? path : "";
  if (p.size() > 243) {
    std::fprintf(stderr, "lock path \"%s\" is too long; it will be ignored.\n", p.c_str());
    return;
  }
  rec->prefix = p + "/";
}

void EIOSetLockPath(int n, int kind, int value, const char *path) { MURegisterLockFile(n, kind, value, path); }

MULockFileRecord *MULockFileRec(int n) {
  MULockFileRecord *rec = MUFindLockFile(n);
  if (!rec) rec = createRecord(n);
  // A new record starts unsized because the sizes depend on options that may not have been read
  // when it was registered.
  if (rec && !rec->sized) MUSizeLockFile(rec);
  return rec;
}

void MUSizeLockFile(MULockFileRecord *rec) {
  const MUState &s = MU();
  rec->maxlkpos = 2147483647;
  if (s.opt.largeFileLocking) {
    std::string dir = rec->prefix.empty() ? std::string(".") : rec->prefix;
    // The prefix ends in a slash, which is dropped for the query unless it is the whole path.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    struct statvfs info;
    if (statvfs(dir.c_str(), &info) == 0)
      rec->maxlkpos = 1099511627775LL;
    else
      std::fprintf(stderr, "%s is not a large file system; using regular locking", dir.c_str());
  }
  // m is the number of files whose regions share this lock file; lock file 0 serves those below
  // the first file in range.
  const int64_t m = rec->number == 0 ? std::min(s.opt.maxFileNumber, s.opt.firstFileInRange) : s.opt.lockFileRange;
  const int64_t u = s.opt.users;
  // Each file gets u bytes per block plus two further ranges. With maxlkpos 2147483647, base 200,
  // m = 1000 and u = 100 the quotient is 21474, so maxb is 21472 and fs is 2147400; 1000 such
  // regions after the base still end below maxlkpos.
  int64_t maxb = (rec->maxlkpos - s.base) / (m * u) - 2;
  maxb = std::min<int64_t>(maxb, 2147483647);
  if (maxb < 1) maxb = 1;
  rec->maxbnum = maxb;
  rec->fs = (maxb + 2) * u;
  rec->sized = true;
}

void MUSizeLockFiles() {
  for (auto &rec : registry)
    if (rec) MUSizeLockFile(rec.get());
}

std::string MULockFileName(int n) {
  const MULockFileRecord *rec = MUFindLockFile(n);
  std::string name = rec ? rec->prefix : std::string();
  name += "vaklock.";
  name += n == 0 ? std::string("vak") : std::to_string(n);
  return name;
}

int MUOpenLockFile(int *fd, bool *created, int n) {
  *created = false;
  MULockFileRecord *rec = MUFindLockFile(n);
  // An open descriptor must be reused: with fcntl locks, closing a second descriptor of the same
  // file would drop the locks the process holds in it.
  if (rec && rec->fd >= 0) {
    *fd = rec->fd;
    return 1;
  }
  std::string name = MULockFileName(n);
  int d = FIOOpen(name.c_str(), O_RDWR);
  // O_EXCL lets one process alone be the creator. If another makes the file between the two calls,
  // EEXIST leads to a plain open and *created stays false.
  if (d < 0 && errno == ENOENT) {
    d = FIOOpen(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0660);
    if (d >= 0)
      *created = true;
    else if (errno == EEXIST)
      d = FIOOpen(name.c_str(), O_RDWR);
  }
  if (d < 0) return 0;
  MURegisterLockFile(n, 1, d, nullptr);
  *fd = d;
  return 1;
}

int MUMainLockFd() {
  const MULockFileRecord *rec = MUFindLockFile(0);
  return rec ? rec->fd : -1;
}

int MULockFileOfFile(int f) {
  const MUOptions &o = MU().opt;
  if (f < o.firstFileInRange) return 0;
  // With a first file of 1000 and a range of 100, files 1000 to 1099 give 1 and file 1100 gives 2.
  return (f - o.firstFileInRange) / o.lockFileRange + 1;
}

int MULockFdForFile(int f) {
  int n = MULockFileOfFile(f);
  // Lock file 0 is not opened on demand here; until MUOpenMainLockFile has run the result is -1.
  if (n == 0) return MUMainLockFd();
  int fd = -1;
  bool created = false;
  if (!MUOpenLockFile(&fd, &created, n)) {
    std::fprintf(stderr,
                 "Unable to open lockfile vaklock.%d; simulating deadlock.  Ensure that the lock path is set correctly.",
                 n);
    return -1;
  }
  return fd;
}

int16_t MUOpenMainLockFile() {
  int fd = -1;
  bool created = false;
  if (!MUOpenLockFile(&fd, &created, 0)) return OSErrnoToCode();
  const int area = MU().counterArea;
  struct stat st;
  if (fstat(fd, &st) != 0) return OSErrnoToCode();
  if (st.st_size >= area) return 0;
  // A new or short file is filled up to its counter area with zero bytes,
  // under the lock of the area; it is never removed, so that every agent
  // keeps locking the same file.
  int16_t rc = MULockRange(fd, F_LOCK, area, 0, 0);
  if (rc) {
    // The descriptor is also taken out of the record, so that a later call opens the file again
    // instead of reusing a closed one.
    FIOClose(fd);
    MUFindLockFile(0)->fd = -1;
    return rc;
  }
  int16_t result = 0;
  // The size is read again under the lock, since another agent may have filled the file while this
  // one waited.
  if (fstat(fd, &st) != 0) {
    result = OSErrnoToCode();
  } else if (st.st_size < area) {
    const uint8_t zeros[12] = {};
    // Only the missing tail is written, so counters already there are kept: an area of 8 and a
    // file of 4 bytes give 4 zeros at offset 4. The zeros array limits the area to 12 bytes.
    size_t missing = size_t(area - st.st_size);
    if (!FIOWriteAt(fd, zeros, missing, int64_t(st.st_size))) {
      ERRPushText(ERR_SLOT_SUBJECT, "vaklock.vak");
      ERRRaise(EC_WRITE_FAILED);
      result = EC_WRITE_FAILED;
    }
  }
  MULockRange(fd, F_ULOCK, area, 0, 0);
  return result;
}

void MUCloseLockFiles() {
  for (auto &rec : registry)
    if (rec && rec->fd >= 0) FIOClose(rec->fd);
  // The lock paths go with the records, so they must be registered again before the files are
  // reopened.
  registry.clear();
  registry.shrink_to_fit();
}
