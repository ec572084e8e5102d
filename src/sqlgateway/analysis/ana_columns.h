// The column lists of a server statement: the CPI type of a bound value,
// the key columns of server entity sets, the output columns of a
// retrieval, the value columns of ADD and CHANGE and the input columns of
// the parameters that go to the server. Every list is the analysis's list
// of the statement being planned (ana_state.h), appended at its tail.
//
// Value type to bound column (SQLServerColumnType):
//   1 char       -> 1,  the length, CPI 2,  element length + 1
//   65 alpha     -> 65, the length, CPI 30, element length + 1
//   2, 6         -> same, 8,        CPI 14, element 8
//   3 num. text  -> 2,  8,          CPI 14, element 8
//   4 (scale 0)  -> 4,  2,          CPI 8,  element 2
//   5 (scale 0)  -> 5,  4,          CPI 10, element 4
//   4, 5 scaled  -> 2,  8,          CPI 14, element 8
//   7 date       -> 11, 10,         CPI 16, element 11
//   33 varchar   -> 33, the length, CPI 4,  element length + 2
//   97 varalpha  -> 97, the length, CPI 32, element length + 2
//   other        -> 8224
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "sqlgateway/analysis/ana_state.h"

struct DictObject;

// CPI data type codes of bound columns.
enum : int16_t {
  CPI_BLANK_CHAR = 0,     // blank-padded text (the forms 0, 1, 28, 29 of 2, 3, 30, 31)
  CPI_CHAR = 2,
  CPI_VARCHAR = 4,
  CPI_SHORT = 8,
  CPI_LONG = 10,
  CPI_DOUBLE = 14,
  CPI_DATETIME = 16,
  CPI_ALPHA = 30,
  CPI_VARALPHA = 32,
  CPI_BLANK_PADDED_DELTA = 2,  // a text code minus this is its blank-padded form
};

enum : int16_t {
  SQL_WARN_NO_KEY = 7902,       // a set on a server without a field to serve as its key
  SQL_ERR_UNBINDABLE = 8224,    // a value type that cannot be bound
  SQL_ERR_BAD_KEY_FIELD = 8258, // a virtual key field not defined as a concatenation of fields
};

// Modes of SQLServerColumnType and SQLAddKeyField.
enum : int { SQL_TYPE_OF_FIELD = 1, SQL_TYPE_OF_VALUE = 2 };
enum : int { SQL_KEY_CHECK = 0, SQL_KEY_BUILD = 1 };

struct SQLColumnType {
  uint8_t valueType = 0;
  int16_t length = 0;
  int16_t cpiType = 0;
  int16_t elementSize = 0;
};

// The bound column of a dictionary field type (mode 1) or value type (2);
// 0 or 8224 (argument 2 the type).
int16_t SQLServerColumnType(int mode, int type, int length, int scale, SQLColumnType *out);
// Appends a column for the expression of that type to a list (nullable 1
// or 0, indicator as given); 0 or 5002. *column the new column.
int16_t SQLAppendColumn(SQLRecordList *list, TreePoolHandle expression, const SQLColumnType &type, int scale,
                        int nullable, int32_t indicator, TreePoolHandle *column = nullptr);

// Appends the key columns of the items first .. first + count - 1 of the
// context to the key list; selection gives one byte per table position
// (null: all 1; a key column of a 0 is never bound, indicator -1).
// *virtualKey (when given) becomes 1 when a key is a virtual field. An item
// without key falls back to its first field and sets the key-unknown mark.
int16_t SQLFindKeyColumns(int first, int count, int context, const uint8_t *selection, int *virtualKey);
// One key field of an item: mode 1 builds its columns, mode 0 only checks
// a virtual field (a plain field is appended in both modes); 8258 for a
// virtual field that is not a concatenation of fields.
int16_t SQLAddKeyField(int mode, DictObject *field, int context, int item, uint8_t selection);
// Checks the key of a server entity set (check: every indexed field is
// tried and appended); warn: warning 7902 when no field can serve as key.
int16_t SQLCheckRelations(DictObject *set, int check, int warn);
// The server-set entries of the context (its registrations) all name the
// first key column of their item; otherwise every entry gets context -1,
// which turns the server-set use off.
void SQLCheckServerSetKeys(int context, TreePoolHandle setSpec);
// The output columns of a retrieval over the items of the range; with a
// grouping list (an n-ary list of result columns, 511 none) its columns.
int16_t SQLBuildOutputColumns(int first, int count, int context, TreePoolHandle grouping = TR_NULL_HANDLE);
// The value columns of an ADD or CHANGE: its n-ary list of assignments to
// fields of the target item (kind 76: field, value).
int16_t SQLBuildValueColumns(TreePoolHandle values, int item);
// Whether the current server can update the column (a field node, whose
// code is its value type), asked by the SET clause of every UPDATE: a dialect that updates plain columns only
// refuses a code other than text (masked with 0x8f) with 8238; one without
// date updates refuses code 7 with 8239 (raised). 0 without a dialect.
enum : int16_t { SQL_ERR_NOT_PLAIN_UPDATE = 8238, SQL_ERR_DATE_UPDATE = 8239 };
int16_t SQLCheckColumnUpdate(TreePoolHandle column);
// Registers the parameters of an expression that goes to the server as
// input columns (the handle may be replaced); integer: the "i" after a
// template placeholder (numbers bound as 32-bit integers).
int16_t SQLRegisterParams(TreePoolHandle *expression, int registerSwitch, int integerSwitch);
// The parameters of the join conditions of the selected items, and of the
// context's sort keys that are not plain fields.
int16_t SQLRegisterJoinParams(int context, int first, int count, const uint8_t *selection);
int16_t SQLRegisterSortParams(int context);
// The position of the item whose alias is the object among the active
// items of the range, or -1.
int SQLItemPosition(DictObject *alias, int first, int count, int context);
