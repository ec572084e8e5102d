// The readers of definition records: per set and name list, the fields
// looked up once (offset, type, length, decimals), then each record's values
// taken from those places into the value structs with the defaults of the
// fields not given.
#include "dictionary/definitions/definition_reader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"

namespace {

enum : uint8_t { STATE_VALUE = 1 };

// Where a definition field lies in the set's records.
struct Located {
  bool found = false;
  uint8_t type = 0;
  int16_t offset = 0, length = 0, decimals = 0;
};

// The fields of one name list, looked up under one set.
struct SetFields {
  int32_t setId;
  const char *const *names;
  std::vector<Located> fields;
};

std::vector<SetFields> &cache() {
  static std::vector<SetFields> sets;
  return sets;
}
long lookups = 0;

// The places of the names under the set, looked up at the first use; null
// with *code when a descriptor cannot be read.
const Located *locate(DictObject *set, const char *const *names, int count, int16_t *code) {
  for (SetFields &s : cache())
    if (s.setId == set->id && s.names == names) return s.fields.data();
  std::vector<Located> fields(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ++lookups;
    int16_t c = 0;
    DictObject *f = DIRFindByName(names[i], set, &c);
    if (!f || f->kind != DD_KIND_FIELD) continue;
    DescriptorSlot *slot = DIRReadDescriptor(f, 0, &c);
    if (!slot) {
      *code = c;
      return nullptr;
    }
    const uint8_t *d = slot->record;
    Located &l = fields[size_t(i)];
    l.type = d[FD_TYPE];
    l.offset = BYTGet16LE(d + FD_OFFSET);
    l.length = BYTGet16LE(d + FD_LENGTH);
    l.decimals = BYTGet16LE(d + FD_DECIMALS);
    l.found = l.offset >= 1 && l.length >= 0;
  }
  cache().push_back(SetFields{set->id, names, std::move(fields)});
  return cache().back().fields.data();
}

// One record read through the places of a name list.
struct Values {
  const uint8_t *record;
  const Located *at;

  bool given(int i) const { return at[i].found && record[at[i].offset - 1] == STATE_VALUE; }

  // The field's bytes: a counted field's text, else its full width.
  std::string text(int i) const {
    const Located &l = at[i];
    const uint8_t *p = record + l.offset;
    if (l.type == FC_VARCHAR || l.type == FC_VARALPHA) {
      int n = int16_t(BYTGet16LE(p));
      if (n < 0) n = 0;
      if (n > l.length) n = l.length;
      return std::string(reinterpret_cast<const char *>(p + 2), size_t(n));
    }
    return std::string(reinterpret_cast<const char *>(p), size_t(l.length));
  }

  double number(int i) const {
    const Located &l = at[i];
    const uint8_t *p = record + l.offset;
    double scale = std::pow(10.0, l.decimals);
    switch (l.type) {
      case FC_INT: return int16_t(BYTGet16LE(p)) / scale;
      case FC_LONGINT: return int32_t(BYTGet32LE(p)) / scale;
      case FC_VASTINT:
      case FC_DATE: return BYTGetDoubleLE(p);
      default: return std::strtod(text(i).c_str(), nullptr);
    }
  }

  // Given values, else the defaults.
  std::string word(int i, const char *otherwise) const { return given(i) ? text(i) : std::string(otherwise); }
  std::string optionalText(int i) const { return given(i) ? text(i) : std::string(); }
  double numberOr(int i, double otherwise) const { return given(i) ? number(i) : otherwise; }
  int16_t intOr(int i, int16_t otherwise) const {
    return given(i) ? int16_t(std::lround(number(i))) : otherwise;
  }
  // A name up to its first blank.
  std::string name(int i) const {
    if (!given(i)) return std::string();
    std::string t = text(i);
    return t.substr(0, t.find(' '));
  }
  // A server alias without its trailing blanks; blank or not given: none.
  std::string alias(int i) const {
    if (!given(i)) return std::string();
    std::string t = text(i);
    size_t end = t.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
  }
};

template <int N>
int16_t open(DictObject *set, const uint8_t *record, const char *const (&names)[N], Values *v) {
  int16_t code = 0;
  const Located *at = locate(set, names, N, &code);
  if (!at) return code;
  *v = Values{record, at};
  return 0;
}

// A selectivity factor; 0 counts as not given.
double factor(const Values &v, int i) {
  double f = v.numberOr(i, 1.0);
  return f == 0 ? 1.0 : f;
}

const char *const fieldNames[] = {"fieldname", "virtual",  "type",     "length",   "DispLength",
                                  "decimals",  "NullMode", "IndexKind", "SelRange", "SelBetween",
                                  "SelEqual",  "HeadText", "OptText",  "ServerColumn", "Derivation"};
enum { F_NAME, F_VIRTUAL, F_TYPE, F_LENGTH, F_DISPLAY, F_DECIMALS, F_NULL, F_INDEX, F_RANGE, F_BETWEEN, F_EQUAL,
       F_HEAD, F_OPTION, F_COLUMN, F_DERIVATION };

const char *const variableNames[] = {"UniqueVarDirName", "type", "length", "decimals", "Occurs"};
enum { V_KEY, V_TYPE, V_LENGTH, V_DECIMALS, V_OCCURS };

const char *const directoryNames[] = {"DirNumber", "LinkWord", "AccessWord"};
enum { D_NUMBER, D_LINK, D_ACCESS };

const char *const entityNames[] = {"EstCount", "ServerAlias", "ServerOwner", "ServerTable"};
enum { E_COUNT, E_ALIAS, E_OWNER, E_TABLE };

const char *const relationshipNames[] = {"EstCount", "ServerAlias", "RelText", "ServerOwner", "ServerTable"};
enum { R_COUNT, R_ALIAS, R_TEXT, R_OWNER, R_TABLE };

const char *const namedSetNames[] = {"EstCount", "SetText"};
enum { N_COUNT, N_TEXT };

const char *const documentNames[] = {"ServerAlias", "DocPath"};
enum { DOC_ALIAS, DOC_PATH };

const char *const roleNames[] = {"RoleTarget", "RoleText"};
enum { RO_TARGET, RO_TEXT };

const char *const constantNames[] = {"ConstType", "ConstValue"};
enum { C_TYPE, C_VALUE };

}  // namespace

int16_t DIRReadFieldDefinition(DictObject *set, const uint8_t *record, FieldSpec *out) {
  Values v{};
  int16_t rc = open(set, record, fieldNames, &v);
  if (rc) return rc;
  FieldSpec f;
  f.name = v.name(F_NAME);
  // Both words are kept by every record (NONULLS); a missing one reaches the
  // creator as no word at all, which it refuses.
  f.virtualWord = v.word(F_VIRTUAL, "");
  f.type = v.word(F_TYPE, "");
  f.length = v.intOr(F_LENGTH, 0);
  f.displayLength = v.intOr(F_DISPLAY, 0);
  f.decimals = v.intOr(F_DECIMALS, 0);
  f.nullMode = v.word(F_NULL, "no ");
  f.indexKind = v.word(F_INDEX, "no    ");
  f.selRange = factor(v, F_RANGE);
  f.selBetween = factor(v, F_BETWEEN);
  f.selEqual = factor(v, F_EQUAL);
  f.headText = v.optionalText(F_HEAD);
  f.optionText = v.optionalText(F_OPTION);
  f.columnText = v.optionalText(F_COLUMN);
  if (v.given(F_DERIVATION)) {
    f.derivation = v.text(F_DERIVATION);
    if (f.derivation.empty()) f.derivation = "''";
  }
  *out = std::move(f);
  return 0;
}

int16_t DIRReadVariableDefinition(DictObject *set, const uint8_t *record, VariableSpec *out) {
  Values v{};
  int16_t rc = open(set, record, variableNames, &v);
  if (rc) return rc;
  VariableSpec s;
  s.name = v.name(V_KEY);
  s.type = v.word(V_TYPE, "");
  s.length = v.intOr(V_LENGTH, 0);
  s.decimals = v.intOr(V_DECIMALS, 0);
  s.occurs = v.intOr(V_OCCURS, 1);
  *out = std::move(s);
  return 0;
}

int16_t DIRReadDirectoryDefinition(DictObject *set, const uint8_t *record, DirectorySpec *out) {
  Values v{};
  int16_t rc = open(set, record, directoryNames, &v);
  if (rc) return rc;
  out->number = v.intOr(D_NUMBER, 0);
  out->linkWord = v.word(D_LINK, "no ");
  out->accessWord = v.word(D_ACCESS, "update");
  return 0;
}

int16_t DIRReadEntitySetDefinition(DictObject *set, const uint8_t *record, EntitySetSpec *out) {
  Values v{};
  int16_t rc = open(set, record, entityNames, &v);
  if (rc) return rc;
  out->estimatedCount = v.numberOr(E_COUNT, 0);
  out->serverAlias = v.alias(E_ALIAS);
  out->serverOwner = v.optionalText(E_OWNER);
  out->serverTable = v.optionalText(E_TABLE);
  return 0;
}

int16_t DIRReadRelationshipDefinition(DictObject *set, const uint8_t *record, RelationshipSpec *out) {
  Values v{};
  int16_t rc = open(set, record, relationshipNames, &v);
  if (rc) return rc;
  out->estimatedCount = v.numberOr(R_COUNT, 0);
  out->serverAlias = v.alias(R_ALIAS);
  out->fieldText = v.optionalText(R_TEXT);
  out->serverOwner = v.optionalText(R_OWNER);
  out->serverTable = v.optionalText(R_TABLE);
  return 0;
}

int16_t DIRReadNamedSetDefinition(DictObject *set, const uint8_t *record, NamedSetSpec *out) {
  Values v{};
  int16_t rc = open(set, record, namedSetNames, &v);
  if (rc) return rc;
  out->estimatedCount = v.numberOr(N_COUNT, 0);
  out->setText = v.optionalText(N_TEXT);
  return 0;
}

int16_t DIRReadDocumentDefinition(DictObject *set, const uint8_t *record, DocumentSpec *out) {
  Values v{};
  int16_t rc = open(set, record, documentNames, &v);
  if (rc) return rc;
  out->serverAlias = v.alias(DOC_ALIAS);
  out->path = v.optionalText(DOC_PATH);
  return 0;
}

int16_t DIRReadRoleDefinition(DictObject *set, const uint8_t *record, RoleSpec *out) {
  Values v{};
  int16_t rc = open(set, record, roleNames, &v);
  if (rc) return rc;
  out->target = v.name(RO_TARGET);
  out->text = v.optionalText(RO_TEXT);
  return 0;
}

int16_t DIRReadConstantDefinition(DictObject *set, const uint8_t *record, ConstantSpec *out) {
  Values v{};
  int16_t rc = open(set, record, constantNames, &v);
  if (rc) return rc;
  out->type = v.optionalText(C_TYPE);
  out->value = v.optionalText(C_VALUE);
  return 0;
}

void DIRForgetDefinitionFields(int32_t setId) {
  std::vector<SetFields> &sets = cache();
  for (size_t i = sets.size(); i-- > 0;)
    if (sets[i].setId == setId) sets.erase(sets.begin() + long(i));
}

void DIRForgetAllDefinitionFields() { cache().clear(); }

long DIRDefinitionLookups() { return lookups; }
