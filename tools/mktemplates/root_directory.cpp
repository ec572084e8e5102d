// The template root directory vak0001: the header with the system record,
// the root object "VAK" (its index entry and directory descriptor, whose
// id list of used user file numbers starts with one empty List record) and
// the empty program-dependency index 20.
#include <cstring>
#include <string>

#include "storage/btree/btree.h"
#include "dictionary/directory/directory.h"
#include "storage/files/file_slots.h"
#include "mktemplates.h"
#include "runtime/values/values.h"

namespace {

int16_t writeRecords(const char *path) {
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
  DirDescriptor d;
  d.origin = 1;
  d.fileNumber = 1;
  d.directoryNumber = 1;
  d.readOnly = 0;
  d.ownerUser = 0;
  d.ownerGroup = 0;
  d.access = 7;
  DictObject vak;
  vak.kind = DD_KIND_DIRECTORY;
  vak.subkind = DD_KIND_DIRECTORY_LINK;
  vak.id = 65537;
  vak.owner = 2;  // the link "VAK" of the session directory
  vak.nameLength = 3;
  std::memcpy(vak.name, "VAK", 4);
  return DIRWriteDirectoryFile(path, h, d, vak, true);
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
