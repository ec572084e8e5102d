// Statement descriptors of server statements in the CPI arena: a
// ServerStatement becomes a 196-byte statement descriptor at the arena's
// allocation front (SQLState().front), followed by its procedure
// description, its SQL text and one 32-byte variable descriptor per bound
// column, then the data and null indicators of the bound values. The
// layouts are those of calllevel/cpi_arena.h; every offset is an offset
// from the arena's base.
//
// Purpose codes (bit 0 set: the output list holds columns the server
// returns):
//   17 SELECT of a set state that is one server statement: outputs
//   33 SELECT of a chain of a set state: outputs, bound keys as inputs
//      (unless the statement fills a server set), with a batch above 1 a
//      second set of array key variables
//   50 CONNECT and INSERT: the output list as inputs
//   66 UPDATE, 82 DELETE: the output list as inputs, bound keys as inputs
//
// Invariants the builder keeps:
//   1. Nothing is written at or past the arena's end: every placement first
//      checks its room; a statement that does not fit fails as the CPI's
//      own builder does (-100026, mapped to 8326, the statement's server
//      work marked failed).
//   2. A column's data offset is aligned for its value type (int16 to 2,
//      int32 to 4, others to 8); its i16 null indicator (0) follows at the
//      next even offset; char, alpha and date-time data end in a NUL after
//      the declared length.
//   3. An array key variable's actual-length field holds the position of
//      the output column with the same field (the key column's compile-time
//      indicator).
//   4. Only a TOP written as "?" (class 5) has a long-data variable: an
//      int32 input without indicator that holds the limit and that the back
//      ends send before the inputs. A LIMIT or ROWNUM parameter is an
//      ordinary input, and the long-data offset stays 0.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct ServerStatement;
struct ServerColumn;

enum : int {
  SQL_PURPOSE_SET_SELECT = 17,
  SQL_PURPOSE_CHAIN_SELECT = 33,
  SQL_PURPOSE_VALUES = 50,
  SQL_PURPOSE_UPDATE = 66,
  SQL_PURPOSE_DELETE = 82,
  SQL_DIRECTION_IN = 1,
  SQL_DIRECTION_OUT = 2,
  SQL_KEY_UNBOUND = -1,        // a key column's indicator that is not bound
  SQL_TEXT_TAIL = 17,
  SQL_SHARED_ITEMS = 20,       // shared cursor keys, one per item          // bytes the front moves past a statement's text
  SQL_ERR_ARENA_FULL = 8326,   // the mapped code of the CPI's full arena
};

// Places bytes at the run side's front (SQLState().front) aligned as
// given: their offset, or 0 when the arena has no room for them (the
// CPI's full-arena status is set).
int32_t SQLArenaPlace(int32_t bytes, int align);
// The CPI type of a column for the statement's server kind: on any server
// but another agent (kind 15), a varying text value (bit 0x20) turns 2, 3, 30
// and 31 into 0, 1, 28 and 29; otherwise 28 to 33 lose 28. One more when
// the column is nullable.
int16_t SQLColumnType(const ServerStatement &statement, const ServerColumn &column);
// A variable's CPI type as the statement's server takes it: on another
// agent (kind 15) the doubles 14 and 15 become type * 1000 + scale.
int32_t SQLScaledType(const ServerStatement &statement, int32_t type, int16_t scale);
// Appends a 32-byte variable descriptor at the front (aligned to 4): type
// SQLColumnType (direction 2 turns 2, 3, 30, 31 into 0, 1, 28, 29), the
// column's declared length, data and indicator 0, actual length -1; types
// 14 and 15 on another agent become type * 1000 + scale. Its
// offset, or 0 when the arena has no room (status -100026 set).
int32_t SQLAddVariable(int direction, const ServerStatement &statement, const ServerColumn &column);
// Builds the descriptor of the statement for the purpose code (SQL_PURPOSE_*)
// at the front, stores its offset in the statement and the data and
// indicator offsets in its columns; 0, 8275 when the call-level interface
// has not been started, 8326 when the arena has no room, or the code of a
// node that cannot be read.
int16_t SQLBuildDescriptor(TreePoolHandle statement, int purpose);
// Shared cursor keys: with sharing on, the descriptor build of a set's
// SELECT (purpose 17) stores its descriptor offset as the shared value of
// each bound key column's item and as its own batch; the UPDATE and DELETE
// builds (66, 82) take the shared value of their key columns' item as their
// batch, the cursor their statement refers to. On clears nothing; off
// after each use.
void SQLShareValuesOn();
void SQLClearSharedValues();
void SQLShareValuesOff();
int32_t SQLSharedValue(int item);
// A text value of sourceLength bytes converted into a column's variable:
// a varying variable (types 4, 5, 32, 33) that holds nothing becomes one
// blank; a fixed text variable (2, 3, 30, 31) gets a NUL after the source
// length (at least 1) when that lies within its declared length.
void SQLPadText(const ServerColumn &column, int16_t cpiType, int32_t sourceLength);
