// The dictionary's own definition sets and join relationships as the
// installation must hold them, written out by hand for the tests (not taken
// from the generator's rows): per set its sequence, data file, estimated
// count, record length and stored-record list; per field its sequence, name,
// type code, offset, length, null mode and index kind.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

// Supplies two constant tables, one of sets with their fields and one of joins between those sets,
// for tests to compare an installation against. Sets, fields and joins draw their sequences from
// one number space, 2 to 209 without a gap or duplicate, and a join names its two sets by these
// numbers. Fields are listed in offset order, which is not always sequence order without jumps: in
// "forms" 47 is followed by 152. Both tables are reached through accessor functions that build
// them on first use.
struct ExpectedField {
  int sequence;
  const char *name;
  int type;    // 8 alpha, 1 char, 2 numeric, 3 int, 4 longint, 5 vastint, 7 varchar
  // Byte position in the record. At least one byte stays free before each field, and the offset is
  // then rounded up: to 2 for int and varchar, to 4 for longint and vastint. In "directories" the
  // name covers 1 to 36, byte 37 is free and DirNumber starts at 38; in "fields" SelRange ends
  // before 104, so SelBetween starts at 108.
  int offset;
  // Data bytes only. A varchar takes two more in the record: in "ents" ServerOwner at 58 with
  // length 128 ends before 188, and after the free byte and rounding ServerTable starts at 190.
  int length;
  // Every indexed field in the table is NONULLS, but the reverse does not hold: "type" and
  // "length" in "fields" differ in this value and neither has an index.
  int nullMode;   // 2 NONULLS, 1 nulls allowed
  // Each set has exactly one indexed field, an alpha of length 36. It is unique except in sets 13,
  // 48 and 116, the members of the joins, where several records may carry the same value.
  int indexKind;  // 1 none, 2 yes, 3 unique
};

// The rows are filled by position, so a new member belongs at the end with a default; inserted
// earlier, it would shift the values of every row.
struct ExpectedSet {
  const char *name;
  int sequence;
  // Not derivable from the position of the set, since the numbers skip 8 and 14.
  int file;
  double count;
  // Equals the end of the last field, so a field added at the end changes this value too. For
  // "docs" DocPath starts at 48 and takes 256 + 2 bytes, which gives 306; for "forms" the longint
  // at 80 gives 84.
  int recordLength;
  // Exactly the offsets of the type 7 fields, in ascending order, and empty for a set without any.
  // A varchar added to the fields must be entered here as well.
  std::vector<int> storedOffsets;  // the counted fields of the stored-record list
  // In ascending offset order, with each field's own sequence; the list has to reach the end of
  // the record, because recordLength is counted from its last entry.
  std::vector<ExpectedField> fields;
  // The fixed fields after the texts (fields added at the end of a set),
  // {offset, length}, which follow the counted ones in that list.
  std::vector<std::pair<int, int>> storedFixed = {};
};

// The owner has a unique index and the member a plain one, so one owner record can correspond to
// many member records.
struct ExpectedJoin {
  const char *name;
  int sequence;
  // These are ExpectedSet::sequence values, not positions in the vector: member 13 is "fields",
  // which stands at index 2. A lookup has to search the sets by sequence.
  int owner, member;  // sequences of the two sets
};

// Returns a reference to one object that lives until the program ends, so callers may keep
// pointers into it. Being inline, the function shares that object among all sources that include
// the header. Names are plain C strings and must be compared by content, not by pointer.
inline const std::vector<ExpectedSet> &ExpectedDefinitionSets() {
  // Only "formfields" gives the seventh value, as its fields 160 to 165 lie behind the last
  // varchar. The late fields of "windows", 185 to 206, lie before its texts, so that row leaves
  // the list empty.
  static const std::vector<ExpectedSet> sets = {
      {"directories", 2, 2, 20, 51, {},
       {{3, "UniqueDirOwnerName", 8, 1, 36, 2, 3}, {4, "DirNumber", 3, 38, 2, 1, 1}, {5, "LinkWord", 1, 41, 3, 1, 1},
        {6, "AccessWord", 1, 45, 6, 1, 1}}},
      {"ents", 7, 3, 200, 320, {58, 190},
       {{8, "UniqueEntDirName", 8, 1, 36, 2, 3}, {9, "EstCount", 5, 40, 8, 1, 1}, {10, "ServerAlias", 1, 49, 8, 1, 1},
        {11, "ServerOwner", 7, 58, 128, 1, 1}, {12, "ServerTable", 7, 190, 128, 1, 1}}},
      {"fields", 13, 4, 3000, 784, {130, 262, 394, 526},
       {{14, "SN", 3, 2, 2, 2, 1},           {15, "fieldname", 8, 5, 18, 2, 1},
        {16, "OwnerDirName", 8, 24, 36, 2, 2}, {17, "virtual", 1, 61, 3, 2, 1},
        {18, "type", 1, 65, 8, 2, 1},         {19, "length", 3, 74, 2, 1, 1},
        {20, "DispLength", 3, 78, 2, 1, 1},   {21, "decimals", 3, 82, 2, 1, 1},
        {22, "NullMode", 1, 85, 3, 1, 1},     {23, "IndexKind", 1, 89, 6, 1, 1},
        {24, "SelRange", 5, 96, 8, 1, 1},     {25, "SelBetween", 5, 108, 8, 1, 1},
        {26, "SelEqual", 5, 120, 8, 1, 1},    {27, "HeadText", 7, 130, 128, 1, 1},
        {28, "OptText", 7, 262, 128, 1, 1},   {29, "ServerColumn", 7, 394, 128, 1, 1},
        {30, "Derivation", 7, 526, 256, 1, 1}}},
      {"rels", 31, 5, 50, 580, {58, 318, 450},
       {{32, "UniqueRelDirName", 8, 1, 36, 2, 3}, {33, "EstCount", 5, 40, 8, 1, 1}, {34, "ServerAlias", 1, 49, 8, 1, 1},
        {35, "RelText", 7, 58, 256, 1, 1}, {36, "ServerOwner", 7, 318, 128, 1, 1},
        {37, "ServerTable", 7, 450, 128, 1, 1}}},
      {"NamedSets", 38, 6, 50, 308, {50},
       {{39, "UniqueSetDirName", 8, 1, 36, 2, 3}, {40, "EstCount", 5, 40, 8, 1, 1}, {41, "SetText", 7, 50, 256, 1, 1}}},
      {"docs", 42, 7, 100, 306, {48},
       {{43, "UniqueDocDirName", 8, 1, 36, 2, 3}, {44, "ServerAlias", 1, 38, 8, 1, 1}, {45, "DocPath", 7, 48, 256, 1, 1}}},
      {"forms", 46, 9, 100, 84, {},
       {{47, "UniqueFormDirName", 8, 1, 36, 2, 3}, {152, "FormSize1", 3, 38, 2, 1, 1},
        {153, "FormSize2", 3, 42, 2, 1, 1}, {154, "FormExt1", 4, 48, 4, 1, 1}, {155, "FormExt2", 4, 56, 4, 1, 1},
        {156, "FormWdth", 3, 62, 2, 1, 1}, {157, "FormHght", 3, 66, 2, 1, 1}, {158, "FormPos1", 4, 72, 4, 1, 1},
        {159, "FormPos2", 4, 80, 4, 1, 1}}},
      {"formfields", 48, 10, 3000, 1480, {130, 390, 650, 910, 1170},
       {{49, "SN", 2, 1, 3, 2, 1}, {50, "FFSDirName", 8, 5, 36, 2, 2}, {51, "fieldname", 8, 42, 18, 1, 1},
        {52, "length", 2, 61, 5, 1, 1}, {53, "row", 2, 67, 3, 1, 1}, {54, "col", 2, 71, 3, 1, 1},
        {55, "Wdth", 2, 75, 3, 1, 1}, {56, "Hght", 2, 79, 3, 1, 1}, {57, "DataType", 1, 83, 1, 1, 1},
        {58, "CtlLetter", 1, 85, 1, 1, 1}, {59, "RoleLetter", 1, 87, 1, 1, 1}, {60, "Attrs", 1, 89, 6, 1, 1},
        {61, "FgColour", 2, 96, 2, 1, 1}, {62, "BgColour", 2, 99, 2, 1, 1}, {63, "Sw1", 1, 102, 1, 1, 1},
        {64, "Sw2", 1, 104, 1, 1, 1}, {65, "Sw3", 1, 106, 1, 1, 1}, {66, "Sw4", 1, 108, 1, 1, 1},
        {67, "Sw5", 1, 110, 1, 1, 1}, {68, "Sw6", 1, 112, 1, 1, 1}, {69, "Sw7", 1, 114, 1, 1, 1},
        {70, "Sw8", 1, 116, 1, 1, 1}, {71, "CaseLetter", 1, 118, 1, 1, 1}, {72, "JustLetter", 1, 120, 1, 1, 1},
        {73, "FillChar", 1, 122, 1, 1, 1}, {74, "FFNumber", 2, 124, 4, 1, 1}, {75, "Picture", 7, 130, 256, 1, 1},
        {76, "LabelText", 7, 390, 256, 1, 1}, {77, "FFText3", 7, 650, 256, 1, 1}, {78, "FFText4", 7, 910, 256, 1, 1},
        {79, "FFText5", 7, 1170, 256, 1, 1}, {160, "WdgId", 8, 1429, 18, 1, 1}, {161, "WdgValue", 3, 1448, 2, 1, 1},
        {162, "WdgPos1", 4, 1452, 4, 1, 1}, {163, "WdgPos2", 4, 1460, 4, 1, 1}, {164, "WdgSize1", 4, 1468, 4, 1, 1},
        {165, "WdgSize2", 4, 1476, 4, 1, 1}},
       {{1429, 18}, {1448, 2}, {1452, 4}, {1460, 4}, {1468, 4}, {1476, 4}}},
      {"menus", 80, 11, 50, 400, {142},
       {{81, "UniqueMenuDirName", 8, 1, 36, 2, 3}, {82, "MnuVal60", 3, 38, 2, 1, 1}, {83, "MnuVal40", 3, 42, 2, 1, 1},
        {84, "MnuWdgName", 8, 45, 18, 1, 1}, {85, "MnuB64", 2, 64, 3, 1, 1}, {86, "MnuB65", 2, 68, 3, 1, 1},
        {87, "MnuB66", 2, 72, 3, 1, 1}, {88, "MnuW68", 3, 76, 2, 1, 1}, {89, "MnuW70", 3, 80, 2, 1, 1},
        {90, "MnuL72", 4, 84, 4, 1, 1}, {91, "MnuL76", 4, 92, 4, 1, 1}, {92, "MnuAttrs", 1, 97, 6, 1, 1},
        {93, "MnuFg", 2, 104, 2, 1, 1}, {94, "MnuBg", 2, 107, 2, 1, 1}, {95, "MnuB83", 2, 110, 3, 1, 1},
        {96, "MnuRGB1R", 2, 114, 3, 1, 1}, {97, "MnuRGB1G", 2, 118, 3, 1, 1}, {98, "MnuRGB1B", 2, 122, 3, 1, 1},
        {99, "MnuRGB2R", 2, 126, 3, 1, 1}, {100, "MnuRGB2G", 2, 130, 3, 1, 1}, {101, "MnuRGB2B", 2, 134, 3, 1, 1},
        {102, "MnuW92", 3, 138, 2, 1, 1}, {103, "MnuText", 7, 142, 256, 1, 1}}},
      {"roles", 104, 12, 50, 316, {58},
       {{105, "UniqueRoleDirName", 8, 1, 36, 2, 3}, {106, "RoleTarget", 8, 38, 18, 1, 1},
        {107, "RoleText", 7, 58, 256, 1, 1}}},
      {"variables", 108, 13, 200, 58, {},
       {{109, "UniqueVarDirName", 8, 1, 36, 2, 3}, {110, "type", 1, 38, 8, 2, 1}, {111, "length", 3, 48, 2, 1, 1},
        {112, "decimals", 3, 52, 2, 1, 1}, {113, "Occurs", 3, 56, 2, 1, 1}}},
      {"displays", 114, 15, 50, 84, {},
       {{115, "UniqueDispDirName", 8, 1, 36, 2, 3}, {166, "WdgWdth", 3, 38, 2, 1, 1},
        {167, "DispHght", 3, 42, 2, 1, 1}, {168, "DispSize1", 3, 46, 2, 1, 1}, {169, "DispSize2", 3, 50, 2, 1, 1},
        {170, "DispExt1", 4, 56, 4, 1, 1}, {171, "DispExt2", 4, 64, 4, 1, 1}, {172, "DispPos1", 4, 72, 4, 1, 1},
        {173, "DispPos2", 4, 80, 4, 1, 1}}},
      {"displayforms", 116, 16, 200, 164, {},
       {{117, "DFSDirName", 8, 1, 36, 2, 2}, {118, "FormName", 8, 38, 18, 1, 1}, {119, "FormDir", 8, 57, 18, 1, 1},
        {120, "OrderNum", 2, 76, 3, 1, 1}, {121, "row", 2, 80, 3, 1, 1}, {122, "col", 2, 84, 3, 1, 1},
        {123, "Arrange", 1, 88, 1, 1, 1}, {124, "RepDown", 2, 90, 3, 1, 1}, {125, "RepAcross", 2, 94, 3, 1, 1},
        {174, "DFValue", 3, 98, 2, 1, 1}, {175, "DFPlace1", 4, 104, 4, 1, 1}, {176, "DFPlace2", 4, 112, 4, 1, 1},
        {177, "DFSize1", 3, 118, 2, 1, 1}, {178, "DFSize2", 3, 122, 2, 1, 1}, {179, "DFExt1", 4, 128, 4, 1, 1},
        {180, "DFExt2", 4, 136, 4, 1, 1}, {181, "DFWdth", 3, 142, 2, 1, 1}, {182, "DFHght", 3, 146, 2, 1, 1},
        {183, "DFPos1", 4, 152, 4, 1, 1}, {184, "DFPos2", 4, 160, 4, 1, 1}}},
      {"windows", 126, 17, 100, 1040, {262, 522, 782},
       {{127, "UniqueWinDirName", 8, 1, 36, 2, 3}, {128, "WinTag", 3, 38, 2, 1, 1}, {129, "WinHght", 3, 42, 2, 1, 1},
        {130, "WinWdth", 3, 46, 2, 1, 1}, {131, "WinRow", 3, 50, 2, 1, 1}, {132, "WinCol", 3, 54, 2, 1, 1},
        {133, "WinAttrs", 1, 57, 6, 1, 1}, {134, "WinFg", 2, 64, 3, 1, 1}, {135, "WinBg", 2, 68, 3, 1, 1},
        {136, "WinBorder", 1, 72, 3, 1, 1}, {137, "WinBordChars", 1, 76, 8, 1, 1},
        {138, "WinBordAttrs", 1, 85, 6, 1, 1}, {139, "WinBordFg", 2, 92, 3, 1, 1}, {140, "WinBordBg", 2, 96, 3, 1, 1},
        {141, "WinFill", 1, 100, 1, 1, 1}, {185, "WdgClass", 3, 102, 2, 1, 1}, {186, "WinModeB", 3, 106, 2, 1, 1},
        {187, "WinOpt1", 3, 110, 2, 1, 1}, {188, "WinOpt2", 3, 114, 2, 1, 1}, {189, "WinSwitches", 1, 117, 8, 1, 1},
        {190, "WinFrame", 3, 126, 2, 1, 1}, {191, "WinSize1", 3, 130, 2, 1, 1}, {192, "WinSize2", 3, 134, 2, 1, 1},
        {193, "WinSize3", 3, 138, 2, 1, 1}, {194, "WinSize4", 3, 142, 2, 1, 1}, {195, "WinPos1", 4, 148, 4, 1, 1},
        {196, "WinPos2", 4, 156, 4, 1, 1}, {197, "WinPos3", 4, 164, 4, 1, 1}, {198, "WinPos4", 4, 172, 4, 1, 1},
        {199, "WinCount", 3, 178, 2, 1, 1}, {200, "WinNameA", 8, 181, 18, 1, 1}, {201, "WinNameB", 8, 200, 18, 1, 1},
        {202, "WinNameC", 8, 219, 18, 1, 1}, {203, "WinRGB1", 4, 240, 4, 1, 1}, {204, "WinRGB2", 4, 248, 4, 1, 1},
        {205, "WinAnswers", 1, 253, 3, 1, 1}, {206, "WinValue", 3, 258, 2, 1, 1}, {207, "WinText1", 7, 262, 256, 1, 1},
        {208, "WinText2", 7, 522, 256, 1, 1}, {209, "WinText3", 7, 782, 256, 1, 1}}},

      {"constants", 142, 18, 100, 306, {48},
       {{143, "UniqueConstDirName", 8, 1, 36, 2, 3}, {144, "ConstType", 1, 38, 8, 1, 1},
        {145, "ConstValue", 7, 48, 256, 1, 1}}},
  };
  return sets;
}

inline const std::vector<ExpectedJoin> &ExpectedJoinRelationships() {
  // Sequences 146 to 151 fall between those of "constants" and the late fields starting at 152.
  // Three joins share member 13 and two share member 48, so a member sequence does not identify a
  // join.
  static const std::vector<ExpectedJoin> joins = {
      {"entfields", 146, 7, 13},       {"relfields", 147, 31, 13},      {"docfields", 148, 42, 13},
      {"formformfields", 149, 46, 48}, {"menuformfields", 150, 80, 48}, {"dispdispforms", 151, 114, 116}};
  return joins;
}
