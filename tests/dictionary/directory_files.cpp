// The tests' writer of small directory files (see dictionary_fixture.h).
#include <cstring>

#include "dictionary_fixture.h"
#include "dictionary/directory/dir_layout.h"
#include "storage/files/file_slots.h"
#include "storage/records/record_store.h"

// Builds a directory file record by record: the header in sub-file 2, the directory's own
// descriptor in sub-file 1 and its index entry in sub-file 0. The descriptor is added before the
// entry, because the entry stores the address that adding it returns. Once the header is tried, a
// failing step skips the later ones, the closes still run, and its code is returned.
int16_t WriteDirectoryFile(const std::string &path, const char *name, int number, int rootMark, int32_t ownerId,
                           int headerLength) {
  int16_t rc = XFCreate(path.c_str());
  if (rc) return rc;
  ESFILE h, x, d;
  rc = EIOOpen(path.c_str(), 2, 2, &h);
  if (rc) return rc;
  DirHeader header;
  header.nameLength = int16_t(std::strlen(name));
  std::memcpy(header.name, name, size_t(header.nameLength));
  header.rootMark = int16_t(rootMark);
  header.directoryNumber = int16_t(number);
  uint8_t image[DD_HEADER_SIZE];
  DIRPutHeader(image, header);
  RecordAddress at;
  rc = EIOAdd(&h, &at, image, headerLength);
  if (rc == 0) rc = EIOOpen(path.c_str(), 1, 2, &d);
  DictObject own;
  own.kind = DD_KIND_DIRECTORY;
  own.subkind = DD_KIND_DIRECTORY_LINK;
  // The directory's own object has sequence 1 under its number: 101 gives 0x00650001, or 6619137.
  own.id = int32_t((uint32_t(number) << 16) | 1);
  own.owner = ownerId;
  own.nameLength = header.nameLength;
  std::memcpy(own.name, name, size_t(own.nameLength));
  if (rc == 0) {
    uint8_t record[DD_DIRDESC_SIZE] = {};
    DirDescriptor desc;
    desc.directoryNumber = int16_t(number);
    DIRPutDirDescriptor(record, desc);
    rc = EIOAdd(&d, &own.descriptorAddress, record, DD_DIRDESC_SIZE);
  }
  if (rc == 0) rc = EIOOpen(path.c_str(), 0, 2, &x);
  if (rc == 0) {
    uint8_t entry[64];
    DIRPutIndexEntry(entry, own);
    rc = EIOAdd(&x, &at, entry, DIRIndexEntrySize(own));
  }
  EIOClose(&h);
  EIOClose(&x);
  EIOClose(&d);
  XFCloseByName(path.c_str());
  return rc;
}
