// Helpers shared by the modules of the server-part analysis.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

struct DictObject;

// A value type code without its text flags (the base type).
constexpr int SQL_VALUE_TYPE_MASK = 0x8f;

// The analysis runs: the applicable server-statement mode is 2 or 3.
bool SQLAnalysisOn();
// The server number of the set that owns a field (a role's field: the
// role's object); its name and the field's. 0 or the dictionary's code.
int16_t SQLFieldServer(int32_t fieldId, int *server, std::string *setName, std::string *fieldName);
// The server number that an entity set's, relationship's or document's
// descriptor records (1 for the objects of other kinds, which live in the
// agent); 0 or the dictionary's code.
int16_t SQLObjectServer(DictObject *set, int *server);
// The operands of a node by a dialect class (1 to 3 fixed slots; n-ary
// its count); how many were written to out.
int SQLOperands(TreePoolHandle node, int cls, TreePoolHandle *out, int room);
