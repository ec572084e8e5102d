// An empty template database file (see template_file.h).
#include "template_file.h"

#include "storage/btree/btree.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "storage/files/file_slots.h"

// The first error sticks in rc and skips the steps after it, while the close at the end still
// runs. With cryptFlag 0 the header is left as XFCreate wrote it.
int16_t MKTWriteEmptyDatabaseFile(const std::string &initDir, const char *name, std::initializer_list<int> indexes,
                                  int cryptFlag) {
  const std::string path = initDir + "/" + name;
  XFCloseByName(path.c_str());
  int16_t rc = XFCreate(path.c_str());
  for (int index : indexes)
    if (rc == 0) rc = BTCreate(path.c_str(), index);
  if (rc == 0 && cryptFlag) {
    XFILE *file = XFOpen(path.c_str(), XF_READ_WRITE, &rc, 1, 0);
    // The flag lives in block 0, so that block is pinned while it is changed and then marked dirty
    // to be written back.
    BIOBuffer *header = file ? BIORead(file, 0, BIO_PIN, &rc) : nullptr;
    if (header) {
      BYTPut16LE(header->data + DBH_CRYPT_FLAG, uint16_t(cryptFlag));
      BIOMarkDirty(header);
    }
    if (file) {
      int16_t closed = XFClose(file);
      if (rc == 0) rc = closed;
    }
  }
  int16_t closed = XFCloseByName(path.c_str());
  // A close error is reported only when nothing failed earlier.
  return rc != 0 ? rc : closed;
}
