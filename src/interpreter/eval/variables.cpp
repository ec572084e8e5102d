// Variables held in the set table and the assignment node: the first
// evaluation of a reference finds or makes the variable's storage and
// caches it in the node; an assignment converts its value into the target
// and writes the target's state byte.
#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "interpreter/eval/field_assign.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sets/set_table.h"

namespace {

void setNull(ValueDescriptor *r) {
  r->state = VAL_STATE_NULL;
  r->data = nullptr;
}

// Types of a compiled reference and of a stored entry that may share it:
// equal, or the pairs (3, 1), (1, 3), (1, 12) and (12, any odd type).
bool compatible(uint8_t node, uint8_t entry) {
  if (node == entry) return true;
  if ((node == VAL_NUMTEXT && entry == VAL_CHAR) || (node == VAL_CHAR && entry == VAL_NUMTEXT)) return true;
  if (node == VAL_CHAR && entry == 12) return true;
  return node == 12 && (entry & 1) != 0;
}

bool scaleChecked(uint8_t node, uint8_t entry) {
  return !((node == VAL_NUMTEXT && entry == VAL_CHAR) || (node == VAL_CHAR && entry == VAL_NUMTEXT));
}

// The entry of the node: cached, found or made (5128 when a stored one no
// longer matches, which is then made again). Null after raising.
SetEntry *entryOf(uint8_t *p, int16_t capacity) {
  PtrIndex cached = PtrIndex(BYTGet32LE(p + VarRefNode::kWord16));
  if (auto *e = static_cast<SetEntry *>(PTGetKind(cached, PT_KIND_SET_ENTRY))) return e;
  uint8_t type = p[VarRefNode::kType];
  int16_t length = BYTGet16LE(p + VarRefNode::kLength);
  int16_t decimals = BYTGet16LE(p + VarRefNode::kDecimals);
  int32_t id = int32_t(BYTGet32LE(p + VarRefNode::kObjectId));
  int16_t rc = 0;
  SetEntry *e = XSVarFind(id, &rc);
  if (e && (!compatible(type, e->valueType) || e->elementLength != length ||
            (scaleChecked(type, e->valueType) && e->decimals != uint8_t(decimals)))) {
    XSSetRemove(e);
    e = nullptr;
    ERRRaise(EV_ERR_VARIABLE_CHANGED);
  }
  if (!e) e = XSVarStorageNew(id, type, length, decimals, capacity, &rc);
  if (!e) {
    ERRRaise(rc);
    return nullptr;
  }
  if (e->elementCount < capacity && (rc = XSVarStorageGrow(e, capacity)) != 0) {
    ERRRaise(rc);
    return nullptr;
  }
  BYTPut32LE(p + VarRefNode::kWord16, PTRegister(e, PT_SCOPE_STATEMENT, PT_KIND_SET_ENTRY, nullptr));
  return e;
}

// The subscript of a kind-9 reference (from 1); false when it is null.
bool subscriptOf(uint8_t *p, int16_t *subscript, bool *fromSlot) {
  TreePoolHandle target = TreePoolHandle(BYTGet16LE(p + VarRefNode::kTarget));
  const uint8_t *t = NDPeek(target, SetSlotNode::kSize);
  *fromSlot = t && BYTGet16LE(t) == EK_SET_SLOT;
  if (*fromSlot) {
    auto *counter = static_cast<const uint8_t *>(PTGet(PtrIndex(BYTGet32LE(t + SetSlotNode::kAddress))));
    if (!counter) return false;
    *subscript = int16_t(BYTGet16LE(counter));
    return true;
  }
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(target, &v);
  if (v.state != VAL_STATE_VALUE) return false;
  int16_t n = 0;
  ValueDescriptor out{VAL_INT, VAL_STATE_VALUE, 0, 2, reinterpret_cast<uint8_t *>(&n)};
  VALConvert(&v, &out);
  *subscript = n;
  return true;
}

// The number of the output host variable that the target of an
// assignment or input node (its first operand) stands for as a bound
// parameter (kind 5, scale -300 - n); 0 for any other target.
int hostParameter(TreePoolHandle node) {
  const uint8_t *p = NDPeek(node, BinaryNode::kSize);
  const uint8_t *t = p ? NDPeek(TreePoolHandle(BYTGet16LE(p + BinaryNode::kLeft)), VarRefNode::kSize) : nullptr;
  if (!t || BYTGet16LE(t) != EK_PARAMETER) return 0;
  int16_t scale = int16_t(BYTGet16LE(t + VarRefNode::kDecimals));
  return scale < EV_HOST_PARAMETER_SCALE ? EV_HOST_PARAMETER_SCALE - scale : 0;
}

}  // namespace

void EVStoredVariable(int16_t kind, uint8_t *p, TreePoolHandle, ValueDescriptor *r) {
  int32_t id = int32_t(BYTGet32LE(p + VarRefNode::kObjectId));
  if (kind == EK_LOCAL_VAR) {
    // Typed by the variable it names, then an ordinary reference.
    int16_t rc = 0;
    SetEntry *e = XSVarFind(id, &rc);
    if (!e) {
      setNull(r);
      ERRRaise(EC_NO_VALUE_STORAGE);
      return;
    }
    p[VarRefNode::kType] = e->valueType;
    BYTPut16LE(p + VarRefNode::kLength, uint16_t(e->elementLength));
    BYTPut16LE(p + VarRefNode::kDecimals, e->decimals);
    BYTPut16LE(p + VarRefNode::kWord22, uint16_t(e->elementCount));
    BYTPut16LE(p, EK_VARIABLE);
    kind = EK_VARIABLE;
    r->type = e->valueType;
    r->length = e->elementLength;
    r->scale = e->decimals;
  }
  int16_t capacity = int16_t(BYTGet16LE(p + VarRefNode::kWord22));
  if (capacity < 1) capacity = 1;
  SetEntry *e = entryOf(p, capacity);
  if (!e) return setNull(r);
  int index = 0;
  if (kind == EK_VAR_BY_NODE) {
    int16_t subscript = 0;
    bool fromSlot = false;
    if (!subscriptOf(p, &subscript, &fromSlot)) return setNull(r);
    // A counter item's subscript (a form's occurrence, bounded by the
    // occurrences its record buffer is registered with) makes room for
    // itself: a form variable is declared with one element.
    if (fromSlot && subscript > e->elementCount) {
      if (int16_t rc = XSVarStorageGrow(e, subscript)) {
        ERRRaise(rc);
        return setNull(r);
      }
    }
    if (subscript < 1 || subscript > e->elementCount) {
      setNull(r);
      if (!fromSlot) ERRRaise(EV_ERR_SUBSCRIPT);
      return;
    }
    index = subscript - 1;
  }
  uint8_t *element = XSVarElement(e, index);
  if (!element) return setNull(r);
  r->data = element + 1;
  r->state = element[0] == VAL_STATE_VALUE || element[0] == VAL_STATE_SPECIAL ? element[0] : VAL_STATE_NULL;
}

namespace {

// The error of a date that the date check refuses: the value is kept.
constexpr int16_t kInvalidDate = 5518;

}  // namespace

void EVAssignField(TreePoolHandle node, ValueDescriptor *target, const ValueDescriptor *value) {
  if (!target->data) return;
  if (int n = hostParameter(node)) {
    // A parameter bound to an output host variable: the client's null
    // indicator, and the value in the host variable's own form.
    if (XSHooks().setHostVarNull) XSHooks().setHostVarNull(n, value->state, 0);
    target->state = value->state == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
    if (value->state != VAL_STATE_VALUE) return;
    ValueDescriptor into = *target;
    into.state = VAL_STATE_VALUE;
    into.scale = 0;
    VALConvert(value, &into);
    return;
  }
  if (value->state != VAL_STATE_VALUE) {
    target->data[-1] = value->state == VAL_STATE_SPECIAL ? VAL_STATE_SPECIAL : VAL_STATE_NULL;
    target->state = target->data[-1];
    return;
  }
  ValueDescriptor into = *target;
  into.state = VAL_STATE_VALUE;
  // A number target is converted aside first: a value that does not
  // convert (an overflow, a text that is no number) is the statement's
  // error and leaves the target as it was, instead of the 0 the conversion
  // leaves. An invalid date under the date check (5518) is stored all the
  // same, and without strict conversion the converted value is stored.
  const int fixed = VALFixedNumberBytes(target->type);
  alignas(8) uint8_t converted[8];
  if (fixed) into.data = converted;
  VALConvert(value, &into);
  if (fixed) {
    const int16_t failed = VALLastError();
    if (VALStrictConversion() && failed != 0 && failed != kInvalidDate) return;
    std::memcpy(target->data, converted, size_t(fixed));
  }
  target->data[-1] = into.state;
  target->state = into.state;
}

void EVAssign(TreePoolHandle node, ValueDescriptor *r) {
  const uint8_t *p = NDPeek(node, BinaryNode::kSize);
  if (!p) {
    NDReportBad(node);
    r->state = VAL_STATE_NULL;
    return;
  }
  TreePoolHandle targetNode = TreePoolHandle(BYTGet16LE(p + BinaryNode::kLeft));
  TreePoolHandle valueNode = TreePoolHandle(BYTGet16LE(p + BinaryNode::kRight));
  TreePoolHandle defaultNode = TreePoolHandle(BYTGet16LE(p + BinaryNode::kResult));
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  EVEvalNode(valueNode, &value);
  uint8_t *kept = r->data;
  EVEvalNode(targetNode, r);
  if (EVAssignMode() == 0) return;
  const uint8_t *t = NDPeek(targetNode, 2);
  if (t && (BYTGet16LE(t) == EK_ARG_NUMBER || BYTGet16LE(t) == EK_NAME_TREE)) {
    EVAssignText(targetNode, r, &value);
    return;
  }
  const uint8_t *field = NDPeek(targetNode, FieldRefNode::kSize);
  if (field && BYTGet16LE(field) == EK_FIELD && EVFieldAssignActive()) {
    // A field of the record ADD or CHANGE builds.
    alignas(8) uint8_t number[8];
    if (EVFieldAssignValue(field, defaultNode, &value, number) && r->data && r->data != kept)
      EVAssignField(node, r, &value);
    return;
  }
  if (value.state != VAL_STATE_VALUE && defaultNode != TR_NULL_HANDLE && NDPeek(defaultNode, 2)) {
    value.data = scratch;
    EVEvalNode(defaultNode, &value);
  }
  if (!r->data || r->data == kept) return;
  EVAssignField(node, r, &value);
}
