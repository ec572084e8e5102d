// Creating a directory (its link in the parent, its database file with the
// header, descriptor and own index entry, its work folder) and dropping one;
// DIRWriteDirectoryFile also serves the template generator for the root.
#include <cstring>
#include <string>

#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_layout.h"
#include "storage/files/dir_list.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "dictionary/changes/outside_transaction.h"
#include "runtime/memory/stmt_context.h"

// Creates a directory as a link object in its parent plus a database file of its own, and drops
// one again. DIRCreate enters the link, settles the file and directory numbers, makes the file and
// work folder, and fills the file through DIRWriteDirectoryFile before it writes the link. That
// function stores the descriptor before the index entry, because the entry carries the
// descriptor's address. DIRDropDirectory goes from the directory's own object to its link, closes
// the directory, frees its number and deletes the link last.
int16_t DIRWriteDirectoryFile(const char *file, const DirHeader &h, const DirDescriptor &d, DictObject own,
                              bool fileList) {
  ESFILE header, index, descriptors;
  int16_t rc = EIOOpen(file, 2, 2, &header);
  if (rc) return rc;
  uint8_t image[DD_HEADER_SIZE];
  DIRPutHeader(image, h);
  RecordAddress at;
  rc = EIOAdd(&header, &at, image, DD_HEADER_SIZE);
  if (rc == 0) rc = EIOOpen(file, 0, 2, &index);
  if (rc == 0) rc = EIOOpen(file, 1, 2, &descriptors);
  RecordAddress listAt;
  // The list record goes in before the descriptor, whose list header needs its address.
  if (rc == 0 && fileList) {
    uint8_t listRecord[IDL_RECORD_SIZE] = {};
    RAPut(listRecord + IDL_NEXT, RecordAddress{});
    rc = EIOAdd(&descriptors, &listAt, listRecord, IDL_RECORD_SIZE);
  }
  if (rc == 0) {
    uint8_t record[DD_DIRDESC_SIZE] = {};
    DIRPutDirDescriptor(record, d);
    if (fileList) DDListPutHeader(record + DD_DIRDESC_FILE_LIST, 0, listAt, 0);
    // The address lands in the by-value copy of own, so the caller's object stays unchanged.
    rc = EIOAdd(&descriptors, &own.descriptorAddress, record, DD_DIRDESC_SIZE);
  }
  if (rc == 0) {
    uint8_t entry[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
    DIRPutIndexEntry(entry, own);
    rc = EIOAdd(&index, &at, entry, DIRIndexEntrySize(own));
  }
  int16_t c1 = EIOClose(&header), c2 = EIOClose(&index), c3 = EIOClose(&descriptors);
  // An earlier error wins over a failed close; among the closes, the first failure counts.
  if (!rc) rc = c1 ? c1 : c2 ? c2 : c3;
  return rc;
}

namespace {

// Writes the new directory's file: header, descriptor, own index entry.
int16_t writeDirectoryFile(const char *file, const char *name, int length, int fileNumber, int directoryNumber,
                           int32_t linkId) {
  const StmtContext *ctx = TRCurrentContext();
  DirHeader h;
  std::memcpy(h.name, name, size_t(length));
  h.nameLength = int16_t(length);
  // The directory's own object is counted, so a count of 1 means empty in DIRDropDirectory.
  h.objectCount = 1;
  h.rootMark = -1;
  h.recordLength = DD_HEADER_SIZE;
  h.directoryNumber = int16_t(directoryNumber);
  // Sequence 1 belongs to the directory's own object.
  h.nextSequence = 2;
  h.nameCounter = 65535;
  h.nextFileNumber = -1;
  h.changeLogSequence = 0;
  DirDescriptor d;
  d.origin = DD_ORIGIN_USER;
  d.fileNumber = int16_t(fileNumber);
  d.directoryNumber = int16_t(directoryNumber);
  d.ownerUser = ctx->user;
  d.ownerGroup = ctx->group;
  d.access = 7;
  DictObject own;
  own.kind = DD_KIND_DIRECTORY;
  own.subkind = DD_KIND_DIRECTORY_LINK;
  // The directory number fills the upper 16 bits and the sequence the lower: directory 5 gives 5 *
  // 65536 + 1 = 327681.
  own.id = int32_t((uint32_t(directoryNumber) << 16) | 1);
  own.owner = linkId;
  own.nameLength = int16_t(length);
  std::memcpy(own.name, name, size_t(length));
  return DIRWriteDirectoryFile(file, h, d, own, false);
}

}  // namespace

int16_t DIRCreate(const char *name, int length, DictObject *parent, int directoryNumber, int link,
                  DictObject **objectOut, DescriptorSlot **slotOut, int requestedFile, int disposition) {
  // The new directory's file is the dictionary's, not the statement's.
  DDOutsideTransaction outside;
  const StmtContext *ctx = TRCurrentContext();
  if (ctx->group == 255) return EC_NOT_LOGGED_ON;
  // A positive length counts one character past the name, so 6 means a name of 5; zero or less
  // means a null-terminated name.
  int nameLength = length > 0 ? length - 1 : int(std::strlen(name));
  if (nameLength < 1 || nameLength > DD_NAME_MAX) return EC_BAD_NAME_LENGTH;
  std::string text(name, size_t(nameLength));
  DictObject *o = nullptr;
  DescriptorSlot *slot = nullptr;
  int16_t rc = DIRAddObject(text.c_str(), DD_KIND_DIRECTORY_LINK, parent, DD_LOOKUP_ENTER_NEW, &o, &slot, nullptr);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = parent->id;
  DirDescriptor d;
  d.origin = DD_ORIGIN_USER;
  d.ownerUser = ctx->user;
  d.ownerGroup = ctx->group;
  d.access = 7;
  if (objectOut) *objectOut = o;
  if (slotOut) *slotOut = slot;
  // A link gets no file of its own: file number 0 and the read-only mark, which later makes
  // DIRDropDirectory skip the empty test and the freeing of a number.
  if (link) {
    d.directoryNumber = int16_t(directoryNumber);
    d.fileNumber = 0;
    d.readOnly = 1;
    DIRPutDirDescriptor(slot->record, d);
    return DIRWriteObject(o, slot);
  }
  int fileNumber;
  // Numbers from 10000 up may be in the directory list, and then reuse the listed main file.
  // Otherwise a file number is allocated, and directory number 0 takes it over: file 12 gives
  // directory 12.
  const DirListEntry *listed = directoryNumber >= 10000 ? ARFindDir(directoryNumber) : nullptr;
  if (listed) {
    fileNumber = listed->mainFile;
  } else {
    int16_t code = 0;
    fileNumber = DDAllocFileNumber(&code, requestedFile);
    if (fileNumber < 0) return code;
    if (directoryNumber == 0) directoryNumber = fileNumber;
  }
  d.fileNumber = int16_t(fileNumber);
  d.directoryNumber = int16_t(directoryNumber);
  DIRPutDirDescriptor(slot->record, d);
  char file[AR_NAME_SIZE];
  rc = ARDbFileName(file, fileNumber, directoryNumber);
  if (rc) return rc;
  rc = DDCreateFile(file, disposition);
  if (rc) {
    // The cause is raised with the file name, while the caller gets the general code.
    ERRPushText(ERR_SLOT_SUBJECT, file);
    ERRRaise(rc);
    return EC_FILE_NOT_CREATED;
  }
  char folder[AR_NAME_SIZE];
  if (ARWorkFolderName(folder, fileNumber, directoryNumber) == 0) {
    // A first byte of 1 to 16 is a flag before the path and is skipped. A folder that can't be
    // made raises an error, but the creation goes on.
    int16_t made = ARMakeDir(folder[0] && uint8_t(folder[0]) <= 16 ? folder + 1 : folder);
    if (made) {
      ERRPushText(ERR_SLOT_SUBJECT, folder);
      ERRPushInt16(ERR_SLOT_DETAIL, made);
      ERRRaise(EC_WORK_FOLDER_NOT_MADE);
    }
  }
  rc = writeDirectoryFile(file, text.c_str(), nameLength, fileNumber, directoryNumber, o->id);
  if (rc) return rc;
  rc = DIRWriteObject(o, slot);
  if (rc) return rc;
  DictionaryHooks &hooks = DDHooks();
  // This is the id writeDirectoryFile gave the directory's own object, not the link's id.
  if (hooks.depBeginProgram) hooks.depBeginProgram(int32_t((uint32_t(directoryNumber) << 16) | 1), 2);
  if (hooks.depNoteId) hooks.depNoteId(0);
  // The new object records nothing beyond its own creation.
  if (hooks.depFlush) hooks.depFlush();
  return DIRWriteHeader(parent);
}

int16_t DIRDropDirectory(DictObject *own, DescriptorSlot *, int disposition) {
  DDOutsideTransaction outside;
  int16_t code = 0;
  // The own object's owner is the id of the link in the parent, as set at creation.
  DictObject *link = DIRFindById(nullptr, own->owner, &code);
  if (!link) return code == EC_NO_SUCH_ID ? int16_t(EC_NO_PARENT_OBJECT) : code;
  DescriptorSlot *s = DIRReadDescriptor(link, 2, &code);
  if (!s) return code;
  DirDescriptor d = DIRGetDirDescriptor(s->record);
  if (!d.readOnly && disposition != 3) {
    DirEntry *e = DIREntryOf(own);
    if (e && e->header.objectCount != 1) {
      // Dropping the update mark leaves the slot as merely in use, since nothing will be written
      // back.
      s->flags = DD_SLOT_IN_USE;
      return EC_DIRECTORY_NOT_EMPTY;
    }
  }
  // The own object lives only until its directory closes, so it must not be used below. A
  // directory that was not open is no error here.
  code = DIRClose(own);
  if (code && code != EC_DIRECTORY_NOT_OPEN) return code;
  if (!d.readOnly) {
    code = DDFreeFileNumber(d.fileNumber, d.directoryNumber);
    if (code) return code;
  }
  return DIRDeleteObject(link);
}
