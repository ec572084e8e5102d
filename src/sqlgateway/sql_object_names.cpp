// SQLAppendObjectName (see sql_object_names.h).
#include <cstring>
#include <string>

#include "dictionary/dict_objects.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"
#include "runtime/os/string_utils.h"

namespace {

// A name record holds at most 257 bytes, so a name with its "." or alias
// is one append.
int16_t appendText(const std::string &text) { return SQLAppendText(SQL_TEXT_RAW, text.data(), int16_t(text.size())); }

// Every name goes into the text only as a plain identifier.
bool plain(const std::string &name) { return UTIsPlainIdentifier(name.data(), int(name.size())) == 1; }

// The record that holds the server names of a set: the descriptor of an
// entity set, the linked structure record of a relationship or document;
// null (code 0) for kinds that name no server table.
DescriptorSlot *namesRecord(DictObject *set, int16_t *code) {
  *code = 0;
  bool own = set->kind == DD_KIND_ENTITY_SET || set->kind == DD_KIND_INCORE_ENTITY;
  bool linked = set->kind == DD_KIND_RELATIONSHIP || set->kind == DD_KIND_RELATIONSHIP_FILE ||
                set->kind == DD_KIND_DOCUMENT;
  if (!own && !linked) return nullptr;
  DescriptorSlot *slot = DIRReadDescriptor(set, 0, code);
  if (slot && linked) slot = DIRReadLinkedDescriptor(slot, 0, code);
  return slot;
}

// The auxiliary text named at offset of the slot's record; *present is
// false when the record names none.
int16_t auxText(DescriptorSlot *slot, int offset, std::string *text, bool *present) {
  *present = false;
  text->clear();
  if (slot == nullptr) return 0;
  RecordAddress at = RAGet(slot->record + offset);
  if (at.TblockNum == -1) return 0;
  uint8_t buffer[260];
  int length = 0;
  int16_t code = 0;
  if (!DDReadAuxRecord(slot, &at, buffer, &length, &code)) return code;
  const char *p = reinterpret_cast<const char *>(buffer);
  text->assign(p, strnlen(p, size_t(length)));
  *present = true;
  return 0;
}

std::string ownName(const DictObject *object) { return std::string(object->name, strnlen(object->name, sizeof object->name)); }

}  // namespace

int16_t SQLAppendObjectName(DictObject *nameObject, DictObject *tableObject, bool owner, bool table, bool column) {
  std::string text;
  bool present = false;
  int16_t rc = 0;
  if ((owner || table) && tableObject) {
    DescriptorSlot *slot = namesRecord(tableObject, &rc);
    if (rc) return rc;
    if (owner) {
      rc = auxText(slot, SQL_OWNER_NAME_AT, &text, &present);
      if (rc == 0 && present) rc = plain(text) ? appendText(text + ".") : int16_t(EC_SQL_TEXT);
      if (rc) return rc;
    }
    if (table) {
      rc = auxText(slot, SQL_TABLE_NAME_AT, &text, &present);
      if (rc) return rc;
      if (!present) text = ownName(tableObject);
      if (!plain(text)) return EC_SQL_TEXT;
      if (column) {
        text += ".";
      } else if (nameObject && nameObject != tableObject) {
        std::string alias = ownName(nameObject);
        if (!plain(alias)) return EC_SQL_TEXT;
        text += " " + alias;
      }
      rc = appendText(text);
      if (rc) return rc;
    }
  }
  if (column && nameObject) {
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(nameObject, 0, &code);
    if (!slot) return code;
    rc = auxText(slot, SQL_COLUMN_NAME_AT, &text, &present);
    if (rc) return rc;
    if (!present) text = ownName(nameObject);
    rc = plain(text) ? appendText(text) : int16_t(EC_SQL_TEXT);
  }
  return rc;
}
