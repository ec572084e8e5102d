// EVEvalNode: the dispatcher over the node kind, the operands (constants,
// host variables, fields, system variables, references without data) and
// the evaluator switches (see eval.h).
#include "runtime/values/bytes.h"
#include "compiler/builders/expr_typing.h"
#include "interpreter/eval/decoded_nodes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"
#include "runtime/memory/pointer_table.h"
#include "interpreter/sys_vars.h"
#include "interpreter/eval/sysvar_binding.h"

namespace {

int16_t aggregateMode = 1;
int16_t assignMode = 1;
bool lineEndsConverted = false;

// The places of the system variables bound in this statement, by id.
constexpr int kSysVarIds = 32100;
// Event variables: the high half and the numbers.
constexpr int kEventHigh = 1, kFirstEvent = 901, kLastEvent = 975;
SysVarPlace *placeOf(int id) {
  static SysVarPlace *places = new SysVarPlace[kSysVarIds];
  return &places[id];
}

void setNull(ValueDescriptor *r) { r->state = VAL_STATE_NULL; }

// The stored size of an operand node of the kind.
int operandSize(int16_t kind) {
  switch (kind) {
    case EK_FIELD: case EK_DOC_FIELD: case EK_COMPUTED: return FieldRefNode::kSize;
    case EK_VARIABLE: case EK_PARAMETER: case EK_RESULT_VAR: case EK_VAR_BY_NODE: case EK_LOCAL_VAR:
      return VarRefNode::kSize;
    case EK_SET_SLOT: return SetSlotNode::kSize;
    case EK_INDIRECT: case EK_INDIRECT_ALT: return IndirectNode::kSize;
    case EK_NULL: case EK_CONST: return ConstNode::kSize;
    default: return ArgNumberNode::kSize;
  }
}

// Kinds 0 and 1.
void constant(const uint8_t *p, TreePoolHandle node, ValueDescriptor *r) {
  ConstNode c;
  if (!ConstNode::decode(p, NDRoom(node), c)) return setNull(r);
  r->type = c.type;
  r->length = c.length;
  r->scale = c.decimals;
  if (c.kind == EK_NULL) return setNull(r);
  int n = 0;
  int direction = c.hostVariable(&n);
  if (direction != 0) {
    EVHostVariable(direction, n, r);
    return;
  }
  const uint8_t *data = NDConstData(c);
  if (!data && c.length > 0) return setNull(r);
  r->data = const_cast<uint8_t *>(data);
}

// Kinds 2, 3 and 11: the bound address; the state is the byte before it.
void field(const uint8_t *p, ValueDescriptor *r) {
  r->type = p[FieldRefNode::kType];
  r->length = BYTGet16LE(p + FieldRefNode::kLength);
  r->scale = BYTGet16LE(p + FieldRefNode::kDecimals);
  auto *data = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(p + FieldRefNode::kAddress))));
  if (!data) return setNull(r);
  r->data = data;
  r->state = data[-1] == VAL_STATE_VALUE || data[-1] == VAL_STATE_SPECIAL ? data[-1] : VAL_STATE_NULL;
  // A document field comes with its line-end sequences as newlines.
  if (BYTGet16LE(p) == EK_DOC_FIELD && XSSettings().lineFeedLength > 0) EVConvertLineEnds(data, r->length);
  TreePoolHandle derived = TreePoolHandle(BYTGet16LE(p + FieldRefNode::kExpression));
  if (BYTGet16LE(p) == EK_COMPUTED || derived == TR_NULL_HANDLE) return;
  // A derived value is computed into the field's own place.
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(derived, &v);
  ValueDescriptor place = *r;
  place.state = VAL_STATE_VALUE;
  if (v.state == VAL_STATE_VALUE) VALConvert(&v, &place);
  data[-1] = v.state == VAL_STATE_VALUE ? place.state : VAL_STATE_NULL;
  r->state = data[-1];
}

// System variables of kinds 4: a cell of the run time or a value the
// evaluator supplies; false for the ordinary ones, which live in the set
// table like every other variable.
bool systemVariable(uint8_t *p, int number, ValueDescriptor *r) {
  void *cached = PTGet(PtrIndex(BYTGet32LE(p + VarRefNode::kWord16)));
  if (cached && PTGetKind(PtrIndex(BYTGet32LE(p + VarRefNode::kWord16)), PT_KIND_SET_ENTRY)) return false;
  auto *place = static_cast<SysVarPlace *>(cached);
  if (!place) {
    place = placeOf(number);
    if (!EVBindSystemVariable(number, r->type, r->length, r->scale, place)) return false;
    BYTPut32LE(p + VarRefNode::kWord16, PTRegister(place, PT_SCOPE_STATEMENT, PT_KIND_OTHER, nullptr));
  } else {
    bool always = false;
    if (EVIsSuppliedVariable(number, &always) && always) EVSupplyValue(number, r->type, r->length, r->scale, *place);
  }
  r->data = place->data;
  r->state = *place->state == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
  return true;
}

// An event variable (high half 1): the field of the event records of its
// number, cut to the field's room; a number without a field reads as null.
void eventVariable(int number, ValueDescriptor *r) {
  uint8_t *f = EVEventField(number);
  if (!f) {
    r->data = nullptr;
    return setNull(r);
  }
  int room = (r->type & VAL_COUNTED_BIT) ? SV_EVENT_FIELD_ROOM - 2 : SV_EVENT_FIELD_ROOM;
  if (r->length > room) r->length = int16_t(room);
  r->data = f + SV_EVENT_FIELD_DATA;
  r->state = f[0] == VAL_STATE_VALUE ? VAL_STATE_VALUE : VAL_STATE_NULL;
}

// Kinds 4, 9 and 14.
void variable(int16_t kind, uint8_t *p, TreePoolHandle node, ValueDescriptor *r) {
  r->type = p[VarRefNode::kType];
  r->length = BYTGet16LE(p + VarRefNode::kLength);
  r->scale = BYTGet16LE(p + VarRefNode::kDecimals);
  int32_t id = BYTGet32LE(p + VarRefNode::kObjectId);
  int number = id & 0xFFFF, high = int(uint32_t(id) >> 16);
  if (kind == EK_VARIABLE && high == 0 && number < kSysVarIds && systemVariable(p, number, r)) return;
  if (kind == EK_VARIABLE && high == kEventHigh && number >= kFirstEvent && number <= kLastEvent)
    return eventVariable(number, r);
  EVStoredVariable(kind, p, node, r);
}

// Kinds 5 and 6: the value at the bound address (the state byte), bound
// now when the node has none yet.
void parameter(int16_t kind, uint8_t *p, TreePoolHandle node, ValueDescriptor *r) {
  auto *address = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(p + VarRefNode::kWord16))));
  if (!address) {
    EVBindParam(node, nullptr);
    address = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(p + VarRefNode::kWord16))));
  }
  if (!address) {
    ERRRaise(EV_ERR_PARAMETER);
    return;
  }
  r->type = p[VarRefNode::kType];
  r->length = BYTGet16LE(p + VarRefNode::kLength);
  r->scale = BYTGet16LE(p + VarRefNode::kDecimals);
  r->data = address + 1;
  // A scale below -99 marks an output host variable: no state byte of ours.
  if (r->scale < -99) r->scale = 0;
  else if (kind == EK_PARAMETER)
    r->state = address[0] == VAL_STATE_VALUE || address[0] == VAL_STATE_SPECIAL ? address[0] : VAL_STATE_NULL;
}

void operand(int16_t kind, uint8_t *p, TreePoolHandle node, ValueDescriptor *r) {
  switch (kind) {
    case EK_NULL:
    case EK_CONST:
      return constant(p, node, r);
    case EK_FIELD:
    case EK_DOC_FIELD:
    case EK_COMPUTED:
      return field(p, r);
    case EK_VARIABLE:
    case EK_LOCAL_VAR:
    case EK_VAR_BY_NODE:
      return variable(kind, p, node, r);
    case EK_PARAMETER:
    case EK_RESULT_VAR:
      return parameter(kind, p, node, r);
    case EK_INDIRECT:
    case EK_INDIRECT_ALT:
      return EVEvalNode(TreePoolHandle(BYTGet16LE(p + IndirectNode::kOperand)), r);
    default:
      // References that carry no data address (7, 8, 10).
      return;
  }
}

// A decoded constant: as constant() gives it.
void decodedConstant(const DecodedNode &d, ValueDescriptor *r) {
  r->type = d.type;
  r->length = d.length;
  r->scale = d.scale;
  if (d.null) return setNull(r);
  r->data = d.data;
}

}  // namespace

void EVHostVariable(int direction, int n, ValueDescriptor *r) {
  if (!XSHooks().hostVarValue) return setNull(r);
  XSHooks().hostVarValue(r, direction, n, 0);
  if (r->state != VAL_STATE_VALUE) return;
  uint8_t base = r->type & ~VAL_NOCASE_BIT;
  if (base != VAL_CHAR || !r->data) return;
  // Char and alpha text: trailing blanks skipped, then a NUL ends the text.
  int len = r->length;
  while (len > 0 && r->data[len - 1] == ' ') --len;
  if (len > 0 && r->data[len - 1] == 0) r->length = int16_t(len - 1);
}

void EVEvalNode(TreePoolHandle node, ValueDescriptor *result) {
  if (!result) return;
  lineEndsConverted = false;
  result->state = VAL_STATE_VALUE;
  if (const DecodedNode *d = EVDecoded(node)) {
    if (d->form == EvForm::Field) return field(d->bytes, result);
    if (d->form == EvForm::Constant) return decodedConstant(*d, result);
    return EVEvalDecodedOperator(*d, result);
  }
  uint8_t *p = NDPeek(node, 2);
  if (!p) {
    NDReportBad(node);
    result->state = VAL_STATE_NULL;
    return;
  }
  int16_t kind = BYTGet16LE(p);
  if (kind < EK_DEFERRED_NAME) {
    p = NDPeek(node, operandSize(kind));
    if (!p) {
      NDReportBad(node);
      result->state = VAL_STATE_NULL;
      return;
    }
    return operand(kind, p, node, result);
  }
  if (kind == EK_SUBQUERY) {
    if (int16_t rc = EVSetExpression(node, result)) ERRRaise(rc);
    return;
  }
  if (kind >= EK_TEXT_ITEM + 1) return EVEvalNary(node, result);
  EVEvalOperator(kind, node, result);
}

int16_t EVDisplayLength(const ValueDescriptor *value) {
  ValueDescriptor d = *value;
  d.type &= ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT);
  if (d.type == VAL_CHAR || d.type == VAL_NUMTEXT) return d.length;
  return CMPDisplayLength(d);
}

void EVTextOf(const ValueDescriptor *value, int16_t *length, const uint8_t **text, uint8_t *scratch) {
  uint8_t base = value->type & ~VAL_NOCASE_BIT;
  if (base == VAL_CHAR || base == VAL_NUMTEXT) {
    *length = value->length;
    *text = value->data;
    return;
  }
  if (value->type & VAL_COUNTED_BIT) {
    *length = value->data ? BYTGet16LE(value->data) : 0;
    *text = value->data ? value->data + 2 : value->data;
    return;
  }
  ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, -1, EVDisplayLength(value), scratch};
  VALConvert(value, &t);
  *length = t.length;
  *text = scratch;
}

void EVSetAggregateMode(int16_t mode) { aggregateMode = mode; }
int16_t EVAggregateMode() { return aggregateMode; }
void EVSetAssignMode(int16_t mode) { assignMode = mode; }
int16_t EVAssignMode() { return assignMode; }
bool EVLineEndsConverted() { return lineEndsConverted; }
void EVNoteLineEndsConverted() { lineEndsConverted = true; }
