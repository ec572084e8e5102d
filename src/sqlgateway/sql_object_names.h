// Server names of dictionary objects in SQL text: the owner (schema) and
// the server table name of an entity set or relationship, and the server
// column name of a field, each an auxiliary text record of the object's
// directory named by a RecordAddress in its definition (block -1: none;
// then the object's own name stands for the table or column).
//
//   StructureRecord (entity sets; the linked record of relationships and
//   documents)  112 RecordAddress owner name   120 RecordAddress table name
//   FieldDescriptor                             76 RecordAddress column name
#pragma once
#include <cstdint>

struct DictObject;

enum : int {
  SQL_OWNER_NAME_AT = 112,
  SQL_TABLE_NAME_AT = 120,
  SQL_COLUMN_NAME_AT = 76,
};

// Writes into the SQL text, in this order: with owner, the table object's
// owner name and "." (nothing when it names none); with table, its server
// table name (or its own name), then "." when column is set, else a blank
// and the name object's own name (the alias) when a name object other than
// the table object is given; with column, the server column name of the
// field nameObject (or its own name). Every name must be a plain identifier
// (UTIsPlainIdentifier), else nothing more is written and the result is
// 8237. 0, a code of the text buffer, 8237, or the dictionary's code when a
// definition or a name record cannot be read.
int16_t SQLAppendObjectName(DictObject *nameObject, DictObject *tableObject, bool owner, bool table, bool column);
