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
#include "sqlgateway/analysis/ana_records.h"

namespace {

enum : int { MAX_CHAIN = 64, MAX_COLUMNS = 4096 };

// One key column with its field: the item, the bytes it takes in the group
// and the field's bound data (null when unbound; its state is the byte
// before it).
struct KeyField {
  int item = -1;
  int32_t size = 0;
  uint8_t *data = nullptr;
};

std::vector<KeyField> keyFields(TreePoolHandle first) {
  std::vector<KeyField> out;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) break;
    FieldRefNode f;
    KeyField k;
    if (NDLoad(c.expression, f) == 0) {
      k.item = f.slot % SQL_KEY_GROUP_ITEMS;
      k.size = f.length + ((f.type & VAL_COUNTED_BIT) ? 2 : 0);
      k.data = static_cast<uint8_t *>(PTGet(f.address));
    }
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
      for (; j < keys.size() && keys[j].item == item; ++j) length += keys[j].size;
      i = j;
      if (item < 0) continue;
      if (length < SQL_KEY_GROUP_MIN) length = SQL_KEY_GROUP_MIN;
      TreePoolHandle b = allocate(length);
      uint8_t *p = b != TR_NULL_HANDLE ? NDPeek(b, length) : nullptr;
      if (!p) return noRoom();
      if (length == SQL_KEY_GROUP_MIN) std::memset(p, '0', SQL_KEY_GROUP_MIN);
      entries[item].buffer = b;
      lengths[item] = int16_t(length);
    }
    h = s.next;
  }
  return 0;
}

namespace {

// Saves the group of keys[*i] (the columns of one item) into bytes (room
// bytes; null: its place cannot be read) and moves *i past it; the group's
// state. A null group holds its mark only: no column's bytes overwrite it.
uint8_t saveGroup(const std::vector<KeyField> &keys, size_t *i, uint8_t *bytes, int32_t room) {
  int item = keys[*i].item;
  bool present = keys[*i].data && keys[*i].data[-1] == VAL_STATE_VALUE;
  if (!present && bytes && room >= 4) BYTPut32LE(bytes, uint32_t(int32_t(SQL_KEY_NULL_MARK)));
  int32_t offset = 0;
  for (; *i < keys.size() && keys[*i].item == item; ++*i) {
    const KeyField &k = keys[*i];
    if (present && bytes && k.data && k.data[-1] == VAL_STATE_VALUE && offset + k.size <= room)
      std::memcpy(bytes + offset, k.data, size_t(k.size));
    offset += k.size;
  }
  return present ? uint8_t(SQL_KEY_PRESENT) : uint8_t(SQL_KEY_NULL);
}

// The byte length of each item's group in the key list.
int32_t groupLength(const std::vector<KeyField> &keys, size_t i) {
  int32_t length = 0;
  for (size_t j = i; j < keys.size() && keys[j].item == keys[i].item; ++j) length += keys[j].size;
  return length;
}

}  // namespace

void SQLSaveKeyValues(TreePoolHandle statement, SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS]) {
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return;
  std::vector<KeyField> keys = keyFields(s.keys);
  for (size_t i = 0; i < keys.size();) {
    if (keys[i].item < 0) {
      ++i;
      continue;
    }
    SQLKeyGroup &g = entries[keys[i].item];
    int32_t length = groupLength(keys, i);
    g.server = s.server;
    g.state = saveGroup(keys, &i, groupBytes(g, length), length);
  }
}

int16_t SQLKeyWidth(TreePoolHandle statement) {
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return SQL_KEY_GROUP_MIN;
  std::vector<KeyField> keys = keyFields(s.keys);
  int32_t length = keys.empty() ? 0 : groupLength(keys, 0);
  return int16_t(length < SQL_KEY_GROUP_MIN ? SQL_KEY_GROUP_MIN : length);
}

void SQLServerAddress(TreePoolHandle statement, uint8_t *item) {
  ServerStatement s;
  if (NDLoad(statement, s) != 0) return;
  int16_t width = SQLKeyWidth(statement);
  std::memset(item, 0, size_t(SQL_ITEM_HEADER));
  std::memset(item + SQL_ITEM_HEADER, '0', size_t(width));
  item[0] = s.server;
  item[1] = SQL_KEY_NULL;
  std::vector<KeyField> keys = keyFields(s.keys);
  size_t i = 0;
  if (!keys.empty()) item[1] = saveGroup(keys, &i, item + SQL_ITEM_HEADER, width);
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
      k.data[-1] = state;
      const uint8_t *p = state == VAL_STATE_VALUE ? groupBytes(g, offset + k.size) : nullptr;
      if (p) std::memcpy(k.data, p + offset, size_t(k.size));
    }
    offset += k.size;
  }
}
