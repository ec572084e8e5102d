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
    bool firstOfGroup = i == 0 || keys[i - 1].item != k.item;
    bool present = k.data && k.data[-1] == VAL_STATE_VALUE;
    if (firstOfGroup) {
      offset = 0;
      g.server = s.server;
      g.state = present ? SQL_KEY_PRESENT : SQL_KEY_NULL;
      groupPresent = present;
      if (!present)
        if (uint8_t *p = groupBytes(g, 4)) BYTPut32LE(p, uint32_t(int32_t(SQL_KEY_NULL_MARK)));
    }
    // A null group holds its mark only: no column's bytes overwrite it.
    if (present && groupPresent)
      if (uint8_t *p = groupBytes(g, offset + k.size)) std::memcpy(p + offset, k.data, size_t(k.size));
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
      k.data[-1] = state;
      const uint8_t *p = state == VAL_STATE_VALUE ? groupBytes(g, offset + k.size) : nullptr;
      if (p) std::memcpy(k.data, p + offset, size_t(k.size));
    }
    offset += k.size;
  }
}
