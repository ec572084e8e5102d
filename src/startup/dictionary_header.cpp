// VSVCheckDictionaryHeader (see dictionary_header.h).
#include "startup/dictionary_header.h"

#include <cstdio>
#include <cstring>

#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "runtime/os/os_services.h"

// Reads the start of the database file and refuses it, with a message on standard error, unless
// its header fields have the expected values; VSVExitStatus turns a start-up result into a process
// exit status. The file is closed before any field is judged, so no later return has to release
// it.
int VSVCheckDictionaryHeader(const char *path, uint8_t key[VSV_KEY_SIZE + 1], VSVHeaderCheck check) {
  if (path && path[0] >= 1 && path[0] <= 16) ++path;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) {
    int code = OSErrnoToCode();
    std::fprintf(stderr,
                 "*** ERROR *** Unable to open file %s, RC=%d.\nCheck that your current directory or database path "
                 "is correct.\n",
                 path, code);
    return -1;
  }
  uint8_t header[VSV_HEADER_CHECKED];
  size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  // A file shorter than the checked part is refused here, so the field reads below stay within
  // bytes really read.
  if (got < sizeof header) {
    std::fprintf(stderr, "*** ERROR *** Unable to read file %s.\n", path);
    return -1;
  }
  int kind = header[DBH_KIND];
  bool whole = check == VSV_CHECK_FULL;
  if ((whole && (BYTGet16LE(header + DBH_OWNER) != -1 || (kind != 1 && kind != 2))) ||
      BYTGet16LE(header + DBH_BLOCK_SIZE) != DB_BLOCK_SIZE) {
    std::fprintf(stderr,
                 "*** ERROR *** This Database File (\"%s\") appears to be corrupt.\n              Use the ZUVIZE "
                 "utility to repair it.",
                 path);
    return -1;
  }
  if (header[DBH_VERSION] != 4) {
    std::fprintf(stderr,
                 "*** ERROR *** This Database was created with DBIO version %d of VAK.\n              Use the "
                 "appropriate conversion program before using\n              this version of VAK.\n",
                 int(int8_t(header[DBH_VERSION])));
    return -1;
  }
  // The key is copied only after every check has passed; on failure the caller's buffer is
  // untouched.
  std::memcpy(key, header + VSV_KEY_OFFSET, VSV_KEY_SIZE);
  key[VSV_KEY_SIZE] = 0;
  return 0;
}

int VSVExitStatus(int16_t result) {
  // For example, 8212 (hex 2014) exits with 20, while 8192 (hex 2000) has low bits 0 and exits
  // with 1.
  int status = result & 0xFF;
  return result != 0 && status == 0 ? 1 : status;
}
