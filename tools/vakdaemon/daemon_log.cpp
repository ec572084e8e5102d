// The stand-in daemon's log (see daemon_log.h).
#include "daemon_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

// Formats printf-style events into stamped lines and writes them to one process-wide descriptor,
// which stays standard error until a log file has been opened.
static int logFd = 2;

bool DMNOpenLog(const char *path) {
  if (!path) return true;
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return false;
  logFd = fd;
  return true;
}

int DMNLogFd() { return logFd; }

void DMNLog(const char *format, ...) {
  // A longer message is cut to 1023 bytes; the newline is added afterwards, so a cut message still
  // ends its line.
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " vakdaemon[" + std::to_string(::getpid()) + "] " + text + "\n";
  const char *p = line.data();
  size_t left = line.size();
  // A write may take only part of the line, so the loop continues with the rest.
  while (left > 0) {
    ssize_t n = ::write(logFd, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
}
