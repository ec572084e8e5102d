// STAND-IN for the query optimizer (see optimizer.h).
#include <cstring>

#include "builders/set_contexts.h"
#include "builders/set_descriptors.h"
#include "bytes.h"
#include "dict_objects.h"
#include "errors.h"
#include "nodes/node_access.h"
#include "nodes/set_nodes.h"
#include "optimizer.h"

namespace {

// Puts a set description's items in retrieval order and emits a retrieval step for each.
// OPTChooseOrder takes the items in list order, a prescribed one first, and leaves out
// relationships. OPTStrategy then handles one ordered item per call: it fills the set header's
// arrays for the item's slots and appends a step to the context's chain, so the order of calls is
// the order of the steps.
constexpr int16_t kErrNoOrder = 7003;
constexpr int kWordBytes = 2;
constexpr int16_t kRoomOverLong = 3;     // added to a document's long lengths
constexpr int16_t kDocumentRoom = 259;   // a document line and its length word
constexpr int16_t kLongRecord = 256;

// Relationships and unresolved items get no step, so both the ordering and OPTStrategy pass over
// them.
bool hasStep(const DictObject *o) { return o && o->kind != DD_KIND_RELATIONSHIP; }

// A copy of a stored-record list in the statement region: i16 count, then
// the count i32 values.
TreePoolHandle copyRecordIds(const std::vector<int32_t> &ids) {
  // Three ids take 2 + 4 * 3 = 14 bytes.
  int size = 2 + 4 * int(ids.size());
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, size, &pool->front1);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, size);
  if (!p) return TR_NULL_HANDLE;
  BYTPut16LE(p, uint16_t(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) BYTPut32LE(p + 2 + 4 * i, uint32_t(ids[i]));
  return h;
}

void putWord(TreePoolHandle array, int position, int16_t value) {
  // The room asked for ends just after the word: position 3 needs 8 bytes and writes at offset 6.
  // When the node cannot give that room, nothing is written.
  if (uint8_t *p = NDPeek(array, (position + 1) * kWordBytes)) BYTPut16LE(p + position * kWordBytes, uint16_t(value));
}
void putByte(TreePoolHandle array, int position, uint8_t value) {
  if (uint8_t *p = NDPeek(array, position + 1)) p[position] = value;
}

// The header arrays of one slot from its object's structure record.
int16_t fillSlot(const SetSpecHeader &h, int position, DictObject *object, SetSpecHeader *changed,
                 TreePoolHandle setEval, int slot) {
  SlotLayout l;
  int16_t rc = GSReadSlotLayout(object, &l);
  if (rc) {
    // The object's name is pushed before the raise so that it is there for the error.
    ERRPushText(2, object->name);
    ERRRaise(rc);
    return rc;
  }
  int16_t access = l.access, length1 = l.recordLength, length2 = l.offsetCounter, file = l.fileNumber;
  switch (object->kind) {
    case DD_KIND_FORM:
    case DD_KIND_MENU:
    case DD_KIND_INCORE_ENTITY:
      access = SetSpecHeader::kAccessAll;
      break;
    case DD_KIND_DOCUMENT: {
      access = SetSpecHeader::kAccessAll;
      // For a document the file number slot holds a compiled or not compiled mark instead of a
      // file number.
      file = l.membersCompiled ? SetSpecHeader::kDocumentCompiled : SetSpecHeader::kDocumentNotCompiled;
      bool longRecord = l.recordLength > kLongRecord;
      // Up to 256 the fixed room of 259 is used, above it the length plus 3, so the two meet
      // without a gap: 256 gives 259 and 257 gives 260. A document whose members are not compiled
      // gets 0.
      length1 = !l.membersCompiled ? 0 : longRecord ? int16_t(l.recordLength + kRoomOverLong) : kDocumentRoom;
      // The choice again hangs on the record length, not on the offset counter.
      length2 = !l.membersCompiled ? 0 : longRecord ? int16_t(l.offsetCounter + kRoomOverLong) : kDocumentRoom;
      changed->documentFlag = 1;
      // The document's path record goes into the set evaluation's chain.
      DocPathRecord path;
      path.slot = int16_t(slot);
      path.path = l.path;
      // The new path goes in at the head of the list: it links to the old head, then the node
      // itself is updated, so the next document slot finds this one.
      path.next = NDWord(setEval, SetEvalNode::kDocPaths);
      TreePoolHandle ph = NDNew(path);
      if (ph == TR_NULL_HANDLE) return 5002;
      if (uint8_t *p = NDPeek(setEval, SetEvalNode::kSize)) BYTPut16LE(p + SetEvalNode::kDocPaths, ph);
      break;
    }
    default:
      break;
  }
  putWord(h.access, position, access);
  putByte(h.ownerUsers, position, l.ownerUser);
  putByte(h.ownerGroups, position, l.ownerGroup);
  putWord(h.fileNumbers, position, file);
  // The directory number is the high half of the object id: 0x00030012 gives 3.
  putWord(h.directories, position, int16_t(uint32_t(object->id) >> 16));
  putWord(h.recordLengths, position, length1);
  putWord(h.recordRooms, position, length2);
  TreePoolHandle stored = l.storedRecords.empty() ? TR_NULL_HANDLE : copyRecordIds(l.storedRecords);
  putWord(h.fieldLists, position, int16_t(stored));
  return 0;
}

// Appends the step to the context's chain.
void chainStep(SetSpecContext *context, TreePoolHandle step) {
  // A last step of 511 means the chain is empty, so this step also becomes its first.
  if (context->lastStep == TR_NULL_HANDLE) {
    context->firstStep = step;
  } else if (uint8_t *p = NDPeek(context->lastStep, RetrievalStep::kSize)) {
    BYTPut16LE(p + RetrievalStep::kNext, step);
  }
  context->lastStep = step;
}

}  // namespace

DictObject *OPTResolveRole(DictObject *object, int16_t *code) {
  if (!object || object->kind != DD_KIND_ROLE) return object;
  // The role's owner is the id of the object it stands for.
  return DIRFindById(object, object->owner, code);
}

TreePoolHandle OPTMarkRelationships(TreePoolHandle firstItem, SetSpecContext *) { return firstItem; }

TreePoolHandle OPTOuterJoinItem() { return TR_NULL_HANDLE; }

int16_t OPTChooseOrder(TreePoolHandle *, TreePoolHandle firstItem, SetSpecContext *, int, int *steps,
                       TreePoolHandle *items, TreePoolHandle *links, TreePoolHandle prescribed) {
  int n = 0;
  if (prescribed != TR_NULL_HANDLE) {
    SetItemRecord r;
    // A prescribed start must be able to have a step of its own; a relationship here ends the
    // ordering with 7011 and no steps.
    if (GSGetItem(prescribed, r) && !hasStep(r.resolved)) {
      ERRRaise(7011);
      items[0] = TR_NULL_HANDLE;
      *steps = 0;
      return 7011;
    }
    items[n] = prescribed;
    links[n++] = TR_NULL_HANDLE;
  }
  for (TreePoolHandle h = firstItem; h != TR_NULL_HANDLE && n < GS_MAX_ITEMS;) {
    SetItemRecord r;
    if (!GSGetItem(h, r)) break;
    // The prescribed item already stands first and must not be entered twice: with list A, B, C
    // and C prescribed the order is C, A, B.
    if (h != prescribed && hasStep(r.resolved)) {
      items[n] = h;
      links[n++] = TR_NULL_HANDLE;
    }
    h = r.next;
  }
  *steps = n;
  // A list of nothing but relationships ends here, since no item could start the retrieval.
  if (n == 0) {
    ERRRaise(kErrNoOrder);
    items[0] = TR_NULL_HANDLE;
    return kErrNoOrder;
  }
  return 0;
}

int16_t OPTStrategy(TreePoolHandle item, TreePoolHandle, TreePoolHandle setEval, SetSpecContext *contexts,
                    int contextIndex) {
  SetSpecContext *context = &contexts[contextIndex];
  SetItemRecord r;
  SetEvalNode eval;
  SetSpecHeader header;
  if (!GSGetItem(item, r) || NDLoad(setEval, eval) != 0 || NDLoad(eval.header, header) != 0) return 5013;
  DictObject *object = r.resolved;
  if (!hasStep(object)) return 0;
  // Slots are numbered across all contexts, each owning a block of GS_SLOTS_PER_CONTEXT, while the
  // entry numbers in r count within one context.
  int firstSlot = contextIndex * GS_SLOTS_PER_CONTEXT + r.firstEntry;
  RetrievalStep step;
  step.firstSlot = int16_t(firstSlot);
  step.setEval = setEval;
  step.predicate = TR_NULL_HANDLE;
  SetSpecHeader changed = header;
  if (object->kind == DD_KIND_SET) {
    step.code = XS_SET_SCAN_STEP;
    step.slotCount = r.entryCount;
    step.name = object->name;
    uint32_t signature = 0;
    // Sums position times file number plus record length. Files 5 and 7 with lengths 100 and 40
    // give (5 + 100) + (14 + 40) = 159; swapped they give 157, so order counts. The sum is
    // unsigned and may wrap.
    for (int i = 0; i < r.entryCount; ++i) {
      SetTableEntry e;
      if (!GSGetEntry(context, r.firstEntry + i, e) || !e.resolved) continue;
      SlotLayout l;
      if (GSReadSlotLayout(e.resolved, &l) == 0)
        signature += uint32_t(i + 1) * uint32_t(int32_t(l.fileNumber)) + uint32_t(int32_t(l.recordLength));
    }
    step.signature = signature;
  } else if (object->kind == DD_KIND_DOCUMENT) {
    step.code = XS_DOCUMENT_STEP;
  } else {
    step.code = XS_SCAN_STEP;
    if (object->kind == DD_KIND_FORM || object->kind == DD_KIND_MENU || object->kind == DD_KIND_INCORE_ENTITY)
      step.objectId = object->id;
  }
  for (int i = 0; i < r.entryCount; ++i) {
    SetTableEntry e;
    if (!GSGetEntry(context, r.firstEntry + i, e) || !e.resolved) continue;
    // The header arrays are indexed by the entry within the context, but a document's path record
    // takes the statement-wide slot, hence both numbers.
    int16_t rc = fillSlot(header, r.firstEntry + i, e.resolved, &changed, setEval, firstSlot + i);
    if (rc) return rc;
  }
  // fillSlot marks a document only in the local copy; the stored header is touched just when that
  // flag has changed.
  if (changed.documentFlag != header.documentFlag)
    if (uint8_t *p = NDPeek(eval.header, SetSpecHeader::kSize)) BYTPut16LE(p + SetSpecHeader::kDocumentFlag, 1);
  TreePoolHandle h = NDNew(step);
  if (h == TR_NULL_HANDLE) return 5002;
  // The step is chained only after its slots are filled, so a failure above leaves the chain as it
  // was, though some header words may already be written.
  chainStep(context, h);
  return 0;
}
