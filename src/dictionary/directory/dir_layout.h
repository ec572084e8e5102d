// The stored forms of a directory file's records: the 40-byte DirHeader
// (sub-file 2), the ObjectIndexEntry of 24 + n bytes (sub-file 0) and the
// fields of the 40-byte DirectoryDescriptor (sub-file 1), all little-endian.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

// Offsets of the DirectoryDescriptor.
enum : int {
  DD_DIRDESC_SIZE = 40,
  DD_DIRDESC_ORIGIN = 0,
  DD_DIRDESC_FILE = 8,
  DD_DIRDESC_FILE_LIST = 12,  // the list of used file numbers (root object only)
  DD_DIRDESC_NUMBER = 32,
  DD_DIRDESC_READ_ONLY = 34,
  DD_DIRDESC_OWNER_USER = 36,
  DD_DIRDESC_OWNER_GROUP = 37,
  DD_DIRDESC_ACCESS = 38,
};

// Writes the 40 bytes of a header.
void DIRPutHeader(uint8_t *out, const DirHeader &header);
// Reads a header record of length bytes (at most 40 are looked at; missing
// bytes read as 0). A name length outside 0..18 is cut to that range.
DirHeader DIRGetHeader(const uint8_t *in, int length);

// The size of an object's index entry.
int DIRIndexEntrySize(const DictObject &object);
// Writes an object's index entry (DIRIndexEntrySize bytes).
void DIRPutIndexEntry(uint8_t *out, const DictObject &object);
// Fills the entry image of an object (kind to name) from a stored entry of
// length bytes; false when it is shorter than 24 + its name or the name
// length is not 1 to 18.
bool DIRGetIndexEntry(const uint8_t *in, int length, DictObject *object);

// A DirectoryDescriptor's fields.
struct DirDescriptor {
  uint8_t origin = 2;
  int16_t fileNumber = 0;
  int16_t directoryNumber = 0;
  uint8_t readOnly = 0;
  uint8_t ownerUser = 0;
  uint8_t ownerGroup = 0;
  uint8_t access = 7;
};
// Writes the fields into a 40-byte record (other bytes as they are).
void DIRPutDirDescriptor(uint8_t *record, const DirDescriptor &d);
DirDescriptor DIRGetDirDescriptor(const uint8_t *record);
