// Index lookups of the scan node (code 26): the key values of the key-range
// record that the planner chose (=, <, >, <=, >=, the outer-join
// equalities, BETWEEN, the prefix of a LIKE pattern and value lists),
// evaluated when the scan (re)starts, and the B-tree cursor that delivers
// the records of the key range one by one.
//
// Key-range record (IndexLookup), 48 bytes (nodes/set_nodes.h): 0 index
// descriptor (an index update record: index number 0 not usable; the key
// field; the open index as a PtrIndex at its byte 12) | 2 key node (the
// comparison, the key field on its left; a range node {210, field, low,
// high}) | 4 uint32 the lookup's run-time state (a PtrIndex of this
// module's IndexLookup, statement scope) | 8 to 47 zero. The cursor, the
// key values and their buffers live in the run-time state, never in the
// tree.
#pragma once
#include <cstdint>
#include <vector>

#include "storage/btree/btree.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"

struct SetView;

enum : int16_t { XS_ERR_KEY_TYPE = 8013 };
enum : int { XS_LOOKUP_STATE = 4 };

// One key value and the bytes it owns.
struct LookupKey {
  ValueDescriptor value{};
  std::vector<uint8_t> bytes;
};

struct IndexLookup {
  PtrIndex entry = PT_NONE;
  TreePoolHandle record = TR_NULL_HANDLE;      // the key-range record
  TreePoolHandle descriptor = TR_NULL_HANDLE;  // its index descriptor
  TreePoolHandle keyNode = TR_NULL_HANDLE;
  TreePoolHandle keyField = TR_NULL_HANDLE;    // the key's field reference
  int item = 0;
  int op = 0;                // the operator of the seek (47 a value list)
  bool unique = false;
  bool usable = false;       // the index is open and the key suits it
  bool refused = false;      // no read right on the key field: no record
  bool positioned = false;   // the first seek since the (re)start is made
  bool ended = false;        // the key selects no record
  TreePoolHandle keyTest = TR_NULL_HANDLE;  // made on each record (511 none)
  std::vector<uint8_t> marks;  // the items the key expressions read
  LookupKey low, high;
  std::vector<LookupKey> list;
  size_t listAt = 0;
  BTCursor cursor;
  BTHandle *index() const;
};

// The lookup of a scan node's key-range record, made and bound against the
// run's buffers on the first call of the statement, its index opened on
// each (re)start of the scan; null when the record is missing. An index
// that cannot be opened leaves the lookup unusable (the key test is made
// on every record).
IndexLookup *XSLookupFor(TreePoolHandle record, const SetView &v, int item, bool restart);
// The key values of a (re)start (value lists without repeated values, the
// LIKE prefix, the upper bound of a range): 0, or an error to be raised. A
// key that does not suit the index makes the lookup unusable; a key that
// can select no record sets `ended`.
int16_t XSEvalIndexKeys(IndexLookup *lookup);
// One key value for the key field's type into *out: 0; 8013 (raised) for a
// value of another kind than a text key field takes; 1 for a value that
// selects no record (null, or text that is no number for a numeric key).
int16_t XSEvalKeyValue(TreePoolHandle expression, const ValueDescriptor &keyType, LookupKey *out);
// Places (first) or moves the cursor; 0, 2502 when no entry is left, or
// an error of the index.
int16_t XSIndexSeek(IndexLookup *lookup, bool first);
// Closes the indexes of the run's lookups (at the set's release).
void XSCloseLookups(TreePoolHandle firstStep);
// Frees the lookups of ended statements.
void XSFreeEndedLookups();
// The records read by set evaluation so far (for tests and measurements).
int64_t &XSRecordsRead();
