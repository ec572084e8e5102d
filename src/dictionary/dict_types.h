// The data dictionary's in-memory types: object kinds, the cached dictionary
// object (DictObject), the descriptor slot that caches one descriptor record,
// and the directory-table entry (DirEntry) with its header image.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "storage/records/record_address.h"
#include "storage/records/record_store.h"

// Object kinds.
enum : int {
  DD_KIND_ANY = 1,  // lookups: any kind
  DD_KIND_DIRECTORY_LINK = 2,
  DD_KIND_DIRECTORY = 3,
  DD_KIND_ENTITY_SET = 4,
  DD_KIND_FIELD = 5,
  DD_KIND_RELATIONSHIP = 6,
  DD_KIND_RELATIONSHIP_FILE = 7,
  DD_KIND_SET = 8,
  DD_KIND_DOCUMENT = 9,
  DD_KIND_LIST = 10,
  DD_KIND_FORM = 11,
  DD_KIND_ROLE = 12,
  DD_KIND_VARIABLE = 13,
  DD_KIND_DISPLAY = 14,
  DD_KIND_VFIELD = 15,
  DD_KIND_CSET = 16,
  DD_KIND_WINDOW = 17,
  DD_KIND_CONSTANT = 18,
  DD_KIND_MENU = 19,
  DD_KIND_INCORE_ENTITY = 20,
  DD_KIND_FORM_FIELD = 21,
};

// Lookup modes of DDLookupName.
enum : int { DD_LOOKUP_FIND = 0, DD_LOOKUP_ENTER = 1, DD_LOOKUP_ENTER_NEW = 2 };

// Object states.
enum : uint8_t { DD_PRESENT = 1, DD_ERASED = 2, DD_RENAMED = 3 };

enum : int {
  DD_NAME_MAX = 18,          // longest object name
  DD_RECORD_MAX = 128,       // longest descriptor record
  DD_HEADER_SIZE = 40,       // DirHeader
  DD_INDEX_ENTRY_FIXED = 24, // ObjectIndexEntry without the name
  DD_SESSION_ENTRY = 0,      // table entry of the session directory
};

// Flags of a descriptor slot.
enum : uint8_t { DD_SLOT_IN_USE = 1, DD_SLOT_FOR_UPDATE = 2, DD_SLOT_DIRTY = 4 };
// Record kind of a free slot.
enum : uint8_t { DD_SLOT_FREE = 1 };

struct DescriptorSlot;

// A cached dictionary object.
struct DictObject {
  int16_t entry = -1;              // place of its directory in the entry pool
  DictObject *lower = nullptr;     // name tree
  DictObject *higher = nullptr;
  DictObject *nextNamesake = nullptr;
  DescriptorSlot *slot = nullptr;  // the slot holding its descriptor, or none
  RecordAddress indexAddress;      // its ObjectIndexEntry; block -1 none
  DictObject *idLeft = nullptr;    // id tree
  DictObject *idRight = nullptr;
  uint8_t state = DD_PRESENT;
  // Counted in its directory's object count: an object read from its
  // directory is; a new one is once DIRWriteObject first wrote it.
  bool counted = true;
  // The image of the ObjectIndexEntry.
  uint8_t kind = 0;
  uint8_t subkind = 0;
  int32_t id = 0;
  int32_t owner = 0;
  RecordAddress descriptorAddress;
  int16_t nameLength = 0;
  char name[DD_NAME_MAX + 1] = {};
};

// One cached descriptor record (or List record, or structure record).
struct DescriptorSlot {
  int16_t entry = -1;           // pool place of the directory it serves; -1 none
  int16_t home = -1;            // pool place of the directory whose array holds it
  int16_t index = 0;            // its place in that array
  uint8_t kind = DD_SLOT_FREE;  // record kind; 1 free
  uint8_t record[DD_RECORD_MAX] = {};
  RecordAddress address;        // of the record in sub-file 1
  uint8_t flags = 0;
  DictObject *object = nullptr;
};

// The directory header (sub-file 2), and in the root the system record.
struct DirHeader {
  char name[DD_NAME_MAX] = {};
  int16_t nameLength = 0;
  int16_t objectCount = 1;
  int16_t rootMark = -1;
  int16_t recordLength = DD_HEADER_SIZE;
  int16_t directoryNumber = 0;
  uint16_t nextSequence = 2;
  uint16_t nameCounter = 65535;
  int16_t nextFileNumber = -1;
  int32_t changeLogSequence = 0;
};

// One entry of the directory table.
struct DirEntry {
  bool inUse = false;
  DirHeader header;
  RecordAddress headerAddress;
  ESFILE headerFile;       // sub-file 2
  ESFILE indexFile;        // sub-file 0
  ESFILE descriptorFile;   // sub-file 1
  DictObject *own = nullptr;     // the directory's own object, root of the name tree
  DictObject *idRoot = nullptr;  // root of the id tree
  std::vector<DescriptorSlot> slots;
  std::deque<DictObject> objects;  // objects live until the directory closes
  int16_t slotCursor = 0;
  int16_t addedObjects = 0;
  uint8_t access = 1;    // 1 read, 2 update
  uint8_t readOnly = 0;
  uint8_t refreshed = 0;
  uint8_t fileMode = 0;  // EIOOpen mode of its sub-files
  std::string fileName;  // its database file's system name (with any flag byte)
};
