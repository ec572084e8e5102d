// Creating a variable (kind 13) of a directory from its definition.
#include "bytes.h"
#include "creators.h"
#include "dict_objects.h"
#include "dictionary_hooks.h"
#include "dir_table.h"
#include "errors.h"
#include "os_services.h"

// Creates a variable in a directory: DIRAddObject supplies the object and its slot, the definition
// is checked and stored in the slot's record, and DIRWriteObject writes both. The caller's pointer
// is set only when everything has succeeded.
enum : int { ERR_TYPE_WORD = 7851, STACK_ID = 16 };

int16_t FCCreateVariable(const VariableSpec &definition, DictObject *directory, DictObject **out) {
  DefinitionState &def = DIRDefinition();
  DictionaryHooks &hooks = DDHooks();
  char name[DD_NAME_MAX + 1];
  FCCopyName(definition.name.c_str(), name);
  DictObject *v = nullptr;
  DescriptorSlot *slot = nullptr;
  int16_t rc = DIRAddObject(name, DD_KIND_VARIABLE, directory, DD_LOOKUP_ENTER_NEW, &v, &slot, &def.explicitId);
  if (rc) return rc;
  v->subkind = DD_KIND_DIRECTORY;
  v->owner = directory->id;
  uint8_t *d = slot->record;
  BYTPut32LE(d + VD_TIME, uint32_t(OSTime()));
  // A result of 0 means that the type word is unknown.
  int type = CMPFindWord(FCFieldTypeWords, 10, definition.type.c_str());
  if (!type) {
    ERRPushText(ERR_SLOT_OBJECT, definition.type.c_str());
    return ERR_TYPE_WORD;
  }
  int16_t length = 0, display = 0;
  rc = FCTypeSize(type, &length, &display, definition.length);
  if (rc) return rc;
  int16_t decimals = definition.decimals;
  // The decimals go in by address, so the value stored below is the one the check leaves.
  rc = FCCheckDecimals(13, &decimals, type, length, -1);
  if (rc) return rc;
  d[VD_TYPE] = uint8_t(type);
  BYTPut16LE(d + VD_LENGTH, uint16_t(length));
  BYTPut16LE(d + VD_DISPLAY, uint16_t(display));
  BYTPut16LE(d + VD_DECIMALS, uint16_t(decimals));
  // Counts below 1 are stored as 1: 0 becomes 1, 5 stays 5.
  BYTPut16LE(d + VD_OCCURS, uint16_t(definition.occurs < 1 ? 1 : definition.occurs));
  // Dependencies are noted only with compiling enabled and for ids other than 16; each hook may be
  // unset.
  if (!DIRTable().compilingDisabled && v->id != STACK_ID) {
    if (hooks.depBeginProgram) hooks.depBeginProgram(v->id, 2);
    if (hooks.depNoteId) hooks.depNoteId(0);
    // The new object records nothing beyond its own creation.
    if (hooks.depFlush) hooks.depFlush();
  }
  rc = DIRWriteObject(v, slot);
  if (rc) return rc;
  if (out) *out = v;
  return 0;
}
