// The in-use check and the removal of the old multi-user files (see
// init_reinit.h).
#include "vakinit/init_reinit.h"

#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

bool INIDirectoryInUse() {
  int fd = open("vaklock.vak", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file, however far it is locked
  bool inUse = fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return inUse;
}

namespace {

void removeRegular(const char *path) {
  struct stat st {};
  if (lstat(path, &st) == 0 && S_ISREG(st.st_mode)) unlink(path);
}

void removeMatching(const char *pattern) {
  glob_t found{};
  if (glob(pattern, 0, nullptr, &found) == 0)
    for (size_t i = 0; i < found.gl_pathc; ++i) removeRegular(found.gl_pathv[i]);
  globfree(&found);
}

}  // namespace

void INIRemoveMultiUserFiles() {
  removeRegular("translog.vak");
  removeRegular("sequence.vak");
  removeMatching("vaktrans.*");
  removeMatching("vaklock.*");
}
