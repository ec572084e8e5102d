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

// Holds the layout of the dictionary's own sets as tables and builds a set from one row of them.
// The small row builders fill in the words a kind of field shares, and MKTDefinitionSets and
// MKTJoinRelationships hand out the finished tables. MKTCreateDefinitionSet adds the object,
// creates its fields in row order, lays them out and writes the result, working through the shared
// definition state of DIRDefinition. The offsets and record lengths in the tables do not steer the
// layout; they are compared with what it produced, and a difference ends the making with
// ERR_LAYOUT.
enum : int { ERR_LAYOUT = 6004 };

// The type words are padded with blanks to 8 characters, the length of the type column in the
// fields set below. Keep the padding when adding one.
constexpr const char *ALPHA = "alpha   ", *CHAR = "char    ", *INT = "int     ", *VASTINT = "vastint ",
                     *VARCHAR = "varchar ", *NUMERIC = "numeric ", *LONGINT = "longint ";
// The word tells whether nulls are refused, so a field that may be null carries "no ". Three
// characters, as in the NullMode column.
constexpr const char *NONULLS = "yes", *NULLS = "no ";
// Six characters each, as in the IndexKind column: a unique index, an index that allows duplicates
// for the member side of a join, and no index.
constexpr const char *KEY = "unique", *JOIN_KEY = "yes   ", *NO_INDEX = "no    ";

// A key field, a NONULLS field without index and a field that may be null.
MKTFieldRow key(const char *name, int offset) { return {name, ALPHA, 36, 0, NONULLS, KEY, offset}; }
// Used where a value must be present but is not searched by index, such as the type of a variable.
MKTFieldRow required(const char *name, const char *type, int length, int offset) {
  return {name, type, length, 0, NONULLS, NO_INDEX, offset};
}
// The decimals come last with a default of 0, because only a few fields, such as SelRange with 6,
// need them.
MKTFieldRow optional(const char *name, const char *type, int length, int offset, int decimals = 0) {
  return {name, type, length, decimals, NULLS, NO_INDEX, offset};
}
// The join key of a member set.
MKTFieldRow joinKey(const char *name, int offset) { return {name, ALPHA, 36, 0, NONULLS, JOIN_KEY, offset}; }
// A field added at the end of its set after the sets were laid out: it
// takes a sequence of its own (152 on).
MKTFieldRow later(const char *name, const char *type, int length, int offset, uint16_t sequence) {
  // The other builders leave the last member out, which makes it 0: such a field continues the
  // running count. Only a nonzero sequence here breaks out of it.
  return {name, type, length, 0, NULLS, NO_INDEX, offset, sequence};
}

}  // namespace

// Each row gives name, sequence, data file, estimated count, record length and fields. The
// expected offsets leave a byte ahead of each field and respect alignment: in directories the
// 36-character key fills bytes 1 to 36, DirNumber starts at 38, LinkWord at 41, and AccessWord at
// 45 with 6 characters ends the record at 51. A varchar takes two bytes more than its length:
// ServerTable at 190 with 128 ends ents at 320.
const std::vector<MKTSetRow> &MKTDefinitionSets() {
  // Sequences are shared by sets and fields and must not collide. A set takes its own number and
  // its fields the ones after it: directories is 2, its four fields are 3 to 6, and ents starts at
  // 7. Fields made by later() are outside this run, which is why forms is 46, its key 47 and
  // formfields already 48. A field inserted in the middle would shift the numbers that follow; one
  // added at the end with a fresh sequence does not.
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
      {"forms", 46, 9, 100, 84,
       {key("UniqueFormDirName", 1), later("FormSize1", INT, 0, 38, 152), later("FormSize2", INT, 0, 42, 153),
        later("FormExt1", LONGINT, 0, 48, 154), later("FormExt2", LONGINT, 0, 56, 155),
        later("FormWdth", INT, 0, 62, 156), later("FormHght", INT, 0, 66, 157),
        later("FormPos1", LONGINT, 0, 72, 158), later("FormPos2", LONGINT, 0, 80, 159)}},
      {"formfields", 48, 10, 3000, 1480,
       {required("SN", NUMERIC, 3, 1), joinKey("FFSDirName", 5), optional("fieldname", ALPHA, 18, 42),
        optional("length", NUMERIC, 5, 61), optional("row", NUMERIC, 3, 67), optional("col", NUMERIC, 3, 71),
        optional("Wdth", NUMERIC, 3, 75), optional("Hght", NUMERIC, 3, 79), optional("DataType", CHAR, 1, 83),
        optional("CtlLetter", CHAR, 1, 85), optional("RoleLetter", CHAR, 1, 87), optional("Attrs", CHAR, 6, 89),
        optional("FgColour", NUMERIC, 2, 96), optional("BgColour", NUMERIC, 2, 99), optional("Sw1", CHAR, 1, 102),
        optional("Sw2", CHAR, 1, 104), optional("Sw3", CHAR, 1, 106), optional("Sw4", CHAR, 1, 108),
        optional("Sw5", CHAR, 1, 110), optional("Sw6", CHAR, 1, 112), optional("Sw7", CHAR, 1, 114),
        optional("Sw8", CHAR, 1, 116), optional("CaseLetter", CHAR, 1, 118), optional("JustLetter", CHAR, 1, 120),
        optional("FillChar", CHAR, 1, 122), optional("FFNumber", NUMERIC, 4, 124),
        optional("Picture", VARCHAR, 256, 130), optional("LabelText", VARCHAR, 256, 390),
        optional("FFText3", VARCHAR, 256, 650), optional("FFText4", VARCHAR, 256, 910),
        optional("FFText5", VARCHAR, 256, 1170), later("WdgId", ALPHA, 18, 1429, 160),
        later("WdgValue", INT, 0, 1448, 161), later("WdgPos1", LONGINT, 0, 1452, 162),
        later("WdgPos2", LONGINT, 0, 1460, 163), later("WdgSize1", LONGINT, 0, 1468, 164),
        later("WdgSize2", LONGINT, 0, 1476, 165)}},
      {"menus", 80, 11, 50, 400,
       {key("UniqueMenuDirName", 1), optional("MnuVal60", INT, 0, 38), optional("MnuVal40", INT, 0, 42),
        optional("MnuWdgName", ALPHA, 18, 45), optional("MnuB64", NUMERIC, 3, 64),
        optional("MnuB65", NUMERIC, 3, 68), optional("MnuB66", NUMERIC, 3, 72), optional("MnuW68", INT, 0, 76),
        optional("MnuW70", INT, 0, 80), optional("MnuL72", LONGINT, 0, 84), optional("MnuL76", LONGINT, 0, 92),
        optional("MnuAttrs", CHAR, 6, 97), optional("MnuFg", NUMERIC, 2, 104), optional("MnuBg", NUMERIC, 2, 107),
        optional("MnuB83", NUMERIC, 3, 110), optional("MnuRGB1R", NUMERIC, 3, 114),
        optional("MnuRGB1G", NUMERIC, 3, 118), optional("MnuRGB1B", NUMERIC, 3, 122),
        optional("MnuRGB2R", NUMERIC, 3, 126), optional("MnuRGB2G", NUMERIC, 3, 130),
        optional("MnuRGB2B", NUMERIC, 3, 134), optional("MnuW92", INT, 0, 138),
        optional("MnuText", VARCHAR, 256, 142)}},
      {"roles", 104, 12, 50, 316,
       {key("UniqueRoleDirName", 1), optional("RoleTarget", ALPHA, 18, 38), optional("RoleText", VARCHAR, 256, 58)}},
      {"variables", 108, 13, 200, 58,
       {key("UniqueVarDirName", 1), required("type", CHAR, 8, 38), optional("length", INT, 0, 48),
        optional("decimals", INT, 0, 52), optional("Occurs", INT, 0, 56)}},
      {"displays", 114, 15, 50, 84,
       {key("UniqueDispDirName", 1), later("WdgWdth", INT, 0, 38, 166), later("DispHght", INT, 0, 42, 167),
        later("DispSize1", INT, 0, 46, 168), later("DispSize2", INT, 0, 50, 169),
        later("DispExt1", LONGINT, 0, 56, 170), later("DispExt2", LONGINT, 0, 64, 171),
        later("DispPos1", LONGINT, 0, 72, 172), later("DispPos2", LONGINT, 0, 80, 173)}},
      {"displayforms", 116, 16, 200, 164,
       {joinKey("DFSDirName", 1), optional("FormName", ALPHA, 18, 38), optional("FormDir", ALPHA, 18, 57),
        optional("OrderNum", NUMERIC, 3, 76), optional("row", NUMERIC, 3, 80), optional("col", NUMERIC, 3, 84),
        optional("Arrange", CHAR, 1, 88), optional("RepDown", NUMERIC, 3, 90),
        optional("RepAcross", NUMERIC, 3, 94), later("DFValue", INT, 0, 98, 174),
        later("DFPlace1", LONGINT, 0, 104, 175), later("DFPlace2", LONGINT, 0, 112, 176),
        later("DFSize1", INT, 0, 118, 177), later("DFSize2", INT, 0, 122, 178), later("DFExt1", LONGINT, 0, 128, 179),
        later("DFExt2", LONGINT, 0, 136, 180), later("DFWdth", INT, 0, 142, 181), later("DFHght", INT, 0, 146, 182),
        later("DFPos1", LONGINT, 0, 152, 183), later("DFPos2", LONGINT, 0, 160, 184)}},
      {"windows", 126, 17, 100, 1040,
       {key("UniqueWinDirName", 1), optional("WinTag", INT, 0, 38), optional("WinHght", INT, 0, 42),
        optional("WinWdth", INT, 0, 46), optional("WinRow", INT, 0, 50), optional("WinCol", INT, 0, 54),
        optional("WinAttrs", CHAR, 6, 57), optional("WinFg", NUMERIC, 3, 64), optional("WinBg", NUMERIC, 3, 68),
        optional("WinBorder", CHAR, 3, 72), optional("WinBordChars", CHAR, 8, 76),
        optional("WinBordAttrs", CHAR, 6, 85), optional("WinBordFg", NUMERIC, 3, 92),
        optional("WinBordBg", NUMERIC, 3, 96), optional("WinFill", CHAR, 1, 100),
        later("WdgClass", INT, 0, 102, 185), later("WinModeB", INT, 0, 106, 186), later("WinOpt1", INT, 0, 110, 187),
        later("WinOpt2", INT, 0, 114, 188), later("WinSwitches", CHAR, 8, 117, 189),
        later("WinFrame", INT, 0, 126, 190), later("WinSize1", INT, 0, 130, 191), later("WinSize2", INT, 0, 134, 192),
        later("WinSize3", INT, 0, 138, 193), later("WinSize4", INT, 0, 142, 194),
        later("WinPos1", LONGINT, 0, 148, 195), later("WinPos2", LONGINT, 0, 156, 196),
        later("WinPos3", LONGINT, 0, 164, 197), later("WinPos4", LONGINT, 0, 172, 198),
        later("WinCount", INT, 0, 178, 199), later("WinNameA", ALPHA, 18, 181, 200),
        later("WinNameB", ALPHA, 18, 200, 201), later("WinNameC", ALPHA, 18, 219, 202),
        later("WinRGB1", LONGINT, 0, 240, 203), later("WinRGB2", LONGINT, 0, 248, 204),
        later("WinAnswers", CHAR, 3, 253, 205), later("WinValue", INT, 0, 258, 206),
        later("WinText1", VARCHAR, 256, 262, 207), later("WinText2", VARCHAR, 256, 522, 208),
        later("WinText3", VARCHAR, 256, 782, 209)}},
      {"constants", 142, 18, 100, 306,
       {key("UniqueConstDirName", 1), optional("ConstType", CHAR, 8, 38), optional("ConstValue", VARCHAR, 256, 48)}},
  };
  // The table is built on the first call and lives until the program ends, so callers may keep
  // references to its rows.
  return sets;
}

// Each row names the join, its sequence, the owner set, the member set and the condition, which
// pairs the owner's unique key with the member's join key. One member set can serve several
// owners: fields belongs to ents, rels and docs. The sequences 146 to 151 fill the gap between the
// last field of constants, 145, and the first later field, 152.
const std::vector<MKTJoinRow> &MKTJoinRelationships() {
  static const std::vector<MKTJoinRow> joins = {
      {"entfields", 146, "ents", "fields", "ents.UniqueEntDirName = fields.OwnerDirName"},
      {"relfields", 147, "rels", "fields", "rels.UniqueRelDirName = fields.OwnerDirName"},
      {"docfields", 148, "docs", "fields", "docs.UniqueDocDirName = fields.OwnerDirName"},
      {"formformfields", 149, "forms", "formfields", "forms.UniqueFormDirName = formfields.FFSDirName"},
      {"menuformfields", 150, "menus", "formfields", "menus.UniqueMenuDirName = formfields.FFSDirName"},
      {"dispdispforms", 151, "displays", "displayforms", "displays.UniqueDispDirName = displayforms.DFSDirName"},
  };
  return joins;
}

// Gives the number after the last field of the row, following the same counting as the making of
// the set.
uint16_t MKTNextSequence(const MKTSetRow &row) {
  uint16_t next = uint16_t(row.sequence + 1);
  // A field with its own sequence moves the count there; the others take the next number. For
  // directories the count goes from 3 over four fields to 7. For forms the key takes 47, then 152
  // to 159 follow, and the result is 160. A row without fields gives its sequence plus 1.
  for (const MKTFieldRow &f : row.fields) next = uint16_t((f.sequence ? f.sequence : next) + 1);
  return next;
}

// Carries over only what a field definition holds. The expected offset and the explicit sequence
// are left behind, so MKTCreateDefinitionSet has to deal with both itself.
FieldSpec MKTFieldSpec(const MKTFieldRow &row) {
  FieldSpec f;
  f.name = row.name;
  f.type = row.type;
  // The row keeps plain ints; values must fit 16 bits, as the largest length in the table, 256,
  // easily does.
  f.length = int16_t(row.length);
  f.decimals = int16_t(row.decimals);
  f.nullMode = row.nullWord;
  f.indexKind = row.indexWord;
  return f;
}

// Returns 0 or the code of the first failure, with *step naming the stage under way for the
// caller's message. step must point to a string pointer, since it is written without a test; out
// may be null. The directory must already exist, because its id becomes the owner of the set and
// its header is written at the end.
int16_t MKTCreateDefinitionSet(const MKTSetRow &row, DictObject *directory, DictObject **out, const char **step) {
  DefinitionState &def = DIRDefinition();
  // The number is taken from the table, so that a set has the same sequence in each run.
  def.explicitId = row.sequence;
  def.systemFile = row.file;
  def.disposition = 1;
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  *step = "DIRAddObject";
  // Enters the set under its name and hands back both the object and the descriptor slot that the
  // rest of the function fills.
  int16_t rc = DIRAddObject(row.name, DD_KIND_ENTITY_SET, directory, DD_LOOKUP_ENTER_NEW, &o, &s, &def.explicitId);
  if (rc) return rc;
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = directory->id;
  *step = "DIRInitStructure";
  rc = DIRInitStructure(s, o, row.estimatedCount);
  // Reset before the result is tested, so that a failed DIRInitStructure does not leave this set's
  // file number in the shared state for the next definition.
  def.systemFile = 0;
  if (rc) return rc;
  // Points into the slot's record and is no copy, so the record length read further down is the
  // one the layout stored.
  uint8_t *sr = s->record;
  // Stays set while the lists are filled and the fields laid out. From here on a failure is kept
  // in rc instead of returned at once, so that the lists are closed and this flag is cleared.
  def.compilingMembers = true;
  rc = DDListOpen(s, sr + SR_MEMBERS);
  // The second list is opened only when the first one succeeded; otherwise rc keeps the first
  // error.
  if (rc == 0) rc = DDListOpen(s, sr + SR_RECORD_LIST);
  *step = "FCCreateField";
  for (const MKTFieldRow &f : row.fields) {
    // Tested at the top, so it stops the loop after a failed field and also skips all fields when
    // a list could not be opened.
    if (rc) break;
    // Must come before the field is created. A 0 leaves the running number alone; in forms the
    // first later field sets it to 152.
    if (f.sequence) def.explicitId = f.sequence;
    DictObject *field = nullptr;
    rc = FCCreateField(MKTFieldSpec(f), o, directory, s, &field);
    // An offset of 0 or less in the row means that there is nothing to compare.
    if (rc == 0 && f.offset > 0) {
      int16_t code = 0;
      // Reads the new field's descriptor back, so that the check sees the offset really stored;
      // when there is no slot, code carries the reason.
      DescriptorSlot *fs = DIRReadDescriptor(field, 0, &code);
      if (!fs) rc = code;
      else if (BYTGet16LE(fs->record + FD_OFFSET) != f.offset) {
        *step = "the field offset check";
        // Stops at the first field that is out of place. If DirNumber did not come to 38, for
        // example, the fields after it would be off as well.
        rc = ERR_LAYOUT;
      }
    }
  }
  // Reached after success and failure alike, and in the reverse order of the opening.
  DDListClose(sr + SR_RECORD_LIST);
  DDListClose(sr + SR_MEMBERS);
  if (rc == 0) {
    *step = "FCLayoutFields";
    // Runs only when all fields exist and both lists are closed, because the record length depends
    // on the complete set.
    rc = FCLayoutFields(o, s);
  }
  def.compilingMembers = false;
  // Compares the total as well, since a wrong length of the last field would not show in any
  // offset. A record length of 0 in the row skips the check.
  if (rc == 0 && row.recordLength > 0 && BYTGet16LE(sr + SR_RECORD_LENGTH) != row.recordLength) {
    *step = "the record length check";
    rc = ERR_LAYOUT;
  }
  // A set that failed a check leaves here, before DIRWriteObject and DIRWriteHeader are called for
  // it.
  if (rc) return rc;
  *step = "DIRWriteObject";
  rc = DIRWriteObject(o, s);
  if (rc) return rc;
  *step = "DIRWriteHeader";
  // The directory's header follows the object it now contains, so it is not written when writing
  // the object failed.
  rc = DIRWriteHeader(directory);
  // The caller's pointer is set only after both writes succeeded; on an error it keeps its old
  // value.
  if (rc == 0 && out) *out = o;
  return rc;
}
