// Resolving and checking the names of file transfers (see transfer_paths.h).
#include "vakdbagent/transfer_paths.h"

#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "storage/files/dir_list.h"
#include "runtime/os/os_services.h"
#include "runtime/os/paths.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/os/string_utils.h"

namespace {

// Names the system keeps in its folders, compared without regard to case
// (shell patterns).
const char *const kSystemNames[] = {
    "vak[0-9][0-9][0-9][0-9]", "config.*",  "areas.vak",  "dirs.vak",    "sequence.vak", "translog.vak",
    "vakbilog.vak",            "vusertrc.vak", "vaktrans.*", "vaklock.*", "vlocktrc.*",   "zivaroro.cfg",
    "mapdate.cfg",             "vak.inz",   "vaksett*",   "vakcomp*",    "vaksetd*",     "vakst[0-3]*",
    "*.ws",                    "servcomp",
    // The agent's own traces and statistics.
    "errors.trc", "xxx.trc", "vakstats", "vaksvlog.vak",
};

// Files the agent loads as code or configuration wherever they are found
// (the JDBC module, dialect files, the alias file, the session's profile
// programs): never uploaded.
const char *const kLoadedNames[] = {"tarvosk.jar", "*.sql", "vakalias.vak", "servprof", "servbye"};

template <size_t N>
bool matchesAny(const char *const (&patterns)[N], const std::string &name) {
  for (const char *pattern : patterns)
    if (fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0) return true;
  return false;
}

// Whether a component of the relative path matches one of the patterns.
template <size_t N>
bool anyComponent(const char *const (&patterns)[N], const std::string &relative) {
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (end > start && matchesAny(patterns, relative.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

std::string realFolder(const std::string &path) {
  char resolved[PATH_MAX];
  if (!realpath(path.empty() ? "." : path.c_str(), resolved)) return "";
  return resolved;
}

// The folder part of a path ("." without one).
std::string parentOf(const std::string &path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string::npos) return ".";
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

const char *envOrDot(const char *variable) {
  const char *v = std::getenv(variable);
  return v && *v ? v : ".";
}

}  // namespace

bool VSVIsSystemFile(const std::string &relative) { return anyComponent(kSystemNames, relative); }

bool VSVIsLoadedFile(const std::string &relative) { return anyComponent(kLoadedNames, relative); }

TransferVerdict VSVCheckParent(const std::string &path, const std::string &folder) {
  if (folder.empty()) return TP_REFUSED;
  std::string parent = realFolder(parentOf(path));
  if (parent.empty()) return TP_NOT_FOUND;
  if (parent == folder) return TP_OK;
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return parent.compare(0, prefix.size(), prefix) == 0 ? TP_OK : TP_REFUSED;
}

TransferVerdict VSVResolveTransferName(const uint8_t *bytes, int16_t length, int16_t d, TransferName *out) {
  if (length < 0) return TP_REFUSED;
  size_t n = 0;
  while (n < size_t(length) && bytes[n] != 0) ++n;
  for (size_t i = n; i < size_t(length); ++i)
    if (bytes[i] != 0) return TP_REFUSED;  // text after a NUL: not one name
  std::string name(reinterpret_cast<const char *>(bytes), n);
  for (char &c : name)
    if (c == '\\') c = '/';

  // The folder the name is resolved into, and the client's part below it.
  std::string folder, rest;
  const char prefix = name.empty() ? 0 : name[0];
  switch (prefix) {
    case '#':
      // The installation home holds every database's messages, defaults
      // and templates.
      return TP_REFUSED;
    case '"':
    case ')':
    case '^':
    case '~':
      rest = name.substr(1);
      if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      folder = prefix == '"' ? "." : prefix == ')' ? (OSWorkPath()[0] ? OSWorkPath() : ".")
               : prefix == '^' ? envOrDot("IMAGEPATH") : envOrDot("CLIPPATH");
      break;
    default: {
      rest = name;
      // The built-in directories (and any other written with '#') lie in
      // the installation home, which every database shares.
      const DirListEntry *entry = d >= 2 ? ARFindDir(d) : nullptr;
      if (entry && entry->inHome) return TP_REFUSED;
      const char *dir = (d >= 2 && RTHooks().dirPath) ? RTHooks().dirPath(d) : nullptr;
      folder = dir && *dir ? dir : ".";
      break;
    }
  }
  if (!rest.empty() && rest[0] == '/') return TP_REFUSED;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (rest.compare(start, end - start, "..") == 0 && end - start == 2) return TP_REFUSED;
    start = end + 1;
  }
  if (VSVIsSystemFile(rest)) return TP_REFUSED;

  char buffer[1024];
  ARExpandPath(name.c_str(), d, buffer, sizeof buffer);
  std::string path = buffer;
  // A name too long for the expansion leaves the base path alone: that is
  // not the file the client named.
  if (path.size() < rest.size() || path.compare(path.size() - rest.size(), rest.size(), rest) != 0)
    return TP_NOT_FOUND;
  if (path.empty()) path = ".";
  out->folder = realFolder(folder);
  if (out->folder.empty()) return TP_NOT_FOUND;
  out->path = path;
  out->rest = rest;
  return TP_OK;
}
