// The compile area and the user files of the compiled-procedure store:
// names, the servcomp folder, locks, opening and closing (see
// procedure_store.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/os/file_io.h"
#include "storage/files/file_slots.h"
#include "runtime/os/os_services.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "runtime/io/server_log.h"
#include "runtime/memory/stmt_context.h"
#include "vakdbagent/store_internal.h"
#include "runtime/os/string_utils.h"
#include "dictionary/users/user_login.h"

namespace {

constexpr const char *kFolder = "servcomp";
constexpr mode_t kFolderMode = 0770, kFileMode = 0660;
constexpr int kOpenRead = 0, kOpenUpdate = 2;
constexpr uint8_t kGroupAll = 0;  // the group whose sessions open any area

std::vector<uint8_t> prefix;

bool sameName(const PSUserFile &f, const uint8_t *name, int32_t n) {
  return f.open && f.name.size() == size_t(n) && std::memcmp(f.name.data(), name, size_t(n)) == 0;
}

// A session of a group other than 0 opens only its own user's area.
bool mayOpen(const uint8_t *name, int32_t n) {
  if (TRCurrentContext()->group == kGroupAll) return true;
  const char *user = OBJSessionUser().name;
  return user[0] != 0 && UTCompareNoCase(user, int(std::strlen(user)), reinterpret_cast<const char *>(name), n) == 1;
}

// servcomp, made when missing; an existing folder keeps its mode.
int16_t makeFolder() {
  if (mkdir(kFolder, kFolderMode) != 0) {
    struct stat st;
    if (errno == EEXIST && stat(kFolder, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    int16_t rc = OSErrnoToCode();
    NETLogErrno("Unable to create user directory. Errno=%d");
    return rc;
  }
  if (chmod(kFolder, kFolderMode) != 0) {
    int16_t rc = OSErrnoToCode();
    NETLogErrno("Unable to modify user directory attributes. Errno=%d");
    return rc;
  }
  return 0;
}

// An open-file lock over the whole file, not waiting: it stays with this
// descriptor, whatever other descriptors of the file are opened and closed.
int16_t lockFile(int fd, short type, const std::string &path) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  int16_t rc = errno == EAGAIN || errno == EACCES ? int16_t(PS_ERR_AREA_IN_USE) : OSErrnoToCode();
  ERRPushText(ERR_SLOT_SUBJECT, path.c_str() + 1);
  return rc;
}

// Raises a code and hands it back.
int16_t raised(int16_t rc) {
  ERRRaise(rc);
  return rc;
}

// The highest procedure number of an existing file (0 when it has none).
int16_t highestNumber(const std::string &path, int32_t *highest) {
  int32_t number = INT32_MAX;
  BTHandle index;
  int16_t rc = BTOpen(path.c_str(), PS_INDEX, PSNumberKey(&number), kOpenRead, &index);
  // A file whose index was never made (its creation broke off) holds no
  // procedure.
  if (rc == EC_NO_SUCH_INDEX) return 0;
  if (rc) return rc;
  BTKey key;
  key.value = PSNumberKey(&number);
  BTCursor cursor;
  rc = BTFind(&index, key, VAL_OP_LESS_EQUAL, nullptr, &cursor);
  if (rc == 0 && cursor.entry.value.data) std::memcpy(highest, cursor.entry.value.data, sizeof *highest);
  if (rc == EC_NO_INDEX_ENTRY) rc = 0;
  int16_t closed = BTClose(&index);
  return rc ? rc : closed;
}

// Opens sub-file 0 and index 20 of the file at path.
int16_t openParts(PSUserFile &f, int mode) {
  int32_t number = 0;
  int16_t rc = EIOOpen(f.path.c_str(), 0, mode, &f.records);
  if (rc) return rc;
  rc = BTOpen(f.path.c_str(), PS_INDEX, PSNumberKey(&number), mode, &f.index);
  if (rc) EIOClose(&f.records);
  return rc;
}

// Takes the file of the name with its lock (created when missing for an
// area); the lock's descriptor, or -1 with *rc set.
int lockedDescriptor(const std::string &path, bool area, int16_t *rc) {
  const char *system = path.c_str() + 1;
  int fd = area ? FIOOpen(system, O_RDWR | O_CREAT, kFileMode) : FIOOpen(system, O_RDONLY);
  if (fd < 0) {
    *rc = OSErrnoToCode();
    ERRPushText(ERR_SLOT_SUBJECT, system);
    return -1;
  }
  *rc = lockFile(fd, area ? F_WRLCK : F_RDLCK, path);
  if (*rc) {
    FIOClose(fd);
    return -1;
  }
  return fd;
}

// Creates the area's file afresh over the locked descriptor; *highest
// gets the highest number of the file it replaces.
int16_t createAreaFile(PSUserFile &f, int32_t *highest) {
  struct stat st;
  int16_t rc = fstat(f.lockFd, &st) == 0 ? int16_t(0) : OSErrnoToCode();
  if (rc == 0 && st.st_size > 0) rc = highestNumber(f.path, highest);
  if (rc == 0) rc = XFCreate(f.path.c_str());
  if (rc == 0 && fchmod(f.lockFd, kFileMode) != 0) rc = OSErrnoToCode();
  if (rc == 0) rc = BTCreate(f.path.c_str(), PS_INDEX);
  return rc;
}

}  // namespace

PSUserFile &PSArea() {
  static PSUserFile area;
  return area;
}

PSUserFile &PSRunFile() {
  static PSUserFile run;
  return run;
}

std::string PSPath(const uint8_t *name, int32_t n) {
  std::string path(1, char(XF_NAME_NOT_SHARED));
  path += kFolder;
  path += '/';
  path.append(reinterpret_cast<const char *>(name), size_t(n));
  return path;
}

ValueDescriptor PSNumberKey(int32_t *number) {
  return ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, PS_NUMBER_SIZE, reinterpret_cast<uint8_t *>(number)};
}

int16_t PSCloseFile(PSUserFile &f) {
  if (!f.open && f.lockFd < 0) return 0;
  int16_t rc = 0;
  if (f.open) {
    rc = BTClose(&f.index);
    int16_t closed = EIOClose(&f.records);
    if (rc == 0) rc = closed;
  }
  // Written through and dropped from the cache before the lock goes: the
  // next session to take the file reads what this one wrote, and this one
  // never reads blocks of a file another session has since replaced.
  int16_t dropped = XFCloseByName(f.path.c_str());
  if (rc == 0) rc = dropped;
  if (f.lockFd >= 0) FIOClose(f.lockFd);
  f = PSUserFile{};
  return rc;
}

int16_t VSVCheckUserName(const uint8_t *name, int32_t n) {
  if (name == nullptr || n <= 0 || n > PS_NAME_MAX) return kVSVBadRequest;
  if ((n == 1 && name[0] == '.') || (n == 2 && name[0] == '.' && name[1] == '.')) return kVSVBadRequest;
  for (int32_t i = 0; i < n; ++i)
    if (name[i] == '/' || name[i] == 0) return kVSVBadRequest;
  return 0;
}

int16_t VSVOpenCompileArea(const uint8_t *name, int32_t n) {
  VSVRequestState().procedureCounter = 0;
  VSVCloseCompileArea();
  if (VSVCheckUserName(name, n) != 0) return kVSVBadRequest;
  if (!mayOpen(name, n)) return raised(EC_NOT_OWNER);
  int16_t rc = makeFolder();
  if (rc) return raised(rc);
  PSUserFile &f = PSArea();
  f.path = PSPath(name, n);
  f.name.assign(reinterpret_cast<const char *>(name), size_t(n));
  f.lockFd = lockedDescriptor(f.path, true, &rc);
  int32_t highest = 0;
  if (rc == 0) rc = createAreaFile(f, &highest);
  if (rc == 0) rc = openParts(f, kOpenUpdate);
  if (rc) {
    PSCloseFile(f);
    return raised(rc);
  }
  f.open = true;
  VSVSetHandlePrefix(name, n);
  VSVRequestState().procedureCounter = highest;
  return 0;
}

void VSVCloseCompileArea() {
  PSCloseFile(PSArea());
  VSVFreeHandlePrefix();
}

bool VSVCompileAreaOpen() { return PSArea().open; }

int16_t VSVOpenUserFile(const uint8_t *name, int32_t n) {
  PSCloseFile(PSRunFile());
  if (VSVCheckUserName(name, n) != 0) return kVSVBadRequest;
  if (sameName(PSArea(), name, n)) return 0;
  PSUserFile &f = PSRunFile();
  f.path = PSPath(name, n);
  f.name.assign(reinterpret_cast<const char *>(name), size_t(n));
  int16_t rc = 0;
  f.lockFd = lockedDescriptor(f.path, false, &rc);
  if (rc == 0) rc = openParts(f, kOpenRead);
  if (rc) {
    PSCloseFile(f);
    return rc;
  }
  f.open = true;
  return 0;
}

int16_t VSVCloseUserFile() { return PSCloseFile(PSRunFile()); }

const std::vector<uint8_t> &VSVHandlePrefix() { return prefix; }

void VSVSetHandlePrefix(const uint8_t *userName, int32_t n) {
  prefix.assign(userName, userName + (n > 0 ? n : 0));
  prefix.resize(prefix.size() + PS_NUMBER_SIZE, 0);
}

void VSVFreeHandlePrefix() { std::vector<uint8_t>().swap(prefix); }
