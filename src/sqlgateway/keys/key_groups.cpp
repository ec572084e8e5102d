// Key groups of server rows (see key_groups.h).
#include "sqlgateway/keys/key_groups.h"

#include <cstring>
#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/values/values.h"
#include "interpreter/eval/eval.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"

namespace {

// Moves the key values of server rows between bound key fields, group buffers kept per item, and
// the array key variables of statements. Buffers are allocated first, sized from the statements'
// key columns; saving then copies the fields in and loading copies them back. Consecutive key
// columns of the same item form one group, their bytes laid end to end, and saving, loading and
// row binding must all walk them alike. Row binding takes stored groups, lends each to the fields
// for one evaluation, and converts the results into array elements.
enum : int { MAX_CHAIN = 64, MAX_COLUMNS = 4096 };

// One key column with its field: the item, the bytes it takes in the group
// and the field's bound data (null when unbound; its state is the byte
// before it).
struct KeyField {
  // Stays -1 for a column whose expression is not a field reference; the loops below pass over it.
  int item = -1;
  int32_t size = 0;
  uint8_t *data = nullptr;
};

std::vector<KeyField> keyFields(TreePoolHandle first) {
  std::vector<KeyField> out;
  // The limit also ends a chain that runs in a circle.
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) break;
    FieldRefNode f;
    KeyField k;
    if (NDLoad(c.expression, f) == 0) {
      k.item = f.slot % SQL_KEY_GROUP_ITEMS;
      // A counted text has a two-byte count in front: length 10 takes 12 bytes.
      k.size = f.length + ((f.type & VAL_COUNTED_BIT) ? 2 : 0);
      k.data = static_cast<uint8_t *>(PTGet(f.address));
    }
    // Added even when it is no field. Such a column between two of the same item splits them into
    // two groups.
    out.push_back(k);
    h = c.next;
  }
  return out;
}

// The bytes of a group, null when its buffer is not in the pool.
uint8_t *groupBytes(const SQLKeyGroup &g, int32_t length) {
  return g.buffer != TR_NULL_HANDLE ? NDPeek(g.buffer, length) : nullptr;
}

int16_t noRoom() {
  ERRRaise(EC_NO_MEMORY);
  return EC_NO_MEMORY;
}

TreePoolHandle allocate(int32_t length) {
  TreePool *pool = TRCurrentPool();
  return TRAlloc(1, length, &pool->front1);
}

}  // namespace

int16_t SQLAllocKeyBuffers(const uint8_t *itemFlags, TreePoolHandle firstStatement, int first, int count,
                           SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS], int16_t lengths[SQL_KEY_GROUP_ITEMS]) {
  // Flagged items get a buffer of minimum size first. A statement with key columns for the item
  // then puts its own buffer and length in the entry.
  for (int i = first; i < first + count && i < SQL_KEY_GROUP_ITEMS; ++i) {
    if (i < 0 || !itemFlags || itemFlags[i] != 1) continue;
    entries[i].buffer = allocate(SQL_KEY_GROUP_MIN);
    if (entries[i].buffer == TR_NULL_HANDLE) return noRoom();
    lengths[i] = SQL_KEY_GROUP_MIN;
  }
  int guard = 0;
  for (TreePoolHandle h = firstStatement; h != TR_NULL_HANDLE && guard++ < MAX_CHAIN;) {
    ServerStatement s;
    if (NDLoad(h, s) != 0) break;
    std::vector<KeyField> keys = keyFields(s.keys);
    for (size_t i = 0; i < keys.size();) {
      int item = keys[i].item;
      int32_t length = 0;
      size_t j = i;
      // Adds up the run of columns with the same item: sizes 4 and 12 need 16 bytes, unless the
      // minimum is larger.
      for (; j < keys.size() && keys[j].item == item; ++j) length += keys[j].size;
      i = j;
      // Comes after i has moved on; skipping earlier would repeat the same column forever.
      if (item < 0) continue;
      if (length < SQL_KEY_GROUP_MIN) length = SQL_KEY_GROUP_MIN;
      TreePoolHandle b = allocate(length);
      uint8_t *p = b != TR_NULL_HANDLE ? NDPeek(b, length) : nullptr;
      if (!p) return noRoom();
      // Filled with the character '0' and not with zero bytes, and only at the minimum length.
      if (length == SQL_KEY_GROUP_MIN) std::memset(p, '0', SQL_KEY_GROUP_MIN);
      entries[item].buffer = b;
      lengths[item] = int16_t(length);
    }
    h = s.next;
  }
  return 0;
}

void SQLSaveKeyValues(TreePoolHandle statement, SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS]) {
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return;
  std::vector<KeyField> keys = keyFields(s.keys);
  int32_t offset = 0;
  bool groupPresent = false;
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyField &k = keys[i];
    if (k.item < 0) continue;
    SQLKeyGroup &g = entries[k.item];
    // A change of item from the preceding column marks a new group, so columns of one item have to
    // stand together.
    bool firstOfGroup = i == 0 || keys[i - 1].item != k.item;
    bool present = k.data && k.data[-1] == VAL_STATE_VALUE;
    if (firstOfGroup) {
      offset = 0;
      g.server = s.server;
      // The first column alone decides the state of the whole group.
      g.state = present ? SQL_KEY_PRESENT : SQL_KEY_NULL;
      groupPresent = present;
      if (!present)
        if (uint8_t *p = groupBytes(g, 4)) BYTPut32LE(p, uint32_t(int32_t(SQL_KEY_NULL_MARK)));
    }
    // A null group holds its mark only: no column's bytes overwrite it.
    if (present && groupPresent)
      if (uint8_t *p = groupBytes(g, offset + k.size)) std::memcpy(p + offset, k.data, size_t(k.size));
    // Moves on for null columns as well, so each later column keeps its place: after sizes 4 and 6
    // the third starts at 10. SQLLoadKeyValues relies on the same offsets.
    offset += k.size;
  }
}

void SQLLoadKeyValues(TreePoolHandle statement, const SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS]) {
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return;
  std::vector<KeyField> keys = keyFields(s.keys);
  int32_t offset = 0;
  uint8_t state = SQL_KEY_NULL;
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyField &k = keys[i];
    if (k.item < 0) continue;
    const SQLKeyGroup &g = entries[k.item];
    if (i == 0 || keys[i - 1].item != k.item) {
      offset = 0;
      state = g.state == SQL_KEY_PRESENT ? uint8_t(VAL_STATE_VALUE) : uint8_t(VAL_STATE_NULL);
    }
    if (k.data) {
      // Set for null groups too, so that a value from an earlier row does not stay valid. An
      // unbound column only moves the offset on.
      k.data[-1] = state;
      const uint8_t *p = state == VAL_STATE_VALUE ? groupBytes(g, offset + k.size) : nullptr;
      if (p) std::memcpy(k.data, p + offset, size_t(k.size));
    }
    offset += k.size;
  }
}

namespace {

// A bound key column of a statement with its field, for the key rows.
struct KeyRowColumn {
  ServerColumn column;
  FieldRefNode field;
  int32_t size = 0;
};

bool isText(uint8_t type) {
  // Unlike a plain comparison with VAL_CHAR, this accepts counted texts and both case and
  // collation variants.
  return (type & ~(VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT | VAL_NOCASE_BIT)) == VAL_CHAR;
}

// Puts one member's group bytes into the fields of the statement's key
// columns and converts them into element `row` of their key arrays; false
// when a group of the member is not present.
bool bindRow(const std::vector<KeyRowColumn> &keys, const uint8_t *member, const int32_t *offsets, int firstItem,
             int count, int row) {
  // All groups are checked before anything is written, so a refused member leaves fields and
  // arrays as they were.
  for (size_t i = 0; i < keys.size(); ++i) {
    int pos = keys[i].field.slot % SQL_KEY_GROUP_ITEMS - firstItem;
    if (pos < 0 || pos >= count || member[offsets[pos] + 1] != SQL_KEY_PRESENT) return false;
  }
  int32_t within = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    const KeyRowColumn &k = keys[i];
    int item = k.field.slot % SQL_KEY_GROUP_ITEMS;
    if (i == 0 || keys[i - 1].field.slot % SQL_KEY_GROUP_ITEMS != item) within = 0;
    // Each group in a member has a four-byte head, with its state in the second byte; the column
    // bytes follow.
    const uint8_t *bytes = member + offsets[item - firstItem] + 4 + within;
    within += k.size;
    auto *data = static_cast<uint8_t *>(PTGet(k.field.address));
    if (!data) continue;
    // The field is only borrowed. Its state byte and data are put back once the element is
    // converted.
    std::vector<uint8_t> saved(data - 1, data + k.size);
    std::memcpy(data, bytes, size_t(k.size));
    data[-1] = VAL_STATE_VALUE;
    alignas(8) uint8_t scratch[64];
    ValueDescriptor value{};
    value.data = scratch;
    EVEvalNode(k.column.expression, &value);
    int32_t element = k.column.elementSize > 0 ? k.column.elementSize : 1;
    // The copy points at one element, so that padding works there and the column itself stays
    // unchanged. The array starts at the indicator offset: row 2 with elements of 11 bytes lies at
    // + 22.
    ServerColumn e = k.column;
    e.valueData = k.column.indicator + row * element;
    ValueDescriptor target{k.column.valueType, VAL_STATE_VALUE, value.scale, k.column.valueLength,
                           CPIAt(e.valueData, element)};
    if (value.state == VAL_STATE_VALUE && target.data) {
      VALConvert(&value, &target);
      if (isText(value.type)) SQLPadText(e, k.column.cpiType, value.length);
    }
    std::memcpy(data - 1, saved.data(), saved.size());
  }
  return true;
}

}  // namespace

int SQLBindKeyRows(TreePoolHandle firstStatement, const uint8_t *members, int memberSize,
                   const int16_t *addressLengths, int firstItem, int count, int n) {
  int32_t offsets[SQL_KEY_GROUP_ITEMS] = {};
  for (int i = 0, at = 0; i < count && i < SQL_KEY_GROUP_ITEMS; ++i) {
    // Each group takes its length and a head of 4: lengths 8 and 12 put the groups at 0 and 12,
    // and a third at 28.
    offsets[i] = at;
    at += 4 + addressLengths[i];
  }
  bool any = false;
  int guard = 0;
  for (TreePoolHandle h = firstStatement; h != TR_NULL_HANDLE && guard++ < MAX_CHAIN;) {
    ServerStatement s;
    if (NDLoad(h, s) != 0) break;
    // Advanced at once, so that each continue below goes on to the next statement.
    h = s.next;
    int16_t arraySize = s.descriptor != 0 ? CPIGet16(s.descriptor + CPI_D_ARRAY_SIZE) : int16_t(0);
    if (arraySize < 2) continue;
    std::vector<KeyRowColumn> keys;
    for (TreePoolHandle k = s.keys; k != TR_NULL_HANDLE && keys.size() < MAX_COLUMNS;) {
      KeyRowColumn c;
      if (NDLoad(k, c.column) != 0) break;
      k = c.column.next;
      // An indicator of 0 or -1 means the column has no key array to fill.
      if (c.column.indicator == -1 || c.column.indicator == 0 || NDLoad(c.column.expression, c.field) != 0) continue;
      c.size = c.field.length + ((c.field.type & VAL_COUNTED_BIT) ? 2 : 0);
      keys.push_back(c);
    }
    if (keys.empty()) continue;
    // Counts accepted members only, so elements are filled without gaps: if members 0 and 2 are
    // accepted, they become elements 0 and 1.
    int bound = 0;
    for (int j = 0; j < n && bound < arraySize; ++j)
      if (bindRow(keys, members + size_t(j) * size_t(memberSize), offsets, firstItem, count, bound)) ++bound;
    // Stores the members offered, not those bound; JDBPutKeyRows sends this many rows. The flag
    // beside it tells whether at least one was bound.
    CPIPut16(s.descriptor + CPI_D_SAVED_ROWS, int16_t(n));
    CPIPut16(s.descriptor + CPI_D_FETCH_FLAG, int16_t(bound > 0 ? 1 : 0));
    if (bound == 0) continue;
    any = true;
    // The unused elements repeat the last bound key: with 5 elements and 3 bound, elements 3 and 4
    // become copies of element 2. No key of an earlier batch is left in the array.
    for (const KeyRowColumn &k : keys) {
      int32_t element = k.column.elementSize > 0 ? k.column.elementSize : 1;
      const uint8_t *last = CPIAt(k.column.indicator + (bound - 1) * element, element);
      for (int e = bound; e < arraySize && last; ++e)
        if (uint8_t *to = CPIAt(k.column.indicator + e * element, element)) std::memmove(to, last, size_t(element));
    }
  }
  return any ? 1 : 0;
}
