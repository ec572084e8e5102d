// The dictionary object cache: open directories by name, objects by name
// (name trees with chains of namesakes) and by id (id trees), objects carved
// for a directory, descriptor slots handed out in rotation, auxiliary records
// and record lists in a directory's descriptor sub-file, the interned names
// of the compiler, the counters of the system record, the list of used user
// file numbers and the creation of an object's database file.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

// The size of a kind's descriptor record; 3013 (not raised) for kinds
// without one is reported as -1 with *code set when code is given.
int DDRecordSize(int kind, int16_t *code = nullptr);

// The open directory of that name (length 0: the text's own); 3008.
DirEntry *DDFindDirectory(const char *name, int length, int16_t *code);

// Finds (mode 0) or enters (1 reusing a placeholder of the current owner,
// 2 new only) an object by name; kind 1 is any kind in find mode. With an
// owner the search runs in the owner's directory only; without, in every
// open directory from the newest (entering goes into the session directory).
// Null with *code: 3003 not found, 3011 already present (mode 2), 3001
// memory, 3009 a name of no or more than 18 characters.
DictObject *DDLookupName(const char *name, int length, DictObject *owner, int mode, int kind, int16_t *code);
// Enters a name (mode 1 or 2) into the given directory entry's tree.
DictObject *DDEnterName(DirEntry *entry, const char *name, int length, int mode, int16_t *code);
// The id a re-entered erased placeholder must have as its owner (mode 1).
void DDSetCurrentOwner(int32_t ownerId);

// The object of that id (ids up to 65535 in the session directory; with a
// hint only in the hint's directory; else every directory from the newest
// back to entry 1); erased placeholders too when alsoErased. 3023.
DictObject *DDLookupId(DictObject *hint, int32_t id, bool alsoErased, int16_t *code);
// The next present namesake after the object; 3012 when none.
DictObject *DDNextNamesake(DictObject *object, int16_t *code);
// Builds the entry's (emptied) id tree from the name tree under root.
int16_t DDRebuildIdTree(DirEntry *entry, DictObject *root);
// Inserts one object into its directory's id tree.
void DDInsertId(DirEntry *entry, DictObject *object);
// A new object at the end of the entry's objects (3001 on shortage).
DictObject *DDCarveObject(DirEntry *entry, int16_t *code);

// A descriptor slot of the entry, taken in rotation; 3010 when every slot is
// read for update. The slot is free and forgets the object it served.
DescriptorSlot *DDAllocSlot(DirEntry *entry, int16_t *code);
// Makes a slot free (kind 1, no entry, no object, address -1, flags 0) and
// unlinks the object it served.
void DDFreeSlot(DescriptorSlot *slot);
// Closes the entry's sub-files (the session directory has only sub-file 1).
int16_t DDCloseDirectoryFiles(DirEntry *entry);

// Auxiliary records in the descriptor sub-file of the slot's directory.
int16_t DDAddAuxRecord(DescriptorSlot *slot, RecordAddress *address, const uint8_t *data, int length);
uint8_t *DDReadAuxRecord(DescriptorSlot *slot, const RecordAddress *address, uint8_t *buffer, int *length,
                         int16_t *code);
int16_t DDDeleteAuxRecord(DescriptorSlot *slot, const RecordAddress *address);

// Record lists: the IdList at offset 8 of the slot's record, two values per
// listed record ((length << 16) | slot, then its block; block -1 for an
// empty record without storage).
int16_t DDAddListedRecord(DescriptorSlot *slot, const uint8_t *data, int length);
int16_t DDOpenRecordList(DescriptorSlot *slot);
int16_t DDNextRecordLength(DescriptorSlot *slot, int *length);
uint8_t *DDReadListedRecord(DescriptorSlot *slot, int length, int16_t *code);
int16_t DDCloseRecordList(DescriptorSlot *slot);
int16_t DDDeleteRecordList(DescriptorSlot *slot);
// The shared buffer of listed records (30 bytes at start-up; 3001).
int16_t DDAllocRecordListBuffer();
void DDFreeRecordListBuffer();

// The compiler's interned names.
struct DDNameNode {
  void *value = nullptr;
  DDNameNode *lower = nullptr;
  DDNameNode *higher = nullptr;
  int16_t length = 0;
  char name[1];  // the name and a NUL (allocated with room)
};
DDNameNode *DDInternName(const char *name, int length, bool enter);
void DDFreeInternedNames();

// The generated-name counter of the system record: its value before it is
// increased by 1; and setting it to 101.
uint16_t DDNextNameNumber();
void DDResetNameNumber();

// A user database file number (at least 100) for a new object: the
// requested one when above 0, else the pending reusable one, else the next
// of the system record; -1 with *code on failure. A requested number or one
// below 100 that is already in use: 3041, raised.
int16_t DDAllocFileNumber(int16_t *code, int requested);
// Gives a file number back (3019 when it is not in use) and closes the
// database file of that number in that directory; a system number (below
// 100) is on no list: the file is closed and 0 given.
int16_t DDFreeFileNumber(int number, int directoryNumber);
// Creates a database file: disposition 1 refuses an existing file (1036),
// 3 keeps one.
int16_t DDCreateFile(const char *name, int disposition);
