// The session's directory table: a pool of DirEntry places that never move
// (objects and slots refer to their directory by its pool place), the table
// order of the open directories (entry 0 the session directory, then
// _RIZUvavices when open, the root, then user directories in the order they
// were opened), and the dictionary's session values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dict_types.h"

struct DirTable {
  bool open = false;
  std::vector<DirEntry> pool;       // "directories" places
  std::vector<int16_t> order;       // pool places in table order
  int16_t slotCount = 100;          // "descriptors" per directory
  int16_t rootIndex = 2;            // table index of the root directory
  DictObject *sessionObject = nullptr;
  DictObject *rootObject = nullptr; // "VAK" in the root directory
  int32_t nextSessionId = 1;
  int16_t pendingFileNumber = 0;    // reusable file number, 0 none
  int16_t allocationDirection = 1;  // 1 ascending, -1 descending
  int16_t openMode = 2;
  int32_t cachedSequence = 0;       // change-log sequence seen
  int16_t lockState = 0;            // 0 none, 1 exclusive, 2 shared
  uint8_t createSwitch = 0;         // copy of the multi-user-create flag
  uint8_t compilingDisabled = 1;
  uint8_t multiUserCreate = 0;      // lock, refresh and change log between agents
  uint8_t changeLog = 0;            // the change-log switch
  int32_t currentOwner = 0;         // owner id a re-entered placeholder must have
  std::string sessionFileName;      // this process's session directory file
};

// The base of the session directory's file ("vaksetd.<process id>" in the
// work path).
constexpr const char kDIRSessionFileBase[] = "vaksetd";

DirTable &DIRTable();

// The number of open table entries (last index + 1), and the entry at a
// table index (null outside).
int DIREntryCount();
DirEntry *DIREntryAt(int tableIndex);
// The entry at a pool place, the table index of a pool place (-1 when not
// open), and an object's directory entry.
DirEntry *DIRPoolEntry(int place);
int DIRTableIndexOfPlace(int place);
DirEntry *DIREntryOf(const DictObject *object);
// The pool place of an entry.
int16_t DIRPlaceOf(const DirEntry *entry);
// The session directory's and the root's entry.
DirEntry *DIRSessionEntry();
DirEntry *DIRRootEntry();

// A reference to a descriptor slot that fits the 32-bit fields of stored
// records ((pool place + 1) << 16 | (slot index + 1); 0 none), and back.
int32_t DDSlotRef(const DescriptorSlot *slot);
DescriptorSlot *DDSlotFromRef(int32_t ref);

// 0 when the entry's files may be written; 1030 (file name as argument 5)
// when they were opened read-only. The session directory is always writable.
int16_t DIRCheckWritable(const DirEntry *entry);
