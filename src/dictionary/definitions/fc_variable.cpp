// Creating a variable (kind 13) of a directory from its definition, and the
// member variables of an in-core entity set from its member definitions.
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "runtime/os/os_services.h"

namespace {

enum : int {
  ERR_MEMBER_DEFINED = 7863,
  STACK_ID = 16,
  FIELD_TYPES = 9,     // the field type list
  VARIABLE_TYPES = FC_VARIABLE_TYPES,
  DECIMALS_MODE = 13,
};

// Type, lengths, decimals and occurrence count of a variable's descriptor
// from the type word of a list of that many words.
int16_t describe(uint8_t *d, const std::string &typeWord, int types, int16_t given, int16_t decimals, int16_t occurs) {
  int type = CMPFindWord(FCFieldTypeWords, types, typeWord.c_str());
  if (!type) {
    return FCRefuseWord(typeWord, EC_TYPE_WORD);
  }
  int16_t length = 0, display = 0;
  int16_t rc = FCTypeSize(type, &length, &display, given);
  if (rc) return rc;
  rc = FCCheckDecimals(DECIMALS_MODE, &decimals, type, length, -1);
  if (rc) return rc;
  d[VD_TYPE] = uint8_t(type);
  BYTPut16LE(d + VD_LENGTH, uint16_t(length));
  BYTPut16LE(d + VD_DISPLAY, uint16_t(display));
  BYTPut16LE(d + VD_DECIMALS, uint16_t(decimals));
  BYTPut16LE(d + VD_OCCURS, uint16_t(occurs < 1 ? 1 : occurs));
  return 0;
}

}  // namespace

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
  // Known to the caller at once, so that a failure below erases it again.
  if (out) *out = v;
  uint8_t *d = slot->record;
  BYTPut32LE(d + VD_TIME, uint32_t(OSTime()));
  rc = describe(d, definition.type, VARIABLE_TYPES, definition.length, definition.decimals, definition.occurs);
  if (rc) return rc;
  if (!DIRTable().compilingDisabled && v->id != STACK_ID) {
    if (hooks.depBeginProgram) hooks.depBeginProgram(v->id, 2);
    if (hooks.depNoteId) hooks.depNoteId(0);
    // The new object records nothing beyond its own creation.
    if (hooks.depFlush) hooks.depFlush();
  }
  return DIRWriteObject(v, slot);
}

int16_t FCCreateMemberVariable(const char *member, const std::string &typeWord, int types, int16_t length,
                               int16_t decimals, DictObject *owner, DictObject *directory, uint8_t *members,
                               DictObject **variable) {
  DictObject *v = nullptr;
  DescriptorSlot *slot = nullptr;
  int16_t rc = FCAddMember(member, DD_KIND_VARIABLE, ERR_MEMBER_DEFINED, owner, directory, &v, &slot);
  if (rc) return rc;
  BYTPut32LE(slot->record + VD_TIME, uint32_t(OSTime()));
  // Appended first, so that a failure below leaves it in the owner's list,
  // whose members the erasing of the half-made owner deletes.
  rc = DDListAppend(members, v->id);
  if (rc == 0) rc = describe(slot->record, typeWord, types, length, decimals, 1);
  if (rc == 0) rc = DIRWriteObject(v, slot);
  if (variable) *variable = v;
  return rc;
}

int16_t FCCreateMemberVariables(const std::vector<FieldSpec> &members, DictObject *owner, DictObject *directory,
                                DescriptorSlot *structure) {
  uint8_t *list = structure->record + SR_MEMBERS;
  int16_t rc = DDListOpen(structure, list);
  for (const FieldSpec &m : members) {
    if (rc) break;
    rc = FCCreateMemberVariable(m.name.c_str(), m.type, FIELD_TYPES, m.length, m.decimals, owner, directory, list,
                                nullptr);
  }
  if (rc == 0 && RTBreakFlag()) rc = DEF_ERR_MEMBERS_BROKEN;
  int16_t closed = DDListClose(list);
  return rc ? rc : closed;
}
