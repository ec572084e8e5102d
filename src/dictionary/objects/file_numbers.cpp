// The counters of the system record, the list of used user database file
// numbers (an id list in the descriptor of the root directory's object
// "VAK") and the creation of a new object's database file.
#include <sys/stat.h>

#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"

enum : int { FIRST_USER_FILE = 100, LAST_USER_FILE = 9999 };

uint16_t DDNextNameNumber() {
  DirEntry *root = DIRRootEntry();
  if (!root) return 0;
  return root->header.nameCounter++;
}

void DDResetNameNumber() {
  if (DirEntry *root = DIRRootEntry()) root->header.nameCounter = 101;
}

namespace {

// The next number of the system record's counter, moving it on.
int fromCounter(DirHeader &h) {
  DirTable &t = DIRTable();
  int candidate = h.nextFileNumber;
  if (candidate > LAST_USER_FILE || candidate < FIRST_USER_FILE) {
    // Ascending allocation starts again at the low end, descending at the high end.
    candidate = t.allocationDirection < 0 && candidate < FIRST_USER_FILE ? LAST_USER_FILE : FIRST_USER_FILE;
  }
  h.nextFileNumber = int16_t(candidate + t.allocationDirection);
  return candidate;
}

void release(DescriptorSlot *slot) { slot->flags = uint8_t(slot->flags & ~DD_SLOT_FOR_UPDATE); }

// Closes the database file of that number in the directory, when open.
int16_t closeFile(int number, int directoryNumber) {
  char name[AR_NAME_SIZE];
  if (ARDbFileName(name, number, directoryNumber) == 0 && name[0]) return XFCloseByName(name);
  return 0;
}

}  // namespace

int16_t DDAllocFileNumber(int16_t *code, int requested) {
  DirTable &t = DIRTable();
  DirEntry *root = DIRRootEntry();
  if (!t.rootObject || !root) {
    *code = EC_NO_SUCH_ID;
    return -1;
  }
  DescriptorSlot *slot = DIRReadDescriptor(t.rootObject, 2, code);
  if (!slot) return -1;
  uint8_t *list = slot->record + DD_DIRDESC_FILE_LIST;
  *code = DDListOpen(slot, list);
  if (*code) {
    release(slot);
    return -1;
  }
  // Every number of the user range is tried at most once from the counter.
  for (int tries = 0; tries <= LAST_USER_FILE - FIRST_USER_FILE + 2; ++tries) {
    int candidate;
    bool fromRequest = false;
    if (requested > 0 && tries == 0) {
      candidate = requested;
      fromRequest = true;
      t.pendingFileNumber = 0;
    } else if (t.pendingFileNumber > 0) {
      candidate = t.pendingFileNumber;
      t.pendingFileNumber = 0;
    } else {
      candidate = fromCounter(root->header);
    }
    int position = -1;
    bool inUse = candidate < FIRST_USER_FILE || candidate > LAST_USER_FILE ||
                 DDListFind(list, candidate, &position) == 0;
    if (!inUse) {
      *code = DDListAppend(list, candidate);
      int16_t rc = DDListClose(list);
      if (!*code) *code = rc;
      if (!*code) *code = DIRWriteDescriptor(slot);
      if (*code) {
        release(slot);
        return -1;
      }
      return int16_t(candidate);
    }
    if (fromRequest) {
      ERRPushInt16(ERR_SLOT_NAME, int16_t(candidate));
      DDListClose(list);
      release(slot);
      ERRRaise(EC_FILE_NUMBER_TAKEN);
      *code = EC_FILE_NUMBER_TAKEN;
      return -1;
    }
  }
  DDListClose(list);
  release(slot);
  ERRRaise(EC_NO_FILE_NUMBER);
  *code = EC_NO_FILE_NUMBER;
  return -1;
}

int16_t DDFreeFileNumber(int number, int directoryNumber) {
  // The list holds user numbers only: a system number is not in it.
  if (number < FIRST_USER_FILE) return closeFile(number, directoryNumber);
  DirTable &t = DIRTable();
  if (!t.rootObject) return EC_NO_SUCH_ID;
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(t.rootObject, 2, &code);
  if (!slot) return code;
  uint8_t *list = slot->record + DD_DIRDESC_FILE_LIST;
  code = DDListOpen(slot, list);
  if (code) {
    release(slot);
    return code;
  }
  code = DDListDelete(list, number);
  int16_t rc = DDListClose(list);
  if (!code) code = rc;
  if (code) {
    release(slot);
    return code;
  }
  code = DIRWriteDescriptor(slot);
  if (code) return code;
  return closeFile(number, directoryNumber);
}

int16_t DDCreateFile(const char *name, int disposition) {
  const char *path = name;
  if (path[0] && uint8_t(path[0]) <= 16) ++path;
  struct stat st;
  bool exists = ::stat(path, &st) == 0;
  if (exists && disposition == 1) return EC_FILE_EXISTS;
  if (exists && disposition == 3) return 0;
  return XFCreate(name);
}
