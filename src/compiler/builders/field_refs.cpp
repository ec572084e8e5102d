// Field references (see field_refs.h).
#include "compiler/builders/field_refs.h"

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/stored_expressions.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/values.h"

namespace {

// Builds the node by which an expression refers to a field. CMPFieldRefNode reads the descriptor,
// allocates a blank node and lets CMPFillFieldNode fill it; that in turn gets the server part from
// CMPFieldServerInfo unless the owner is a document. A derived field then has its defining
// expression loaded and linked in, with derivedDepth limiting the nesting, and the finished node
// may be registered with the SQL hook. Failures come back as a null handle or a non-zero code.
constexpr uint8_t kNoIndex = 1;
constexpr uint8_t kUniqueIndex = 3, kPrimaryKey = 4;
constexpr uint8_t kNullsAllowed = 1;
constexpr uint8_t kStoredList = 2;
// Derived fields defined through other derived fields, nested at most so
// deep (a definition that reaches itself ends there).
constexpr int kMaxDerivedDepth = 16;
// Shared by all nested calls, so each increment needs its decrement on every way out; a missed one
// would shorten the nesting allowed from then on.
int derivedDepth = 0;

TreePoolHandle raise(int16_t code) {
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

// Which of the two switches counts depends on whether code is being compiled or interpreted; modes
// 2 and 3 qualify.
bool serverSetMode() {
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  return mode == 2 || mode == 3;
}

}  // namespace

uint8_t CMPFieldTypeToValueType(int fieldType) { return uint8_t(VALFieldTypeToValueType(fieldType)); }

int16_t CMPFieldServerInfo(DictObject *field, const uint8_t *d, int16_t *column, uint8_t *attr1, uint8_t *attr2,
                           int16_t *access) {
  // A definition compile takes the low 16 bits of the field id as the column, so id 0x12345 gives
  // 0x2345. Otherwise the descriptor's byte is read as signed: 0xFF gives -1.
  bool definition = CMPFlags().definitionCompile;
  *column = definition ? int16_t(field->id & 0xFFFF) : int16_t(int8_t(d[DD_FIELD_SERVER_CODE]));
  *attr1 = d[DD_FIELD_SERVER_ATTR];
  *attr2 = d[DD_FIELD_SERVER_ATTR + 1];
  // Returns before the owner is looked up, so *access stays as the caller had it.
  if (definition) return 0;
  int16_t code = 0;
  DictObject *owner = DIRFindById(field, field->owner, &code);
  if (!owner) {
    ERRRaise(code);
    return code;
  }
  DescriptorSlot *s = DIRReadDescriptor(owner, 0, &code);
  // A relationship file has its structure record in the linked descriptor, so the access word is
  // taken from there.
  if (s && owner->kind == DD_KIND_RELATIONSHIP_FILE) s = DIRReadLinkedDescriptor(s, 0, &code);
  if (!s) {
    ERRRaise(code);
    return code;
  }
  *access = int16_t(BYTGet16LE(s->record + SR_ACCESS));
  return 0;
}

int16_t CMPFillFieldNode(TreePoolHandle node, DictObject *field, const uint8_t *d, int context, int position) {
  int16_t code = 0;
  DictObject *owner = DIRFindById(field, field->owner, &code);
  // A missing owner counts as not a document here; outside a definition compile,
  // CMPFieldServerInfo repeats the lookup and raises the error.
  bool document = owner && owner->kind == DD_KIND_DOCUMENT;
  FieldRefNode f;
  f.kind = document ? EK_DOC_FIELD : EK_FIELD;
  f.type = CMPFieldTypeToValueType(d[DD_OBJ_TYPE]);
  f.length = int16_t(BYTGet16LE(d + DD_OBJ_LENGTH));
  f.decimals = int16_t(BYTGet16LE(d + DD_OBJ_DECIMALS));
  f.recordOffset = int16_t(BYTGet16LE(d + DD_FIELD_RECORD_OFFSET));
  // Context and position share one number: with 20 slots per context, context 2 and position 3
  // give 43.
  f.slot = int16_t(context * GS_SLOTS_PER_CONTEXT + position);
  uint8_t indexKind = d[DD_FIELD_INDEX_KIND];
  if (indexKind > kNoIndex) {
    f.keyMode = indexKind == kUniqueIndex || indexKind == kPrimaryKey ? FieldRefNode::kKeyUnique
                                                                     : FieldRefNode::kKeyOther;
    f.indexNumber = int16_t(BYTGet16LE(d + DD_FIELD_INDEX_NUMBER));
  } else {
    // Without an index, keyMode reflects the null setting instead: kKeyOther if nulls are allowed,
    // kKeyUnique if not. The index number -1 tells this case apart.
    f.keyMode = d[DD_FIELD_NULL_MODE] == kNullsAllowed ? FieldRefNode::kKeyOther : FieldRefNode::kKeyUnique;
    f.indexNumber = -1;
  }
  f.expression = TR_NULL_HANDLE;
  f.objectId = field->id;
  if (document) {
    f.serverColumn = CMP_DOCUMENT_COLUMN;
  } else {
    int16_t rc = CMPFieldServerInfo(field, d, &f.serverColumn, &f.serverAttr1, &f.serverAttr2, &f.accessWord);
    // Leaves before NDStore, so the node keeps its blank contents on failure.
    if (rc) return rc;
  }
  return NDStore(node, f);
}

TreePoolHandle CMPFieldRefNode(DictObject *field, int context, int position) {
  if (!field) return TR_NULL_HANDLE;
  if (field->kind == DD_KIND_VARIABLE) {
    SetSlotNode slot;
    slot.slot = int16_t(context * GS_SLOTS_PER_CONTEXT + position);
    TreePoolHandle target = NDNew(slot);
    if (target == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    return CMPIndirectVariable(CMPVariableNode(field, EK_VAR_BY_NODE), target);
  }
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(field, 0, &code);
  if (!s) return raise(code ? code : int16_t(3013));
  uint8_t d[FD_SIZE];
  // Copied so that d does not depend on the slot while the owner's descriptor is read; d is needed
  // again afterwards for the derived-field test.
  for (int i = 0; i < FD_SIZE; ++i) d[i] = s->record[i];
  FieldRefNode blank;
  TreePoolHandle h = NDNew(blank);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (CMPFillFieldNode(h, field, d, context, position) != 0) return TR_NULL_HANDLE;
  // A derived field carries its defining expression, loaded for the same
  // set (its list of stored records is a stored list, mode 2).
  if (d[int(FD_RECORD_LIST) + int(IDL_MODE)] == kStoredList) {
    // Sixteen nested loads pass and the seventeenth is refused. The counter is taken back before
    // raising, as the decrement after the load is not reached.
    if (++derivedDepth > kMaxDerivedDepth) {
      --derivedDepth;
      return raise(FC_ERR_NOT_STORABLE);
    }
    int16_t code = 0;
    StoredBase base;
    base.context = context;
    base.position = position;
    TreePoolHandle expression = GSLoadStoredExpression(GS_LOAD_FIELD, field, base, &code);
    --derivedDepth;
    if (expression == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    // The node is looked up afresh by its handle after the load instead of through a pointer kept
    // across it.
    if (uint8_t *p = NDPeek(h, FieldRefNode::kSize)) BYTPut16LE(p + FieldRefNode::kExpression, expression);
  }
  // Registration needs server sets switched off, server mode 2 or 3 and an installed hook. It
  // comes last, so the hook sees the node with its expression already linked.
  if (!CMPSwitches().serverSets && serverSetMode() && CMPHooks().sqlRegisterField) {
    int16_t rc = CMPHooks().sqlRegisterField(h);
    if (rc) return raise(rc);
  }
  return h;
}
