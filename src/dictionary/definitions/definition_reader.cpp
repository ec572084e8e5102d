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

// The state byte stands directly before a field's value in the record; 1 marks a value as present,
// and any other state reads as not given.
enum : uint8_t { STATE_VALUE = 1 };

// Where a definition field lies in the set's records.
struct Located {
  // Stays false for a name the set has no usable field for; the readers then take the default,
  // just as for a field without a value.
  bool found = false;
  uint8_t type = 0;
  // The offset is that of the value itself, so the state byte is at offset - 1.
  int16_t offset = 0, length = 0, decimals = 0;
};

// The fields of one name list, looked up under one set.
struct SetFields {
  // A set can have several entries, one for each name list it was read with.
  int32_t setId;
  // Compared by address and not by content, so a name list must be one static array that keeps its
  // place for the whole run.
  const char *const *names;
  // In the order of the names: element i belongs to names[i].
  std::vector<Located> fields;
};

// Entries stay until one of the forget functions at the end removes them; a change to a set's
// fields is not noticed here.
std::vector<SetFields> &cache() {
  static std::vector<SetFields> sets;
  return sets;
}
// Counts the names searched for, not the calls: the first read of a field definition adds 15,
// later reads through the cached places add none.
long lookups = 0;

// The places of the names under the set, looked up at the first use; null
// with *code when a descriptor cannot be read.
const Located *locate(DictObject *set, const char *const *names, int count, int16_t *code) {
  // The pointer handed out is to the entry's own field array. It stays good when the cache grows,
  // because moving an entry moves its vector without copying the elements, but not once the entry
  // is forgotten.
  for (SetFields &s : cache())
    if (s.setId == set->id && s.names == names) return s.fields.data();
  std::vector<Located> fields(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ++lookups;
    int16_t c = 0;
    DictObject *f = DIRFindByName(names[i], set, &c);
    // A name that is missing or is not a field is no error: its place stays unfound and is cached
    // that way, so a field added to the set later is seen only after the set has been forgotten.
    if (!f || f->kind != DD_KIND_FIELD) continue;
    // A failure here leaves before anything is cached, so the next read of the set starts the
    // lookup again from the first name.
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
    // An offset below 1 would leave no room for the state byte before the value, and a negative
    // length would turn into a huge size in text().
    l.found = l.offset >= 1 && l.length >= 0;
  }
  cache().push_back(SetFields{set->id, names, std::move(fields)});
  return cache().back().fields.data();
}

// One record read through the places of a name list.
struct Values {
  // Both pointers are borrowed: the caller's record and the cache's places must outlive this
  // object. The strings returned are copies and may be kept.
  const uint8_t *record;
  const Located *at;

  // The found test must come first, since an unfound place has offset 0 and would look at the byte
  // before the record.
  bool given(int i) const { return at[i].found && record[at[i].offset - 1] == STATE_VALUE; }

  // The field's bytes: a counted field's text, else its full width.
  std::string text(int i) const {
    // Neither this nor number() looks at the state byte; callers ask given() first.
    const Located &l = at[i];
    const uint8_t *p = record + l.offset;
    // A counted field holds a 16-bit count and then its characters. The count is held between 0
    // and the field's length: with length 10, a count of 12 gives 10 characters and a count of -1
    // gives none.
    if (l.type == FC_VARCHAR || l.type == FC_VARALPHA) {
      int n = int16_t(BYTGet16LE(p));
      if (n < 0) n = 0;
      if (n > l.length) n = l.length;
      return std::string(reinterpret_cast<const char *>(p + 2), size_t(n));
    }
    // Trailing blanks are kept, as the word lists are matched with their padding; name() and
    // alias() do their own cutting.
    return std::string(reinterpret_cast<const char *>(p), size_t(l.length));
  }

  double number(int i) const {
    const Located &l = at[i];
    const uint8_t *p = record + l.offset;
    // The two shorter integer types store the value without its decimal point: 1250 with 2
    // decimals reads as 12.5. The types held as doubles are returned unscaled.
    double scale = std::pow(10.0, l.decimals);
    switch (l.type) {
      case FC_INT: return int16_t(BYTGet16LE(p)) / scale;
      case FC_LONGINT: return int32_t(BYTGet32LE(p)) / scale;
      case FC_VASTINT:
      case FC_DATE: return BYTGetDoubleLE(p);
      // Text types are parsed from their start up to the first character that does not fit a
      // number; blank text gives 0.
      default: return std::strtod(text(i).c_str(), nullptr);
    }
  }

  // Given values, else the defaults.
  std::string word(int i, const char *otherwise) const { return given(i) ? text(i) : std::string(otherwise); }
  std::string optionalText(int i) const { return given(i) ? text(i) : std::string(); }
  double numberOr(int i, double otherwise) const { return given(i) ? number(i) : otherwise; }
  int16_t intOr(int i, int16_t otherwise) const {
    // Rounds to the nearest whole number, halves away from zero, so 12.5 becomes 13; a plain cast
    // would cut it to 12.
    return given(i) ? int16_t(std::lround(number(i))) : otherwise;
  }
  int32_t longOr(int i, int32_t otherwise) const {
    return given(i) ? int32_t(std::llround(number(i))) : otherwise;
  }
  // The first character of a given letter field.
  char letter(int i, char otherwise) const {
    if (!given(i)) return otherwise;
    std::string t = text(i);
    // An empty counted text has no first character and counts as not given, while a blank
    // fixed-width field gives a blank.
    return t.empty() ? otherwise : t[0];
  }
  // A name up to its first blank.
  std::string name(int i) const {
    if (!given(i)) return std::string();
    std::string t = text(i);
    // Without a blank, find returns npos and substr keeps the whole text. "ORDERS   " becomes
    // "ORDERS"; a text that starts with a blank becomes empty.
    return t.substr(0, t.find(' '));
  }
  // A server alias without its trailing blanks; blank or not given: none.
  std::string alias(int i) const {
    if (!given(i)) return std::string();
    std::string t = text(i);
    // Only the end is trimmed, so unlike in name() a blank inside the alias survives: "srv a  "
    // becomes "srv a".
    size_t end = t.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : t.substr(0, end + 1);
  }
};

// N is deduced from the array, so the number of places always equals the number of names. The
// array must be passed itself, as its address is the cache key. *v is set only on success.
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
// Each enumerator is the position of its name in the list above, because locate() fills place i
// from names[i]. A name inserted, removed or moved needs the same change here; the other lists and
// their enums are tied in the same way.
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

// This list and displayNames must follow the FV_ order exactly, since formValues() reaches the
// values by position alone.
const char *const formNames[] = {"FormSize1", "FormSize2", "FormExt1", "FormExt2",
                                 "FormWdth",  "FormHght",  "FormPos1", "FormPos2"};
const char *const displayNames[] = {"DispSize1", "DispSize2", "DispExt1", "DispExt2",
                                    "WdgWdth",   "DispHght",  "DispPos1", "DispPos2"};
// The eight format-45 values of a form, display or placed form, in the
// order of FormValues.
enum { FV_SIZE1, FV_SIZE2, FV_EXTENT1, FV_EXTENT2, FV_WIDTH, FV_HEIGHT, FV_POSITION1, FV_POSITION2, FV_COUNT };

const char *const formFieldNames[] = {
    "SN",        "fieldname",  "length",     "row",      "col",      "Wdth",     "Hght",    "DataType",
    "CtlLetter", "RoleLetter", "Attrs",      "FgColour", "BgColour", "Sw1",      "Sw2",     "Sw3",
    "Sw4",       "Sw5",        "Sw6",        "Sw7",      "Sw8",      "CaseLetter", "JustLetter", "FillChar",
    "FFNumber",  "Picture",    "LabelText",  "FFText3",  "FFText4",  "FFText5",  "WdgId",   "WdgValue",
    "WdgPos1",   "WdgPos2",    "WdgSize1",   "WdgSize2"};
// FF_SW1 is 13 and stands for eight consecutive names, so FF_CASE resumes at 21. FF_PLACE1, at 32,
// likewise begins a run of four: two positions, then two sizes.
enum { FF_SN, FF_NAME, FF_LENGTH, FF_ROW, FF_COL, FF_WIDTH, FF_HEIGHT, FF_TYPE, FF_CONTROL, FF_ROLE, FF_ATTRS,
       FF_FG, FF_BG, FF_SW1, FF_CASE = FF_SW1 + 8, FF_JUST, FF_FILL, FF_NUMBER, FF_PICTURE, FF_LABEL, FF_TEXT3,
       FF_TEXT4, FF_TEXT5, FF_WIDGET, FF_WIDGET_VALUE, FF_PLACE1 };

const char *const menuNames[] = {"MnuVal60", "MnuVal40", "MnuWdgName", "MnuB64",   "MnuB65",   "MnuB66",
                                 "MnuW68",   "MnuW70",   "MnuL72",     "MnuL76",   "MnuAttrs", "MnuFg",
                                 "MnuBg",    "MnuB83",   "MnuRGB1R",   "MnuRGB1G", "MnuRGB1B", "MnuRGB2R",
                                 "MnuRGB2G", "MnuRGB2B", "MnuW92",     "MnuText"};
// Each colour takes three consecutive names, red, green and blue: M_RGB1 is 14, M_RGB2 17 and
// M_W92 20.
enum { M_V60, M_V40, M_WIDGET, M_B64, M_B65, M_B66, M_W68, M_W70, M_L72, M_L76, M_ATTRS, M_FG, M_BG, M_B83,
       M_RGB1, M_RGB2 = M_RGB1 + 3, M_W92 = M_RGB2 + 3, M_TEXT };

const char *const placedNames[] = {"FormName", "FormDir",  "OrderNum", "row",     "col",     "Arrange",
                                   "RepDown",  "RepAcross", "DFValue", "DFPlace1", "DFPlace2", "DFSize1",
                                   "DFSize2",  "DFExt1",   "DFExt2",   "DFWdth",  "DFHght",  "DFPos1",
                                   "DFPos2"};
// P_VALUES, 11, is where the eight format-45 names begin; they need no enumerators of their own,
// as formValues() adds the FV_ positions to it.
enum { P_FORM, P_DIR, P_ORDER, P_ROW, P_COL, P_ARRANGE, P_DOWN, P_ACROSS, P_VALUE, P_PLACE1, P_PLACE2, P_VALUES };

const char *const windowNames[] = {
    "WinTag",    "WinHght",     "WinWdth",  "WinRow",      "WinCol",    "WinAttrs",   "WinFg",    "WinBg",
    "WinBorder", "WinBordChars", "WinBordAttrs", "WinBordFg", "WinBordBg", "WinFill",  "WdgClass", "WinModeB",
    "WinOpt1",   "WinOpt2",     "WinSwitches", "WinFrame", "WinSize1",  "WinSize2",   "WinSize3", "WinSize4",
    "WinPos1",   "WinPos2",     "WinPos3",  "WinPos4",     "WinCount",  "WinNameA",   "WinNameB", "WinNameC",
    "WinRGB1",   "WinRGB2",     "WinAnswers", "WinValue",  "WinText1",  "WinText2",   "WinText3"};
enum { W_TAG, W_HEIGHT, W_WIDTH, W_ROW, W_COL, W_ATTRS, W_FG, W_BG, W_BORDER, W_CHARS, W_BATTRS, W_BFG, W_BBG,
       // The sizes and positions are runs of four: W_SIZE1 is 20, W_POS1 24 and W_COUNT 28.
       W_FILL, W_CLASS, W_MODE_B, W_OPT1, W_OPT2, W_SWITCHES, W_FRAME, W_SIZE1, W_POS1 = W_SIZE1 + 4,
       W_COUNT = W_POS1 + 4, W_NAME_A, W_NAME_B, W_NAME_C, W_RGB1, W_RGB2, W_ANSWERS, W_VALUE, W_TEXT1, W_TEXT2,
       W_TEXT3 };

// The eight format-45 values from the names at first.
FormValues formValues(const Values &v, int first) {
  // The list must hold eight names in FV_ order from first on. With first 11, as for a placed
  // form, the width is read from place 15.
  FormValues f;
  f.size1 = v.intOr(first + FV_SIZE1, 0);
  f.size2 = v.intOr(first + FV_SIZE2, 0);
  f.extent1 = v.longOr(first + FV_EXTENT1, 0);
  f.extent2 = v.longOr(first + FV_EXTENT2, 0);
  // Width and height default to -1 and the positions to FD_NOT_GIVEN, so that a stored 0 is not
  // taken for a missing value; sizes and extents make no such difference.
  f.width = v.intOr(first + FV_WIDTH, -1);
  f.height = v.intOr(first + FV_HEIGHT, -1);
  f.position1 = v.longOr(first + FV_POSITION1, FD_NOT_GIVEN);
  f.position2 = v.longOr(first + FV_POSITION2, FD_NOT_GIVEN);
  return f;
}

}  // namespace

// All the readers share this course: open() finds the places and is the one step that can fail,
// then every value is taken or defaulted. *out is written only after open() has succeeded, so a
// failed read leaves it as it was. The words and numbers are not checked here; that is left to the
// creators.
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
  // 0 leaves the display length of the type in force; a negative value is passed on, as it asks
  // for a display length of 0.
  f.displayLength = v.intOr(F_DISPLAY, 0);
  f.decimals = v.intOr(F_DECIMALS, 0);
  // The default words carry their padding because words are matched over their full padded width;
  // a trimmed "no" would not be found.
  f.nullMode = v.word(F_NULL, "no ");
  f.indexKind = v.word(F_INDEX, "no    ");
  f.selRange = factor(v, F_RANGE);
  f.selBetween = factor(v, F_BETWEEN);
  f.selEqual = factor(v, F_EQUAL);
  f.headText = v.optionalText(F_HEAD);
  f.optionText = v.optionalText(F_OPTION);
  f.columnText = v.optionalText(F_COLUMN);
  // An empty derivation means none in the FieldSpec, so a text that is given but empty is turned
  // into a pair of quotes, an empty text literal, to keep the field virtual with a derivation.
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
  // Only a missing count becomes 1; a stored 0 is passed on as 0.
  s.occurs = v.intOr(V_OCCURS, 1);
  *out = std::move(s);
  return 0;
}

int16_t DIRReadDirectoryDefinition(DictObject *set, const uint8_t *record, DirectorySpec *out) {
  Values v{};
  int16_t rc = open(set, record, directoryNames, &v);
  if (rc) return rc;
  // 0, whether stored or by default, asks for an allocated file number.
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
  // A blank alias comes out empty just like a missing one, and both mean this database.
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
  // Unlike a field's derivation, a text given but empty counts as none here.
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
  // Cut at its first blank, as the target is an object name; the text below is kept whole.
  out->target = v.name(RO_TARGET);
  out->text = v.optionalText(RO_TEXT);
  return 0;
}

int16_t DIRReadConstantDefinition(DictObject *set, const uint8_t *record, ConstantSpec *out) {
  Values v{};
  int16_t rc = open(set, record, constantNames, &v);
  if (rc) return rc;
  // Kept with its padding; when empty, the type is decided by how the value text scans.
  out->type = v.optionalText(C_TYPE);
  out->value = v.optionalText(C_VALUE);
  return 0;
}

int16_t DIRReadFormDefinition(DictObject *set, const uint8_t *record, FormSpec *out) {
  Values v{};
  int16_t rc = open(set, record, formNames, &v);
  if (rc) return rc;
  out->values = formValues(v, 0);
  return 0;
}

int16_t DIRReadFormFieldDefinition(DictObject *set, const uint8_t *record, FormFieldSpec *out) {
  Values v{};
  int16_t rc = open(set, record, formFieldNames, &v);
  if (rc) return rc;
  FormFieldSpec f;
  f.sequence = v.intOr(FF_SN, 0);
  f.name = v.name(FF_NAME);
  f.length = v.intOr(FF_LENGTH, 0);
  // A position counts only when both halves are given. With a row but no column, neither is read
  // and the spec keeps its initial values; the size below follows the same rule.
  f.placed = v.given(FF_ROW) && v.given(FF_COL);
  // The comma joins both assignments into one statement, so the condition covers the column too.
  if (f.placed) f.row = v.intOr(FF_ROW, 0), f.column = v.intOr(FF_COL, 0);
  f.sized = v.given(FF_WIDTH) && v.given(FF_HEIGHT);
  if (f.sized) f.width = v.intOr(FF_WIDTH, 0), f.height = v.intOr(FF_HEIGHT, 0);
  f.dataType = v.letter(FF_TYPE, ' ');
  f.control = v.letter(FF_CONTROL, ' ');
  f.role = v.letter(FF_ROLE, ' ');
  f.attributes = v.optionalText(FF_ATTRS);
  // A colour that is not given gets its own marker, since 0 can be a stored colour number.
  f.foreground = v.intOr(FF_FG, FS_NO_COLOUR);
  f.background = v.intOr(FF_BG, FS_NO_COLOUR);
  for (int i = 0; i < 8; ++i) f.switches[i] = v.letter(FF_SW1 + i, ' ');
  f.caseLetter = v.letter(FF_CASE, ' ');
  f.justification = v.letter(FF_JUST, ' ');
  f.fill = v.letter(FF_FILL, ' ');
  f.number = v.intOr(FF_NUMBER, 0);
  f.picture = v.optionalText(FF_PICTURE);
  f.label = v.optionalText(FF_LABEL);
  f.text3 = v.optionalText(FF_TEXT3);
  f.text4 = v.optionalText(FF_TEXT4);
  f.text5 = v.optionalText(FF_TEXT5);
  // The widget's name decides: without it the value and the four places are not read, even if the
  // record has them.
  f.widget = v.given(FF_WIDGET);
  if (f.widget) {
    f.widgetName = v.name(FF_WIDGET);
    f.widgetValue = v.intOr(FF_WIDGET_VALUE, 0);
    for (int i = 0; i < 4; ++i) {
      // Kept beside the value so that the creator can test for presence without comparing with
      // FD_NOT_GIVEN.
      f.placeGiven[i] = v.given(FF_PLACE1 + i);
      f.place[i] = v.longOr(FF_PLACE1 + i, FD_NOT_GIVEN);
    }
  }
  *out = std::move(f);
  return 0;
}

int16_t DIRReadMenuDefinition(DictObject *set, const uint8_t *record, MenuSpec *out) {
  Values v{};
  int16_t rc = open(set, record, menuNames, &v);
  if (rc) return rc;
  MenuSpec m;
  m.value60 = v.intOr(M_V60, 0);
  m.value40 = v.intOr(M_V40, 0);
  // name() returns an empty string both for a missing and for a blank name; this flag tells the
  // two apart.
  m.widgetNameGiven = v.given(M_WIDGET);
  m.widgetName = v.name(M_WIDGET);
  // The cast keeps the low eight bits, so 200 stays 200 and -1 becomes 255.
  m.b64 = uint8_t(v.intOr(M_B64, 0));
  m.b65 = uint8_t(v.intOr(M_B65, 0));
  m.b66 = uint8_t(v.intOr(M_B66, 0));
  m.w68 = v.intOr(M_W68, 0);
  m.w70 = v.intOr(M_W70, 0);
  m.l72 = v.longOr(M_L72, 0);
  m.l76 = v.longOr(M_L76, 0);
  m.attributes = v.optionalText(M_ATTRS);
  m.foreground = v.intOr(M_FG, FS_NO_COLOUR);
  m.background = v.intOr(M_BG, FS_NO_COLOUR);
  m.b83 = uint8_t(v.intOr(M_B83, 0));
  for (int i = 0; i < 3; ++i) {
    // Each component defaults on its own to -1, which no colour component from 0 up can equal.
    m.rgb1[i] = v.intOr(M_RGB1 + i, -1);
    m.rgb2[i] = v.intOr(M_RGB2 + i, -1);
  }
  m.w92 = v.intOr(M_W92, 0);
  m.text = v.optionalText(M_TEXT);
  *out = std::move(m);
  return 0;
}

int16_t DIRReadDisplayDefinition(DictObject *set, const uint8_t *record, DisplaySpec *out) {
  Values v{};
  int16_t rc = open(set, record, displayNames, &v);
  if (rc) return rc;
  // FV_WIDTH serves directly as a place because displayNames starts with the eight values. A given
  // width alone marks a widget; the values are read in either case.
  out->widget = v.given(FV_WIDTH);
  out->values = formValues(v, 0);
  return 0;
}

int16_t DIRReadPlacedFormDefinition(DictObject *set, const uint8_t *record, PlacedFormSpec *out) {
  Values v{};
  int16_t rc = open(set, record, placedNames, &v);
  if (rc) return rc;
  PlacedFormSpec p;
  p.form = v.name(P_FORM);
  p.directory = v.name(P_DIR);
  p.order = v.intOr(P_ORDER, 0);
  p.placed = v.given(P_ROW) && v.given(P_COL);
  if (p.placed) p.row = v.intOr(P_ROW, 0), p.column = v.intOr(P_COL, 0);
  // A form placed without these three fields gets arrangement 'R' and one repetition each way.
  p.arrangement = v.letter(P_ARRANGE, 'R');
  p.repeat1 = v.intOr(P_DOWN, 1);
  p.repeat2 = v.intOr(P_ACROSS, 1);
  p.value = v.intOr(P_VALUE, 0);
  p.place1 = v.longOr(P_PLACE1, FD_NOT_GIVEN);
  p.place2 = v.longOr(P_PLACE2, FD_NOT_GIVEN);
  p.values = formValues(v, P_VALUES);
  *out = std::move(p);
  return 0;
}

int16_t DIRReadWindowDefinition(DictObject *set, const uint8_t *record, WindowSpec *out) {
  Values v{};
  int16_t rc = open(set, record, windowNames, &v);
  if (rc) return rc;
  WindowSpec w;
  w.tag = v.intOr(W_TAG, 0);
  w.height = v.intOr(W_HEIGHT, 0);
  w.width = v.intOr(W_WIDTH, 0);
  w.row = v.intOr(W_ROW, 0);
  w.column = v.intOr(W_COL, 0);
  w.attributes = v.optionalText(W_ATTRS);
  w.foreground = v.intOr(W_FG, FS_NO_COLOUR);
  w.background = v.intOr(W_BG, FS_NO_COLOUR);
  // True only for the second word of the list; a missing field or an unknown word means no border.
  // The temporary text lives until the whole expression is done, so its c_str() is valid during
  // the search.
  w.border = v.given(W_BORDER) && CMPFindWord(FCYesNoWords, 2, v.text(W_BORDER).c_str()) == 2;
  w.borderCharacters = v.optionalText(W_CHARS);
  w.borderAttributes = v.optionalText(W_BATTRS);
  // The border colours default to 0, not to FS_NO_COLOUR as the window's own colours do.
  w.borderForeground = v.intOr(W_BFG, 0);
  w.borderBackground = v.intOr(W_BBG, 0);
  w.fill = v.letter(W_FILL, ' ');
  // Tells a stored class 2 from the default 2 below; the two colour values and the third text
  // further down have such flags for the same reason.
  w.widgetClassGiven = v.given(W_CLASS);
  w.widgetClass = v.intOr(W_CLASS, 2);
  w.modeB = v.intOr(W_MODE_B, 1);
  w.option1 = v.intOr(W_OPT1, 0);
  w.option2 = v.intOr(W_OPT2, 0);
  w.switches = v.optionalText(W_SWITCHES);
  w.frame = v.intOr(W_FRAME, 0);
  for (int i = 0; i < 4; ++i) {
    // Both runs are walked together: for i = 2 the size comes from place 22 and the position from
    // place 26.
    w.size[i] = v.intOr(W_SIZE1 + i, 0);
    w.position[i] = v.longOr(W_POS1 + i, FD_NOT_GIVEN);
  }
  w.count = v.intOr(W_COUNT, 8);
  w.nameA = v.name(W_NAME_A);
  w.nameB = v.name(W_NAME_B);
  w.nameC = v.name(W_NAME_C);
  w.rgb1Given = v.given(W_RGB1);
  w.rgb1 = v.longOr(W_RGB1, 0);
  w.rgb2Given = v.given(W_RGB2);
  w.rgb2 = v.longOr(W_RGB2, 0);
  w.answers = v.optionalText(W_ANSWERS);
  w.value = v.intOr(W_VALUE, 0);
  w.text1 = v.optionalText(W_TEXT1);
  w.text2 = v.optionalText(W_TEXT2);
  w.text3Given = v.given(W_TEXT3);
  w.text3 = v.optionalText(W_TEXT3);
  *out = std::move(w);
  return 0;
}

// To be called when a set's fields change or its id may be used again, and not while a read of
// that set is under way, since its places are freed here.
void DIRForgetDefinitionFields(int32_t setId) {
  std::vector<SetFields> &sets = cache();
  // Goes from the end to the start, so that erasing an entry shifts only entries already looked
  // at. The test comes before the decrement takes effect, so the unsigned index ends the loop at 0
  // without wrapping into it.
  for (size_t i = sets.size(); i-- > 0;)
    if (sets[i].setId == setId) sets.erase(sets.begin() + long(i));
}

// The lookup counter is left as it is, so the repeated searches after this add to it.
void DIRForgetAllDefinitionFields() { cache().clear(); }

// The total since the program started; the difference between two calls shows whether the reads
// between them used the cached places.
long DIRDefinitionLookups() { return lookups; }
