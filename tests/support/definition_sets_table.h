// The dictionary's own definition sets and join relationships as the
// installation must hold them, written out by hand for the tests (not taken
// from the generator's rows): per set its sequence, data file, estimated
// count, record length and stored-record list; per field its sequence, name,
// type code, offset, length, null mode and index kind.
#pragma once
#include <cstdint>
#include <vector>

struct ExpectedField {
  int sequence;
  const char *name;
  int type;    // 8 alpha, 1 char, 3 int, 5 vastint, 7 varchar
  int offset;
  int length;
  int nullMode;   // 2 NONULLS, 1 nulls allowed
  int indexKind;  // 1 none, 2 yes, 3 unique
};

struct ExpectedSet {
  const char *name;
  int sequence;
  int file;
  double count;
  int recordLength;
  std::vector<int> storedOffsets;  // the counted fields of the stored-record list
  std::vector<ExpectedField> fields;
};

struct ExpectedJoin {
  const char *name;
  int sequence;
  int owner, member;  // sequences of the two sets
};

inline const std::vector<ExpectedSet> &ExpectedDefinitionSets() {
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
      {"roles", 104, 12, 50, 316, {58},
       {{105, "UniqueRoleDirName", 8, 1, 36, 2, 3}, {106, "RoleTarget", 8, 38, 18, 1, 1},
        {107, "RoleText", 7, 58, 256, 1, 1}}},
      {"variables", 108, 13, 200, 58, {},
       {{109, "UniqueVarDirName", 8, 1, 36, 2, 3}, {110, "type", 1, 38, 8, 2, 1}, {111, "length", 3, 48, 2, 1, 1},
        {112, "decimals", 3, 52, 2, 1, 1}, {113, "Occurs", 3, 56, 2, 1, 1}}},
      {"constants", 142, 18, 100, 306, {48},
       {{143, "UniqueConstDirName", 8, 1, 36, 2, 3}, {144, "ConstType", 1, 38, 8, 1, 1},
        {145, "ConstValue", 7, 48, 256, 1, 1}}},
  };
  return sets;
}

inline const std::vector<ExpectedJoin> &ExpectedJoinRelationships() {
  static const std::vector<ExpectedJoin> joins = {
      {"entfields", 146, 7, 13}, {"relfields", 147, 31, 13}, {"docfields", 148, 42, 13}};
  return joins;
}
