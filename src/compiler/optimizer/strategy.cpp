// The retrieval step of each item in the order chosen (OPTStrategy): its
// code, its predicate and index choice, the set header's arrays of its
// slots and the trace line; the role resolution and the relationship
// marking of the set builder.
#include <cstdio>
#include <strings.h>

#include <cstring>
#include <string>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/optimizer/optimizer_state.h"
#include "runtime/os/paths.h"
#include "runtime/io/text_channel.h"

namespace {

constexpr int kWordBytes = 2;
constexpr int kNameWidth = 19;
constexpr int16_t kRoomOverLong = 3;     // added to a document's long lengths
constexpr int16_t kDocumentRoom = 259;   // a document line and its length word
constexpr int16_t kLongRecord = 256;
constexpr int16_t kErrLongPath = 7897;

bool trace = false;

bool hasStep(const DictObject *o) { return o && o->kind != DD_KIND_RELATIONSHIP; }

void traceText(const std::string &text) {
  const CompilerHooks &h = CMPHooks();
  TextChannel *channel = h.outputChannel ? h.outputChannel() : nullptr;
  if (channel) CHNWriteLine(channel, text.c_str());
}

std::string padded(const char *name) {
  char text[kNameWidth + 1];
  std::snprintf(text, sizeof text, "%-19.19s", name);
  return text;
}

void traceHeading(double cost) {
  char heading[160];
  std::snprintf(heading, sizeof heading,
                "\n*** VAK Optimizer Strategy (Order of Retrieval). Cost Estimate = %lf:\n%-19.19s%s\n", cost, "ITEM",
                "STRATEGY");
  traceText(heading);
}

// A copy of a stored-record list in the statement region: i16 count, then
// the count i32 values.
TreePoolHandle copyRecordIds(const std::vector<int32_t> &ids) {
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
  if (uint8_t *p = NDPeek(array, (position + 1) * kWordBytes)) BYTPut16LE(p + position * kWordBytes, uint16_t(value));
}
void putByte(TreePoolHandle array, int position, uint8_t value) {
  if (uint8_t *p = NDPeek(array, position + 1)) p[position] = value;
}

// The path of a Document as its descriptor keeps it: expanded with the
// Document's directory number, as a program's path is; the console and a
// command stay as they are. 7897 (raised) for one over 256 characters.
int16_t documentPath(const std::string &text, int16_t directory, const char *name, std::string *out) {
  *out = text;
  if (text.size() <= size_t(DocPathRecord::kPathMax) && strcasecmp(text.c_str(), "$console") != 0 &&
      (text.empty() || text[0] != '|')) {
    char expanded[2 * DocPathRecord::kPathMax + 64];
    *out = ARExpandPath(text.c_str(), directory, expanded, sizeof expanded);
  }
  if (out->size() <= size_t(DocPathRecord::kPathMax)) return 0;
  ERRPushText(2, name);
  ERRRaise(kErrLongPath);
  return kErrLongPath;
}

// The header arrays of one slot from its object's structure record.
// *weighed gets the slot's share of a stored set's layout signature: its
// file number plus its record length (0 for a document's).
int16_t fillSlot(const SetSpecHeader &h, int position, DictObject *object, SetSpecHeader *changed,
                 TreePoolHandle setEval, int32_t *weighed) {
  SlotLayout l;
  int16_t rc = GSReadSlotLayout(object, &l);
  if (rc) {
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
      file = l.membersCompiled ? SetSpecHeader::kDocumentCompiled : SetSpecHeader::kDocumentNotCompiled;
      bool longRecord = l.recordLength > kLongRecord;
      length1 = !l.membersCompiled ? 0 : longRecord ? int16_t(l.recordLength + kRoomOverLong) : kDocumentRoom;
      length2 = !l.membersCompiled ? 0 : longRecord ? int16_t(l.offsetCounter + kRoomOverLong) : kDocumentRoom;
      changed->documentFlag = 1;
      // The document's descriptor goes into the set evaluation's chain.
      DocPathRecord path;
      path.item = int16_t(position);
      path.directory = int16_t(uint32_t(object->id) >> 16);
      if (int16_t rc = documentPath(l.path, path.directory, object->name, &path.path)) return rc;
      path.next = NDWord(setEval, SetEvalNode::kDocPaths);
      TreePoolHandle ph = NDNew(path);
      if (ph == TR_NULL_HANDLE) return 5002;
      if (uint8_t *p = NDPeek(setEval, SetEvalNode::kSize)) BYTPut16LE(p + SetEvalNode::kDocPaths, ph);
      break;
    }
    default:
      break;
  }
  *weighed = int32_t(file) + (file == SetSpecHeader::kDocumentNotCompiled ? 0 : int32_t(length1));
  putWord(h.access, position, access);
  putByte(h.ownerUsers, position, l.ownerUser);
  putByte(h.ownerGroups, position, l.ownerGroup);
  putWord(h.fileNumbers, position, file);
  putWord(h.directories, position, int16_t(uint32_t(object->id) >> 16));
  putWord(h.recordLengths, position, length1);
  putWord(h.recordRooms, position, length2);
  TreePoolHandle stored = l.storedRecords.empty() ? TR_NULL_HANDLE : copyRecordIds(l.storedRecords);
  putWord(h.fieldLists, position, int16_t(stored));
  return 0;
}

// Appends the step to the context's chain.
void chainStep(SetSpecContext *context, TreePoolHandle step) {
  if (context->lastStep == TR_NULL_HANDLE) {
    context->firstStep = step;
  } else if (uint8_t *p = NDPeek(context->lastStep, RetrievalStep::kSize)) {
    BYTPut16LE(p + RetrievalStep::kNext, step);
  }
  context->lastStep = step;
}

// The index choice of an entity-set-like item: the key-range record over
// the chosen index predicate, taken out of the predicate it came from and
// turned with the item's field on the left; 511 when none is chosen.
TreePoolHandle chooseIndex(OptItem *item, OptLink *link, int16_t fileNumber, std::string *field) {
  TreePoolHandle chosen = TR_NULL_HANDLE;
  TreePoolHandle *from = nullptr;
  if (item->indexPredicate != TR_NULL_HANDLE && (!link || link->selectivity > item->selectivity)) {
    chosen = item->indexPredicate;
    from = &item->own;
  } else if (link && link->indexPredicate != TR_NULL_HANDLE) {
    chosen = link->indexPredicate;
    from = &link->predicate;
  }
  if (chosen == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  int slot = -1;
  for (int16_t s : item->slots)
    if (CMPRefersToSlot(chosen, s)) slot = s;
  if (slot < 0) return TR_NULL_HANDLE;
  *from = CMPRemoveConjunct(*from, chosen);
  CMPMirrorComparison(chosen, slot);
  // The field reference now on the left (the tested operand of a range,
  // the left operand of a subquery).
  TreePoolHandle ref = TreePoolHandle(NDWord(chosen, 2));
  TreePoolHandle index = GSIndexRecord(fileNumber, int16_t(slot), ref, 0, TR_NULL_HANDLE);
  KeyRangeRecord range;
  range.indexUpdate = index;
  range.keyNode = chosen;
  TreePoolHandle h = NDNew(range);
  FieldRefNode f;
  int16_t code = 0;
  DictObject *object = NDLoad(ref, f) == 0 ? DIRFindById(nullptr, f.objectId, &code) : nullptr;
  *field = object ? object->name : "";
  return h;
}

bool indexChoiceAllowed(DictObject *object) {
  int16_t mode = CMPSwitches().serverModeCompile;
  return (mode != 2 && mode != 3) || GSObjectServer(object) == 1;
}

}  // namespace

bool &OPTTrace() { return trace; }

DictObject *OPTResolveRole(DictObject *object, int16_t *code) {
  if (!object || object->kind != DD_KIND_ROLE) return object;
  return DIRFindById(object, object->owner, code);
}

int16_t OPTStrategy(TreePoolHandle item, TreePoolHandle link, TreePoolHandle setEval, SetSpecContext *contexts,
                    int contextIndex) {
  SetSpecContext *context = &contexts[contextIndex];
  SetItemRecord r;
  SetEvalNode eval;
  SetSpecHeader header;
  if (!GSGetItem(item, r) || NDLoad(setEval, eval) != 0 || NDLoad(eval.header, header) != 0) return 5013;
  DictObject *object = r.resolved;
  if (!hasStep(object)) return 0;
  OptimizerState &state = OPTState();
  OptItem *planned = OPTFindItem(item);
  OptLink *via = OPTFindLink(link);
  if (trace && state.emitted == 0) traceHeading(state.bestCost);
  ++state.emitted;
  int firstSlot = contextIndex * GS_SLOTS_PER_CONTEXT + r.firstEntry;
  RetrievalStep step;
  step.firstSlot = int16_t(firstSlot);
  step.setEval = setEval;
  step.predicate = TR_NULL_HANDLE;
  SetSpecHeader changed = header;
  int32_t signature = 0;
  for (int i = 0; i < r.entryCount; ++i) {
    SetTableEntry e;
    if (!GSGetEntry(context, r.firstEntry + i, e) || !e.resolved) continue;
    int32_t weighed = 0;
    int16_t rc = fillSlot(header, r.firstEntry + i, e.resolved, &changed, setEval, &weighed);
    if (rc) return rc;
    signature += (i + 1) * weighed;
  }
  std::string strategy;
  if (object->kind == DD_KIND_SET) {
    step.code = XS_SET_SCAN_STEP;
    step.slotCount = r.entryCount;
    step.name = object->name;
    step.signature = uint32_t(signature);
    strategy = "Scan set.\n";
  } else if (object->kind == DD_KIND_DOCUMENT) {
    step.code = XS_DOCUMENT_STEP;
    strategy = "Scan document.\n";
  } else {
    step.code = XS_SCAN_STEP;
    if (object->kind == DD_KIND_FORM || object->kind == DD_KIND_MENU || object->kind == DD_KIND_INCORE_ENTITY)
      step.objectId = object->id;
    std::string field;
    if (planned && indexChoiceAllowed(object)) {
      int16_t file = 0;
      NDArrayWord(header.fileNumbers, r.firstEntry, &file);
      step.keyRange = chooseIndex(planned, via, file, &field);
    }
    strategy = step.keyRange != TR_NULL_HANDLE ? "Index on " + field + ".\n"
                                               : "Scan entity set, data relationship or form.\n";
  }
  if (planned) step.predicate = CMPAndConditions(planned->own, via ? via->predicate : TR_NULL_HANDLE);
  if (trace) traceText(padded(object->name) + strategy);
  if (changed.documentFlag != header.documentFlag)
    if (uint8_t *p = NDPeek(eval.header, SetSpecHeader::kSize)) BYTPut16LE(p + SetSpecHeader::kDocumentFlag, 1);
  TreePoolHandle h = NDNew(step);
  if (h == TR_NULL_HANDLE) return 5002;
  // A step on a server gets its server statement, which may take over part
  // of the step's predicate.
  if (step.code != XS_DOCUMENT_STEP && CMPHooks().sqlPlanServerItem) {
    int16_t rc = 0;
    TreePoolHandle server = CMPHooks().sqlPlanServerItem(h, setEval, &rc, contextIndex);
    if (rc) {
      ERRRaise(rc);
      return rc;
    }
    if (uint8_t *p = NDPeek(h, RetrievalStep::kServerItem + 2)) BYTPut16LE(p + RetrievalStep::kServerItem, server);
  }
  chainStep(context, h);
  return 0;
}
