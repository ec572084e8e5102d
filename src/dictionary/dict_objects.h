// Dictionary objects: creating an object with its descriptor record and
// index entry, finding objects by id and by name under an owner, reading and
// writing descriptors and linked structure records, deleting (the object
// stays as an erased placeholder) and renaming (the old object stays as a
// renamed-away placeholder with id 0), and the data file of an object.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

enum : int {
  DD_STRUCTURE_SIZE = 128,
  DD_ORIGIN_SYSTEM = 1,
  DD_ORIGIN_USER = 2,
};

// Creates an object of the kind in the directory of dirObject with a fresh
// descriptor record (and, except in the session directory, an index entry).
// mode is the DDLookupName enter mode; *explicitId, when given and not 0, is
// the sequence (the plain id in the session directory) to use, increased
// afterwards. The caller fills the descriptor and calls DIRWriteObject.
int16_t DIRAddObject(const char *name, int kind, DictObject *dirObject, int mode, DictObject **object,
                     DescriptorSlot **slot, uint16_t *explicitId);
// Rewrites the index entry and the descriptor of a new object; counts it in
// the directory header the first time only. An explicit id at or above the
// directory's next sequence moves the next sequence past it.
int16_t DIRWriteObject(DictObject *object, DescriptorSlot *slot);

DictObject *DIRFindById(DictObject *hint, int32_t id, int16_t *code);
DictObject *DIRFindByName(const char *name, DictObject *owner, int16_t *code);
// 1 when the object of that name is in the open directory of that number and
// its descriptor could be read; 0 otherwise.
int DIRFindInDirectory(const char *name, int directoryNumber, DictObject **object, DescriptorSlot **slot);
bool DIRExistsIn(const char *outer, const char *inner);
int DIROpenMode(const DictObject *object);
bool DIRNameTaken(const DictObject *object);

// The object's descriptor in a slot; mode 2 marks it read for update.
DescriptorSlot *DIRReadDescriptor(DictObject *object, int mode, int16_t *code);
// Writes back a slot read for update (3018 otherwise) and releases it.
int16_t DIRWriteDescriptor(DescriptorSlot *slot);
// The slot of the structure record linked from a descriptor.
DescriptorSlot *DIRReadLinkedDescriptor(DescriptorSlot *slot, int mode, int16_t *code);
// A new structure record, its address stored into the descriptor in slot.
DescriptorSlot *DIRAddStructure(DescriptorSlot *slot, int16_t *code);
int16_t DIRDeleteStructure(DescriptorSlot *slot);

int16_t DIRDeleteObject(DictObject *object);
// 0 when the session may change the object: group 0, or a kind that records
// no owner, or the owner recorded (a directory's descriptor, a field's
// descriptor, an entity set's or a linked structure record) is the session
// user. A session without a user owns nothing. 9985 otherwise; a read
// failure gives its code.
int16_t DIRCheckOwner(DictObject *object);
// RENAME: kind code, the object, the new name and its length, the directory.
int16_t DIRRenameObject(int kind, DictObject *object, const char *newName, int newLength, DictObject *directory);
int16_t DIRFileNumber(DictObject *object, int16_t *fileNumber);
int16_t DIRReindex(DictObject *object);

// The offset of the linked structure record's address in a kind's
// descriptor (-1 for kinds without one).
int DIRLinkedOffset(int kind);
