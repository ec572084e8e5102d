// The counted system-call entry points. Reads and writes of descriptors 0
// to 2 (the program's own output) are never counted.
#include "syscount.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>

namespace {

// Stands in for the C library's entry points for file reads, writes, syncs and fcntl: each adds to
// a shared counter while counting is on, then makes the system call. SCStart clears the counters
// and SCStop returns them. A call is counted before it is made, so one that fails counts as well.
bool counting = false;
SysCounts counts;

inline void count(int64_t &counter, int fd) {
  if (counting && fd > 2) ++counter;
}

// Other fcntl commands, such as those for descriptor flags, pass through uncounted.
bool isLock(int cmd) {
  switch (cmd) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
#ifdef F_OFD_SETLK
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
#endif
      return true;
    default:
      return false;
  }
}

int fcntlCall(int fd, int cmd, va_list ap) {
  // Every argument of fcntl is an int or a pointer: passed on as a word.
  const unsigned long arg = va_arg(ap, unsigned long);
  if (isLock(cmd)) count(counts.locks, fd);
  return int(syscall(SYS_fcntl, fd, cmd, arg));
}

}  // namespace

void SCStart() {
  // Cleared before counting goes on, so nothing is left from the last run.
  counts = SysCounts{};
  counting = true;
}

SysCounts SCStop() {
  counting = false;
  return counts;
}

extern "C" {

ssize_t read(int fd, void *buf, size_t n) {
  count(counts.reads, fd);
  // Calling read here would only come back to this function. On failure syscall returns -1 and
  // sets errno, as callers of read expect.
  return syscall(SYS_read, fd, buf, n);
}
ssize_t write(int fd, const void *buf, size_t n) {
  count(counts.writes, fd);
  return syscall(SYS_write, fd, buf, n);
}
ssize_t pread(int fd, void *buf, size_t n, off_t at) {
  count(counts.reads, fd);
  return syscall(SYS_pread64, fd, buf, n, at);
}
// Forwards without counting, as pread counts the call itself.
ssize_t pread64(int fd, void *buf, size_t n, off_t at) { return pread(fd, buf, n, at); }
ssize_t pwrite(int fd, const void *buf, size_t n, off_t at) {
  count(counts.writes, fd);
  return syscall(SYS_pwrite64, fd, buf, n, at);
}
ssize_t pwrite64(int fd, const void *buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }
ssize_t readv(int fd, const struct iovec *v, int n) {
  count(counts.reads, fd);
  return syscall(SYS_readv, fd, v, n);
}
ssize_t writev(int fd, const struct iovec *v, int n) {
  count(counts.writes, fd);
  return syscall(SYS_writev, fd, v, n);
}
ssize_t pwritev(int fd, const struct iovec *v, int n, off_t at) {
  count(counts.writes, fd);
  // The kernel takes the offset as a low and a high word; with a 64-bit long the low one holds it
  // all.
  return syscall(SYS_pwritev, fd, v, n, long(at), 0L);
}
ssize_t pwritev64(int fd, const struct iovec *v, int n, off_t at) { return pwritev(fd, v, n, at); }
int fsync(int fd) {
  count(counts.syncs, fd);
  return int(syscall(SYS_fsync, fd));
}
int fdatasync(int fd) {
  count(counts.syncs, fd);
  return int(syscall(SYS_fdatasync, fd));
}
int msync(void *at, size_t n, int flags) {
  // There is no descriptor to test, so only the switch decides.
  if (counting) ++counts.syncs;
  return int(syscall(SYS_msync, at, n, flags));
}
int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  // Variable arguments can be handed on only as a va_list, hence the helper shared with fcntl64.
  int rc = fcntlCall(fd, cmd, ap);
  va_end(ap);
  return rc;
}
int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  int rc = fcntlCall(fd, cmd, ap);
  va_end(ap);
  return rc;
}

}  // extern "C"
