// Operating-system services: time, file times, errno mapping, open modes,
// work-path names and the mathematical functions.
#include "runtime/os/os_services.h"

#include <unistd.h>

#include <sys/stat.h>
#include <sys/times.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/start/runtime_hooks.h"

// Wraps clock, file, stdio and mathematical calls for the runtime, mostly reporting failure
// through the result: -1, a short count, an error code or null. OSUnlinkFile passes its failure to
// OSErrnoToCode, which reads errno, so no other call may come between the two. OSWorkPathName
// builds on OSWorkPath, which looks the option up again at each call.
int64_t OSTime() { return int64_t(std::time(nullptr)); }

void OSTimes(int64_t pair[2]) {
  struct tms t;
  times(&t);
  pair[0] = int64_t(t.tms_utime);
  pair[1] = int64_t(t.tms_stime);
}

int64_t OSFileModTime(const char *path) {
  struct stat st;
  if (!path || stat(path, &st) != 0) return -1;
  return int64_t(st.st_mtime);
}

size_t OSWriteBytes(FILE *stream, const void *bytes, size_t n) { return std::fwrite(bytes, 1, n, stream); }
size_t OSReadBytes(FILE *stream, void *buffer, size_t n) { return std::fread(buffer, 1, n, stream); }
size_t OSReadBytesAt(FILE *stream, int64_t offset, void *buffer, size_t n) {
  size_t got = 0;
  auto *to = static_cast<uint8_t *>(buffer);
  while (got < n) {
    // pread goes to the descriptor with an offset of its own, past the stdio buffer; bytes written
    // to the stream but not yet flushed are not seen here.
    const ssize_t r = ::pread(::fileno(stream), to + got, n - got, off_t(offset) + off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  return got;
}

int16_t OSErrnoToCode() {
  int e = errno;
  // ENOENT lies within 1..34 too, so it must be tested before the range; EACCES (13), for example,
  // becomes 1513.
  if (e == ENOENT) return EC_NO_SUCH_FILE;
  if (e >= 1 && e <= 34) return int16_t(1500 + e);
  std::fprintf(stderr, "Open failed with unknown error code (%d).\n", e);
  return EC_OPEN_FAILED;
}

int16_t OSUnlinkFile(const char *path) { return unlink(path) == 0 ? 0 : OSErrnoToCode(); }

void OSFopenMode(int mode, char *out) {
  static const char *const modes[4] = {"r", "w", "r+", "a"};
  // Mode 0x82 becomes 2 and gives "r+"; a negative mode stays negative and gives "".
  int m = mode & ~0x80;
  std::strcpy(out, m >= 0 && m <= 3 ? modes[m] : "");
}

const char *OSWorkPath() {
  // The static string owns the returned text, so the pointer holds only until the next call
  // assigns it again; OSWorkPathName copies it at once.
  static std::string path;
  const char *value = CNFValue(OPT_WORK_PATH);
  path = value ? value : "";
  if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path.c_str();
}

char *OSWorkPathName(const char *name, char *buffer, size_t size) {
  std::string work = OSWorkPath();
  std::string result;
  if (work.empty()) {
    result = name;
  } else {
    result = work + "/" + name;
    // Converts the whole joined text, the work path included; without a work path the name keeps
    // its backslashes.
    for (char &c : result)
      if (c == '\\') c = '/';
  }
  if (buffer) {
    // The extra byte is the NUL: a result of 10 characters needs a size of 11.
    if (result.size() + 1 > size) return nullptr;
    std::memcpy(buffer, result.c_str(), result.size() + 1);
    return buffer;
  }
  char *p = static_cast<char *>(std::malloc(result.size() + 1));
  if (p) std::memcpy(p, result.c_str(), result.size() + 1);
  return p;
}

// Group-shared, never for others: what the files and folders of a database
// need, so that every user of the group can write them.
constexpr mode_t kCreationMask = 007;

void OSSetCreationMask() { ::umask(kCreationMask); }

bool OSShellCommandAllowed() { return RTHooks().shellCommandAllowed ? RTHooks().shellCommandAllowed() : true; }

int OSDefaultTerminal(char *field) {
  // The field is cleared first because the 8 characters are copied without a NUL; the other 12
  // bytes stay zero.
  std::memset(field, 0, 20);
  std::memcpy(field, "/dev/tty", 8);
  return 1;
}

double OSAtan2(double y, double x) { return std::atan2(y, x); }

double OSMathFunction(int code, double x) {
  switch (code) {
    case 154: return std::acos(x);
    case 155: return std::asin(x);
    case 156: return std::atan(x);
    case 157: return std::cos(x);
    case 158: return std::cosh(x);
    case 159: return std::exp(x);
    case 160: return std::log(x);
    case 161: return std::log10(x);
    case 162: return std::sin(x);
    case 163: return std::sinh(x);
    case 164: return std::sqrt(x);
    case 165: return std::tan(x);
    case 166: return std::tanh(x);
    default: return std::nan("");
  }
}
