// Server items of a set run (see server_rows.h).
#include "interpreter/sets/server_rows.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/sets/outer_join.h"
#include "interpreter/sets/set_file.h"
#include "runtime/errors/errors.h"
#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"

namespace {

constexpr int kArgName = 5;
constexpr int kNodeNameLength = 19;
// Limits the walks over steps and statements, so a chain that loops still ends.
constexpr int kMaxChain = 255;

// Any of these hooks may be unset, so each one is tested before it is called.
const InterpreterHooks::ServerRows &rows() { return XSHooks().serverRows; }

TreePoolHandle statementOf(const uint8_t *node) { return TreePoolHandle(BYTGet16LE(node + RetrievalStep::kServerItem)); }

// The items the statement reads (one byte per item, 1 read), its next and
// batch; whether it is active.
bool itemsOf(TreePoolHandle statement, uint8_t *items, TreePoolHandle *next = nullptr, int32_t *batch = nullptr) {
  // The outputs have defined values even without the hook: no item read, no next statement, batch
  // 0. The next handle is passed on for inactive statements too, so a walk can go past them.
  std::memset(items, 0, XS_MAX_ITEMS);
  uint16_t after = TR_NULL_HANDLE;
  int32_t b = 0;
  bool active = rows().statementItems && rows().statementItems(statement, items, &after, &b) == 1;
  if (next) *next = TreePoolHandle(after);
  if (batch) *batch = b;
  return active;
}

// The access nodes of a run that carry a server statement chain, with
// their codes.
template <class Visit>
void eachServerNode(const SetView &v, Visit visit) {
  TreePoolHandle first = TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep));
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < kMaxChain; h = TreePoolHandle(NDWord(h, 2))) {
    const uint8_t *p = XSBytes(h, RetrievalStep::kServerItem + 2);
    if (!p) break;
    int16_t code = int16_t(BYTGet16LE(p));
    if (code != XS_SCAN_STEP && code != XS_SET_SCAN_STEP) continue;
    if (statementOf(p) != TR_NULL_HANDLE) visit(h, code, statementOf(p));
  }
}

// Null for an item without a key buffer; the callers then use the address bytes in the member item
// itself.
uint8_t *keyBytes(const SetView &v, int item) {
  return v.run && item >= 0 && item < v.n ? XSBytes(v.run->keyBuffer[item], v.run->keyWidth[item]) : nullptr;
}

// The member of the node's items in the layout of the set work file.
int memberOf(const SetView &v, int first, const SetEntry &e, uint8_t *out) {
  // Items are packed one after the other, each a header and an address of the length the set file
  // gives it. With lengths 8 and 12 the second item starts at XS_ITEM_HEADER + 8. A shorter key is
  // padded with zero bytes, a longer one is cut.
  int at = 0;
  for (int i = 0; i < e.itemCount; ++i) {
    const uint8_t *item = v.item(first + i);
    std::memcpy(out + at, item, XS_ITEM_HEADER);
    int length = e.addressLengths[i];
    std::memset(out + at + XS_ITEM_HEADER, 0, size_t(length));
    if (const uint8_t *k = keyBytes(v, first + i)) {
      int w = v.run->keyWidth[first + i];
      std::memcpy(out + at + XS_ITEM_HEADER, k, size_t(w < length ? w : length));
    } else {
      std::memcpy(out + at + XS_ITEM_HEADER, item + XS_ITEM_HEADER,
                  size_t(length < XS_ADDRESS_BYTES ? length : XS_ADDRESS_BYTES));
    }
    at += XS_ITEM_HEADER + length;
  }
  return at;
}

// Binds the next batch of key rows of a named-set scan: the current member
// and the members after it (the node's own reading position kept). False
// when no statement got a key row.
bool bindBatch(const SetView &v, TreePoolHandle nodeHandle, int32_t batch, int32_t *bound) {
  uint8_t *node = XSBytes(nodeHandle, RetrievalStep::kSetScanFixed + 1);
  std::string name;
  int16_t rc = 0;
  if (!node || !rows().bindKeyRows || !NDGetText(node, NDRoom(nodeHandle), RetrievalStep::kName, name)) return false;
  SetEntry *e = XSSetFindName(name.c_str(), &rc);
  if (!e || e->memberSize <= 0) return false;
  // Reduces the slot to the item's index within its context: slot 23 is item 3.
  int first = BYTGet16LE(node + RetrievalStep::kFirstSlot) % 20;
  std::vector<uint8_t> members(size_t(e->memberSize) * size_t(batch));
  // Row 0 is the current member, taken from the view because the cursor copied below is used only
  // for the members that follow it.
  memberOf(v, first, *e, members.data());
  // Reading ahead moves this local copy only. The scan must still deliver the same members one by
  // one afterwards, so the position in the node may not change.
  SetReadCursor cursor;
  cursor.block = int32_t(BYTGet32LE(node + XS_SETSCAN_BLOCK));
  cursor.offset = int16_t(BYTGet16LE(node + XS_SETSCAN_OFFSET));
  cursor.index = int32_t(BYTGet32LE(node + XS_SETSCAN_INDEX));
  int32_t n = 1;
  uint8_t member[XS_SET_BLOCK];
  // Reaching the end of the set just makes the batch smaller: with a batch of 10 and three members
  // left after the current one, n ends at 4.
  for (; n < batch; ++n) {
    rc = XSSetNextMember(e, &cursor, member);
    if (rc == XS_ERR_END_OF_SET) break;
    // Any other failure is raised, yet the members collected so far are still bound.
    if (rc != 0) {
      ERRRaise(rc);
      break;
    }
    std::memcpy(members.data() + size_t(n) * size_t(e->memberSize), member, size_t(e->memberSize));
  }
  *bound = n;
  return rows().bindKeyRows(statementOf(node), members.data(), e->memberSize, e->addressLengths, first, e->itemCount,
                            n) == 1;
}

// Supplies the set name for the error the caller returns, cut to 19 characters; an unreadable node
// gives an empty text.
void pushNodeName(TreePoolHandle nodeHandle) {
  std::string name;
  const uint8_t *node = XSBytes(nodeHandle, RetrievalStep::kSetScanFixed + 1);
  if (node) NDGetText(node, NDRoom(nodeHandle), RetrievalStep::kName, name);
  if (name.size() > size_t(kNodeNameLength)) name.resize(size_t(kNodeNameLength));
  ERRPushText(kArgName, name.c_str());
}

}  // namespace

bool XSIsServerItem(const SetView &v, int item) {
  return v.run && item >= 0 && item < v.n && v.run->keyBuffer[item] != TR_NULL_HANDLE;
}

// Fills the run's layout with the key buffers, and with the statement and node that deliver each
// item, which XSFetchStatementRow relies on. Nodes without a server statement give true and change
// nothing; false means the key buffers or memory could not be had.
bool XSServerPrepareNode(const SetView &v, TreePoolHandle node, int16_t code) {
  if (code != XS_SCAN_STEP && code != XS_SET_SCAN_STEP) return true;
  const uint8_t *p = XSBytes(node, RetrievalStep::kServerItem + 2);
  TreePoolHandle first = p ? statementOf(p) : TR_NULL_HANDLE;
  if (first == TR_NULL_HANDLE || !v.run || !rows().keyBuffers) return true;
  uint16_t buffers[XS_MAX_ITEMS];
  int16_t widths[XS_MAX_ITEMS] = {};
  // Preset to null so that an item the hook leaves out keeps what the layout already has.
  for (uint16_t &b : buffers) b = TR_NULL_HANDLE;
  if (rows().keyBuffers(first, buffers, widths) != 0) return false;
  SetLayout &l = *v.run;
  for (int i = 0; i < v.n; ++i)
    if (buffers[i] != TR_NULL_HANDLE) {
      l.keyBuffer[i] = TreePoolHandle(buffers[i]);
      l.keyWidth[i] = widths[i];
    }
  int guard = 0;
  for (TreePoolHandle s = first; s != TR_NULL_HANDLE && guard++ < kMaxChain;) {
    uint8_t items[XS_MAX_ITEMS];
    TreePoolHandle next = TR_NULL_HANDLE;
    itemsOf(s, items, &next);
    for (int i = 0; i < v.n; ++i) {
      if (!items[i]) continue;
      // The first statement of the chain that reads an item keeps it; later statements reading the
      // same item do not replace it.
      if (l.itemStatement[i] == TR_NULL_HANDLE) {
        l.itemStatement[i] = s;
        l.itemNode[i] = node;
      }
      // An item without key columns still has its 8-byte address.
      if (l.keyBuffer[i] == TR_NULL_HANDLE) {
        TreePool *pool = TRCurrentPool();
        TreePoolHandle b = TRAlloc(1, XS_ADDRESS_BYTES, &pool->front1);
        uint8_t *bytes = XSBytes(b, XS_ADDRESS_BYTES);
        if (!bytes) {
          ERRRaise(EC_NO_MEMORY);
          return false;
        }
        // Filled with the character zero, not zero bytes, as XSPutServerAddress also does before
        // it copies a key.
        std::memset(bytes, '0', XS_ADDRESS_BYTES);
        l.keyBuffer[i] = b;
        l.keyWidth[i] = XS_ADDRESS_BYTES;
      }
    }
    s = next;
  }
  l.anyServer = true;
  return true;
}

// A second call while the run is open gives 0 without preparing again.
int16_t XSServerOpen(const SetView &v) {
  if (!v.run || !v.run->anyServer || v.run->serverOpen || !rows().prepare) return 0;
  uint8_t *records[XS_MAX_ITEMS] = {};
  for (int i = 0; i < v.n; ++i) records[i] = v.record(i);
  int context = XSContextOf(v);
  int16_t rc = 0;
  // Set before the statements are prepared, because XSServerRelease does nothing without it: if a
  // later prepare fails, the earlier ones can still be closed.
  v.run->serverOpen = true;
  eachServerNode(v, [&](TreePoolHandle node, int16_t code, TreePoolHandle first) {
    // The visit cannot stop the walk, so after a failure the remaining nodes are passed over and
    // the first error is the one returned.
    if (rc != 0) return;
    int32_t largest = 0;
    rc = rows().prepare(first, code == XS_SET_SCAN_STEP, records, v.n, context, &largest);
    int item = NDWord(node, RetrievalStep::kFirstSlot) % 20;
    if (item >= 0 && item < v.n) {
      // Batch and countdown are kept under the node's first item. A countdown of 0 makes the first
      // fetch bind a batch.
      v.run->batch[item] = largest;
      v.run->countdown[item] = 0;
    }
  });
  return rc;
}

// Clearing the flag first makes a repeated call harmless. Only active statements are closed and
// released, and the next handle is read before the release, while the statement can still be asked
// for it.
void XSServerRelease(const SetView &v) {
  if (!v.run || !v.run->serverOpen) return;
  v.run->serverOpen = false;
  eachServerNode(v, [&](TreePoolHandle, int16_t, TreePoolHandle first) {
    int guard = 0;
    for (TreePoolHandle s = first; s != TR_NULL_HANDLE && guard++ < kMaxChain;) {
      uint8_t items[XS_MAX_ITEMS];
      TreePoolHandle next = TR_NULL_HANDLE;
      if (itemsOf(s, items, &next)) {
        if (rows().close) rows().close(s);
        if (rows().release) rows().release(s);
      }
      s = next;
    }
  });
}

// Flags of items the statement does not read keep their value.
void XSMarkStatementItems(TreePoolHandle statement, uint8_t *flags, uint8_t value, int n) {
  uint8_t items[XS_MAX_ITEMS];
  itemsOf(statement, items);
  for (int i = 0; i < n && i < XS_MAX_ITEMS; ++i)
    if (items[i]) flags[i] = value;
}

void XSMarkStatementItemsRequested(TreePoolHandle statement, uint8_t *nodeFlags, int n) {
  if (nodeFlags) XSMarkStatementItems(statement, nodeFlags, XS_FLAG_ON, n);
}

// Returns the statement after this one, so a caller can go on along the chain.
TreePoolHandle XSNullStatementItems(TreePoolHandle statement, const SetView &v) {
  uint8_t items[XS_MAX_ITEMS];
  TreePoolHandle next = TR_NULL_HANDLE;
  itemsOf(statement, items, &next);
  for (int i = 0; i < v.n; ++i)
    if (items[i]) XSMakeNull(v, i);
  return next;
}

// Gets the row of one item for the current member; all the items of its statement are marked read
// together, as one row fills them all. An item without a statement gives 0.
int16_t XSFetchStatementRow(const SetView &v, int item) {
  if (!v.run || item < 0 || item >= v.n) return 0;
  SetLayout &l = *v.run;
  TreePoolHandle statement = l.itemStatement[item], node = l.itemNode[item];
  if (statement == TR_NULL_HANDLE || !rows().fetchOne) return 0;
  const uint8_t *n = XSBytes(node, RetrievalStep::kServerItem + 2);
  // The scan's own SELECT has the row in the buffers already.
  if (!n || (BYTGet16LE(n) == XS_SCAN_STEP && statementOf(n) == statement)) {
    XSMarkStatementItems(statement, v.read, XS_FLAG_ON, v.n);
    return 0;
  }
  int first = BYTGet16LE(n + RetrievalStep::kFirstSlot) % 20;
  if (first >= v.n) return 0;
  // Looked up under the node's first item, where XSServerOpen put it, not under the item asked
  // for.
  int32_t batch = l.batch[first];
  // A new batch is bound only when the last one is used up. If 4 rows were bound, four fetches
  // take the countdown from 4 to 0 and the fifth call binds again. A batch below 2 never comes
  // here.
  if (batch >= 2 && l.countdown[first] <= 0) {
    int32_t bound = 0;
    if (!bindBatch(v, node, batch, &bound)) {
      pushNodeName(node);
      return XS_ERR_KEY_BATCH;
    }
    l.countdown[first] = bound;
  }
  if (rows().loadKeys) rows().loadKeys(statement, v.items, XS_ITEM_BYTES, l.keyBuffer);
  // Keys that cannot be bound are not an error: the statement's items become null and the member
  // goes on.
  if (rows().bindKeys && rows().bindKeys(statement) != 0) {
    XSNullStatementItems(statement, v);
    return 0;
  }
  int16_t rc = rows().fetchOne(statement);
  // Counted whatever the fetch returned, since its key row is used up either way; otherwise the
  // countdown would fall out of step with the rows bound.
  if (batch >= 2) --l.countdown[first];
  XSMarkStatementItems(statement, v.read, XS_FLAG_ON, v.n);
  // Read one by one, a row that is gone is past the cursor's last row.
  return rc == EC_SERVER_NO_MORE_ROWS ? int16_t(EC_NO_RECORD) : rc;
}

// Writes the address twice: cut to XS_ADDRESS_BYTES in the member item, and up to the full key
// width in the key buffer. With length 10 and width 12 the key buffer ends in two '0' characters.
void XSPutServerAddress(const SetView &v, int item, const uint8_t *from, int length) {
  uint8_t *it = v.item(item);
  std::memset(it, 0, XS_ITEM_BYTES);
  std::memcpy(it, from, XS_ITEM_HEADER);
  std::memcpy(it + XS_ITEM_HEADER, from + XS_ITEM_HEADER, size_t(length < XS_ADDRESS_BYTES ? length : XS_ADDRESS_BYTES));
  if (uint8_t *k = keyBytes(v, item)) {
    int w = v.run->keyWidth[item];
    std::memset(k, '0', size_t(w));
    std::memcpy(k, from + XS_ITEM_HEADER, size_t(length < w ? length : w));
  }
}

// The opposite direction to XSPutServerAddress: the key buffer's leading bytes go into the member
// item. The item's header, and address bytes beyond a narrower key, stay as they were.
void XSMirrorServerAddress(const SetView &v, int item) {
  const uint8_t *k = keyBytes(v, item);
  if (!k) return;
  int w = v.run->keyWidth[item];
  std::memcpy(v.item(item) + XS_ITEM_HEADER, k, size_t(w < XS_ADDRESS_BYTES ? w : XS_ADDRESS_BYTES));
}

// Uses the item's own key width without padding, unlike memberOf. The caller's buffer needs room
// for the header and that width, and the result is the number of bytes written.
int XSServerMemberBytes(const SetView &v, int item, uint8_t *out) {
  std::memcpy(out, v.item(item), XS_ITEM_HEADER);
  const uint8_t *k = keyBytes(v, item);
  int w = k ? int(v.run->keyWidth[item]) : int(XS_ADDRESS_BYTES);
  std::memcpy(out + XS_ITEM_HEADER, k ? k : v.item(item) + XS_ITEM_HEADER, size_t(w));
  return XS_ITEM_HEADER + w;
}
