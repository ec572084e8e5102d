// Encoding and decoding of the directory file's records (see dir_layout.h).
#include "dictionary/directory/dir_layout.h"

#include <algorithm>
#include <cstring>

#include "runtime/values/bytes.h"

// Converts headers, index entries and directory descriptors between their structs and fixed
// little-endian byte offsets. The writers for headers and index entries clear their output first,
// so gaps are stored as zeros, while the descriptor writer changes only its own fields. The
// readers cope with short input in two ways: a header is padded with zeros, an index entry is
// refused.
void DIRPutHeader(uint8_t *out, const DirHeader &h) {
  std::memset(out, 0, DD_HEADER_SIZE);
  int n = std::clamp<int>(h.nameLength, 0, DD_NAME_MAX);
  std::memcpy(out, h.name, size_t(n));
  BYTPut16LE(out + 18, uint16_t(h.nameLength));
  BYTPut16LE(out + 20, uint16_t(h.objectCount));
  BYTPut16LE(out + 22, uint16_t(h.rootMark));
  BYTPut16LE(out + 24, uint16_t(h.recordLength));
  BYTPut16LE(out + 26, uint16_t(h.directoryNumber));
  BYTPut16LE(out + 28, h.nextSequence);
  BYTPut16LE(out + 30, h.nameCounter);
  BYTPut16LE(out + 32, uint16_t(h.nextFileNumber));
  BYTPut32LE(out + 36, uint32_t(h.changeLogSequence));
}

DirHeader DIRGetHeader(const uint8_t *in, int length) {
  uint8_t b[DD_HEADER_SIZE] = {};
  std::memcpy(b, in, size_t(std::clamp(length, 0, int(DD_HEADER_SIZE))));
  DirHeader h;
  std::memcpy(h.name, b, DD_NAME_MAX);
  // A stored length of -1 becomes 0 and one of 40 becomes 18, so it stays within the name array.
  h.nameLength = int16_t(std::clamp<int>(int16_t(BYTGet16LE(b + 18)), 0, DD_NAME_MAX));
  h.objectCount = int16_t(BYTGet16LE(b + 20));
  h.rootMark = int16_t(BYTGet16LE(b + 22));
  h.recordLength = int16_t(BYTGet16LE(b + 24));
  h.directoryNumber = int16_t(BYTGet16LE(b + 26));
  h.nextSequence = BYTGet16LE(b + 28);
  h.nameCounter = BYTGet16LE(b + 30);
  h.nextFileNumber = int16_t(BYTGet16LE(b + 32));
  h.changeLogSequence = int32_t(BYTGet32LE(b + 36));
  return h;
}

int DIRIndexEntrySize(const DictObject &o) { return DD_INDEX_ENTRY_FIXED + o.nameLength; }

// The name length must be 0 to 18 and the buffer must hold the full entry size, as neither is
// checked here.
void DIRPutIndexEntry(uint8_t *out, const DictObject &o) {
  std::memset(out, 0, size_t(DIRIndexEntrySize(o)));
  out[0] = o.kind;
  out[1] = o.subkind;
  BYTPut32LE(out + 4, uint32_t(o.id));
  BYTPut32LE(out + 8, uint32_t(o.owner));
  RAPut(out + 12, o.descriptorAddress);
  BYTPut16LE(out + 18, 0);
  BYTPut16LE(out + 20, uint16_t(o.nameLength));
  // The name starts at byte 22 though the fixed size is 24, so two zero bytes follow it: a name of
  // 5 fills bytes 22 to 26 of 29.
  std::memcpy(out + 22, o.name, size_t(o.nameLength));
}

bool DIRGetIndexEntry(const uint8_t *in, int length, DictObject *o) {
  if (length < DD_INDEX_ENTRY_FIXED) return false;
  int n = int16_t(BYTGet16LE(in + 20));
  // The two bytes after the name may be missing: a name of 5 needs 27 bytes. A refused entry
  // leaves the object untouched.
  if (n < 1 || n > DD_NAME_MAX || length < DD_INDEX_ENTRY_FIXED - 2 + n) return false;
  o->kind = in[0];
  o->subkind = in[1];
  o->id = int32_t(BYTGet32LE(in + 4));
  o->owner = int32_t(BYTGet32LE(in + 8));
  o->descriptorAddress = RAGet(in + 12);
  o->nameLength = int16_t(n);
  std::memcpy(o->name, in + 22, size_t(n));
  o->name[n] = '\0';
  return true;
}

void DIRPutDirDescriptor(uint8_t *r, const DirDescriptor &d) {
  // The caller clears a new record beforehand; in an existing one the file list at offset 12
  // survives.
  r[DD_DIRDESC_ORIGIN] = d.origin;
  BYTPut16LE(r + DD_DIRDESC_FILE, uint16_t(d.fileNumber));
  BYTPut16LE(r + DD_DIRDESC_NUMBER, uint16_t(d.directoryNumber));
  r[DD_DIRDESC_READ_ONLY] = d.readOnly;
  r[DD_DIRDESC_OWNER_USER] = d.ownerUser;
  r[DD_DIRDESC_OWNER_GROUP] = d.ownerGroup;
  r[DD_DIRDESC_ACCESS] = d.access;
}

DirDescriptor DIRGetDirDescriptor(const uint8_t *r) {
  DirDescriptor d;
  d.origin = r[DD_DIRDESC_ORIGIN];
  d.fileNumber = int16_t(BYTGet16LE(r + DD_DIRDESC_FILE));
  d.directoryNumber = int16_t(BYTGet16LE(r + DD_DIRDESC_NUMBER));
  d.readOnly = r[DD_DIRDESC_READ_ONLY];
  d.ownerUser = r[DD_DIRDESC_OWNER_USER];
  d.ownerGroup = r[DD_DIRDESC_OWNER_GROUP];
  d.access = r[DD_DIRDESC_ACCESS];
  return d;
}
