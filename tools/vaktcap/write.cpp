// Writing a description file (see vaktcap.h): the record goes to a
// temporary file that is renamed into place, so a reader never sees a
// part of it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vaktcap.h"

bool VTCWrite(const std::string &directory, const char *name, const TerminalDescription &d, std::string *why) {
  std::string path = directory + "/" + name + ".vtcap";
  std::string part = path + ".part";
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < sizeof d.bytes) {
    ssize_t n = write(fd, d.bytes + done, sizeof d.bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && rename(part.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    *why = path + ": " + std::strerror(errno);
    unlink(part.c_str());
  }
  return ok;
}
