// The dictionary's own definition sets and their join relationships: their
// rows (names, sequences, data files, estimated counts, fields with the
// offsets and record lengths their layout must come to), and the making of
// one set in the root directory with the creators, as a CREATE from a
// definition makes an entity set.
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "dictionary/objects/id_list.h"
#include "mktemplates.h"

namespace {

enum : int { ERR_LAYOUT = 6004 };

constexpr const char *ALPHA = "alpha   ", *CHAR = "char    ", *INT = "int     ", *VASTINT = "vastint ",
                     *VARCHAR = "varchar ";
constexpr const char *NONULLS = "yes", *NULLS = "no ";
constexpr const char *KEY = "unique", *JOIN_KEY = "yes   ", *NO_INDEX = "no    ";

// A key field, a NONULLS field without index and a field that may be null.
MKTFieldRow key(const char *name, int offset) { return {name, ALPHA, 36, 0, NONULLS, KEY, offset}; }
MKTFieldRow required(const char *name, const char *type, int length, int offset) {
  return {name, type, length, 0, NONULLS, NO_INDEX, offset};
}
MKTFieldRow optional(const char *name, const char *type, int length, int offset, int decimals = 0) {
  return {name, type, length, decimals, NULLS, NO_INDEX, offset};
}

}  // namespace

const std::vector<MKTSetRow> &MKTDefinitionSets() {
  static const std::vector<MKTSetRow> sets = {
      {"directories", 2, 2, 20, 51,
       {key("UniqueDirOwnerName", 1), optional("DirNumber", INT, 0, 38), optional("LinkWord", CHAR, 3, 41),
        optional("AccessWord", CHAR, 6, 45)}},
      {"ents", 7, 3, 200, 320,
       {key("UniqueEntDirName", 1), optional("EstCount", VASTINT, 0, 40), optional("ServerAlias", CHAR, 8, 49),
        optional("ServerOwner", VARCHAR, 128, 58), optional("ServerTable", VARCHAR, 128, 190)}},
      {"fields", 13, 4, 3000, 784,
       {required("SN", INT, 0, 2),
        required("fieldname", ALPHA, 18, 5),
        {"OwnerDirName", ALPHA, 36, 0, NONULLS, JOIN_KEY, 24},
        required("virtual", CHAR, 3, 61),
        required("type", CHAR, 8, 65),
        optional("length", INT, 0, 74),
        optional("DispLength", INT, 0, 78),
        optional("decimals", INT, 0, 82),
        optional("NullMode", CHAR, 3, 85),
        optional("IndexKind", CHAR, 6, 89),
        optional("SelRange", VASTINT, 0, 96, 6),
        optional("SelBetween", VASTINT, 0, 108, 6),
        optional("SelEqual", VASTINT, 0, 120, 6),
        optional("HeadText", VARCHAR, 128, 130),
        optional("OptText", VARCHAR, 128, 262),
        optional("ServerColumn", VARCHAR, 128, 394),
        optional("Derivation", VARCHAR, 256, 526)}},
      {"rels", 31, 5, 50, 580,
       {key("UniqueRelDirName", 1), optional("EstCount", VASTINT, 0, 40), optional("ServerAlias", CHAR, 8, 49),
        optional("RelText", VARCHAR, 256, 58), optional("ServerOwner", VARCHAR, 128, 318),
        optional("ServerTable", VARCHAR, 128, 450)}},
      {"NamedSets", 38, 6, 50, 308,
       {key("UniqueSetDirName", 1), optional("EstCount", VASTINT, 0, 40), optional("SetText", VARCHAR, 256, 50)}},
      {"docs", 42, 7, 100, 306,
       {key("UniqueDocDirName", 1), optional("ServerAlias", CHAR, 8, 38), optional("DocPath", VARCHAR, 256, 48)}},
      {"roles", 104, 12, 50, 316,
       {key("UniqueRoleDirName", 1), optional("RoleTarget", ALPHA, 18, 38), optional("RoleText", VARCHAR, 256, 58)}},
      {"variables", 108, 13, 200, 58,
       {key("UniqueVarDirName", 1), required("type", CHAR, 8, 38), optional("length", INT, 0, 48),
        optional("decimals", INT, 0, 52), optional("Occurs", INT, 0, 56)}},
      {"constants", 142, 18, 100, 306,
       {key("UniqueConstDirName", 1), optional("ConstType", CHAR, 8, 38), optional("ConstValue", VARCHAR, 256, 48)}},
  };
  return sets;
}

const std::vector<MKTJoinRow> &MKTJoinRelationships() {
  static const std::vector<MKTJoinRow> joins = {
      {"entfields", 146, "ents", "fields", "ents.UniqueEntDirName = fields.OwnerDirName"},
      {"relfields", 147, "rels", "fields", "rels.UniqueRelDirName = fields.OwnerDirName"},
      {"docfields", 148, "docs", "fields", "docs.UniqueDocDirName = fields.OwnerDirName"},
  };
  return joins;
}

FieldSpec MKTFieldSpec(const MKTFieldRow &row) {
  FieldSpec f;
  f.name = row.name;
  f.type = row.type;
  f.length = int16_t(row.length);
  f.decimals = int16_t(row.decimals);
  f.nullMode = row.nullWord;
  f.indexKind = row.indexWord;
  return f;
}

int16_t MKTCreateDefinitionSet(const MKTSetRow &row, DictObject *directory, DictObject **out, const char **step) {
  DefinitionState &def = DIRDefinition();
  def.explicitId = row.sequence;
  def.systemFile = row.file;
  def.disposition = 1;
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  *step = "DIRAddObject";
  int16_t rc = DIRAddObject(row.name, DD_KIND_ENTITY_SET, directory, DD_LOOKUP_ENTER_NEW, &o, &s, &def.explicitId);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = directory->id;
  *step = "DIRInitStructure";
  rc = DIRInitStructure(s, o, row.estimatedCount);
  def.systemFile = 0;
  if (rc) return rc;
  uint8_t *sr = s->record;
  def.compilingMembers = true;
  rc = DDListOpen(s, sr + SR_MEMBERS);
  if (rc == 0) rc = DDListOpen(s, sr + SR_RECORD_LIST);
  *step = "FCCreateField";
  for (const MKTFieldRow &f : row.fields) {
    if (rc) break;
    DictObject *field = nullptr;
    rc = FCCreateField(MKTFieldSpec(f), o, directory, s, &field);
    if (rc == 0 && f.offset > 0) {
      int16_t code = 0;
      DescriptorSlot *fs = DIRReadDescriptor(field, 0, &code);
      if (!fs) rc = code;
      else if (BYTGet16LE(fs->record + FD_OFFSET) != f.offset) {
        *step = "the field offset check";
        rc = ERR_LAYOUT;
      }
    }
  }
  DDListClose(sr + SR_RECORD_LIST);
  DDListClose(sr + SR_MEMBERS);
  if (rc == 0) {
    *step = "FCLayoutFields";
    rc = FCLayoutFields(o, s);
  }
  def.compilingMembers = false;
  if (rc == 0 && row.recordLength > 0 && BYTGet16LE(sr + SR_RECORD_LENGTH) != row.recordLength) {
    *step = "the record length check";
    rc = ERR_LAYOUT;
  }
  if (rc) return rc;
  *step = "DIRWriteObject";
  rc = DIRWriteObject(o, s);
  if (rc) return rc;
  *step = "DIRWriteHeader";
  rc = DIRWriteHeader(directory);
  if (rc == 0 && out) *out = o;
  return rc;
}
