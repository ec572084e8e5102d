// The work files of agents that ended without removing them (see work_files.h).
#include "vakdbagent/work_files.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "compiler/codefile/code_file.h"
#include "dictionary/directory/dir_table.h"
#include "interpreter/exec_start.h"
#include "runtime/os/os_services.h"
#include "runtime/io/server_log.h"

namespace {

bool digitsOnly(const std::string &s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether the process runs (or may run: it is not ours to signal).
bool processRuns(long pid) { return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH; }

// A sort file's base: the prefix, the file's number 0 to 3, then "xx" or
// the digits of the sort's number.
bool sortBase(const std::string &base) {
  const size_t at = sizeof kXSSortFilePrefix - 1;
  if (base.compare(0, at, kXSSortFilePrefix) != 0 || base.size() < at + 3) return false;
  if (base[at] < '0' || base[at] - '0' >= XS_SORT_FILES) return false;
  std::string number = base.substr(at + 1);
  return number == "xx" || digitsOnly(number);
}

}  // namespace

long VSVWorkFileOwner(const std::string &name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return -1;
  std::string base = name.substr(0, dot), rest = name.substr(dot + 1);
  bool pSuffix = base == kXSSetFileBase || sortBase(base);
  if (!pSuffix && base != kCGWorkFileBase && base != kDIRSessionFileBase) return -1;
  if (pSuffix) {
    if (rest.empty() || rest.back() != 'p') return -1;
    rest.pop_back();
  }
  return digitsOnly(rest) ? std::stol(rest) : -1;
}

int VSVRemoveDeadWorkFiles() {
  std::string folder = OSWorkPath();
  if (folder.empty()) folder = ".";
  DIR *d = ::opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  const long self = long(::getpid());
  while (dirent *e = ::readdir(d)) {
    long owner = VSVWorkFileOwner(e->d_name);
    if (owner <= 0 || owner == self || processRuns(owner)) continue;
    char path[1024];
    if (!OSWorkPathName(e->d_name, path, sizeof path) || ::unlink(path) != 0) continue;
    ++removed;
    NETLog(NET_LOG_INFO, NET_ARG_TEXT, "Work file %s of an ended process removed.\n", path);
  }
  ::closedir(d);
  return removed;
}
