// The index keys of ADD, CHANGE and DELETE: opening and closing the indexes
// of a target file named by a chain of index descriptors, adding and
// removing the keys of one member's records, marking the keys a change
// leaves alone, and dropping an index (statement code 10).
//
// Index descriptor (the compiler's 28-byte index update record,
// nodes/dml_nodes.h), as read and written here:
//   0 file number | 2 index number (20 to 219; 0 not usable in this
//   statement) | 4 key mode (1 unique: an insert of a key present under
//   another address reports 2501) | 6 position (the item is position mod
//   20) | 8 new-key expression | 12 uint32 the open index (a PtrIndex of a
//   BTHandle; 0 closed) | 16 next (511 ends) | 18 old-key expression |
//   20 unchanged flag (set per record by CHANGE) | 22 directory number |
//   24 expression flag (the key is a derived value: evaluated with the
//   session's group set to 0, so no rights test applies)
// A member item, as given here, is the set work file's: 0 server | 1 state
// (1 present, 2 none) | 2, 3 reserved | 4 int32 block | 8 int16 slot |
// 10, 11 reserved.
//
// Statement code 10, 10 bytes: 0 code 10 | 2 next | 4 file number |
// 6 index number | 8 directory number.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/tree_pool.h"

enum : int { XS_ITEM_ADDRESS = 4, XS_MEMBER_ITEM_SIZE = 12, XS_KEY_OLD = 1, XS_KEY_NEW = 2, XS_ALL_ITEMS = -1 };

// Opens each usable index of the chain that is not open yet, in the open
// mode of its item (modes[item], 2 when modes is null or the item lies
// beyond itemCount), creating it first when create is set. A failure is
// raised with the file name (argument 5) and the index number (argument
// 6); 2505 makes the descriptor unusable for the statement and the walk
// goes on, any other error ends it and is returned.
int16_t XSIndexOpen(TreePoolHandle chain, const int16_t *modes, int itemCount, bool create);
// Closes every open index; errors are raised, the highest returned.
int16_t XSIndexClose(TreePoolHandle chain);
// Inserts the new key of every usable, changed descriptor whose item
// matches filter (an item, or XS_ALL_ITEMS) and is present. A failure is
// raised with the key value as argument 2; 2010 returns at once; after any
// other failure the keys this call inserted are removed again and the
// highest error is returned.
int16_t XSIndexAddKeys(TreePoolHandle chain, uint8_t *const *items, int itemCount, int filter);
// Whether a failure of XSIndexAddKeys refuses the record (a unique key
// present, or that very entry there before), so that an ADD or CHANGE
// reports it as the record's refusal and goes on; any other failure is the
// storage's (the disk, a damaged node) and ends the statement with its code.
inline bool XSIsKeyRefusal(int16_t code) { return code == EC_DUPLICATE_KEY || code == EC_SAME_INDEX_ENTRY; }
// Removes the old (XS_KEY_OLD) or the new (XS_KEY_NEW) key of the same
// descriptors; failures are raised, 2010 returns at once, else the highest.
int16_t XSIndexDeleteKeys(TreePoolHandle chain, uint8_t *const *items, int itemCount, int filter, int which);
// Sets each usable descriptor's unchanged flag: the new key equals the
// old one (or the new-key expression is the null constant).
void XSIndexMarkUnchanged(TreePoolHandle chain);
// Clears every unchanged flag of the chain.
void XSIndexClearUnchanged(TreePoolHandle chain);

// Statement code 10: frees every block of the index and clears its root.
int16_t XSDropIndex(TreePoolHandle node, TreePoolHandle *out);
