// The file I/O seam: the calls, the names of the open descriptors (for the
// faults to match) and the armed fault.
#include "runtime/os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <vector>

namespace {

std::vector<std::string> names;  // by descriptor
const std::string kNoName;

struct Armed {
  bool on = false;
  FIOFault fault;
  int seen = 0;
  int given = 0;
} armed;

// Whether this call is to fail; errno is then set.
bool fails(FIOCall call, const std::string &name) {
  if (!armed.on || armed.fault.call != call) return false;
  if (!armed.fault.name.empty() && name.find(armed.fault.name) == std::string::npos) return false;
  ++armed.seen;
  if (armed.seen < armed.fault.nth || (armed.seen > armed.fault.nth && !armed.fault.after)) return false;
  ++armed.given;
  errno = armed.fault.error;
  return true;
}

// A write not yet synced: where it went and what it replaced.
struct Unsynced {
  int fd;                       // negative once closed
  std::string name;
  dev_t device;                 // the file, whichever descriptor syncs it
  ino_t inode;
  int64_t offset;
  size_t length;
  int64_t sizeBefore;           // the file's size before the write
  std::vector<uint8_t> before;  // the bytes it replaced (those below sizeBefore)
};
bool recording = false;
std::vector<Unsynced> unsynced;

// Keeps what a write of n bytes at offset (-1: at the end) is about to replace.
void noteWrite(int fd, int64_t offset, size_t n) {
  if (!recording) return;
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  Unsynced u{fd, FIONameOf(fd), st.st_dev, st.st_ino, offset < 0 ? int64_t(st.st_size) : offset, n,
             int64_t(st.st_size), {}};
  if (u.offset < u.sizeBefore) {
    u.before.resize(size_t(std::min<int64_t>(int64_t(n), u.sizeBefore - u.offset)));
    ssize_t k = ::pread(fd, u.before.data(), u.before.size(), off_t(u.offset));
    u.before.resize(k > 0 ? size_t(k) : 0);
  }
  unsynced.push_back(std::move(u));
}

// A sync makes every write of the file durable, through any descriptor.
void forgetWrites(int fd) {
  struct stat st;
  if (!recording || fstat(fd, &st) != 0) return;
  std::vector<Unsynced> rest;
  for (Unsynced &u : unsynced)
    if (u.device != st.st_dev || u.inode != st.st_ino) rest.push_back(std::move(u));
  unsynced.swap(rest);
}

void remember(int fd, const char *path) {
  if (fd < 0) return;
  if (names.size() <= size_t(fd)) names.resize(size_t(fd) + 1);
  names[size_t(fd)] = path;
}

}  // namespace

int FIOOpen(const char *path, int flags, mode_t mode) {
  if (fails(FIOCall::Open, path)) return -1;
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  remember(fd, path);
  return fd;
}

int FIOClose(int fd) {
  if (fd >= 0 && size_t(fd) < names.size()) names[size_t(fd)].clear();
  // A close makes nothing durable; a descriptor number used again is
  // another file.
  if (recording)
    for (Unsynced &u : unsynced)
      if (u.fd == fd) u.fd = -1 - fd;
  return ::close(fd);
}

ssize_t FIOReadAt(int fd, void *buffer, size_t n, int64_t offset) {
  if (fails(FIOCall::Read, FIONameOf(fd))) return -1;
  auto *p = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pread(fd, p + done, n - done, off_t(offset + int64_t(done)));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    if (k == 0) break;
    done += size_t(k);
  }
  return ssize_t(done);
}

bool FIOWriteAt(int fd, const void *data, size_t n, int64_t offset) {
  if (fails(FIOCall::Write, FIONameOf(fd))) return false;
  noteWrite(fd, offset, n);
  const auto *p = static_cast<const uint8_t *>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pwrite(fd, p + done, n - done, off_t(offset + int64_t(done)));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) {
      errno = EIO;
      return false;
    }
    done += size_t(k);
  }
  return true;
}

bool FIOWrite(int fd, const void *data, size_t n) {
  if (fails(FIOCall::Write, FIONameOf(fd))) return false;
  if (recording) noteWrite(fd, (fcntl(fd, F_GETFL) & O_APPEND) ? -1 : int64_t(lseek(fd, 0, SEEK_CUR)), n);
  const auto *p = static_cast<const uint8_t *>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::write(fd, p + done, n - done);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    if (k == 0) {
      errno = EIO;
      return false;
    }
    done += size_t(k);
  }
  return true;
}

bool FIOSync(int fd, bool metadata) {
  if (fails(FIOCall::Sync, FIONameOf(fd))) return false;
  int rc;
  do {
    rc = metadata ? ::fsync(fd) : ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) forgetWrites(fd);
  return rc == 0;
}

bool FIOReserve(int fd, int64_t offset, size_t n) {
  if (fails(FIOCall::Reserve, FIONameOf(fd))) return false;
  int rc;
  do {
    rc = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(n));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void FIOUnreserve(int fd, int64_t offset, size_t n) {
  if (::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(n)) != 0) {
    // Space that stays reserved is used by the file's next extension.
  }
}

void FIOSetFault(const FIOFault *fault) {
  armed = Armed{};
  if (fault) {
    armed.on = true;
    armed.fault = *fault;
  }
}

int FIOFaultsGiven() { return armed.given; }

const std::string &FIONameOf(int fd) {
  return fd >= 0 && size_t(fd) < names.size() ? names[size_t(fd)] : kNoName;
}

namespace {

// The bytes before the write put back, a file it grew cut back.
bool putBack(int fd, const Unsynced &u) {
  if (!u.before.empty() && ::pwrite(fd, u.before.data(), u.before.size(), off_t(u.offset)) != ssize_t(u.before.size()))
    return false;
  struct stat st;
  if (u.offset + int64_t(u.length) <= u.sizeBefore || fstat(fd, &st) != 0 || int64_t(st.st_size) <= u.sizeBefore)
    return true;
  return ftruncate(fd, off_t(u.sizeBefore)) == 0;
}

// Every 1024-byte block the write touched filled with random bytes.
bool garble(int fd, const Unsynced &u, std::mt19937_64 &rng) {
  constexpr int64_t kBlock = 1024;
  const int64_t first = u.offset / kBlock * kBlock;
  const int64_t end = (u.offset + int64_t(u.length) + kBlock - 1) / kBlock * kBlock;
  std::vector<uint8_t> junk(size_t(end - first));
  for (uint8_t &b : junk) b = uint8_t(rng());
  return ::pwrite(fd, junk.data(), junk.size(), off_t(first)) == ssize_t(junk.size());
}

}  // namespace

void FIORecordUnsynced(bool on) {
  recording = on;
  unsynced.clear();
}

int FIOUnsyncedWrites() { return int(unsynced.size()); }

void FIOPowerLoss(uint64_t seed, int *kept, int *dropped, int *garbled) {
  std::mt19937_64 rng(seed);
  int counts[3] = {0, 0, 0};
  for (auto it = unsynced.rbegin(); it != unsynced.rend(); ++it) {
    const Unsynced &u = *it;
    const int fate = int(rng() % 3);
    ++counts[fate];
    if (fate == 0) continue;
    // Writes of descriptors closed since are reached again through the name.
    const int fd = u.fd >= 0 ? u.fd : ::open(u.name.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) continue;
    const bool done = fate == 1 ? putBack(fd, u) : garble(fd, u, rng);
    (void)done;  // a write that cannot be undone stays as it is
    if (fd != u.fd) ::close(fd);
  }
  unsynced.clear();
  if (kept) *kept = counts[0];
  if (dropped) *dropped = counts[1];
  if (garbled) *garbled = counts[2];
}
