// Index update records, the target flags of assignment targets and the
// copy of a target's stored-record list (see dml_builders.h and the record
// layout in nodes/dml_nodes.h).
#include <vector>

#include "compiler/builders/dml_builders.h"
#include "compiler/builders/field_lists.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

constexpr int kArgName = 2;
// The test in GSDeleteIndexUpdates is "at or below this value", so index kinds 0 and 1 both mean
// that the field gets no update record.
constexpr uint8_t kNoIndex = 1;
// These are the two null modes for which targetFlags returns flags; every other mode gives 0.
constexpr uint8_t kNoNulls = 2, kSequence = 5;

// The flags word of a target field: bit 0 for a field that must not be
// null, and for a SEQUENCE field its owner's data file number from bit 1.
int32_t targetFlags(DictObject *field) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(field, 0, &code);
  // An unreadable descriptor gives 0, the same as a field without flags, and raises no error here.
  if (!s) return 0;
  uint8_t nullMode = s->record[FD_NULL_MODE];
  if (nullMode != kNoNulls && nullMode != kSequence) return 0;
  // A SEQUENCE field gets the not-null bit as well. With bit 0 for that and the file number from
  // bit 1, file 3 gives 1 | 3 << 1 = 7.
  int32_t flags = FieldRefNode::kFlagNotNull;
  if (nullMode == kSequence) {
    DictObject *owner = DIRFindById(field, field->owner, &code);
    SlotLayout layout;
    // If the owner or its slot layout can't be read, the word keeps only the not-null bit.
    if (owner && GSReadSlotLayout(owner, &layout) == 0)
      flags |= int32_t(uint16_t(layout.fileNumber)) << FieldRefNode::kFlagSequenceShift;
  }
  return flags;
}

}  // namespace

// Finds the field an assignment writes to, for both assignment kinds. The null handle means that
// the node is no assignment or that its target is something other than a field, such as a
// variable; callers skip those.
TreePoolHandle GSAssignmentTarget(TreePoolHandle assignment) {
  int16_t kind = NDWord(assignment, 0);
  if (kind != EK_ASSIGN && kind != EK_TARGET_VALUE) return TR_NULL_HANDLE;
  // Both accepted kinds hold the target right behind the kind word, so one read serves both.
  TreePoolHandle target = TreePoolHandle(NDWord(assignment, 2));
  int16_t targetKind = target == TR_NULL_HANDLE ? int16_t(-1) : NDWord(target, 0);
  return targetKind == EK_FIELD || targetKind == EK_DOC_FIELD ? target : TR_NULL_HANDLE;
}

// Builds one unlinked record from a field reference. A negative index number or a reference that
// can't be loaded gives the null handle and raises nothing here. The reference must still hold its
// object id: GSMarkTargets puts flags in that word, and a record built afterwards would take its
// directory from them.
TreePoolHandle GSIndexRecord(int16_t fileNumber, int16_t position, TreePoolHandle fieldRef, int16_t flag,
                             TreePoolHandle source) {
  FieldRefNode f;
  if (NDLoad(fieldRef, f) != 0 || f.indexNumber < 0) return TR_NULL_HANDLE;
  IndexUpdateRecord r;
  r.fileNumber = fileNumber;
  r.indexNumber = f.indexNumber;
  r.keyMode = f.keyMode;
  r.position = position;
  r.field = fieldRef;
  // Without a separate source the record names the field reference twice.
  r.second = source == TR_NULL_HANDLE ? fieldRef : source;
  // The directory is the upper half of the object id, so 0x00030012 gives 3. The unsigned cast
  // keeps the shift from copying the sign bit.
  r.directory = int16_t(uint32_t(f.objectId) >> 16);
  r.derived = flag;
  return NDNew(r);
}

// Appends a record to the list that runs from firstUpdate to lastUpdate in the shared GSDml state.
// When no record was built, the list stays as it was.
TreePoolHandle GSIndexUpdate(int16_t fileNumber, int16_t position, TreePoolHandle fieldRef, int16_t flag,
                             TreePoolHandle source) {
  TreePoolHandle h = GSIndexRecord(fileNumber, position, fieldRef, flag, source);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  DmlBuildState &s = GSDml();
  // An empty list is recognised by its tail alone, so both ends have to be cleared together; a
  // stale tail would leave firstUpdate unset.
  if (s.lastUpdate == TR_NULL_HANDLE) {
    s.firstUpdate = h;
  } else if (uint8_t *p = NDPeek(s.lastUpdate, IndexUpdateRecord::kSize)) {
    BYTPut16LE(p + IndexUpdateRecord::kNext, h);
  }
  s.lastUpdate = h;
  return h;
}

// Queues an update for each indexed field of the set. It stops at the first error, and records
// queued before that stay in the list.
int16_t GSDeleteIndexUpdates(DictObject *set, int16_t fileNumber, int context) {
  std::vector<DictObject *> fields;
  if (int16_t rc = GSFieldsOf(set, &fields)) return ERRRaise(rc), rc;
  for (DictObject *field : fields) {
    if (field->kind != DD_KIND_FIELD) continue;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(field, 0, &code);
    if (!s) return ERRRaise(code), code;
    if (s->record[FD_INDEX_KIND] <= kNoIndex) continue;
    int16_t derived = s->record[FD_VIRTUAL] ? 1 : 0;
    TreePoolHandle ref = CMPFieldRefNode(field, context, 0);
    if (ref == TR_NULL_HANDLE) {
      // The field name is pushed before the raise so that it is there as the message's argument.
      ERRPushText(kArgName, field->name);
      ERRRaise(EC_FIELD_REFERENCE);
      return EC_FIELD_REFERENCE;
    }
    GSIndexUpdate(fileNumber, 0, ref, derived, TR_NULL_HANDLE);
  }
  return 0;
}

// Rewrites the target nodes in place, and items without a field target pass unchanged. It is meant
// for one pass per list: a second one would look up the flags of the first as if they were object
// ids.
void GSMarkTargets(TreePoolHandle list, bool withDefaults) {
  NaryNode n;
  if (NDLoad(list, n) != 0) return;
  for (TreePoolHandle assignment : n.args) {
    int16_t kind = NDWord(assignment, 0);
    TreePoolHandle target = GSAssignmentTarget(assignment);
    FieldRefNode f;
    if (target == TR_NULL_HANDLE || NDLoad(target, f) != 0) continue;
    int16_t code = 0;
    DictObject *field = DIRFindById(nullptr, f.objectId, &code);
    if (!field) continue;
    // The id has served its purpose once the field is found, so its word is reused for the flags.
    f.objectId = targetFlags(field);
    NDStore(target, f);
    if (!withDefaults) continue;
    // {169, target, value} and {76, target, value, result}: the stored
    // default goes to the third word of 169 and the fourth of 76.
    int offset = kind == EK_TARGET_VALUE ? UnaryNode::kResult : BinaryNode::kResult;
    // The peek asks for offset + 2 bytes, so the word is written only if the node reaches that
    // far. f is a local copy, and its expression is unaffected by the flags stored above.
    if (uint8_t *p = NDPeek(assignment, offset + 2)) BYTPut16LE(p + offset, f.expression);
  }
}

// Copies the first count ids into a block of a count word followed by 4 bytes per id. Further ids
// in the stored list are ignored, and a count of 0 gives a block with just the zero word.
TreePoolHandle GSCopyRecordIds(DescriptorSlot *structure, int count) {
  // The walk runs on a local copy of the list header, not on the bytes in the descriptor record.
  uint8_t list[IDL_HEADER_SIZE];
  for (int i = 0; i < IDL_HEADER_SIZE; ++i) list[i] = structure->record[SR_RECORD_LIST + i];
  std::vector<int32_t> ids;
  if (count > 0 && DDListOpen(structure, list) == 0) {
    int16_t code = 0;
    for (uint8_t *p = DDListNext(list, &code); p && int(ids.size()) < count; p = DDListNext(list, &code))
      ids.push_back(DDListValue(p));
    DDListClose(list);
  }
  // A list that can't be opened also ends here, as it has delivered no ids. The ids are gathered
  // before the pool allocation, so a short list takes no pool space.
  if (int(ids.size()) < count) {
    ERRRaise(GS_ERR_RECORD_LIST_SHORT);
    return TR_NULL_HANDLE;
  }
  // Three ids need 2 + 4 * 3 = 14 bytes and lie at offsets 2, 6 and 10.
  int size = 2 + 4 * count;
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, size, &pool->front1);
  uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, size);
  if (!p) return TR_NULL_HANDLE;
  BYTPut16LE(p, uint16_t(count));
  for (int i = 0; i < count; ++i) BYTPut32LE(p + 2 + 4 * i, uint32_t(ids[size_t(i)]));
  return h;
}
