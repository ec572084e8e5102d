// Creating one field of an entity set, relationship or document from its
// definition, and laying out the owner's virtual fields behind the stored
// ones.
#include <cstdio>
#include <cstring>
#include <string>

#include "storage/btree/btree.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/generated_command.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"
#include "dictionary/changes/outside_transaction.h"
#include "runtime/os/string_utils.h"

namespace {

enum : int {
  ERR_NULL_WORD = 7852,
  ERR_INDEX_WORD = 7853,
  ERR_RECORD_TOO_LONG = 7861,
  ERR_VARYING_IN_DOCUMENT = 7867,
  ERR_VARYING_VIRTUAL = 7882,
  ERR_VIRTUAL_WORD = 7894,
  MAX_RECORD_END = 32763,
  DISPOSITION_KEEP = 3,
  FIELD_ACCESS = 7,
};

bool unaligned(int type) { return type == FC_CHAR || type == FC_ALPHA || type == FC_NUMERIC; }
bool varying(int type) { return type == FC_VARCHAR || type == FC_VARALPHA; }

// An empty text gets no auxiliary record, only an empty address. Any other is stored with its
// terminating null.
int16_t addText(DescriptorSlot *slot, int offset, const std::string &text) {
  RecordAddress at;
  if (!text.empty()) {
    int16_t rc = DDAddAuxRecord(slot, &at, reinterpret_cast<const uint8_t *>(text.c_str()), int(text.size()) + 1);
    if (rc) return rc;
  }
  RAPut(slot->record + offset, at);
  return 0;
}

}  // namespace

// Only an empty name or a plain identifier is accepted; anything else is refused with EC_SQL_TEXT
// before a record is added.
int16_t FCAddServerName(DescriptorSlot *slot, int offset, const std::string &name) {
  if (!name.empty() && !UTIsPlainIdentifier(name.c_str(), int(name.size()))) {
    ERRPushText(2, name.c_str());
    return EC_SQL_TEXT;
  }
  return addText(slot, offset, name);
}

namespace {

// The factor is kept as the bits of a 32-bit float in little-endian order, so the precision of the
// double beyond that is lost.
void putFactor(uint8_t *at, double value) {
  float f = float(value);
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  BYTPut32LE(at, bits);
}

// Compiles a derived field's text as "! create$$ dir.owner.field text" at
// once, the new field its statement's object (a given empty text is "''"). A text holding a line end or
// another control character would run its rest as further statements: 4001.
constexpr int kCommandRoom = 320;  // the prefix and a text of at most 256 characters

int16_t runDerivation(const std::string &derivation, DictObject *f, DictObject *owner, DictObject *directory) {
  DefinitionState &def = DIRDefinition();
  const std::string &text = derivation;
  for (char c : text)
    if (uint8_t(c) < 32 || c == 127) {
      ERRPushText(ERR_SLOT_NAME, f->name);
      return EC_SYNTAX;
    }
  char command[kCommandRoom];
  std::snprintf(command, sizeof command, "! create$$ %s.%s.%-.*s %-.*s", directory->name, owner->name, DD_NAME_MAX,
                f->name, int(text.size()), text.c_str());
  // Set before the parse, so that a failure inside the command finds this field as the one to
  // erase. While an owner's members are compiled it is cleared again afterwards; for a field
  // created alone it stays set.
  def.pendingMember = f->id;
  DIRSetGeneratedCommand(command);
  int result = DIRParseCommand();
  if (def.compilingMembers) def.pendingMember = 0;
  return result == 0 ? int16_t(0) : int16_t(EC_SYNTAX);
}

}  // namespace

// Builds index n in the owner's data file. The key comes from the field's descriptor, so type,
// length and decimals must already be in d.
int16_t FCCreateIndex(DictObject *owner, int n, const uint8_t *d) {
  int16_t file = 0;
  int16_t rc = DIRFileNumber(owner, &file);
  if (rc) return rc;
  DirEntry *e = DIREntryOf(owner);
  char name[AR_NAME_SIZE];
  rc = ARDbFileName(name, file, e->header.directoryNumber);
  if (rc) return rc;
  ValueDescriptor key{};
  key.type = FCValueType(d[FD_TYPE]);
  key.state = VAL_STATE_VALUE;
  key.scale = BYTGet16LE(d + FD_DECIMALS);
  key.length = BYTGet16LE(d + FD_LENGTH);
  DDOutsideTransaction outside;
  return BTCreate(name, n, &key);
}

// One state for the whole process, kept from command to command: a value set for one command lasts
// until some code resets it.
DefinitionState &DIRDefinition() {
  static DefinitionState state;
  return state;
}

// Common start of a new member: the name is checked against the directory, then against the
// owner's members, where a duplicate returns the caller's own memberCode. On success the object
// carries its owner's id and kind, and the slot is ready to be filled.
int16_t FCAddMember(const char *padded, int kind, int16_t memberCode, DictObject *owner, DictObject *directory,
                    DictObject **object, DescriptorSlot **slot) {
  char name[DD_NAME_MAX + 1];
  FCCopyName(padded, name);
  int16_t rc = FCCheckNewName(name, directory);
  if (rc) return rc;
  int16_t code = 0;
  if (DIRFindByName(name, owner, &code)) {
    ERRPushText(ERR_SLOT_NAME, owner->name);
    ERRPushText(ERR_SLOT_OBJECT, name);
    return memberCode;
  }
  rc = DIRAddObject(name, kind, directory, DD_LOOKUP_ENTER, object, slot, &DIRDefinition().explicitId);
  if (rc) return rc;
  (*object)->subkind = owner->kind;
  (*object)->owner = owner->id;
  if (DDHooks().depNoteId) DDHooks().depNoteId((*object)->id);
  return 0;
}

// Fills the field's descriptor and updates counters and lists in the owner's structure slot. Only
// the field is written here; writing the structure is left to the caller. A failure after
// FCAddMember leaves the field in place, to be undone by an erase.
int16_t FCCreateField(const FieldSpec &definition, DictObject *owner, DictObject *directory, DescriptorSlot *structure,
                      DictObject **out) {
  DefinitionState &def = DIRDefinition();
  uint8_t *sr = structure->record;
  bool document = owner->kind == DD_KIND_DOCUMENT;
  // Outside documents each field has a state byte in front of its value. With the counter at 10, a
  // char field of length 5 starts at 11 and ends at 16; a following char field starts at 17.
  int running = BYTGet16LE(sr + SR_OFFSET_COUNTER) + (document ? 0 : 1);

  DictObject *f = nullptr;
  DescriptorSlot *slot = nullptr;
  int16_t rc = FCAddMember(definition.name.c_str(), DD_KIND_FIELD, EC_MEMBER_EXISTS, owner, directory, &f, &slot);
  if (rc) return rc;
  // For a field created alone, a failing step below then makes DIREraseObject erase this field and
  // not the object it is called with.
  if (!def.compilingMembers) def.pendingMember = f->id;
  uint8_t *d = slot->record;
  // All three are emptied before any step can fail, since erasing the field deletes whatever texts
  // these addresses name.
  RAPut(d + FD_HEAD_TEXT, RecordAddress{});
  RAPut(d + FD_OPTION_TEXT, RecordAddress{});
  RAPut(d + FD_COLUMN_TEXT, RecordAddress{});
  BYTPut32LE(d + FD_TIME, uint32_t(OSTime()));
  // The field joins the list before its words are checked; after a refusal, eraseField takes it
  // out again.
  rc = DDListAppend(sr + SR_MEMBERS, f->id);
  if (rc) return rc;

  int virtualWord = CMPFindWord(FCYesNoWords, 2, definition.virtualWord.c_str());
  if (!virtualWord) return ERR_VIRTUAL_WORD;
  bool isVirtual = virtualWord == 2;
  d[FD_VIRTUAL] = isVirtual ? 1 : 0;
  bool derived = !definition.derivation.empty();
  rc = DDListCreate(slot, d + FD_RECORD_LIST, derived ? 2 : 3);
  if (rc == 0) rc = DDListClose(d + FD_RECORD_LIST);
  if (rc) return rc;

  int type = CMPFindWord(FCFieldTypeWords, 9, definition.type.c_str());
  if (!type) {
    return FCRefuseWord(definition.type, EC_TYPE_WORD);
  }
  d[FD_TYPE] = uint8_t(type);
  int16_t length = 0, display = 0;
  rc = FCTypeSize(type, &length, &display, definition.length);
  if (rc) return rc;
  // A positive display length replaces the type's own, a negative one means 0, and 0 keeps the
  // type's.
  if (definition.displayLength > 0) display = definition.displayLength;
  else if (definition.displayLength < 0) display = 0;

  if (!unaligned(type)) running += UTAlignPadding(running, type);
  int offset = running;
  running += length;
  if (varying(type)) {
    if (document) return ERR_VARYING_IN_DOCUMENT;
    if (isVirtual) return ERR_VARYING_VIRTUAL;
    // Room for the int16 count in front of the text.
    running += 2;
  }
  int16_t decimals = definition.decimals;
  int serverLength = sr[SR_SERVER] != 1 ? definition.length : -1;
  rc = FCCheckDecimals(isVirtual ? 1 : 5, &decimals, type, length, serverLength);
  if (rc) return rc;
  BYTPut16LE(d + FD_OFFSET, uint16_t(offset));
  BYTPut16LE(d + FD_LENGTH, uint16_t(length));
  BYTPut16LE(d + FD_DISPLAY, uint16_t(display));
  BYTPut16LE(d + FD_DECIMALS, uint16_t(decimals));

  // Document fields have neither an index nor a choice of null mode, so those words of the
  // definition are not looked at.
  if (document) {
    d[FD_NULL_MODE] = isVirtual ? 1 : 2;
    d[FD_INDEX_KIND] = 1;
  } else {
    if (running > MAX_RECORD_END) return ERR_RECORD_TOO_LONG;
    int nullMode = isVirtual ? 1 : CMPFindWord(FCNullModeWords, 5, definition.nullMode.c_str());
    if (!nullMode) return ERR_NULL_WORD;
    // The fourth word is another way to ask for mode 3; the fifth keeps its own number.
    d[FD_NULL_MODE] = uint8_t(nullMode == 4 ? 3 : nullMode);
    int indexKind = CMPFindWord(FCIndexKindWords, 4, definition.indexKind.c_str());
    if (!indexKind) return ERR_INDEX_WORD;
    d[FD_INDEX_KIND] = uint8_t(indexKind);
    if (indexKind > 1) {
      if (FCCheckKeyLength(d, false)) {
        ERRPushText(ERR_SLOT_NAME, owner->name);
        ERRPushText(ERR_SLOT_OBJECT, f->name);
        return EC_KEY_TOO_LONG;
      }
      // Index numbers count up from the structure's counter. The number is stored before the index
      // is made, and the type, length and decimals that FCCreateIndex reads were stored above.
      int16_t n = int16_t(BYTGet16LE(sr + SR_INDEX_COUNTER) + 1);
      BYTPut16LE(sr + SR_INDEX_COUNTER, uint16_t(n));
      BYTPut16LE(d + FD_INDEX_NUMBER, uint16_t(n));
      // No index is built when the existing file is kept. A virtual field gets its index here only
      // when it is created together with its owner.
      if (def.disposition != DISPOSITION_KEEP && (!isVirtual || def.compilingMembers)) {
        rc = FCCreateIndex(owner, n, d);
        if (rc) return rc;
      }
    }
  }
  // The list starts with the first varying field, and from then on takes each stored field. Offset
  // 21 and length 8 pack into 21 + 8 * 65536 = 524309; a varying field has 0xFFFF as its length.
  if (!isVirtual && (varying(type) || DDListCount(sr + SR_RECORD_LIST) > 0)) {
    uint32_t entry = uint32_t(uint16_t(offset)) | (uint32_t(varying(type) ? 0xFFFF : uint16_t(length)) << 16);
    rc = DDListAppend(sr + SR_RECORD_LIST, int32_t(entry));
    if (rc) return rc;
  }
  d[FD_OWNER_USER] = sr[SR_OWNER_USER];
  d[FD_OWNER_GROUP] = sr[SR_OWNER_GROUP];
  d[FD_ACCESS] = FIELD_ACCESS;
  rc = addText(slot, FD_HEAD_TEXT, definition.headText);
  if (rc == 0) rc = addText(slot, FD_OPTION_TEXT, definition.optionText);
  if (rc == 0) rc = FCAddServerName(slot, FD_COLUMN_TEXT, definition.columnText);
  if (rc) return rc;
  putFactor(d + FD_SEL_RANGE, definition.selRange);
  putFactor(d + FD_SEL_BETWEEN, definition.selBetween);
  putFactor(d + FD_SEL_EQUAL, definition.selEqual);
  // A virtual field leaves the counter alone, so the next stored field takes the same place;
  // FCLayoutFields later moves the virtual ones behind all stored ones.
  if (!isVirtual) BYTPut16LE(sr + SR_OFFSET_COUNTER, uint16_t(running));
  // The field must be written before its derivation runs, because the generated command refers to
  // it by name.
  rc = DIRWriteObject(f, slot);
  if (rc) return rc;
  if (out) *out = f;
  if (derived) return runDerivation(definition.derivation, f, owner, directory);
  return 0;
}

// Gives the virtual fields their offsets behind the stored ones, in list order. With the counter
// at 20, virtual char fields of lengths 5 and 8 get offsets 21 and 27, and the record length
// becomes 35. That length is set only in the slot, so the caller has to write the structure.
int16_t FCLayoutFields(DictObject *owner, DescriptorSlot *structure) {
  uint8_t *sr = structure->record;
  uint8_t *members = sr + SR_MEMBERS;
  int16_t rc = DDListOpen(structure, members);
  if (rc) return rc;
  int running = BYTGet16LE(sr + SR_OFFSET_COUNTER);
  int16_t code = 0;
  for (uint8_t *place = DDListNext(members, &code); place; place = DDListNext(members, &code)) {
    DictObject *f = DIRFindById(owner, DDListValue(place), &code);
    if (!f) break;
    DescriptorSlot *s = DIRReadDescriptor(f, 2, &code);
    if (!s) break;
    uint8_t *d = s->record;
    if (!d[FD_VIRTUAL]) {
      // A stored field is not changed, so its slot is taken out of update mode instead of being
      // written.
      s->flags = uint8_t(s->flags & ~DD_SLOT_FOR_UPDATE);
      continue;
    }
    int type = d[FD_TYPE];
    // The state byte in front of the value, as for stored fields.
    running += 1;
    if (!unaligned(type)) running += UTAlignPadding(running, type);
    BYTPut16LE(d + FD_OFFSET, uint16_t(running));
    running += BYTGet16LE(d + FD_LENGTH);
    code = DIRWriteDescriptor(s);
    if (code) break;
  }
  int16_t closed = DDListClose(members);
  // Reaching the end of the list is the normal way out. After any other code the record length
  // stays as it was, though fields already passed have their new offsets.
  if (code && code != EC_ID_LIST_END) return code;
  BYTPut16LE(sr + SR_RECORD_LENGTH, uint16_t(running));
  return closed;
}
