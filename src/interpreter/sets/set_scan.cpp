// The access nodes of a set run: the scan of a sub-file (code 26, with
// items without records counted), the records a node's condition needs,
// the join modes at the end of a scan and the named-set scan (code 28).
#include <cstring>
#include <string>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "interpreter/sets/document_scan.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "storage/records/record_io.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/index_lookup.h"
#include "interpreter/sets/outer_join.h"
#include "interpreter/sets/server_rows.h"
#include "interpreter/interpreter_hooks.h"
#include "interpreter/rights.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr uint8_t kJoinModes = 7;
constexpr int16_t kNoRightKind = 0;
constexpr int kArgName = 5;
// The counter's limit in the scan node's run-time bytes.
constexpr int kCounterLimit = 24;

// The requested flags of an access or filter node (null when it has none).
const uint8_t *requestedOf(TreePoolHandle node, const SetView &v) {
  return XSBytes(TreePoolHandle(NDWord(node, XS_NODE_REQUESTED)), v.n);
}

// Reads the records of the current member that the flags ask for and that
// are not read yet.
int16_t fetchFlagged(const uint8_t *flags, const SetView &v) {
  if (!flags) return 0;
  for (int i = 0; i < v.n; ++i) {
    if (flags[i] != XS_FLAG_ON || v.read[i] == XS_FLAG_ON) continue;
    uint8_t *item = v.item(i);
    int16_t file = v.fileNumber(i);
    if (file == -1) {
      if (uint8_t *r = v.record(i)) std::memcpy(r, item + 8, 2);
    } else if (item[1] != XS_ITEM_PRESENT && int32_t(BYTGet32LE(item + 4)) == XS_NULL_BLOCK) {
      XSMakeNull(v, i);
    } else if (file == SetSpecHeader::kDocumentNotCompiled || file == SetSpecHeader::kDocumentCompiled) {
      if (int16_t rc = XSDocReadAgain(v, i)) return rc;
    } else if (file >= 0) {
      int16_t rc = XSIsServerItem(v, i) ? XSFetchStatementRow(v, i) : XSReadByAddress(v, i);
      if (rc == EC_NO_RECORD) {
        ERRRaise(XS_ERR_DELETED_RECORD);
        XSMakeNull(v, i);
      } else if (rc != 0) {
        return rc;
      }
    }
    v.read[i] = XS_FLAG_ON;
  }
  return 0;
}

uint8_t joinMode(const SetView &v) { return v.root[SetEvalNode::kJoinMode]; }

bool isFirstNode(const SetView &v, TreePoolHandle own) {
  return TreePoolHandle(BYTGet16LE(v.root + SetEvalNode::kFirstStep)) == own;
}

void putAddress(uint8_t *item, const RecordAddress &a) {
  item[0] = 1;
  item[1] = XS_ITEM_PRESENT;
  BYTPut32LE(item + 4, uint32_t(a.TblockNum));
  BYTPut16LE(item + 8, uint16_t(a.TOffset));
}

// Ends the node and the set; an error other than a deadlock is raised.
int16_t endAll(uint8_t *node, const SetView &v, int16_t rc) {
  if (rc != 0 && rc != EC_DEADLOCK) ERRRaise(rc);
  node[XS_NODE_STATE] = XS_NODE_ENDED;
  v.setState(XS_NODE_ENDED);
  return 2;
}

// The first seek of a lookup after the scan's (re)start: the key values,
// the rights on the key field, the key test that stays on each record.
// 0 (positioned, or *ended), 2502 (no entry), or an error.
int16_t firstSeek(IndexLookup *l, uint8_t *node, const SetView &v, bool *ended) {
  l->positioned = true;
  *ended = l->refused;
  if (*ended) return 0;
  // The other items the key values read come first.
  uint8_t want[XS_MAX_ITEMS];
  for (int i = 0; i < v.n; ++i) want[i] = i == l->item ? uint8_t(XS_FLAG_OFF) : l->marks[size_t(i)];
  if (int16_t rc = fetchFlagged(want, v)) return rc;
  if (int16_t rc = XSEvalIndexKeys(l)) return rc;
  // A key field the session may not read (the compiler leaves such a
  // reference with kind 0): for the rest of the statement no record comes
  // through this index.
  bool unreadable = NDWord(l->keyField, 0) == kNoRightKind || XSFieldRight(l->keyField, XS_RIGHT_READ) != 0;
  if (l->usable && TRCurrentContext()->group != 0 && unreadable) {
    l->refused = *ended = true;
    return 0;
  }
  if (l->ended) {
    *ended = true;
    return 0;
  }
  if (l->keyTest != TR_NULL_HANDLE)
    if (uint8_t *flags = XSBytes(TreePoolHandle(BYTGet16LE(node + XS_NODE_REQUESTED)), v.n))
      for (int i = 0; i < v.n; ++i)
        if (l->marks[size_t(i)] == XS_FLAG_ON) flags[i] = XS_FLAG_ON;
  return l->usable ? XSIndexSeek(l, true) : 0;
}

// Outer-join bookkeeping of a scan about to run: the table started by the
// first item that runs, the item's entry appended (and open) when the node
// is new, the entries after it open again for the next combination; the
// item's entry (-1 when the table is full).
int outerEntry(const OuterJoinTable &t, int item, uint8_t state) {
  bool running = state == XS_NODE_FRESH || state == XS_NODE_RUNNING;
  if (running && t.starter() == -1) {
    t.clear();
    t.setStarter(int16_t(item));
  }
  int entry = t.find(item);
  if (state == XS_NODE_FRESH && entry < 0 && t.used() < XS_OUTER_ENTRIES) {
    entry = t.used();
    t.setItem(entry, int16_t(item));
    t.setUsed(int16_t(entry + 1));
  }
  if (entry < 0) return -1;
  if (state == XS_NODE_FRESH) t.setMatched(entry, XS_OUTER_OPEN);
  if (running)
    for (int e = entry + 1; e < t.used(); ++e) t.setMatched(e, XS_OUTER_OPEN);
  if (entry == 0) t.setMatched(0, XS_OUTER_FIRST);
  return entry;
}

// Reads what the condition needs, the item itself left out.
int16_t fetchOthers(uint8_t *node, const SetView &v, int item) {
  uint8_t *flags = XSBytes(TreePoolHandle(BYTGet16LE(node + XS_NODE_REQUESTED)), v.n);
  if (!flags) return 0;
  uint8_t saved = flags[item];
  flags[item] = XS_FLAG_OFF;
  int16_t rc = fetchFlagged(flags, v);
  flags[item] = saved;
  return rc;
}

// The limit of a counter item: the numbered entry of the node's key (the
// occurrences a form registers for its record buffer), else the element
// count of the variable entry of that key, else 1.
int16_t counterLimit(int32_t key) {
  int16_t rc = 0;
  if (const SetEntry *n = XSSetFindNumbered(key, &rc)) return n->numberedValue;
  const SetEntry *e = XSVarFind(key, &rc);
  return e ? e->elementCount : int16_t(1);
}

// An item without a record: a 16-bit counter up to the limit of the node's
// key (counterLimit).
int16_t counterScan(TreePoolHandle own, uint8_t *node, const SetView &v, int item, bool started) {
  uint8_t *counter = v.record(item);
  if (!counter) return endAll(node, v, 0);
  int16_t value = int16_t(BYTGet16LE(counter));
  if (started) {
    BYTPut16LE(node + kCounterLimit, uint16_t(counterLimit(int32_t(BYTGet32LE(node + RetrievalStep::kObjectId)))));
    v.push(own);
    value = 1;
    node[XS_NODE_STATE] = XS_NODE_RUNNING;
  } else {
    value = int16_t(value + 1);
  }
  int16_t limit = int16_t(BYTGet16LE(node + kCounterLimit));
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  uint8_t *itemBytes = v.item(item);
  auto place = [&] {
    BYTPut16LE(counter, uint16_t(value));
    itemBytes[0] = 1;
    itemBytes[1] = XS_ITEM_PRESENT;
    BYTPut32LE(itemBytes + 4, uint32_t(XS_COUNTER_BLOCK));
    BYTPut16LE(itemBytes + 8, uint16_t(value));
  };
  place();
  if (condition != TR_NULL_HANDLE) {
    if (int16_t rc = fetchFlagged(requestedOf(own, v), v)) {
      ERRRaise(rc);
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      return 2;
    }
    while (value <= limit && !XSConditionHolds(condition)) {
      value = int16_t(value + 1);
      place();
    }
  }
  if (value > limit) node[XS_NODE_STATE] = XS_NODE_ENDED;
  uint8_t mode = joinMode(v);
  if ((mode & ND_JOIN_OUTER) == 0 && mode != ND_JOIN_NORMAL) XSJoinEnd(own, node, v, started, item, 1);
  v.read[item] = XS_FLAG_ON;
  return node[XS_NODE_STATE];
}

// The scan of a server item: the rows of its statement chain's first
// SELECT, fetched one by one until one meets the condition. Its cursor is
// opened at every (re)start with the inputs bound anew (the outer items'
// fields among them); 8270 (an input field without value) ends the node,
// 8250 after the last row ends it without a message; other errors the
// gateway raised end the node and the set.
// Fetches rows of the statement until one satisfies the condition (no
// condition: the first), present() making the node's items present before
// each fetch; *ended after the last row. True when the node is to return
// *out at once (the break flag, an error).
template <class Present>
bool fetchUntil(TreePoolHandle statement, uint8_t *node, const SetView &v, TreePoolHandle condition,
                const uint8_t *wanted, bool *ended, int16_t *out, Present present) {
  const InterpreterHooks::ServerRows &r = XSHooks().serverRows;
  for (;;) {
    if (RTBreakFlag()) return *out = endAll(node, v, 0), true;
    present();
    XSMarkStatementItems(statement, v.read, XS_FLAG_ON, v.n);
    int16_t rc = r.fetch(statement);
    if (rc == EC_SERVER_NO_MORE_ROWS) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      *ended = true;
      return false;
    }
    if (rc != 0) return *out = endAll(node, v, rc == EC_DEADLOCK ? rc : 0), true;
    if (condition == TR_NULL_HANDLE) return false;
    if ((rc = fetchFlagged(wanted, v)) != 0) return *out = endAll(node, v, rc), true;
    if (XSConditionHolds(condition)) return false;
  }
}

int16_t serverScan(TreePoolHandle own, uint8_t *node, const SetView &v, int item, bool started,
                   const OuterJoinTable &outer, int entry) {
  const InterpreterHooks::ServerRows &r = XSHooks().serverRows;
  TreePoolHandle statement = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kServerItem));
  uint8_t *flags = XSBytes(TreePoolHandle(BYTGet16LE(node + XS_NODE_REQUESTED)), v.n);
  uint8_t state = node[XS_NODE_STATE];
  auto nullChain = [&] {
    int guard = 0;
    for (TreePoolHandle s = statement; s != TR_NULL_HANDLE && guard++ < XS_MAX_ITEMS;) s = XSNullStatementItems(s, v);
  };
  if (!r.open || !r.fetch || !r.bindInputs) return endAll(node, v, 0);
  bool ended = false;
  if (started) {
    v.push(own);
    if (state == XS_NODE_ENDED && r.close) r.close(statement);
    uint8_t items[XS_MAX_ITEMS] = {};
    uint16_t next = TR_NULL_HANDLE;
    int32_t batch = 0;
    bool active = r.statementItems && r.statementItems(statement, items, &next, &batch) == 1;
    if (state == XS_NODE_FRESH && !active) {
      XSMarkStatementItems(statement, v.read, XS_FLAG_ON, v.n);
      nullChain();
      node[XS_NODE_STATE] = XS_NODE_SKIP_ONCE;
      return 3;
    }
    XSMarkStatementItemsRequested(statement, flags, v.n);
    XSMarkStatementItems(statement, v.read, XS_FLAG_ON, v.n);
    node[XS_NODE_STATE] = XS_NODE_RUNNING;
    int16_t rc = r.bindInputs(statement);
    if (rc == EC_SERVER_NO_VALUE) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      ended = true;
    } else if (rc != 0 || (rc = r.open(statement)) != 0) {
      return endAll(node, v, rc == EC_DEADLOCK ? rc : 0);
    }
  }
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  uint8_t *itemBytes = v.item(item);
  bool exhausted = false;
  if (!ended) {
    int16_t out = 0;
    auto present = [&] {
      if (entry >= 0) outer.setCurrent(int16_t(entry));
      itemBytes[0] = v.server(item);
      itemBytes[1] = XS_ITEM_PRESENT;
    };
    if (fetchUntil(statement, node, v, condition, flags, &exhausted, &out, present)) return out;
    ended = exhausted;
  }
  if (!ended && r.saveKeys) {
    r.saveKeys(statement, v.items, XS_ITEM_BYTES, v.run->keyBuffer);
    XSMirrorServerAddress(v, item);
  }
  if (entry >= 0 && ended && exhausted && outer.matched(entry) == XS_OUTER_OPEN) {
    nullChain();
    outer.setCurrent(int16_t(entry));
    if (fetchFlagged(flags, v) == 0 && XSConditionHolds(condition)) {
      outer.setMatched(entry, XS_OUTER_EXTENDED);
      node[XS_NODE_STATE] = XS_NODE_SKIP_ONCE;
    }
  }
  uint8_t mode = joinMode(v);
  if ((mode & ND_JOIN_OUTER) == 0 && mode != ND_JOIN_NORMAL) {
    XSJoinEnd(own, node, v, started, item, 1);
    if (node[XS_NODE_STATE] == XS_NODE_SKIP_ONCE) nullChain();
  }
  return node[XS_NODE_STATE];
}

// The rows of a named set held on a server, read row by row through the
// node's server statement: its cursor opened at a (re)start, each fetched
// row delivered when the condition holds and its key values saved.
int16_t heldSetScan(TreePoolHandle own, uint8_t *node, const SetView &v, int first, int count, bool started,
                    const uint8_t *wanted) {
  const InterpreterHooks::ServerRows &r = XSHooks().serverRows;
  TreePoolHandle statement = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kServerItem));
  if (!r.fetch || !v.run) return endAll(node, v, 0);
  if (started) {
    uint8_t items[XS_MAX_ITEMS] = {};
    uint16_t next = TR_NULL_HANDLE;
    int32_t batch = 0;
    if (r.statementItems && r.statementItems(statement, items, &next, &batch) == 1 && r.open)
      if (int16_t rc = r.open(statement)) return endAll(node, v, rc == EC_DEADLOCK ? rc : 0);
  }
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  bool ended = false;
  int16_t out = 0;
  auto present = [&] {
    for (int i = first; i < first + count; ++i) {
      uint8_t *item = v.item(i);
      item[0] = v.server(i);
      item[1] = XS_ITEM_PRESENT;
    }
  };
  if (fetchUntil(statement, node, v, condition, wanted, &ended, &out, present)) return out;
  if (!ended && r.saveKeys) {
    r.saveKeys(statement, v.items, XS_ITEM_BYTES, v.run->keyBuffer);
    for (int i = first; i < first + count; ++i) XSMirrorServerAddress(v, i);
  }
  if (joinMode(v) != ND_JOIN_NORMAL) XSJoinEnd(own, node, v, started, first, count);
  return node[XS_NODE_STATE];
}

}  // namespace

bool XSConditionHolds(TreePoolHandle condition) {
  if (condition == TR_NULL_HANDLE) return true;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  EVEvalNode(condition, &value);
  return EVTruth(&value) == 1;
}

int16_t XSFetchNodeRecords(TreePoolHandle node, TreePoolHandle root) {
  const SetView *v = XSView(root);
  return v ? fetchFlagged(requestedOf(node, *v), *v) : 0;
}

void XSJoinEnd(TreePoolHandle own, uint8_t *node, const SetView &v, bool started, int first, int count) {
  if (isFirstNode(v, own)) return;
  uint8_t mode = joinMode(v) & kJoinModes;
  if (node[XS_NODE_STATE] == XS_NODE_ENDED && started) {
    node[XS_NODE_STATE] = XS_NODE_SKIP_ONCE;
    for (int i = first; i < first + count && i < v.n; ++i) XSMakeNull(v, i);
    return;
  }
  if (node[XS_NODE_STATE] == XS_NODE_RUNNING && mode == ND_JOIN_UNRELATED) {
    node[XS_NODE_STATE] = XS_NODE_ENDED;
    if (BYTGet16LE(node) == XS_SCAN_STEP && first < v.n) v.files[first].CurrPos.TblockNum = -1;
  }
}

int16_t XSScanNext(TreePoolHandle own) {
  uint8_t *node = XSBytes(own, RetrievalStep::kScanSize);
  const SetView *view = node ? XSView(TreePoolHandle(BYTGet16LE(node + RetrievalStep::kSetEval))) : nullptr;
  if (!view) return 2;
  const SetView &v = *view;
  uint8_t state = node[XS_NODE_STATE];
  if (state == XS_NODE_SKIP_ONCE) {
    node[XS_NODE_STATE] = XS_NODE_ENDED;
    return 2;
  }
  int item = BYTGet16LE(node + RetrievalStep::kFirstSlot) % 20;
  if (item >= v.n) return endAll(node, v, 0);
  bool started = state == XS_NODE_FRESH || state == XS_NODE_ENDED;
  if (v.fileNumber(item) < 0) return counterScan(own, node, v, item, started);
  TreePoolHandle range = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kKeyRange));
  IndexLookup *lookup = range == TR_NULL_HANDLE ? nullptr : XSLookupFor(range, v, item, started);
  OuterJoinTable outer = XSOuterTable(v);
  int entry = outer.p ? outerEntry(outer, item, state) : -1;
  if (BYTGet16LE(node + RetrievalStep::kServerItem) != TR_NULL_HANDLE && XSIsServerItem(v, item))
    return serverScan(own, node, v, item, started, outer, entry);
  if (started) {
    v.push(own);
    v.files[item].CurrPos.TblockNum = -1;
    if (lookup) lookup->positioned = false;
    node[XS_NODE_STATE] = XS_NODE_RUNNING;
  }
  uint8_t *itemBytes = v.item(item);
  itemBytes[0] = 1;
  itemBytes[1] = XS_ITEM_PRESENT;
  if (int16_t rc = fetchOthers(node, v, item)) return endAll(node, v, rc);
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  uint8_t *record = v.record(item);
  TreePoolHandle list = v.fieldList(item);
  const uint8_t *wanted = requestedOf(own, v);
  int64_t &reads = XSRecordsRead();
  // The scan ran out of records (rather than being refused or ended).
  bool exhausted = false;
  for (;;) {
    if (RTBreakFlag()) return endAll(node, v, 0);
    v.read[item] = XS_FLAG_OFF;
    if (entry >= 0) outer.setCurrent(int16_t(entry));
    if (lookup && !lookup->positioned) {
      bool ended = false;
      int16_t rc = firstSeek(lookup, node, v, &ended);
      if (ended || rc == EC_NO_INDEX_ENTRY) {
        exhausted = rc == EC_NO_INDEX_ENTRY || (ended && !lookup->refused);
        node[XS_NODE_STATE] = XS_NODE_ENDED;
        break;
      }
      if (rc != 0) return endAll(node, v, rc);
    } else if (lookup && lookup->usable) {
      if (lookup->unique && lookup->op == VAL_OP_EQUAL) {
        node[XS_NODE_STATE] = XS_NODE_ENDED;
        break;
      }
      int16_t rc = XSIndexSeek(lookup, false);
      if (rc == EC_NO_INDEX_ENTRY) {
        exhausted = true;
        node[XS_NODE_STATE] = XS_NODE_ENDED;
        break;
      }
      if (rc != 0) return endAll(node, v, rc);
    }
    TreePoolHandle keyTest = lookup ? lookup->keyTest : TR_NULL_HANDLE;
    if (lookup && lookup->usable) {
      putAddress(itemBytes, lookup->cursor.entry.address);
    } else {
      RecordAddress at;
      int32_t length = v.bufferLength(item);
      int16_t rc = RCReadRecord(&v.files[item], &at, record, &length, list == 0 ? TR_NULL_HANDLE : list, 0);
      if (rc == EC_DEADLOCK) return endAll(node, v, rc);
      if (rc != 0) {
        if (rc != EC_END_OF_RECORDS) ERRRaise(rc);
        exhausted = rc == EC_END_OF_RECORDS;
        node[XS_NODE_STATE] = XS_NODE_ENDED;
        break;
      }
      ++reads;
      v.read[item] = XS_FLAG_ON;
      putAddress(itemBytes, at);
    }
    if (condition == TR_NULL_HANDLE && keyTest == TR_NULL_HANDLE) break;
    if (int16_t rc = fetchFlagged(wanted, v)) return endAll(node, v, rc);
    if (XSConditionHolds(condition) && XSConditionHolds(keyTest)) break;
  }
  if (entry >= 0 && node[XS_NODE_STATE] == XS_NODE_ENDED && exhausted && outer.matched(entry) == XS_OUTER_OPEN) {
    // No record met the item's outer-join equality: the item null, when the
    // condition takes it so.
    bool byKey = !lookup || !lookup->usable || lookup->op == VAL_OP_OUTER_LEFT || lookup->op == VAL_OP_OUTER_RIGHT;
    if (byKey) {
      XSMakeNull(v, item);
      outer.setCurrent(int16_t(entry));
      if (int16_t rc = fetchFlagged(wanted, v)) return endAll(node, v, rc);
      if (XSConditionHolds(condition) && XSConditionHolds(lookup ? lookup->keyTest : TR_NULL_HANDLE)) {
        outer.setMatched(entry, XS_OUTER_EXTENDED);
        node[XS_NODE_STATE] = XS_NODE_SKIP_ONCE;
      }
    }
  }
  uint8_t mode = joinMode(v);
  if ((mode & ND_JOIN_OUTER) == 0 && mode != ND_JOIN_NORMAL) XSJoinEnd(own, node, v, started, item, 1);
  return node[XS_NODE_STATE];
}

int16_t XSNamedSetScanNext(TreePoolHandle own) {
  uint8_t *node = XSBytes(own, RetrievalStep::kSetScanFixed + 1);
  const SetView *view = node ? XSView(TreePoolHandle(BYTGet16LE(node + RetrievalStep::kSetEval))) : nullptr;
  if (!view) return 2;
  const SetView &v = *view;
  uint8_t state = node[XS_NODE_STATE];
  if (state == XS_NODE_SKIP_ONCE) {
    node[XS_NODE_STATE] = XS_NODE_ENDED;
    return 2;
  }
  std::string name;
  if (!NDGetText(node, NDRoom(own), RetrievalStep::kName, name)) return endAll(node, v, 0);
  int first = BYTGet16LE(node + RetrievalStep::kFirstSlot) % 20;
  int count = BYTGet16LE(node + RetrievalStep::kSlotCount);
  if (count < 1 || first + count > v.n) return endAll(node, v, 0);
  int16_t rc = 0;
  SetEntry *e = XSSetFindName(name.c_str(), &rc);
  bool started = state == XS_NODE_FRESH || state == XS_NODE_ENDED;
  SetReadCursor cursor;
  if (started) {
    v.push(own);
    if (!e || e->kind != XS_ENTRY_SET) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      return 2;
    }
    if (state == XS_NODE_FRESH && e->storagePlace != XS_STORE_SERVER) {
      int32_t servers = 0;
      for (int i = 0; i < count; ++i) servers += (i + 1) * v.server(first + i);
      if (e->signatureA != int32_t(BYTGet32LE(node + RetrievalStep::kSignature)) || e->signatureB != servers) {
        ERRPushText(kArgName, name.c_str());
        return endAll(node, v, XS_ERR_SET_LAYOUT);
      }
    }
    if (v.run && v.run->anyServer) {
      // Every item of the node is wanted; a restart binds a new batch.
      if (uint8_t *flags = XSBytes(TreePoolHandle(BYTGet16LE(node + XS_NODE_REQUESTED)), v.n))
        for (int i = first; i < first + count; ++i) flags[i] = XS_FLAG_ON;
      v.run->countdown[first] = 0;
      TreePoolHandle statement = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kServerItem));
      if (state == XS_NODE_ENDED && statement != TR_NULL_HANDLE && XSHooks().serverRows.close)
        XSHooks().serverRows.close(statement);
    }
    node[XS_NODE_STATE] = XS_NODE_RUNNING;
    if (e->storagePlace == XS_STORE_SERVER) return heldSetScan(own, node, v, first, count, true, requestedOf(own, v));
    if ((rc = XSSetOpenRead(e, count, &cursor)) != 0) return endAll(node, v, rc);
  } else {
    if (!e) return endAll(node, v, 0);
    if (e->storagePlace == XS_STORE_SERVER) return heldSetScan(own, node, v, first, count, false, requestedOf(own, v));
    cursor.block = int32_t(BYTGet32LE(node + XS_SETSCAN_BLOCK));
    cursor.offset = int16_t(BYTGet16LE(node + XS_SETSCAN_OFFSET));
    cursor.index = int32_t(BYTGet32LE(node + XS_SETSCAN_INDEX));
  }
  TreePoolHandle condition = TreePoolHandle(BYTGet16LE(node + RetrievalStep::kPredicate));
  uint8_t member[XS_SET_BLOCK];
  const uint8_t *wanted = requestedOf(own, v);
  for (;;) {
    if (RTBreakFlag()) return endAll(node, v, 0);
    for (int i = first; i < first + count; ++i) v.read[i] = XS_FLAG_OFF;
    rc = XSSetNextMember(e, &cursor, member);
    if (rc == XS_ERR_END_OF_SET) {
      node[XS_NODE_STATE] = XS_NODE_ENDED;
      break;
    }
    if (rc != 0) return endAll(node, v, rc);
    BYTPut32LE(node + XS_SETSCAN_BLOCK, uint32_t(cursor.block));
    BYTPut16LE(node + XS_SETSCAN_OFFSET, uint16_t(cursor.offset));
    BYTPut32LE(node + XS_SETSCAN_INDEX, uint32_t(cursor.index));
    const uint8_t *from = member;
    for (int i = 0; i < count; ++i) {
      uint8_t *item = v.item(first + i);
      int length = e->addressLengths[i];
      if (XSIsServerItem(v, first + i)) {
        XSPutServerAddress(v, first + i, from, length);
      } else {
        std::memset(item, 0, XS_ITEM_BYTES);
        std::memcpy(item, from, XS_ITEM_HEADER + size_t(length < XS_ADDRESS_BYTES ? length : XS_ADDRESS_BYTES));
      }
      from += XS_ITEM_HEADER + length;
    }
    if (condition == TR_NULL_HANDLE) break;
    if ((rc = fetchFlagged(wanted, v)) != 0) return endAll(node, v, rc);
    if (XSConditionHolds(condition)) break;
  }
  BYTPut32LE(node + XS_SETSCAN_BLOCK, uint32_t(cursor.block));
  BYTPut16LE(node + XS_SETSCAN_OFFSET, uint16_t(cursor.offset));
  BYTPut32LE(node + XS_SETSCAN_INDEX, uint32_t(cursor.index));
  if (joinMode(v) != ND_JOIN_NORMAL) XSJoinEnd(own, node, v, started, first, count);
  return node[XS_NODE_STATE];
}
