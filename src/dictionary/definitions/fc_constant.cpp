// Creating a constant (kind 18) of a directory from its definition (the
// descriptor layout in constant_descriptor.h).
#include <cstdint>
#include <cstring>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"

namespace {

enum : int16_t { ERR_NOT_NUMERIC = 7895 };
// The place of the word, counted from 1, is stored as the constant's type, so the order must agree
// with the DD_CONST type values.
const char *const kConstantTypes[] = {"char    ", "numeric "};

}  // namespace

// Splits a text into its whole number and a type. "  12.75" gives 12 and numeric, the fraction
// being dropped; "12a" gives 12 and text; "-5" gives 0 and text, as no sign is accepted.
int FCScanConstant(const char *text, int32_t *value) {
  const char *p = text;
  while (*p == ' ') ++p;
  int64_t n = 0;
  while (*p >= '0' && *p <= '9') {
    // Growth stops once the limit is reached, so the 64-bit value can't overflow: 3000000000 ends
    // as 2147483647.
    if (n < INT32_MAX) n = n * 10 + (*p - '0');
    ++p;
  }
  *value = int32_t(n > INT32_MAX ? INT32_MAX : n);
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return *p == 0 && p > text ? DD_CONST_NUMERIC_TYPE : DD_CONST_TEXT_TYPE;
}

int16_t FCCreateTypedObject(const char *constantName, const ConstantSpec &definition, DictObject *directory,
                            DictObject **out) {
  DefinitionState &def = DIRDefinition();
  DictionaryHooks &hooks = DDHooks();
  char name[DD_NAME_MAX + 1];
  FCCopyName(constantName, name);
  DictObject *c = nullptr;
  DescriptorSlot *slot = nullptr;
  int16_t rc = DIRAddObject(name, DD_KIND_CONSTANT, directory, DD_LOOKUP_ENTER_NEW, &c, &slot, &def.explicitId);
  if (rc) return rc;
  c->subkind = DD_KIND_DIRECTORY;
  c->owner = directory->id;
  // Set before the steps that can fail, so the caller can reach the object to erase it.
  if (out) *out = c;
  if (hooks.depBeginProgram) hooks.depBeginProgram(c->id, 2);
  uint8_t *d = slot->record;
  BYTPut32LE(d + DD_CONST_TIME, uint32_t(OSTime()));
  BYTPut32LE(d + DD_CONST_VALUE, 0);
  // Emptied first, so an erase after a failed text finds no stale address.
  RAPut(d + DD_CONST_TEXT, RecordAddress{});
  const std::string &text = definition.value;
  RecordAddress at;
  rc = DDAddAuxRecord(slot, &at, reinterpret_cast<const uint8_t *>(text.c_str()), int(text.size()) + 1);
  if (rc) return rc;
  RAPut(d + DD_CONST_TEXT, at);
  int32_t value = 0;
  int scanned = FCScanConstant(text.c_str(), &value);
  BYTPut32LE(d + DD_CONST_VALUE, uint32_t(value));
  int type = scanned;
  // A given type wins over the scanned one: "12" declared char stays text, though its value is
  // still stored as 12.
  if (!definition.type.empty()) {
    type = CMPFindWord(kConstantTypes, 2, definition.type.c_str());
    if (!type) {
      return FCRefuseWord(definition.type, EC_TYPE_WORD);
    }
    if (type == DD_CONST_NUMERIC_TYPE && scanned != DD_CONST_NUMERIC_TYPE) {
      ERRPushText(ERR_SLOT_OBJECT, text.c_str());
      return ERR_NOT_NUMERIC;
    }
  }
  d[DD_CONST_TYPE] = uint8_t(type);
  return DIRWriteObject(c, slot);
}
