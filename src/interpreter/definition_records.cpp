// Reading, writing and deleting definition records (see
// definition_records.h).
#include "interpreter/definition_records.h"

#include "compiler/nodes/stmt_codes.h"

#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "dictionary/definitions/fd_records.h"
#include "compiler/nodes/node_access.h"

namespace {

// Moves an object's compiled definition between statement nodes in the tree pool and its stored
// records. Reading opens the records by object id, walks the index range between the first and
// last key, and copies each record into a chain of pool nodes; once the open has succeeded, each
// way out closes the records. Writing checks the header and the whole list before it hands them to
// the store in one call. Deleting needs only the id.
enum : int { kCode = 0, kId = 4, kHeader = 8, kList = 10 };
constexpr int kChainNode = 4, kListNode = 6;
constexpr int kMenuLengthWord = 94, kMenuLengthBase = 100, kLongMarkWord = 20;
constexpr int kRangeOp = 210;

// A node too short to hold the id yields 0, which the callers pass on as the object id.
int32_t idOf(TreePoolHandle node) {
  const uint8_t *p = NDPeek(node, kId + 4);
  return p ? BYTGet32LE(p + kId) : 0;
}

// The records closed after a failure; the code for the executor to raise.
int16_t failed(int16_t rc, FDRecords *r) {
  FDCloseById(false, r);
  return rc;
}
// The same after a failure already raised (the pool's, a bad node's).
int16_t raised(FDRecords *r) {
  FDCloseById(false, r);
  return XS_GROUP1;
}

// A chain node {record copy, 511} appended after *last.
bool append(const uint8_t *record, int length, TreePoolHandle *first, TreePoolHandle *last) {
  TreePoolHandle copy = TRAllocCopy(record, length);
  if (copy == TR_NULL_HANDLE) return false;
  uint8_t bytes[kChainNode];
  BYTPut16LE(bytes, copy);
  // The new node starts as the end of the chain; its next word, at byte 2, is overwritten when a
  // further record is appended.
  BYTPut16LE(bytes + 2, TR_NULL_HANDLE);
  TreePoolHandle node = TRAllocCopy(bytes, kChainNode);
  if (node == TR_NULL_HANDLE) return false;
  if (*last == TR_NULL_HANDLE) {
    *first = node;
  } else if (uint8_t *p = NDPeek(*last, kChainNode)) {
    BYTPut16LE(p + 2, node);
  }
  *last = node;
  return true;
}

}  // namespace

int16_t XSReadDefinition(TreePoolHandle node, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  FDRecords r;
  int16_t rc = FDOpenById(0, idOf(node), &r);
  if (rc != 0) return rc;
  // The two keys bound the walk: the search starts at the low one, and the high one must go to
  // each later step as well.
  BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
  BTCursor cursor;
  rc = BTFind(&r.index, low, kRangeOp, &high, &cursor);
  TreePoolHandle first = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  std::vector<uint8_t> record(XS_DEFINITION_RECORD_ROOM);
  bool header = true;
  while (rc == 0) {
    // The length is the room on the way in and the record's size on the way out, so it is set anew
    // for each read. The one buffer serves both kinds, as 4340 bytes also hold a header's 356.
    int length = header ? XS_DEFINITION_HEADER_ROOM : XS_DEFINITION_RECORD_ROOM;
    rc = EIORead(&r.file, cursor.entry.address, record.data(), &length);
    if (rc != 0) break;
    // A 40-byte header stays as read; from 41 bytes on the mark is set, so a word 0x0014 becomes
    // 0x8014. Only the copy in memory changes.
    if (header && length > XS_DEFINITION_SHORT_HEADER)
      BYTPut16LE(record.data() + kLongMarkWord,
                 uint16_t(BYTGetU16LE(record.data() + kLongMarkWord) | XS_DEFINITION_LONG_MARK));
    header = false;
    if (!append(record.data(), length, &first, &last)) return raised(&r);
    rc = BTFindNext(&r.index, kRangeOp, &high, &cursor);
  }
  // Running out of index entries is the normal end of the loop, also for an object without
  // records, whose chain is then still 511.
  if (rc != EC_NO_INDEX_ENTRY) return failed(rc, &r);
  *out = first;
  // An error of this close is returned with the chain already handed out.
  return FDCloseById(false, &r);
}

int16_t XSWriteDefinition(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDPeek(node, kList + 2);
  if (!p) return NDReportBad(node), XS_GROUP1;
  int16_t code = BYTGet16LE(p + kCode);
  TreePoolHandle header = BYTGetU16LE(p + kHeader), list = BYTGetU16LE(p + kList);
  int length = XS_DEFINITION_SHORT_HEADER;
  const uint8_t *h = NDPeek(header, XS_DEFINITION_SHORT_HEADER);
  if (h && code == XS_STORE_MENU) {
    const uint8_t *menu = NDPeek(header, kMenuLengthWord + 2);
    // A length word of 60 makes a header of 160 bytes. A word of -100 or less gives no positive
    // length, and the header is then reported as a bad node.
    length = menu ? BYTGet16LE(menu + kMenuLengthWord) + kMenuLengthBase : -1;
    h = length > 0 ? NDPeek(header, length) : nullptr;
  }
  if (!h) return NDReportBad(header), XS_GROUP1;
  std::vector<std::vector<uint8_t>> records;
  for (TreePoolHandle at = list; at != TR_NULL_HANDLE;) {
    const uint8_t *item = NDPeek(at, kListNode);
    if (!item) return NDReportBad(at), XS_GROUP1;
    int n = BYTGet16LE(item + 2);
    const uint8_t *data = n > 0 ? NDPeek(BYTGetU16LE(item), n) : nullptr;
    // A length of zero or less is refused like an unreadable record, and nothing has been stored
    // by then.
    if (!data) return NDReportBad(at), XS_GROUP1;
    records.emplace_back(data, data + n);
    at = BYTGetU16LE(item + 4);
  }
  return FDStoreCompiled(BYTGet32LE(p + kId), h, length, records);
}

int16_t XSDeleteDefinition(TreePoolHandle node, TreePoolHandle *) { return FDDeleteCompiled(idOf(node)); }
