// The check of a new object's name and the generated definition query of
// CREATE (the definition sets, their keys and sort clauses by kind).
#include <cstdio>
#include <cstring>
#include <string>

#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/definitions/generated_command.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/string_utils.h"

namespace {

// The definition sets and the field names the generated queries use: an
// object of such a name in a user directory would take the place of the
// system object in every later generated query of the session.
const char *const kReserved[] = {
    "directories", "ents", "entfields", "fields", "rels", "relfields", "NamedSets", "docs", "docfields",
    "forms", "formformfields", "formfields", "roles", "variables", "displays", "dispdispforms",
    "displayforms", "windows", "constants", "menus", "menuformfields",
    "UniqueDirOwnerName", "UniqueEntDirName", "UniqueRelDirName", "UniqueSetDirName", "UniqueDocDirName",
    "UniqueFormDirName", "UniqueRoleDirName", "UniqueVarDirName", "UniqueDispDirName", "UniqueWinDirName",
    "UniqueConstDirName", "UniqueMenuDirName", "fieldname", "OwnerDirName", "FFSDirName", "virtual", "SN",
    "row", "col",
};

struct QueryOfKind {
  int kind;
  const char *sets;
  const char *key;
  const char *sort;
};

const QueryOfKind kQueries[] = {
    {DD_KIND_DIRECTORY, "directories", "UniqueDirOwnerName", ""},
    {DD_KIND_ENTITY_SET, "ents entfields fields", "UniqueEntDirName", "sorted by virtual SN"},
    {DD_KIND_RELATIONSHIP, "rels(complete) relfields fields", "UniqueRelDirName", "sorted by virtual SN"},
    {DD_KIND_SET, "NamedSets", "UniqueSetDirName", ""},
    {DD_KIND_DOCUMENT, "docs(complete) docfields fields", "UniqueDocDirName", "sorted by virtual SN"},
    {DD_KIND_FORM, "forms formformfields formfields", "UniqueFormDirName", ""},
    {DD_KIND_ROLE, "roles", "UniqueRoleDirName", ""},
    {DD_KIND_VARIABLE, "variables", "UniqueVarDirName", ""},
    {DD_KIND_DISPLAY, "displays dispdispforms displayforms", "UniqueDispDirName", ""},
    {DD_KIND_WINDOW, "windows", "UniqueWinDirName", ""},
    {DD_KIND_CONSTANT, "constants", "UniqueConstDirName", ""},
    {DD_KIND_MENU, "menus menuformfields formfields", "UniqueMenuDirName", ""},
    {DD_KIND_INCORE_ENTITY, "ents entfields fields", "UniqueEntDirName", "sorted by SN"},
};

constexpr const char *kCommand = "! create$$";
constexpr int kRootSequenceLimit = 999;

std::string textOf(const char *name, int length) {
  return length > 0 ? std::string(name, size_t(length)) : std::string(name);
}

}  // namespace

bool DIRReservedName(const char *name, int length) {
  if (length <= 0) length = int(std::strlen(name));
  for (const char *r : kReserved)
    if (UTCompareNoCase(name, length, r, int(std::strlen(r))) == 1) return true;
  return false;
}

int16_t DIRCheckNewName(const char *name, int kind, int length, DictObject *directory) {
  std::string text = textOf(name, length);
  if (directory) ERRPushText(ERR_SLOT_NAME, directory->name);
  ERRPushText(ERR_SLOT_OBJECT, text.c_str());
  // A name of 19 characters is cut to 18 before it comes here; a longer
  // one is refused, its message naming it.
  if (text.size() > DD_NAME_MAX + 1) {
    ERRPushText(ERR_SLOT_NAME, text.c_str());
    return EC_NAME_CUT;
  }
  if (text.empty()) return EC_BAD_NAME_LENGTH;
  if (kind == DD_KIND_FIELD) return 0;
  if (DIRReservedName(text.c_str(), int(text.size()))) return EC_NAME_USED;
  int16_t code = 0;
  if (DIRFindByName(text.c_str(), directory, &code)) return EC_NAME_USED;
  if (code == EC_OTHER_OWNER) {
    // The message names the owner that has a member of the name too.
    int16_t c = 0;
    DictObject *namesake = DDLookupName(text.c_str(), 0, directory, DD_LOOKUP_FIND, DD_KIND_ANY, &c);
    DictObject *owner = namesake ? DIRFindById(nullptr, namesake->owner, &c) : nullptr;
    ERRPushText(ERR_SLOT_CAUSE, owner ? owner->name : "");
    return DEF_ERR_OTHER_OWNER;
  }
  return code == EC_NO_SUCH_OBJECT ? int16_t(0) : code;
}

std::string DIRCreateCommandText(int kind, const char *name, int length, DictObject *directory, int qualify,
                                 int16_t *code) {
  std::string text = textOf(name, length);
  const char *dir = directory ? directory->name : "";
  const char *withDir = qualify ? dir : "";
  char buffer[512];
  if (kind == DD_KIND_FIELD) {
    int16_t c = 0;
    DictObject *owner = DIRFindById(directory, DIRDefinition().fieldOwner, &c);
    if (!owner) {
      *code = DEF_ERR_NO_FIELD_OWNER;
      return "";
    }
    std::snprintf(buffer, sizeof buffer, "%s %d %s where %s = '%s' and %s = '%-*.*s%s' in %s", kCommand,
                  DD_KIND_FIELD, "fields", "fieldname", text.c_str(), "OwnerDirName", DD_NAME_MAX, DD_NAME_MAX,
                  owner->name, withDir, dir);
    return buffer;
  }
  for (const QueryOfKind &q : kQueries) {
    if (q.kind != kind) continue;
    const char *sort = q.sort;
    // Form fields are read in row and column order in the root's system forms.
    if (kind == DD_KIND_FORM && directory && directory == DIRRootObject() &&
        DIRDefinition().explicitId <= kRootSequenceLimit)
      sort = "sorted by row col";
    std::snprintf(buffer, sizeof buffer, "%s %d %s where %s = '%-*.*s%s' %s in %s", kCommand, kind, q.sets, q.key,
                  DD_NAME_MAX, DD_NAME_MAX, text.c_str(), withDir, sort, dir);
    return buffer;
  }
  *code = DEF_ERR_WRONG_KIND;
  return "";
}

int16_t DIRBuildCreateCommand(int kind, const char *name, int length, DictObject *directory, int qualify) {
  int16_t code = DIRCheckNewName(name, kind, length, directory);
  if (code) return code;
  std::string command = DIRCreateCommandText(kind, name, length, directory, qualify, &code);
  if (command.empty()) return code;
  DIRSetGeneratedCommand(command.c_str());
  return 0;
}
