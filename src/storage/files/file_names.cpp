// System names of database files and the path utilities of file naming.
#include "storage/files/file_names.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "storage/files/area_list.h"
#include "storage/files/dir_list.h"
#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/os/os_services.h"
#include "runtime/os/paths.h"

// Builds the system names of database files, and the work-folder names based on them, in the
// caller's buffer. ARDbFileName joins an optional flag byte, a path from the area table or the
// directory entry, and the numbered tail; the two work-folder functions extend its result in the
// same buffer. These names leave through putName, which writes a name whole or leaves the buffer
// empty, so a cut name is not mistaken for another file. The directory and area lists must have
// been read before names are built.
static int16_t putName(char *buffer, size_t size, const std::string &name) {
  if (name.size() + 1 > size) {
    ERRRaise(EC_NAME_TOO_LONG);
    if (size) buffer[0] = '\0';
    return EC_NAME_TOO_LONG;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return 0;
}

int16_t ARDbFileName(char *buffer, int n, int d, size_t size) {
  char digits[32];
  // These numbers ignore d and the area lists: 9995 gives "9995 " with its trailing space.
  if (n >= 9990 && n <= 9999) {
    std::snprintf(digits, sizeof digits, "%d ", n);
    return putName(buffer, size, digits);
  }
  // The name starts with flag byte 2, the not-shared bit that XFNameFlag strips: 42 gives that
  // byte and "vak0042 ".
  if (n >= 40 && n <= 49) {
    std::snprintf(digits, sizeof digits, "%cvak%04d ", 2, n);
    return putName(buffer, size, digits);
  }
  if (size) buffer[0] = '\0';
  // A d below 10000 is not looked up and means the database itself; so does an unlisted higher
  // one, unless n is 0.
  const DirListEntry *dir = d >= 10000 ? ARFindDir(d) : nullptr;
  bool mainFile = false;
  if (n == 0) {
    if (!dir) return EC_UNKNOWN_DIRECTORY;
    n = dir->mainFile;
    mainFile = true;
  }
  std::string name;
  const AreaTable *table = dir ? dir->areas : ARDatabaseAreas();
  int position;
  bool hasArea = table && ARFindArea(table, n, &position);
  bool flagByte = false;
  if (hasArea) {
    const AreaEntry &area = table->entries[size_t(position)];
    uint8_t flags = area.flags & 3;
    // A zero byte must not be added, as it would end the C string at its first character.
    if (flags) {
      name.push_back(char(flags));
      flagByte = true;
    }
    if (!area.path.empty() && area.path[0] == '"') {
      // A leading double quote names the current directory.
      std::string rest = area.path.substr(1);
      // Avoids a double slash: a path of "/data/ after the quote becomes "./data/", and so does
      // one of "data/.
      name += (!rest.empty() && (rest[0] == '/' || rest[0] == '\\')) ? "." : "./";
      name += rest;
    } else {
      name += area.path;
    }
  }
  if (dir) {
    // The other files of a listed directory are read only unless their area
    // entry gives a flag of its own.
    if (!mainFile && n != 99 && !flagByte) name.insert(name.begin(), char(AR_READ_ONLY));
    // An area path replaces the directory's path; the two are not joined.
    if (!hasArea && CNFNumber(OPT_VAKICG_DATASIZE) != 2) name += dir->path;
  }
  // Four digits are a minimum: 7 gives vak0007.
  std::snprintf(digits, sizeof digits, "vak%04d", n);
  name += digits;
  // XFOpen shares slots by exact name, so one separator style lets the same file match.
  for (char &c : name)
    if (c == '\\') c = '/';
  return putName(buffer, size, name);
}

int16_t ARWorkFolderName(char *buffer, int n, int d, size_t size) {
  int16_t rc = ARDbFileName(buffer, n, d, size);
  if (rc) return rc;
  // Built in a string of its own, because putName copies into the very buffer being read. A
  // leading flag byte is kept.
  std::string name = std::string(buffer) + ".ws";
  return putName(buffer, size, name);
}

void ARBaseName(const char *path, char *buffer, size_t size) {
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == ':' || *p == '\\') base = p + 1;
  if (size == 0) return;
  // A longer base name is cut silently here, unlike in putName; a path ending in a separator gives
  // an empty one.
  std::snprintf(buffer, size, "%s", base);
}

int16_t ARWorkFolderPath(char *buffer, int n, const char *name, int d, size_t size) {
  int16_t rc;
  if (d >= 10000 && ARFindDir(d))
    rc = ARDbFileName(buffer, 0, d, size);
  else
    rc = ARDbFileName(buffer, n, d, size);
  if (rc) return rc;
  if (name[0] == ')') ++name;
  // As long as name itself, so the base name cannot be cut; c_str() below drops the unused zero
  // bytes.
  std::string base(std::strlen(name) + 1, '\0');
  ARBaseName(name, base.data(), base.size());
  std::string result = std::string(buffer) + ".ws/" + base.c_str();
  return putName(buffer, size, result);
}

int ARAbsolutePath(const char *path, char *buffer, size_t size) {
  if (!path || !*path) return getcwd(buffer, size) != nullptr;
  struct stat st;
  // Search permission is tested because realpath alone would also accept a folder that cannot be
  // entered.
  if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode) || access(path, X_OK) != 0) return 0;
  char *resolved = realpath(path, nullptr);
  if (!resolved) return 0;
  size_t len = std::strlen(resolved);
  int ok = len + 1 <= size;
  if (ok) std::memcpy(buffer, resolved, len + 1);
  std::free(resolved);
  return ok;
}

int16_t ARMakeDir(const char *path) {
  if (mkdir(path, 0770) == 0) return 0;
  // Saved because stat may overwrite errno, and put back before OSErrnoToCode.
  int err = errno;
  struct stat st;
  if (err == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  errno = err;
  return OSErrnoToCode();
}

int ARChdirDbPath(const char *path) {
  if (!path || !*path) return 0;
  std::string dir = path;
  // One trailing separator goes; the root folder keeps its only one.
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  if (chdir(dir.c_str()) == 0) return 0;
  // Taken before the message is printed, since fprintf may change errno.
  int code = OSErrnoToCode();
  if (ARCurrentProgram() == AR_PROGRAM_INTERACTIVE)
    std::fprintf(stderr, "Unable to CHDIR to database path %s, RC = %d.\n", dir.c_str(), code);
  else
    std::fprintf(stderr, "VAK: Unable to CHDIR to database path %s, RC = %d.\n", dir.c_str(), code);
  return -1;
}
