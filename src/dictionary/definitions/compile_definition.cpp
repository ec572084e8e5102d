// The "! create$$ kind query in directory" command of CREATE: the query's
// records (the definition and, for sets, their members in order) become
// the object, its structure record, its members and the generated commands
// of its texts. A creation either completes or leaves nothing: a failure
// after the object was made erases it again.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/changes/outside_transaction.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definition_reader.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/formdefs/fc_forms.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "dictionary/definitions/fd_records.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/definitions/generated_command.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr int kForUpdate = 2;
constexpr int kMemberMark = 5;      // where a member record's name begins
constexpr int kKeyOffset = 1;       // every definition set's key
constexpr int kTextMax = 256;
constexpr int kCommandRoom = 320;
constexpr int kLinkedMinimum = 9999;
constexpr uint8_t kMissingA = 2, kMissingB = 3;
constexpr int kInCoreLayout = 2;     // both layout words of a form, menu or in-core entity set
constexpr int16_t kCompleted = -1;  // nothing left for the common end

enum : int16_t {
  ERR_ROLE_TARGET = 7777,
  ERR_DIRECTORY_ONE = 7793,
  ERR_LINK_WORD = 7795,
  ERR_ACCESS_WORD = 7796,
  ERR_LINKED_NUMBER = 7797,
  ERR_ROLE_KIND = 7856,
  ERR_FIELD_OWNER = 7883,
  ERR_NO_FIELD = 7794,
};

const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// A member row stands for a member unless its name begins with the marks
// of a missing value.
bool hasMember(const std::vector<std::string> &row, size_t item) {
  if (row.size() <= item || row[item].size() <= size_t(kMemberMark)) return false;
  uint8_t mark = uint8_t(row[item][kMemberMark]);
  return mark != kMissingA && mark != kMissingB;
}

// The name a definition record's key holds (its first 18 characters).
std::string keyName(const std::string &record) {
  if (record.size() < size_t(kKeyOffset + DD_NAME_MAX)) return "";
  std::string name = record.substr(kKeyOffset, DD_NAME_MAX);
  return name.substr(0, name.find(' '));
}

bool holdsControl(const std::string &text) {
  for (char c : text)
    if (uint8_t(c) < 32 || c == 127) return true;
  return false;
}

// Runs a definition text as "! create$$ prefix text" at once; 4001 for a
// text with a line end or another control character, which would run its
// rest as further statements; a text that raised errors fails too.
int16_t runText(const std::string &prefix, const std::string &text) {
  if (holdsControl(text)) return EC_SYNTAX;
  char command[kCommandRoom];
  std::snprintf(command, sizeof command, "! create$$ %s %.*s", prefix.c_str(), kTextMax, text.c_str());
  DIRSetGeneratedCommand(command);
  return DIRParseCommand() == 0 ? int16_t(0) : int16_t(EC_SYNTAX);
}

int16_t addText(DescriptorSlot *s, int offset, const std::string &text) {
  RecordAddress at;
  if (!text.empty()) {
    int16_t rc = DDAddAuxRecord(s, &at, bytes(text), int(text.size()) + 1);
    if (rc) return rc;
  }
  RAPut(s->record + offset, at);
  return 0;
}

struct Creation {
  int kind;
  std::string name;
  DictObject *directory;
  const std::vector<DictObject *> &sets;
  const Rows &rows;
  DictObject *made = nullptr;
  DescriptorSlot *slot = nullptr;
};

int16_t addObject(Creation &c, int kind) {
  DefinitionState &def = DIRDefinition();
  int16_t rc = DIRAddObject(c.name.c_str(), kind, c.directory, DD_LOOKUP_ENTER_NEW, &c.made, &c.slot, &def.explicitId);
  if (rc) {
    c.made = nullptr;
    return rc;
  }
  c.made->subkind = DD_KIND_DIRECTORY;
  c.made->owner = c.directory->id;
  BYTPut32LE(c.slot->record + 4, uint32_t(OSTime()));
  if (DDHooks().depBeginProgram) DDHooks().depBeginProgram(c.made->id, 2);
  return 0;
}

int16_t serverNumber(const std::string &alias, uint8_t *number) {
  *number = 1;
  if (alias.empty()) return 0;
  char server[32] = {};
  return DDFindServerAlias(0, alias.c_str(), server, number);
}

// The fields of a new owner from the member rows (item 1), in their order.
int16_t compileMembers(Creation &c, DescriptorSlot *structure) {
  DefinitionState &def = DIRDefinition();
  uint8_t *sr = structure->record;
  int16_t rc = DDListOpen(structure, sr + SR_MEMBERS);
  if (rc == 0) rc = DDListOpen(structure, sr + SR_RECORD_LIST);
  def.compilingMembers = true;
  for (const std::vector<std::string> &row : c.rows) {
    if (rc || !hasMember(row, 1)) continue;
    FieldSpec f;
    rc = DIRReadFieldDefinition(c.sets[1], bytes(row[1]), &f);
    if (rc == 0) rc = FCCreateField(f, c.made, c.directory, structure, nullptr);
  }
  // A break during the definition query may have cut the member rows
  // short: such a structure is not laid out (and its creation is undone).
  if (rc == 0 && RTBreakFlag()) rc = DEF_ERR_MEMBERS_BROKEN;
  def.compilingMembers = false;
  def.pendingMember = 0;
  int16_t closed = DDListClose(sr + SR_RECORD_LIST);
  if (rc == 0) rc = closed;
  closed = DDListClose(sr + SR_MEMBERS);
  if (rc == 0) rc = closed;
  if (rc == 0) rc = FCLayoutFields(c.made, structure);
  return rc;
}

// An in-core entity set: its structure (no data file, the layout words 2)
// and a member variable for every member row.
int16_t createInCoreSet(Creation &c) {
  int16_t rc = addObject(c, DD_KIND_INCORE_ENTITY);
  if (rc == 0) rc = DIRInitStructure(c.slot, c.made, 0);
  if (rc) return rc;
  uint8_t *sr = c.slot->record;
  BYTPut16LE(sr + SR_RECORD_LENGTH, kInCoreLayout);
  BYTPut16LE(sr + SR_OFFSET_COUNTER, kInCoreLayout);
  std::vector<FieldSpec> members;
  for (const std::vector<std::string> &row : c.rows) {
    if (!hasMember(row, 1)) continue;
    members.emplace_back();
    if ((rc = DIRReadFieldDefinition(c.sets[1], bytes(row[1]), &members.back())) != 0) return rc;
  }
  return FCCreateMemberVariables(members, c.made, c.directory, c.slot);
}

int16_t createEntitySet(Creation &c) {
  EntitySetSpec spec;
  int16_t rc = DIRReadEntitySetDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc == 0) rc = addObject(c, DD_KIND_ENTITY_SET);
  if (rc) return rc;
  uint8_t server = 1;
  rc = DIRInitStructure(c.slot, c.made, spec.estimatedCount);
  if (rc == 0) rc = serverNumber(spec.serverAlias, &server);
  if (rc) return rc;
  c.slot->record[SR_SERVER] = server;
  if ((rc = FCAddServerName(c.slot, SR_TEXT1, spec.serverOwner)) != 0) return rc;
  if ((rc = FCAddServerName(c.slot, SR_TEXT2, spec.serverTable)) != 0) return rc;
  rc = compileMembers(c, c.slot);
  if (rc == 0 && server != 1 && DDHooks().checkServerKey) DDHooks().checkServerKey(c.made);
  return rc;
}

int16_t createField(Creation &c) {
  DefinitionState &def = DIRDefinition();
  FieldSpec f;
  int16_t rc = DIRReadFieldDefinition(c.sets[0], bytes(c.rows[0][0]), &f);
  if (rc) return rc;
  int16_t code = 0;
  DictObject *owner = DIRFindById(c.directory, def.fieldOwner, &code);
  if (!owner) return DEF_ERR_NO_FIELD_OWNER;
  DescriptorSlot *od = DIRReadDescriptor(owner, kForUpdate, &code);
  if (!od) return code;
  DescriptorSlot *structure = od;
  if (owner->kind == DD_KIND_RELATIONSHIP_FILE || owner->kind == DD_KIND_DOCUMENT) {
    structure = DIRReadLinkedDescriptor(od, kForUpdate, &code);
    if (!structure) return code;
  } else if (owner->kind != DD_KIND_ENTITY_SET) {
    od->flags = DD_SLOT_IN_USE;
    ERRPushText(ERR_SLOT_NAME, owner->name);
    return ERR_FIELD_OWNER;
  }
  BYTPut32LE(structure->record + SR_TIME, uint32_t(OSTime()));
  uint8_t *sr = structure->record;
  rc = DDListOpen(structure, sr + SR_MEMBERS);
  if (rc == 0) rc = DDListOpen(structure, sr + SR_RECORD_LIST);
  def.memberCreated = true;
  def.pendingMember = 0;
  def.nested = true;
  DictObject *field = nullptr;
  if (rc == 0) rc = FCCreateField(f, owner, c.directory, structure, &field);
  def.nested = false;
  int16_t closed = DDListClose(sr + SR_RECORD_LIST);
  if (rc == 0) rc = closed;
  closed = DDListClose(sr + SR_MEMBERS);
  if (rc == 0) rc = closed;
  if (rc == 0) rc = FCLayoutFields(owner, structure);
  int16_t written = DIRWriteDescriptor(structure);
  if (rc == 0) rc = written;
  if (structure != od) {
    written = DIRWriteDescriptor(od);
    if (rc == 0) rc = written;
  }
  if (rc == 0 && !field) rc = ERR_NO_FIELD;
  // A field that failed half-way is the pending member, erased with it.
  if (!field && def.pendingMember) field = DIRFindById(c.directory, def.pendingMember, &code);
  if (field) {
    c.made = field;
    c.slot = DIRReadDescriptor(field, kForUpdate, &code);
  }
  return rc;
}

int16_t createDirectory(Creation &c) {
  DefinitionState &def = DIRDefinition();
  DirectorySpec spec;
  int16_t rc = DIRReadDirectoryDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  int link = CMPFindWord(FCYesNoWords, 2, spec.linkWord.c_str());
  if (!link) return FCRefuseWord(spec.linkWord, ERR_LINK_WORD);
  static const char *const kAccessWords[] = {"read  ", "update"};
  if (!CMPFindWord(kAccessWords, 2, spec.accessWord.c_str())) return FCRefuseWord(spec.accessWord, ERR_ACCESS_WORD);
  if (spec.number == 1) return ERR_DIRECTORY_ONE;
  bool linked = link == 2;
  if (linked && spec.number <= kLinkedMinimum) return ERR_LINKED_NUMBER;
  rc = DIRCreate(c.name.c_str(), int(c.name.size()) + 1, c.directory, spec.number, linked ? 1 : 0, &c.made, &c.slot,
                 def.requestedFile, def.disposition);
  // DIRCreate wrote and counted the link already.
  return rc;
}

// The object's text as "! create$$ dir.object text": the descriptor is
// written first, the command stores the condition with it, and the
// descriptor is read again for the common end.
int16_t runObjectText(Creation &c, const std::string &text) {
  int16_t rc = DIRWriteObject(c.made, c.slot);
  if (rc) return rc;
  DefinitionState &def = DIRDefinition();
  def.textObject = c.made;
  rc = runText(std::string(c.directory->name) + "." + c.made->name, text);
  def.textObject = nullptr;
  int16_t code = 0;
  c.slot = DIRReadDescriptor(c.made, kForUpdate, &code);
  return rc ? rc : c.slot ? int16_t(0) : code;
}

// The relationship's descriptor as the definition compiler starts one.
int16_t startRelationship(Creation &c) {
  uint8_t *d = c.slot->record;
  BYTPut16LE(d + RD_ROLE_COUNT, 0);
  RAPut(d + RD_STRUCTURE, RecordAddress{});
  for (int list : {int(RD_ROLES), int(RD_MEMORY_LIST), int(RD_RECORD_LIST)}) {
    int16_t rc = DDListCreate(c.slot, d + list, list == RD_MEMORY_LIST ? IDL_NO_STORAGE : 2);
    if (rc == 0 && list != RD_MEMORY_LIST) rc = DDListClose(d + list);
    if (rc) return rc;
  }
  return 0;
}

int16_t createRelationship(Creation &c) {
  RelationshipSpec spec;
  int16_t rc = DIRReadRelationshipDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  bool members = hasMember(c.rows[0], 1);
  if ((rc = addObject(c, members ? DD_KIND_RELATIONSHIP_FILE : DD_KIND_RELATIONSHIP)) != 0) return rc;
  if ((rc = startRelationship(c)) != 0) return rc;
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(c.slot, &code);
  if (!structure) return code;
  rc = DIRInitStructure(structure, c.made, spec.estimatedCount);
  uint8_t server = 1;
  if (rc == 0) rc = serverNumber(spec.serverAlias, &server);
  if (rc == 0) {
    structure->record[SR_SERVER] = server;
    rc = FCAddServerName(structure, SR_TEXT1, spec.serverOwner);
  }
  if (rc == 0) rc = FCAddServerName(structure, SR_TEXT2, spec.serverTable);
  if (rc == 0 && members) rc = compileMembers(c, structure);
  int16_t written = DIRWriteDescriptor(structure);
  if (rc == 0) rc = written;
  if (rc) return rc;
  return spec.fieldText.empty() ? int16_t(0) : runObjectText(c, spec.fieldText);
}

int16_t createRole(Creation &c) {
  RoleSpec spec;
  int16_t rc = DIRReadRoleDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  int16_t code = 0;
  // The role stands for an object of its directory, not for a role's target.
  DictObject *target = DDLookupName(spec.target.c_str(), 0, c.directory, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
  if (!target) {
    ERRPushText(ERR_SLOT_OBJECT, spec.target.c_str());
    return ERR_ROLE_TARGET;
  }
  if (target->kind != DD_KIND_ENTITY_SET && target->kind != DD_KIND_RELATIONSHIP &&
      target->kind != DD_KIND_RELATIONSHIP_FILE) {
    ERRPushText(ERR_SLOT_OBJECT, spec.target.c_str());
    ERRRaise(ERR_ROLE_KIND);
    return kCompleted;  // a warning: nothing is made
  }
  if ((rc = addObject(c, DD_KIND_ROLE)) != 0) return rc;
  c.made->subkind = target->kind;
  c.made->owner = target->id;
  if (DDHooks().depNoteId) DDHooks().depNoteId(target->id);
  c.slot->record[28] = target->kind;
  if ((rc = DDListCreate(c.slot, c.slot->record + 8, 2)) != 0) return rc;
  if ((rc = DDListClose(c.slot->record + 8)) != 0) return rc;
  return spec.text.empty() ? int16_t(0) : runObjectText(c, spec.text);
}

int16_t createDocument(Creation &c) {
  DocumentSpec spec;
  int16_t rc = DIRReadDocumentDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  if (spec.path.size() > size_t(kTextMax)) return 7897;
  if ((rc = addObject(c, DD_KIND_DOCUMENT)) != 0) return rc;
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(c.slot, &code);
  if (!structure) return code;
  // A document has no estimated count.
  rc = DIRInitStructure(structure, c.made, 0);
  uint8_t server = 1;
  if (rc == 0 && !spec.serverAlias.empty()) {
    if (serverNumber(spec.serverAlias, &server) != 0 || !DDIsAgentServer(server)) {
      ERRRaise(7904);
      server = 1;
    }
  }
  structure->record[SR_SERVER] = server;
  uint8_t *d = c.slot->record;
  d[24] = 2;
  if (rc == 0 && hasMember(c.rows[0], 1)) {
    d[24] = 1;
    rc = compileMembers(c, structure);
  } else if (DDHooks().depNoteId) {
    DDHooks().depNoteId(0);
  }
  if (rc == 0) rc = addText(c.slot, 16, spec.path);
  int16_t written = DIRWriteDescriptor(structure);
  return rc ? rc : written;
}

// A named set: its text runs as "! create$$ 16 text in dir", which
// declares the set with the sets of the text and ends its creation.
int16_t createNamedSet(Creation &c) {
  NamedSetSpec spec;
  int16_t rc = DIRReadNamedSetDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  if (holdsControl(spec.setText)) return EC_SYNTAX;
  DefinitionState &def = DIRDefinition();
  def.setName = c.name;
  def.setCount = spec.estimatedCount;
  char command[kCommandRoom];
  std::snprintf(command, sizeof command, "! create$$ %d %.*s in %s", DEF_KIND_SET_TEXT, kTextMax,
                spec.setText.c_str(), c.directory->name);
  DIRSetGeneratedCommand(command);
  int parsed = DIRParseCommand();
  def.setName.clear();
  if (parsed != 0) return EC_SYNTAX;
  return kCompleted;
}

int16_t createVariable(Creation &c) {
  VariableSpec spec;
  int16_t rc = DIRReadVariableDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  spec.name = c.name;
  rc = FCCreateVariable(spec, c.directory, &c.made);
  if (rc == 0 && c.made) c.slot = DIRReadDescriptor(c.made, kForUpdate, &rc);
  return rc;
}

int16_t createConstant(Creation &c) {
  ConstantSpec spec;
  int16_t rc = DIRReadConstantDefinition(c.sets[0], bytes(c.rows[0][0]), &spec);
  if (rc) return rc;
  rc = FCCreateTypedObject(c.name.c_str(), spec, c.directory, &c.made);
  if (rc == 0 && c.made) c.slot = DIRReadDescriptor(c.made, kForUpdate, &rc);
  return rc;
}

// A form or menu: its structure record (no data file, the layout words 2),
// its fields compiled into member variables and compiled records, and its
// header definition record.
int16_t createForm(Creation &c) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  bool isMenu = c.kind == DD_KIND_MENU;
  FormSpec form;
  MenuSpec menu;
  int16_t rc = isMenu ? DIRReadMenuDefinition(c.sets[0], bytes(c.rows[0][0]), &menu)
                      : DIRReadFormDefinition(c.sets[0], bytes(c.rows[0][0]), &form);
  std::vector<FormFieldSpec> fields;
  for (const std::vector<std::string> &row : c.rows) {
    if (rc || !hasMember(row, 1) || c.sets.size() < 2) continue;
    fields.emplace_back();
    rc = DIRReadFormFieldDefinition(c.sets[1], bytes(row[1]), &fields.back());
  }
  if (rc == 0) rc = addObject(c, c.kind);
  if (rc) return rc;
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(c.slot, &code);
  if (!structure) return code;
  if ((rc = DIRInitStructure(structure, c.made, 0)) != 0) return rc;
  BYTPut16LE(structure->record + SR_RECORD_LENGTH, kInCoreLayout);
  BYTPut16LE(structure->record + SR_OFFSET_COUNTER, kInCoreLayout);
  CompiledForm compiled;
  rc = FCCompileForm(c.made, c.slot, structure, c.directory, fields, isMenu ? &menu : nullptr, &compiled);
  if (rc == 0) rc = FDStoreCompiled(c.made->id, compiled.header.data(), int(compiled.header.size()), compiled.records);
  int16_t written = DIRWriteDescriptor(structure);
  if (rc == 0) rc = written;
  if (rc) return rc;
  uint8_t header[FD_LONG_RECORD];
  FCFormHeaderRecord(c.made, isMenu ? nullptr : &form, isMenu ? &menu : nullptr, compiled.shortForm,
                     compiled.valueFlag, header);
  FDDefinitionFile f;
  if ((rc = FDOpenFile(2, nullptr, &c.made->id, &f)) != 0) return rc;
  rc = FDWriteRecord(header, &f);
  int16_t closed = FDCloseFile(true, &f);
  return rc ? rc : closed;
}

int16_t createDisplay(Creation &c) {
  DisplaySpec display;
  int16_t rc = DIRReadDisplayDefinition(c.sets[0], bytes(c.rows[0][0]), &display);
  std::vector<PlacedFormSpec> placed;
  for (const std::vector<std::string> &row : c.rows) {
    if (rc || !hasMember(row, 1) || c.sets.size() < 2) continue;
    placed.emplace_back();
    rc = DIRReadPlacedFormDefinition(c.sets[1], bytes(row[1]), &placed.back());
  }
  if (rc == 0) rc = addObject(c, DD_KIND_DISPLAY);
  if (rc) return rc;
  return FCCompileDisplay(c.made, c.slot, c.directory, display, placed);
}

int16_t createWindow(Creation &c) {
  DDOutsideTransaction outside;  // a dictionary file: no part of the transaction
  WindowSpec window;
  int16_t rc = DIRReadWindowDefinition(c.sets[0], bytes(c.rows[0][0]), &window);
  if (rc == 0) rc = addObject(c, DD_KIND_WINDOW);
  if (rc) return rc;
  std::vector<uint8_t> record(FD_WINDOW_ROOM);
  FCWindowRecord(c.made, c.slot->record[0], int32_t(BYTGet32LE(c.slot->record + 4)), window, record.data());
  FDWindowFile f;
  if ((rc = FDOpenWindowFile(2, nullptr, &c.made->id, &f)) != 0) return rc;
  rc = FDWriteWindow(record.data(), &f);
  int16_t closed = FDCloseWindowFile(true, &f);
  return rc ? rc : closed;
}

int16_t createByKind(Creation &c) {
  switch (c.kind) {
    case DD_KIND_DIRECTORY: return createDirectory(c);
    case DD_KIND_ENTITY_SET: return createEntitySet(c);
    case DD_KIND_INCORE_ENTITY: return createInCoreSet(c);
    case DD_KIND_SET: return createNamedSet(c);
    case DD_KIND_FIELD: return createField(c);
    case DD_KIND_RELATIONSHIP: return createRelationship(c);
    case DD_KIND_DOCUMENT: return createDocument(c);
    case DD_KIND_ROLE: return createRole(c);
    case DD_KIND_VARIABLE: return createVariable(c);
    case DD_KIND_CONSTANT: return createConstant(c);
    case DD_KIND_FORM:
    case DD_KIND_MENU: return createForm(c);
    case DD_KIND_DISPLAY: return createDisplay(c);
    case DD_KIND_WINDOW: return createWindow(c);
    default: return DEF_ERR_WRONG_KIND;
  }
}

}  // namespace

int16_t DIRCompileDefinition(int kind, uint16_t query, DictObject *directory, const std::vector<DictObject *> &sets) {
  DefinitionState &def = DIRDefinition();
  DictionaryHooks &hooks = DDHooks();
  if (!directory) return EC_NO_SUCH_OBJECT;
  if (!hooks.definitionRows) return EC_SYNTAX;
  Rows rows;
  int16_t rc = hooks.definitionRows(query, &rows);
  if (rc) return rc;
  std::string name = def.creating.empty() && !rows.empty() && !rows[0].empty() ? keyName(rows[0][0]) : def.creating;
  if (rows.empty() || sets.empty() || rows[0].size() < sets.size()) {
    // A definition not tied to the directory is tried next.
    if (def.qualify && !name.empty()) {
      def.qualify = false;
      rc = DIRBuildCreateCommand(kind, name.c_str(), 0, directory, 0);
      if (rc == 0) DIRParseCommand();
      return rc;
    }
    ERRPushText(ERR_SLOT_NAME, directory->name);
    ERRPushText(ERR_SLOT_OBJECT, name.c_str());
    ERRRaise(DEF_ERR_NO_DEFINITION);
    return 0;
  }
  def.qualify = false;
  Creation c{kind, name, directory, sets, rows};
  rc = createByKind(c);
  // A warning ended it and nothing was made, or a nested command did.
  if (rc == kCompleted) return 0;
  if (rc) {
    // A member's own check may have named its culprit (a type word, a
    // value) already; otherwise the message names the object.
    if (!ERRHasArg(ERR_SLOT_OBJECT)) ERRPushText(ERR_SLOT_OBJECT, name.c_str());
    if (c.made) DIREraseObject(c.made, rc);
    return rc;
  }
  return DIRFinishCreation(c.made, c.slot, directory);
}

int16_t DIRFinishCreation(DictObject *made, DescriptorSlot *slot, DictObject *directory) {
  DictionaryHooks &hooks = DDHooks();
  int16_t rc = 0;
  if (made && slot && made->kind != DD_KIND_DIRECTORY_LINK) rc = DIRWriteObject(made, slot);
  if (rc) {
    ERRPushText(ERR_SLOT_OBJECT, made->name);
    DIREraseObject(made, rc);
    return rc;
  }
  if (hooks.changeLogOn && hooks.changeLogOn() && hooks.logChange && made)
    hooks.logChange(made, directory, DD_CHANGE_CREATED);
  if (made) FDReleaseCachedForm(made->id, made->kind);
  DEPFlush();
  return DIRWriteHeader(directory);
}
