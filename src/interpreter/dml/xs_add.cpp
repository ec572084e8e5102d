// ADD of one record (see xs_add.h).
#include "xs_add.h"

#include <algorithm>
#include <cstring>

#include "bytes.h"
#include "dml_common.h"
#include "errors.h"
#include "eval/eval.h"
#include "eval/field_assign.h"
#include "executor_dispatch.h"
#include "file_names.h"
#include "index_keys.h"
#include "nodes/dml_nodes.h"
#include "nodes/expr_nodes.h"
#include "nodes/node_access.h"
#include "nodes/stmt_codes.h"
#include "record_io.h"
#include "record_store.h"
#include "rights.h"
#include "sets/set_eval.h"
#include "sets/set_file.h"
#include "sets/set_table.h"
#include "stmt_context.h"

namespace {

constexpr int kItemsPerContext = 20;
constexpr int kRecordMode = 2;
constexpr uint8_t kLocalServer = 1;
// The read bit of the three classes of a field's rights word.
constexpr uint16_t kReadableByAll = 0x15;

// The context of the target's field references: that of the first target.
int targetContext(TreePoolHandle list) {
  for (int i = 0; i < XSListCount(list); ++i) {
    TreePoolHandle target = TreePoolHandle(NDWord(XSListArg(list, i), BinaryNode::kLeft));
    const uint8_t *f = NDPeek(target, FieldRefNode::kSize);
    if (f && BYTGet16LE(f) == EK_FIELD) return int16_t(BYTGet16LE(f + FieldRefNode::kSlot)) / kItemsPerContext;
  }
  return 0;
}

// An assignment whose field the session may not write makes the field
// null instead, and the field becomes readable for the statement.
void applyFieldRights(TreePoolHandle list) {
  if (TRCurrentContext()->group == 0) return;
  for (int i = XSListCount(list) - 1; i >= 0; --i) {
    TreePoolHandle assignment = XSListArg(list, i);
    uint8_t *a = NDPeek(assignment, BinaryNode::kSize);
    if (!a || BYTGet16LE(a) != EK_ASSIGN) continue;
    TreePoolHandle target = TreePoolHandle(BYTGet16LE(a + BinaryNode::kLeft));
    if (XSFieldRight(target, XS_RIGHT_READ | XS_RIGHT_WRITE) == 0) continue;
    BYTPut16LE(a, uint16_t(EV_KIND_SET_NULL));
    if (uint8_t *f = NDPeek(target, FieldRefNode::kSize))
      BYTPut16LE(f + FieldRefNode::kAccessWord, uint16_t(BYTGet16LE(f + FieldRefNode::kAccessWord) | kReadableByAll));
  }
}

// Evaluates the assignments into the record; the assignment status.
int16_t assign(const AddNode &n) {
  EVBeginFieldAssign(0);
  EVSetAddFlag(true);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  for (int i = 0; i < XSListCount(n.assignments); ++i) {
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(XSListArg(n.assignments, i), &v);
  }
  EVEndFieldAssign();
  XSEvalChain(n.compute);
  EVSetAddFlag(false);
  return EVFieldValueMissing();
}

// The added record as the one member of the named set.
void keepAsSet(const AddNode &n, const uint8_t *item) {
  SetEntry entry;
  const int16_t files[1] = {n.fileNumber}, lengths[1] = {n.layout88}, addresses[1] = {XS_ADDRESS_BYTES};
  const uint8_t servers[1] = {kLocalServer};
  int16_t rc = XSSetBeginWrite(&entry, n.name.c_str(), int(n.name.size()), 1, files, lengths, addresses, servers);
  if (rc == 0 && (rc = XSSetAppendMember(&entry, item)) == 0) entry.lastMember = 0;
  XSSetReleaseBlock();
  if (rc == 0) XSSetEnter(entry, &rc);
  if (rc) ERRRaise(rc);
}

}  // namespace

int16_t XSAdd(TreePoolHandle node, TreePoolHandle *) {
  AddNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  XSSetMemberCount(0);
  if (TRCurrentContext()->group != 0) {
    if (int16_t rc = XSEntityRight(uint16_t(n.access), n.ownerUser, n.ownerGroup, XS_RIGHT_READ | XS_RIGHT_ADD))
      return rc;
  }
  if (n.source != TR_NULL_HANDLE || n.serverStatement != TR_NULL_HANDLE) {
    // Records from a source set and rows of a server table come with set
    // evaluation and the SQL gateway.
    ERRPushInt16(2, XS_ADD);
    ERRRaise(EC_STATEMENT_FAILED);
    return XS_GROUP1;
  }
  // The record buffer: every field null until assigned.
  int length = n.layout88 > 0 ? n.layout88 : 1;
  int room = std::max<int>(length, n.layout90);
  uint8_t *record = EVStmtAlloc(nullptr, room + 1);
  if (!record) return XS_GROUP1;
  std::memset(record, VAL_STATE_NULL, size_t(room + 1));
  ++record;
  applyFieldRights(n.assignments);
  int context = targetContext(n.assignments);
  uint8_t *slots[1] = {record};
  EVBindNode(n.assignments, nullptr, context, slots, nullptr, 1);
  EVBindNode(n.compute, nullptr, context, slots, nullptr, 1);
  XSBindIndexKeys(n.indexChain, context, slots, slots, 1);
  TreePoolHandle packList = n.recordIds;

  // The new record's member item: this database, a record.
  uint8_t item[XS_MEMBER_ITEM_SIZE] = {kLocalServer, VAL_STATE_VALUE};
  uint8_t *items[1] = {item};
  char name[AR_NAME_SIZE] = {};
  int16_t rc = ARDbFileName(name, n.fileNumber, n.directory);
  ESFILE file;
  if (rc == 0) rc = EIOOpen(name, 0, kRecordMode, &file);
  if (rc) {
    ERRPushText(5, name);
    ERRRaise(rc);
    return XS_GROUP1;
  }
  const int16_t modes[1] = {kRecordMode};
  int16_t result = XSIndexOpen(n.indexChain, modes, 1, false);
  if (result == 0) result = XSChangeHook(&file, XS_CHANGE_BEFORE);
  if (result == 0) {
    int16_t status = assign(n);
    RecordAddress address;
    result = RCWriteRecord(&file, &address, record, length, packList, 1);
    if (result) {
      ERRPushText(5, name);
      ERRRaise(result);
    } else {
      RAPut(item + XS_ITEM_ADDRESS, address);
      if (status == 0) status = XSIndexAddKeys(n.indexChain, items, 1, XS_ALL_ITEMS);
      if (status == XS_ERR_DEADLOCK) {
        result = status;
      } else if (status) {
        ERRRaise(XS_ERR_REFUSED);
        if (int16_t d = EIODelete(&file, address)) {
          ERRRaise(d);
          result = d;
        }
      } else {
        XSSetMemberCount(1);
        if (!n.name.empty()) keepAsSet(n, item);
      }
    }
  }
  XSIndexClose(n.indexChain);
  if (result == 0) {
    int16_t hook = XSChangeHook(&file, XS_CHANGE_AFTER);
    if (hook == 0) hook = XSFlushHook(&file);
    if (hook) ERRRaise(hook);
  }
  int16_t fileClosed = EIOClose(&file);
  if (fileClosed) {
    ERRPushText(5, name);
    ERRRaise(fileClosed);
  }
  return XS_GROUP1;
}
