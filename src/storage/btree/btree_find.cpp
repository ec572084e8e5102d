// Finding entries by operator and moving on from them: the first search of
// a scan and the next step, which notices a node changed since the cursor
// was placed and finds its place again by searching for its entry.
#include <array>
#include <climits>
#include <cstring>

#include "storage/btree/btree_internal.h"
#include "storage/btree/btree_node.h"
#include "runtime/errors/errors.h"
#include "storage/multiuser/mu_trace.h"

static bool backwardOp(int op) { return op == VAL_OP_LESS || op == VAL_OP_LESS_EQUAL; }

// The check of the entry now under the cursor against the scan's operator:
// `key` is the search key (BTFind) or the previous entry's key (BTFindNext).
static bool qualifies(BTHandle *h, BTCursor *c, int op, const ValueDescriptor &key, const BTKey *key2) {
  int16_t err = 0;
  BlockHandle *nd = btReadNode(h, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
  if (!nd) return false;
  const int n = BTNCount(nd->data);
  if (c->position < 0 || c->position >= n) return false;
  const uint8_t *entry = BTNEntry(nd->data, c->position, n, btEntrySize(h));
  switch (op) {
    case VAL_OP_EQUAL:
      return btCompareKey(h, key, entry) == 0;
    case BT_OP_RANGE: {
      const ValueDescriptor upper = btFindKey(h, key2->value);
      return btCompareKey(h, upper, entry) >= 0;
    }
    case VAL_OP_OUTER_LEFT:
    case VAL_OP_OUTER_RIGHT: {
      uint8_t truth[2];
      ValueDescriptor result{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
      ValueDescriptor stored = btEntryValue(h, entry);
      return VALCompare(op, &result, &stored, &key) == 0;
    }
    default:
      return true;
  }
}

int16_t BTFind(BTHandle *h, const BTKey &key, int op, const BTKey *key2, BTCursor *c) {
  MUTraceOperation(MU_OP_BTFIND);
  if (!h->file) return EC_NO_SUCH_INDEX;
  if (key.value.state != VAL_STATE_VALUE) return EC_NO_INDEX_ENTRY;
  if (op == BT_OP_RANGE && (!key2 || key2->value.state != VAL_STATE_VALUE)) return EC_NO_INDEX_ENTRY;
  RecordAddress address;
  if (op == VAL_OP_GREATER || op == VAL_OP_LESS_EQUAL) {
    address.TblockNum = INT32_MAX;
    address.TOffset = INT16_MAX;
  } else {
    address.TblockNum = -1;
    address.TOffset = INT16_MIN;
  }
  const bool backward = backwardOp(op);
  const ValueDescriptor search = btFindKey(h, key.value);
  int16_t err = btSearch(h, search, address, c);
  if (err) return err;
  if (!backward) {
    BlockHandle *nd = btReadNode(h, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    if (c->position >= BTNCount(nd->data) && (err = btStep(h, c, 1))) return err;
  } else if ((err = btStep(h, c, -1))) {
    return err;
  }
  const bool ok = qualifies(h, c, op, search, key2);
  if ((err = btLoad(h, c))) return err;
  return ok ? 0 : 2502;
}

int16_t BTFindNext(BTHandle *h, int op, const BTKey *key2, BTCursor *c) {
  MUTraceOperation(MU_OP_BTFINDNEXT);
  if (!h->file) return EC_NO_SUCH_INDEX;
  if (op == BT_OP_RANGE && (!key2 || key2->value.state != VAL_STATE_VALUE)) return EC_NO_INDEX_ENTRY;
  const bool backward = backwardOp(op);
  const int direction = backward ? -1 : 1;
  btPathReset();
  // The previous entry's key, kept apart from the key buffer that loading
  // refills. Only its key length is copied and read (the key buffer holds
  // no more), so the rest is left as it is: this runs at every index step.
  std::array<uint8_t, BT_MAX_KEY> previous;
  std::memcpy(previous.data(), h->keyBuffer.data(), size_t(h->keyLength));
  ValueDescriptor prevKey = h->key;
  prevKey.data = previous.data();
  c->entry.value = prevKey;

  int16_t err = 0;
  // The cursor's node unchanged since its last read is known to pass.
  BlockHandle *nd = btKeptNode(h, c->block);
  bool changed = false;
  if (nd) {
    changed = BTNChange(nd->data) != c->change;
  } else {
    nd = MUReadBlock(h->file, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    if (!nd) return err;
    changed = BTNChange(nd->data) != c->change || BTNCheck(nd->data, h->index, h->keyLength) != 0;
    btNoteNodeRead(h, c->block, changed ? nullptr : nd);
  }
  if (changed) {
    if ((err = btRereadRoot(h))) return err;
    const RecordAddress at = c->entry.address;
    if ((err = btSearch(h, prevKey, at, c))) return err;
    if (backward || c->exact) {
      if ((err = btStep(h, c, direction))) return err;
    } else {
      BlockHandle *found = btReadNode(h, c->block, BIO_READ_ONLY, MU_ACCESS_READ, &err);
      if (!found) return err;
      if (c->position >= BTNCount(found->data) && (err = btStep(h, c, 1))) return err;
    }
  } else if ((err = btStep(h, c, direction))) {
    return err;
  }
  const bool ok = qualifies(h, c, op, prevKey, key2);
  if ((err = btLoad(h, c))) return err;
  return ok ? 0 : 2502;
}
