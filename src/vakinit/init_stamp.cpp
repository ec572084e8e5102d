// The key stamp (see init_stamp.h).
#include "vakinit/init_stamp.h"

#include <cstring>

#include "storage/files/buffer_cache.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "vakinit/init_state.h"

int16_t INIStampKey(int n) {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, n, 1);
  if (rc != 0) return rc;
  // The copy has just replaced the file: no block cached from before may be
  // written over it.
  XFCloseByName(name);
  XFILE *file = XFOpen(name, XF_READ_WRITE, &rc, 1, 0);
  BIOBuffer *header = nullptr;
  if (file) header = BIORead(file, 0, BIO_PIN, &rc);
  if (header) {
    std::memcpy(header->data + DBH_KEY_FIELD, INI().key, DB_KEY_FIELD_SIZE);
    BIOMarkDirty(header);
    rc = XFClose(file);
    file = nullptr;
    if (rc == 0) return 0;
  }
  if (file) XFClose(file);
  if (rc == 0) rc = 1025;
  ERRPushText(5, name);
  ERRRaise(rc);
  INI().shownCode = rc;
  return rc;
}
