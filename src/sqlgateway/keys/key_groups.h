// Key groups of server rows: a set whose members come from a server holds,
// per member and per item, the values of the item's key columns (its key
// group) instead of a record address. The executors allocate the groups,
// the row fetches save them and the revisits load them back into the key
// fields.
//
// Key-group entry, 8 bytes (SQL_KEY_GROUP_ITEMS per member):
//   0 u8 server number | 1 u8 state (1 present, 2 null) | 2 2 bytes filler |
//   4 u16 tree-pool handle of the key bytes | 6 2 bytes filler
// Key bytes of a group: the values of the item's key columns one after the
// other, each the field's length plus 2 when the field's value type is
// varying (bit 0x20); a group takes at least 8 bytes; a null group's first
// four bytes hold the int32 -2.
//
// A key column is a ServerColumn of a statement's key list whose
// expression is a field reference; its item is the field reference's slot
// modulo SQL_KEY_GROUP_ITEMS; consecutive key columns of one item form
// one group.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int {
  SQL_KEY_GROUP_ITEMS = 20,
  SQL_KEY_GROUP_MIN = 8,         // bytes of the smallest group
  SQL_KEY_PRESENT = 1,
  SQL_KEY_NULL = 2,
  SQL_KEY_NULL_MARK = -2,        // first four bytes of a null group
};

struct SQLKeyGroup {
  uint8_t server = 0;
  uint8_t state = 0;
  TreePoolHandle buffer = TR_NULL_HANDLE;
};

// Allocates the key buffers in the statement region of the tree pool: an
// 8-byte buffer for each item of first .. first + count - 1 whose flag is
// 1, then one per key group of every statement of the chain (following the
// next handles), at least 8 bytes, filled with '0' when exactly 8; lengths
// receive the byte length of each item's group. 0, or 6003 (raised).
int16_t SQLAllocKeyBuffers(const uint8_t *itemFlags, TreePoolHandle firstStatement, int first, int count,
                           SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS], int16_t lengths[SQL_KEY_GROUP_ITEMS]);
// After a row of the statement was fetched: each group's entry takes the
// statement's server and the state of its first column's field (null: 2
// and -2 in the first four bytes, and no bytes of the group's columns);
// in a present group every present field's bytes are copied to the group
// at its running offset.
void SQLSaveKeyValues(TreePoolHandle statement, SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS]);
// Before a keyed fetch of one member: every key field of a group takes the
// group's state (1 stays 1, anything else becomes null) and, when present,
// its bytes from the group.
void SQLLoadKeyValues(TreePoolHandle statement, const SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS]);
// Binds the key rows of n members (the current one first), each given in
// the layout of the set work file (memberSize bytes: per item from
// firstItem on, count of them, a 4-byte header {server, state} and the
// item's key group of its address length), into the array key variables of
// every statement of the chain: for each member and statement whose groups
// are all present, each key column's bytes are put into its field (state 1
// for the moment), the column is evaluated and converted into the element
// of its key array at the statement's bound-row count, and the field is put
// back. Each descriptor then gets the saved-row count n, its fetch flag 1
// when it has bound rows (else 0), and its key arrays filled to the array
// size by repeating the last bound element. 1 when some statement has
// bound rows, else 0.
int SQLBindKeyRows(TreePoolHandle firstStatement, const uint8_t *members, int memberSize,
                   const int16_t *addressLengths, int firstItem, int count, int n);
