// Writing a directory's header and the dictionary's system record, and
// re-reading the system record from disk.
#include "storage/files/buffer_cache.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"

namespace {

// Saves a directory's cached header to its file and flushes it, and reloads the root's header from
// disk. DIRWriteHeader also saves the root after another directory, because the root header
// doubles as the system record. DIRReadSystemRecord replaces the root's cached header, so changes
// not yet written there are lost.
int16_t writeHeader(DirEntry *e) {
  if (int16_t rc = DIRCheckWritable(e)) return rc;
  uint8_t image[DD_HEADER_SIZE];
  DIRPutHeader(image, e->header);
  int16_t rc = EIOUpdate(&e->headerFile, e->headerAddress, image, DD_HEADER_SIZE);
  if (rc == 0 && e->headerFile.pfcb) rc = XFFlush(e->headerFile.pfcb);
  return rc;
}

}  // namespace

int16_t DIRWriteHeader(DictObject *object) {
  DirTable &t = DIRTable();
  DirEntry *e = DIREntryOf(object);
  if (!e) return EC_DIRECTORY_NOT_OPEN;
  // The session directory's header is not written, and this counts as success.
  if (DIRPlaceOf(e) == t.order[DD_SESSION_ENTRY]) return 0;
  int16_t rc = writeHeader(e);
  DirEntry *root = DIRRootEntry();
  if (rc == 0 && root && root != e) rc = writeHeader(root);
  return rc;
}

int16_t DIRReadSystemRecord() {
  DirEntry *root = DIRRootEntry();
  if (!root) return EC_DIRECTORY_NOT_OPEN;
  uint8_t image[DD_HEADER_SIZE] = {};
  int length = DD_HEADER_SIZE;
  BIOSetReread(true);
  int16_t rc = EIORead(&root->headerFile, root->headerAddress, image, &length);
  // Switched off before the result is tested, so a failed read can't leave rereading on.
  BIOSetReread(false);
  if (rc) return rc;
  root->header = DIRGetHeader(image, length);
  return 0;
}
