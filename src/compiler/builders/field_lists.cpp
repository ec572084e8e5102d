// The fields of a set in field order (see field_lists.h).
#include "compiler/builders/field_lists.h"

#include <cstring>

#include "dictionary/dict_objects.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"

// Walks an object's fields in member-list order: opening copies the ids into GSFieldList, each
// step resolves ids until it finds a present field, and closing empties the list. Kinds other than
// the two entity sets read their list from the linked descriptor if they have one. Open first,
// since that resets the cursor; an empty list opens successfully and reports its end at the first
// step.
bool GSOpenFieldList(DictObject *object, GSFieldList *list, int16_t *error) {
  int16_t dummy = 0;
  if (!error) error = &dummy;
  *error = 0;
  list->ids.clear();
  list->next = 0;
  if (!object) return false;
  DescriptorSlot *slot = DIRReadDescriptor(object, 0, error);
  if (slot && object->kind != DD_KIND_ENTITY_SET && object->kind != DD_KIND_INCORE_ENTITY &&
      DIRLinkedOffset(object->kind) >= 0)
    slot = DIRReadLinkedDescriptor(slot, 0, error);
  if (!slot) return false;
  uint8_t members[IDL_HEADER_SIZE];
  // The list calls work on this local copy of the header, not on the one in the record.
  std::memcpy(members, slot->record + SR_MEMBERS, sizeof members);
  if (DDListCount(members) == 0) return true;
  if (int16_t rc = DDListOpen(slot, members)) {
    *error = rc;
    return false;
  }
  int16_t code = 0;
  for (uint8_t *p = DDListNext(members, &code); p; p = DDListNext(members, &code)) list->ids.push_back(DDListValue(p));
  DDListClose(members);
  return true;
}

DictObject *GSNextField(DictObject *object, GSFieldList *list, int16_t *error) {
  while (list->next < list->ids.size()) {
    int16_t code = 0;
    DictObject *field = DIRFindById(object, list->ids[list->next++], &code);
    // Fields found in another state are skipped, as are ids that fail without a code. The cursor
    // has already moved, so a call after an error goes on with the following id.
    if (field && field->state == DD_PRESENT) return field;
    if (!field && code) {
      *error = code;
      return nullptr;
    }
  }
  *error = GS_END_OF_FIELDS;
  return nullptr;
}

void GSCloseFieldList(DictObject *, GSFieldList *list) {
  list->ids.clear();
  list->next = 0;
}
