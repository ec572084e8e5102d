// Stored expressions (see stored_expressions.h): FCStoreExpression writes a
// tree into a descriptor's record list, GSLoadStoredExpression and
// GSLoadStoredNode read it back re-based for a set context.
#include "compiler/builders/stored_expressions.h"

#include <cstring>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"

namespace {

constexpr int kArgName = 2;
constexpr int kFieldRecord = 40, kVariableRecord = 24, kOperandRecord = 12, kOperatorRecord = 10;
// Storing and loading both count from 0 at the root, so a node at depth 200 is still accepted and
// one at 201 is refused.
constexpr int kMaxDepth = 200;
// This is the size of the offset arrays, so it limits fixed operands and n-ary arguments taken
// together.
constexpr int kMaxChildren = 64;
// A stored operand word only tells whether a record follows: this value for yes, 511 for no. The
// handle itself would mean nothing in a later statement.
constexpr uint16_t kPresent = 0;

// The code raised last by this file's walks.
int16_t lastCode = 0;

// The code is also remembered because GSLoadStoredNode can return only a handle;
// GSLoadStoredExpression picks the code up from lastCode afterwards.
int16_t raise(int16_t code) {
  lastCode = code;
  ERRRaise(code);
  return code;
}

// A missing object is reported as 7032, a locked one as 7045.
int16_t reported(int16_t code) {
  if (code == EC_NO_SUCH_ID) return GS_ERR_STORED_OBJECT;
  if (code == EC_NO_RECORD) return GS_ERR_STORED_LOCKED;
  return code;
}

int16_t kindOf(const uint8_t *p) { return int16_t(BYTGet16LE(p)); }

// The record size of a node of the kind; 0 when it cannot be stored (the
// code is then the error).
int recordSize(const uint8_t *p, int room, int16_t *code) {
  int kind = kindOf(p);
  ExprLayout l = NDExprLayout(kind);
  *code = FC_ERR_NOT_STORABLE;
  // The code is preset to 7880, so a branch that returns 0 sets it only when the reason is a
  // different one.
  switch (l.cls) {
    case ELC_CONSTANT: {
      ConstNode c;
      if (!ConstNode::decode(p, room, c) || c.isHostVariable()) return 0;
      return kOperandRecord;
    }
    case ELC_FIELD_REF:
      return kind == EK_FIELD || kind == EK_DOC_FIELD ? kFieldRecord : 0;
    case ELC_VARIABLE:
      return kind == EK_VARIABLE ? kVariableRecord : 0;
    case ELC_VAR_BY_NODE:
      return kVariableRecord;
    case ELC_SET_SLOT:
      return kOperandRecord;
    case ELC_AGGREGATE:
      *code = FC_ERR_AGGREGATE;
      return 0;
    case ELC_BINARY:
    case ELC_UNARY:
    case ELC_TARGET_VALUE:
    case ELC_FUNCTION3:
    case ELC_RANGE:
      return kOperatorRecord;
    case ELC_NARY: {
      int size = NDExprNodeSize(p, room);
      if (size < 0) *code = EC_NODE_OUTSIDE_PAGE;
      return size < 0 ? 0 : size;
    }
    default:
      return 0;
  }
}

// The byte offsets of the node's operand words in the order they are
// stored: fixed operands first to last, n-ary arguments last to first.
int operandOffsets(const uint8_t *p, int room, int *offsets) {
  ExprLayout l = NDExprLayout(kindOf(p));
  int n = 0;
  for (int i = 0; i < l.childCount; ++i) offsets[n++] = l.childOffsets[i];
  if (l.counted) {
    int count = int16_t(BYTGet16LE(p + ELC_NARY_COUNT_OFFSET));
    // The count is read out of the node, so it is checked against the node's room and the 64
    // places of the caller's array before any argument offset is formed.
    if (count < 0 || ELC_NARY_ARGS_OFFSET + 2 * count > room || n + count > kMaxChildren) return -1;
    // With three arguments the offsets lie 4, 2 and 0 bytes past the first argument. Storing and
    // loading both take their order from here, which keeps records and operands matched.
    for (int i = count - 1; i >= 0; --i) offsets[n++] = ELC_NARY_ARGS_OFFSET + 2 * i;
  }
  return n;
}

// Writes the node's own record, then a constant's value record, then each operand by recursion.
// The work is done on a copy, so the tree being compiled is not changed.
int16_t storeNode(DescriptorSlot *slot, TreePoolHandle node, int depth) {
  if (depth > kMaxDepth) return raise(FC_ERR_NOT_STORABLE);
  const uint8_t *p = NDPeek(node, 2);
  int room = NDRoom(node);
  if (!p) return NDReportBad(node);
  int16_t code = 0;
  int size = recordSize(p, room, &code);
  if (size == 0) return raise(code);
  int nodeSize = NDExprNodeSize(p, room);
  if (nodeSize < 0) return NDReportBad(node);
  std::vector<uint8_t> record(size_t(size), 0);
  // A node shorter than its record is padded by the zeros already there; a longer one is cut at
  // the record size.
  std::memcpy(record.data(), p, size_t(nodeSize < size ? nodeSize : size));
  int offsets[kMaxChildren];
  int n = operandOffsets(p, room, offsets);
  if (n < 0) return NDReportBad(node);
  std::vector<TreePoolHandle> operands;
  for (int i = 0; i < n; ++i) {
    TreePoolHandle child = TreePoolHandle(BYTGet16LE(p + offsets[i]));
    BYTPut16LE(record.data() + offsets[i], child == TR_NULL_HANDLE ? TR_NULL_HANDLE : kPresent);
    if (child != TR_NULL_HANDLE) operands.push_back(child);
  }
  ExprLayout l = NDExprLayout(kindOf(p));
  // The result slot would hold a handle of the running statement, so it is stored as unset.
  if (l.resultSlot >= 0 && l.resultSlot + 2 <= size) BYTPut16LE(record.data() + l.resultSlot, TR_NULL_HANDLE);
  const uint8_t *data = nullptr;
  int dataLength = -1;
  switch (l.cls) {
    case ELC_FIELD_REF: {
      int slotIndex = int16_t(BYTGet16LE(p + FieldRefNode::kSlot));
      // The context is dropped and the position lowered by one. Slot 43 is position 3 of context 2
      // and is stored as 2; slot 40 is position 0 and is stored as -1, the mark of the first set.
      BYTPut16LE(record.data() + FieldRefNode::kSlot, uint16_t(int16_t(slotIndex % GS_SLOTS_PER_CONTEXT - 1)));
      BYTPut32LE(record.data() + FieldRefNode::kAddress, 0);
      BYTPut16LE(record.data() + FieldRefNode::kExpression, TR_NULL_HANDLE);
      break;
    }
    case ELC_SET_SLOT: {
      int slotIndex = int16_t(BYTGet16LE(p + SetSlotNode::kSlot));
      BYTPut16LE(record.data() + SetSlotNode::kSlot, uint16_t(int16_t(slotIndex % GS_SLOTS_PER_CONTEXT - 1)));
      BYTPut32LE(record.data() + SetSlotNode::kAddress, 0);
      break;
    }
    case ELC_CONSTANT: {
      ConstNode c;
      ConstNode::decode(p, room, c);
      // For a constant the length becomes 0 or more, while -1 stays for all other nodes and means
      // that no value record is written.
      dataLength = c.length < 0 ? 0 : c.length;
      data = dataLength > 0 ? NDConstData(c) : nullptr;
      if (dataLength > 0 && !data) return NDReportBad(c.data);
      BYTPut16LE(record.data() + ConstNode::kData, kPresent);
      break;
    }
    default:
      break;
  }
  if ((code = DDAddListedRecord(slot, record.data(), size)) != 0) return raise(code);
  // An empty constant still gets a record, of length 0, because loading takes a second record for
  // every constant. Leaving it out would shift all records after it.
  if (dataLength >= 0 && (code = DDAddListedRecord(slot, data, dataLength)) != 0) return raise(code);
  // The recursive call has already raised its error, so the code is only passed up here.
  for (TreePoolHandle child : operands)
    if ((code = storeNode(slot, child, depth + 1)) != 0) return code;
  return 0;
}

// The records of a stored expression read into memory (the descriptor's
// slot may be reused while the nodes are refilled).
struct StoredRecords {
  std::vector<std::vector<uint8_t>> records;
  size_t next = 0;
  // The returned pointer stays good throughout the load, since taking a record only moves next on
  // and the list is not changed any more. GSLoadStoredNode relies on this when it goes on using
  // its record after loading operands.
  const std::vector<uint8_t> *take() { return next < records.size() ? &records[next++] : nullptr; }
};

int16_t readRecords(DictObject *object, StoredRecords *out) {
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(object, 0, &code);
  if (!slot) return code;
  // No records is not an error: the result is 0 with *out left empty, which the caller tests for.
  if (DDListCount(slot->record + FD_RECORD_LIST) == 0) return 0;
  if ((code = DDOpenRecordList(slot)) != 0) return code;
  int length = 0;
  while ((code = DDNextRecordLength(slot, &length)) == 0) {
    uint8_t *bytes = DDReadListedRecord(slot, length, &code);
    if (!bytes) break;
    out->records.emplace_back(bytes, bytes + length);
  }
  DDCloseRecordList(slot);
  // The loop normally ends with the end-of-list code, which counts as success; another code is a
  // failed read.
  return code == EC_ID_LIST_END ? 0 : code;
}

// The position a stored slot stands for; -1 after 7004 was raised.
int positionOf(int stored, const StoredBase &base) {
  if (stored == -1) return base.position;
  // Without a table, 0 means the same set as -1.
  if (base.positions == nullptr && stored == 0) return base.position;
  // With a table of two, the stored slots 0 and 1 are looked up and 2 raises 7004.
  if (stored >= 0 && stored < base.count) return base.positions[stored];
  raise(GS_ERR_STORED_POSITION);
  return -1;
}

// The object of a stored reference; null after 7032 (or the lookup's
// code) was raised.
DictObject *objectOf(int32_t id) {
  int16_t code = 0;
  DictObject *o = DIRFindById(nullptr, id, &code);
  // An object that is found but not in the present state is treated like a missing one. The
  // lookup's code is then 0, which is turned into EC_NO_SUCH_ID below and so reported as 7032.
  if (o && o->state == DD_PRESENT) return o;
  ERRPushText(kArgName, o ? o->name : "");
  raise(reported(code == 0 ? int16_t(EC_NO_SUCH_ID) : code));
  return nullptr;
}

// Loads one node from the records and, recursively, its operands; 511
// after an error was raised.
TreePoolHandle GSLoadStoredNode(StoredRecords &records, const StoredBase &base, int depth) {
  // Each call takes its own record first, then a constant's value or the operands' records, in the
  // order storeNode wrote them. The order in the two functions must change together, or nodes
  // would be built from the wrong records.
  const std::vector<uint8_t> *r = records.take();
  if (!r || r->size() < 2 || depth > kMaxDepth) {
    raise(EC_NODE_OUTSIDE_PAGE);
    return TR_NULL_HANDLE;
  }
  const uint8_t *p = r->data();
  int room = int(r->size());
  int kind = kindOf(p);
  ExprLayout l = NDExprLayout(kind);
  TreePoolHandle node = TR_NULL_HANDLE;
  switch (l.cls) {
    case ELC_CONSTANT: {
      ConstNode c;
      const std::vector<uint8_t> *data = records.take();
      if (!ConstNode::decode(p, room, c) || !data) break;
      // The shorter of the two lengths is used, so the constant does not claim more bytes than its
      // record holds. A negative length turns into a huge unsigned number, and the record's size
      // wins.
      int16_t length = int16_t(data->size() < size_t(c.length) ? data->size() : size_t(c.length));
      return NDNewConstant(kind, c.type, data->data(), length, c.decimals);
    }
    case ELC_FIELD_REF: {
      if (room < kFieldRecord) break;
      int position = positionOf(int16_t(BYTGet16LE(p + FieldRefNode::kSlot)), base);
      if (position < 0) return TR_NULL_HANDLE;
      DictObject *field = objectOf(int32_t(BYTGet32LE(p + FieldRefNode::kObjectId)));
      return field ? CMPFieldRefNode(field, base.context, position) : TR_NULL_HANDLE;
    }
    case ELC_SET_SLOT: {
      if (room < kOperandRecord) break;
      int position = positionOf(int16_t(BYTGet16LE(p + SetSlotNode::kSlot)), base);
      if (position < 0) return TR_NULL_HANDLE;
      SetSlotNode s;
      // The reverse of the storing step: position 3 in context 2 gives slot 43 again, whatever
      // context the expression was compiled in.
      s.slot = int16_t(base.context * GS_SLOTS_PER_CONTEXT + position);
      return NDNew(s);
    }
    case ELC_VARIABLE:
    case ELC_VAR_BY_NODE: {
      if (room < kVariableRecord) break;
      DictObject *variable = objectOf(int32_t(BYTGet32LE(p + VarRefNode::kObjectId)));
      if (!variable) return TR_NULL_HANDLE;
      TreePoolHandle v = CMPVariableNode(variable, kind);
      if (v == TR_NULL_HANDLE || l.cls == ELC_VARIABLE) return v;
      // With 511 here no target record was written, so taking one would use up the record of the
      // next node.
      if (BYTGet16LE(p + VarRefNode::kTarget) == TR_NULL_HANDLE) return v;
      TreePoolHandle target = GSLoadStoredNode(records, base, depth + 1);
      return target == TR_NULL_HANDLE ? TR_NULL_HANDLE : CMPIndirectVariable(v, target);
    }
    default: {
      // The record may be padded beyond the node, so the size comes from the layout, or from the
      // argument count for n-ary nodes, and not from the record's length.
      int size = l.counted ? NDExprNodeSize(p, room) : l.size;
      if (size <= 0 || size > room) break;
      TreePool *pool = TRCurrentPool();
      node = TRAlloc(1, size, &pool->front1);
      uint8_t *q = node == TR_NULL_HANDLE ? nullptr : NDPeek(node, size);
      if (!q) return TR_NULL_HANDLE;
      // The copied operand words are still 0 or 511. The loop below replaces each 0 by the handle
      // of the operand it loads and leaves each 511 as it is.
      std::memcpy(q, p, size_t(size));
      if (l.resultSlot >= 0) BYTPut16LE(q + l.resultSlot, TR_NULL_HANDLE);
      int offsets[kMaxChildren];
      int n = operandOffsets(p, room, offsets);
      if (n < 0) break;
      for (int i = 0; i < n; ++i) {
        if (BYTGet16LE(p + offsets[i]) == TR_NULL_HANDLE) continue;
        TreePoolHandle child = GSLoadStoredNode(records, base, depth + 1);
        if (child == TR_NULL_HANDLE) return TR_NULL_HANDLE;
        // The pool may not move, but a child's allocation may fill the page:
        // the node is read again through its handle.
        if (uint8_t *again = NDPeek(node, size)) BYTPut16LE(again + offsets[i], child);
      }
      return node;
    }
  }
  // The breaks above end here: a record too short for its kind, a constant without its value, or a
  // size or argument count that does not fit.
  raise(EC_NODE_OUTSIDE_PAGE);
  return TR_NULL_HANDLE;
}

}  // namespace

int16_t FCStoreExpression(DescriptorSlot *slot, TreePoolHandle expression) {
  if (expression == TR_NULL_HANDLE) return 0;
  return storeNode(slot, expression, 0);
}

TreePoolHandle GSLoadStoredExpression(int mode, DictObject *object, const StoredBase &base, int16_t *code) {
  int16_t dummy = 0;
  if (!code) code = &dummy;
  *code = 0;
  StoredRecords records;
  if (int16_t rc = readRecords(object, &records)) {
    *code = raise(reported(rc));
    return TR_NULL_HANDLE;
  }
  // Only a derived field must have an expression. In the other modes the result is 511 with *code
  // at 0, which tells the caller that nothing is stored, as opposed to a failure.
  if (records.records.empty()) {
    if (mode == GS_LOAD_FIELD) {
      ERRPushText(kArgName, object->name);
      *code = raise(GS_ERR_NO_STORED_EXPRESSION);
    }
    return TR_NULL_HANDLE;
  }
  // Cleared so that a code left by an earlier store or load is not taken for this one's.
  lastCode = 0;
  TreePoolHandle h = GSLoadStoredNode(records, base, 0);
  // Some failures return 511 without passing through raise, such as a failed node allocation. They
  // get a substitute code, since 511 with 0 would read as no expression stored.
  if (h == TR_NULL_HANDLE) *code = lastCode ? lastCode : int16_t(EC_NODE_OUTSIDE_PAGE);
  return h;
}
