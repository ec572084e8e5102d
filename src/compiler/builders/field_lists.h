// The fields of a set in field order: the member list of an entity set
// (kind 4) or in-core entity set (20), or of the structure record that the
// descriptor of another kind links to (relationships, documents, forms).
// The ids are taken when the list is opened, so reading the fields'
// descriptors while walking it cannot disturb it.
#pragma once
#include <cstdint>
#include <vector>

#include "dictionary/dict_types.h"

enum : int16_t { GS_END_OF_FIELDS = 3017 };

struct GSFieldList {
  std::vector<int32_t> ids;
  size_t next = 0;
};

// Opens the list of the object's fields; 0, or the code of the failing read
// in *error (not raised) and false.
bool GSOpenFieldList(DictObject *object, GSFieldList *list, int16_t *error);
// The next field; null with *error 3017 at the end, or the code of a
// member that cannot be found.
DictObject *GSNextField(DictObject *object, GSFieldList *list, int16_t *error);
void GSCloseFieldList(DictObject *object, GSFieldList *list);
