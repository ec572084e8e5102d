// Opening, closing and creating B-tree indexes, the temporary work files
// with their indexes, key lengths and the page-usage setting.
#include <new>

#include "storage/btree/btree.h"
#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "storage/files/db_header.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/multiuser/mu_trace.h"
#include "runtime/start/options.h"
#include "storage/records/record_store.h"

// Connects a handle to an index and builds new indexes. BTOpen turns the caller's key into the
// index's own key descriptor, finds the root block in the file's header block and fills the
// handle; BTClose gives the file and key buffer back. BTCreate writes an empty root node and
// enters it in the header, and BTCreateWorkFile repeats that for a run of index numbers. The page
// usage kept here decides which key lengths are accepted, so it must be set before indexes are
// opened or created.
static int pageUsage = 100;

void BTSetPageUsage() {
  int u = CNFIndexPageUsage();
  // Held within 30 to 100: a setting of 10 becomes 30.
  pageUsage = u < 30 ? 30 : u > 100 ? 100 : u;
}

int BTPageUsage() { return pageUsage; }

// At usage 30 the room test has 304 bytes, so two entries allow keys up to 138 bytes: 2 * 150 + 4
// = 304.
int16_t BTCheckKeyLength(int length) {
  if (length < 1 || length > BT_MAX_KEY) return EC_BAD_KEY_LENGTH;
  // A node must hold two entries, or a split could not make room.
  if (!BTNHasRoom(2, length, pageUsage)) return EC_BAD_KEY_LENGTH;
  return 0;
}

int BTKeyLength(uint8_t type, int declaredLength) {
  // The flag bits do not affect the length, so they are masked off before the type is compared.
  const uint8_t base = type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT);
  if (base == VAL_CHAR || base == VAL_NUMTEXT) return declaredLength;
  const int bytes = VALFixedNumberBytes(base);
  return bytes ? bytes : -1;
}

// The index's key descriptor and length for a caller's key; 2508 when it cannot be a key.
static int16_t keyOf(const ValueDescriptor &key, ValueDescriptor *indexKey, int *length) {
  const int n = BTKeyLength(key.type, key.length);
  if (n < 0) {
    ERRPushInt16(ERR_SLOT_NUMBER, int16_t(key.length));
    return EC_BAD_KEY_LENGTH;
  }
  if (int16_t rc = BTCheckKeyLength(n)) {
    ERRPushInt16(ERR_SLOT_NUMBER, int16_t(n));
    return rc;
  }
  *indexKey = key;
  indexKey->type = uint8_t(key.type & ~VAL_COUNTED_BIT);
  indexKey->state = VAL_STATE_VALUE;
  indexKey->length = int16_t(n);
  // The descriptor gives only the form of a key; btEntryValue supplies the data pointer for each
  // entry.
  indexKey->data = nullptr;
  *length = n;
  return 0;
}

int16_t BTOpen(const char *name, int index, const ValueDescriptor &key, int mode, BTHandle *handle) {
  MUTraceOperation(MU_OP_BTOPEN);
  // Cleared before the first check, so BTClose after a failed open finds no file and returns 0.
  handle->file = nullptr;
  handle->keyBuffer.clear();
  if (index < DB_RECORD_SUBFILES || index >= DB_SUBFILES) return EC_BAD_INDEX_NUMBER;
  ValueDescriptor indexKey{};
  int length = 0;
  if (int16_t rc = keyOf(key, &indexKey, &length)) return rc;
  int16_t err = 0;
  XFILE *file = MUOpenFile(name, mode, &err);
  if (!file) {
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return err ? err : 1007;
  }
  BlockHandle *hd = MUReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!hd) {
    XFClose(file);
    return err;
  }
  const int32_t root = DBHFirstBlock(hd->data, index);
  if (root == -1) {
    XFClose(file);
    ERRPushInt16(ERR_SLOT_NUMBER, int16_t(index));
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return EC_NO_SUCH_INDEX;
  }
  try {
    // Allocated before the handle receives the file, so running out of memory leaves the handle
    // closed.
    handle->keyBuffer.assign(size_t(length), 0);
  } catch (const std::bad_alloc &) {
    XFClose(file);
    return EC_NO_KEY_MEMORY;
  }
  handle->file = file;
  handle->index = int16_t(index);
  handle->root = root;
  handle->key = indexKey;
  handle->keyLength = int16_t(length);
  return 0;
}

int16_t BTClose(BTHandle *handle) {
  handle->keyBuffer.clear();
  handle->keyBuffer.shrink_to_fit();
  if (!handle->file) return 0;
  int16_t rc = XFClose(handle->file);
  handle->file = nullptr;
  return rc;
}

int16_t BTCreate(const char *name, int index, const ValueDescriptor *key) {
  if (index < DB_RECORD_SUBFILES || index >= DB_SUBFILES) return EC_BAD_INDEX_NUMBER;
  // The key is only checked here. Its type and length are not stored in the root node, so BTOpen
  // has to be given them again.
  if (key) {
    ValueDescriptor indexKey{};
    int length = 0;
    if (int16_t rc = keyOf(*key, &indexKey, &length)) return rc;
  }
  int16_t err = 0;
  XFILE *file = MUOpenFile(name, XF_READ_WRITE, &err);
  if (!file) {
    ERRPushText(ERR_SLOT_SUBJECT, name);
    return err ? err : 1007;
  }
  if ((err = EIODropIndex(file, index))) {
    XFClose(file);
    return err;
  }
  BlockHandle *root = MUNewBlock(file, &err, 1);
  if (!root) {
    XFClose(file);
    return err ? err : int16_t(EC_NO_FREE_BUFFER);
  }
  // With child 0 at -1, a search of the new index ends in the root at position 0.
  BTNInit(root->data, int16_t(index), -1);
  BlockHandle *hd = MUReadBlock(file, 0, BIO_PIN, MU_ACCESS_UPDATE, &err);
  if (!hd) {
    // The header does not name the new root yet, so the block is given back here.
    MUFreeBlock(root);
    XFClose(file);
    return err;
  }
  DBHSetFirstBlock(hd->data, index, root->block);
  BIOMarkDirty(hd->buffer);
  BIOMarkDirty(root->buffer);
  return XFClose(file);
}

int16_t BTCreateWorkFile(int fileNumber, int highestIndex) {
  char name[AR_NAME_SIZE];
  // The order matters: name[0] is looked at only after ARDbFileName has succeeded.
  if (fileNumber < 40 || fileNumber > 49 || ARDbFileName(name, fileNumber, 0) != 0 || name[0] != 2) {
    ERRPushInt16(ERR_SLOT_NUMBER, int16_t(fileNumber));
    ERRRaise(EC_NOT_WORK_FILE);
    return EC_NOT_WORK_FILE;
  }
  int16_t rc = XFCreate(name);
  if (rc) return rc;
  // Stops at the first failure; the file and the indexes made before it stay.
  for (int n = DB_RECORD_SUBFILES; n <= highestIndex; ++n)
    if ((rc = BTCreate(name, n))) return rc;
  return 0;
}
