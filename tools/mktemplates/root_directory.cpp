// The template root directory vak0001: the header with the system record,
// the root object "VAK" (its index entry and directory descriptor, whose
// id list of used user file numbers starts with one empty List record) and
// the empty program-dependency index 20.
#include <cstring>
#include <string>

#include "btree.h"
#include "dir_layout.h"
#include "file_slots.h"
#include "id_list.h"
#include "mktemplates.h"
#include "record_store.h"
#include "values.h"

namespace {

int16_t writeRecords(const char *path) {
  ESFILE header, index, descriptors;
  int16_t rc = EIOOpen(path, 2, 2, &header);
  if (rc) return rc;
  DirHeader h;
  std::memcpy(h.name, "VAK", 3);
  h.nameLength = 3;
  h.objectCount = 1;
  h.rootMark = 1;
  h.recordLength = DD_HEADER_SIZE;
  h.directoryNumber = 1;
  h.nextSequence = 2;
  h.nameCounter = 101;
  h.nextFileNumber = 100;
  h.changeLogSequence = 1;
  uint8_t image[DD_HEADER_SIZE];
  DIRPutHeader(image, h);
  RecordAddress at;
  rc = EIOAdd(&header, &at, image, DD_HEADER_SIZE);
  if (rc == 0) rc = EIOOpen(path, 1, 2, &descriptors);
  RecordAddress listAt, descriptorAt;
  if (rc == 0) {
    uint8_t listRecord[IDL_RECORD_SIZE] = {};
    RAPut(listRecord + IDL_NEXT, RecordAddress{});
    rc = EIOAdd(&descriptors, &listAt, listRecord, IDL_RECORD_SIZE);
  }
  if (rc == 0) {
    uint8_t record[DD_DIRDESC_SIZE] = {};
    DirDescriptor d;
    d.origin = 1;
    d.fileNumber = 1;
    d.directoryNumber = 1;
    d.readOnly = 0;
    d.ownerUser = 0;
    d.ownerGroup = 0;
    d.access = 7;
    DIRPutDirDescriptor(record, d);
    DDListPutHeader(record + DD_DIRDESC_FILE_LIST, 0, listAt, 0);
    rc = EIOAdd(&descriptors, &descriptorAt, record, DD_DIRDESC_SIZE);
  }
  if (rc == 0) rc = EIOOpen(path, 0, 2, &index);
  if (rc == 0) {
    DictObject vak;
    vak.kind = DD_KIND_DIRECTORY;
    vak.subkind = DD_KIND_DIRECTORY_LINK;
    vak.id = 65537;
    vak.owner = 2;  // the link "VAK" of the session directory
    vak.descriptorAddress = descriptorAt;
    vak.nameLength = 3;
    std::memcpy(vak.name, "VAK", 4);
    uint8_t entry[DD_INDEX_ENTRY_FIXED + DD_NAME_MAX];
    DIRPutIndexEntry(entry, vak);
    rc = EIOAdd(&index, &at, entry, DIRIndexEntrySize(vak));
  }
  int16_t c1 = EIOClose(&header), c2 = EIOClose(&index), c3 = EIOClose(&descriptors);
  return rc ? rc : c1 ? c1 : c2 ? c2 : c3;
}

}  // namespace

int16_t MKTWriteRootDirectory(const std::string &initDir) {
  std::string path = initDir + "/vak0001";
  int16_t rc = XFCreate(path.c_str());
  if (rc == 0) rc = writeRecords(path.c_str());
  if (rc == 0) {
    // The dependency index: keys are 32-bit object ids.
    ValueDescriptor key{};
    key.type = 5;
    key.state = 1;
    key.length = 4;
    rc = BTCreate(path.c_str(), 20, &key);
  }
  if (rc == 0) rc = XFCloseByName(path.c_str());
  return rc;
}
