// Deleting an owner's members (fields of an entity set, relationship or
// document; member variables of a form, menu or in-core entity set) and a
// document's work file.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/files/file_slots.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/changes/outside_transaction.h"

namespace {

// Erases what hangs on an owner before the owner itself goes. FCDeleteMembers copies the member
// ids out of the owner's list, deletes each member with the records its descriptor points to, and
// then frees the list, the file number and the record list as the owner's kind requires.
// FCDeleteWorkFile builds the name of a document's work file from its file number and stored path
// and deletes that file.
constexpr int kForUpdate = 2;
constexpr int kDocumentPath = 16;
constexpr int kAuxRoom = 260;  // an auxiliary text of at most 257 bytes

bool holdsVariables(int kind) {
  return kind == DD_KIND_FORM || kind == DD_KIND_MENU || kind == DD_KIND_INCORE_ENTITY;
}

// A block number of -1 marks a text that was never stored, which counts as success.
int16_t deleteAux(DescriptorSlot *s, int offset) {
  RecordAddress a = RAGet(s->record + offset);
  if (a.TblockNum == -1) return 0;
  return DDDeleteAuxRecord(s, &a);
}

}  // namespace

int16_t FCDeleteMembers(DictObject *owner, DescriptorSlot *structure) {
  DictionaryHooks &hooks = DDHooks();
  uint8_t *list = structure->record + SR_MEMBERS;
  std::vector<int32_t> ids;
  int16_t code = DDListOpen(structure, list);
  if (code == 0) {
    // The ids are collected and the list closed before the first deletion, so the list is not
    // being walked while its members disappear.
    int16_t end = 0;
    while (uint8_t *place = DDListNext(list, &end)) ids.push_back(DDListValue(place));
    code = DDListClose(list);
  } else if (code == EC_ID_LIST_EMPTY) {
    // An empty list is reported as a code of its own; here it only means there are no members, and
    // the rest of the clean-up still runs.
    code = 0;
  }
  if (code) return code;
  DictObject *directory = DIRFindById(owner, owner->owner, &code);
  for (int32_t id : ids) {
    DictObject *m = DIRFindById(owner, id, &code);
    // The list is freed only after the loop, so after a run that stopped halfway it can still name
    // erased members. The code of the failed lookup is dropped.
    if (!m) continue;  // gone already
    if (!holdsVariables(owner->kind)) {
      DescriptorSlot *d = DIRReadDescriptor(m, kForUpdate, &code);
      if (!d) return code;
      // The addresses of these texts and of the record list are taken from the member's
      // descriptor, so they must be used before DIRDeleteObject removes the member.
      for (int offset : {FD_HEAD_TEXT, FD_OPTION_TEXT, FD_COLUMN_TEXT})
        if ((code = deleteAux(d, offset)) != 0) return code;
      if ((code = DDDeleteRecordList(d)) != 0) return code;
      d->flags = DD_SLOT_IN_USE;
      if (hooks.depBeginProgram) hooks.depBeginProgram(m->id, 2);
    }
    if (hooks.changeLogOn && hooks.changeLogOn() && hooks.logChange)
      hooks.logChange(m, directory, DD_CHANGE_MEMBER_ERASED);
    if ((code = DIRDeleteObject(m)) != 0) return code;
  }
  // The list was closed after the ids were read and has to be opened again to be freed.
  code = DDListOpen(structure, list);
  if (code == 0) code = DDListFree(list);
  else if (code == EC_ID_LIST_EMPTY) code = 0;
  if (code) return code;
  // Forms, menus, in-core entity sets and documents release no file number here. Zero or less
  // means none was assigned, and without a directory entry directory 1 is used.
  if (!holdsVariables(owner->kind) && owner->kind != DD_KIND_DOCUMENT) {
    int16_t file = int16_t(BYTGet16LE(structure->record + SR_FILE));
    DirEntry *e = DIREntryOf(owner);
    if (file > 0) DDFreeFileNumber(file, e ? e->header.directoryNumber : 1);
  }
  if (owner->kind != DD_KIND_DOCUMENT) {
    code = DDListOpen(structure, structure->record + SR_RECORD_LIST);
    if (code == 0) code = DDListFree(structure->record + SR_RECORD_LIST);
    else if (code == EC_ID_LIST_EMPTY) code = 0;
  }
  return code;
}

int16_t FCDeleteWorkFile(DictObject *document, DescriptorSlot *descriptor) {
  int16_t file = 0;
  int16_t code = DIRFileNumber(document, &file);
  if (code) return code;
  RecordAddress at = RAGet(descriptor->record + kDocumentPath);
  // No stored path means there is no work file to delete.
  if (at.TblockNum == -1) return 0;
  uint8_t buffer[kAuxRoom] = {};
  int length = 0;
  uint8_t *path = DDReadAuxRecord(descriptor, &at, buffer, &length, &code);
  if (!path) return code;
  // The text ends at the first zero byte or after length bytes, whichever comes first, so the
  // stored path needs no terminator.
  std::string text(reinterpret_cast<const char *>(path), strnlen(reinterpret_cast<const char *>(path), size_t(length)));
  char name[AR_NAME_SIZE];
  if ((code = ARWorkFolderPath(name, file, text.c_str(), 1)) != 0) return code;
  // Lives until the return, so the deletion below runs outside the current transaction.
  DDOutsideTransaction outside;
  XFDelete(name);
  return 0;
}
