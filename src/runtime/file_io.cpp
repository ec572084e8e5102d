// The file I/O seam: the calls, the names of the open descriptors (for the
// faults to match) and the armed fault.
#include "file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

// An empty entry stands for a descriptor that is closed or was not opened through FIOOpen.
std::vector<std::string> names;  // by descriptor
const std::string kNoName;

// seen counts the calls that match the fault's kind and name, given those of them that were made
// to fail.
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
  // With nth 3 the first two matching calls go through and the third fails; the fourth and later
  // ones fail only when after is set.
  if (armed.seen < armed.fault.nth || (armed.seen > armed.fault.nth && !armed.fault.after)) return false;
  ++armed.given;
  errno = armed.fault.error;
  return true;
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
  // The system may hand out the same number again, so the old name must not stay with it.
  if (fd >= 0 && size_t(fd) < names.size()) names[size_t(fd)].clear();
  return ::close(fd);
}

ssize_t FIOReadAt(int fd, void *buffer, size_t n, int64_t offset) {
  // The fault is tested once per call, before any byte moves, and not for each pread.
  if (fails(FIOCall::Read, FIONameOf(fd))) return -1;
  auto *p = static_cast<uint8_t *>(buffer);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pread(fd, p + done, n - done, off_t(offset + int64_t(done)));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    // End of file is no error: the caller gets the shorter count and must compare it with n.
    if (k == 0) break;
    done += size_t(k);
  }
  return ssize_t(done);
}

bool FIOWriteAt(int fd, const void *data, size_t n, int64_t offset) {
  if (fails(FIOCall::Write, FIONameOf(fd))) return false;
  const auto *p = static_cast<const uint8_t *>(data);
  size_t done = 0;
  while (done < n) {
    ssize_t k = ::pwrite(fd, p + done, n - done, off_t(offset + int64_t(done)));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return false;
    // Without progress the loop would never end, so a write of zero bytes becomes an EIO failure.
    if (k == 0) {
      errno = EIO;
      return false;
    }
    done += size_t(k);
  }
  return true;
}

// Writes at the descriptor's own file offset, unlike FIOWriteAt; after a failure part of the data
// may already be written.
bool FIOWrite(int fd, const void *data, size_t n) {
  if (fails(FIOCall::Write, FIONameOf(fd))) return false;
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
    // fdatasync leaves out metadata that is not needed to read the data back, such as the
    // modification time.
    rc = metadata ? ::fsync(fd) : ::fdatasync(fd);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

void FIOSetFault(const FIOFault *fault) {
  // Arming and disarming both start from zeroed counters, so FIOFaultsGiven must be read before
  // the next call here.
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
