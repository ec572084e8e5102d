// Field targets of ADD and CHANGE (see field_assign.h).
#include "interpreter/eval/field_assign.h"

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/pointer_table.h"
#include "storage/records/sequence_file.h"

namespace {

bool addFlag = false;
bool requiredCheck = true;
bool changing = false;
bool active = false;
bool missing = false;
int raisedAtBegin = 0;  // the error service's count of raised errors at EVBeginFieldAssign

// Sets the flag and raises the error together; EVSetValueMissing sets the flag alone.
void markMissing() {
  missing = true;
  ERRRaise(EV_ERR_VALUE_MISSING);
}

}  // namespace

void EVSetAddFlag(bool on) { addFlag = on; }
bool EVAddFlag() { return addFlag; }
void EVSetRequiredCheck(bool on) { requiredCheck = on; }
bool EVRequiredCheck() { return requiredCheck; }

void EVBeginFieldAssign(int changeFlag) {
  changing = changeFlag != 0;
  missing = false;
  active = true;
  raisedAtBegin = ERRErrorsRaised();
}

void EVEndFieldAssign() { active = false; }
bool EVFieldAssignActive() { return active; }

int16_t EVFieldValueMissing() { return missing ? EV_ERR_VALUE_MISSING : 0; }
void EVSetValueMissing() { missing = true; }
// Compares counts, not codes, so an error with the same code as an earlier one is still noticed.
int16_t EVFieldAssignError() { return ERRErrorsRaised() != raisedAtBegin ? ERRLastErrorRaised() : 0; }

bool EVFieldAssignValue(const uint8_t *target, TreePoolHandle defaultNode, ValueDescriptor *value,
                        uint8_t *numberArea) {
  int32_t flags = int32_t(BYTGet32LE(target + FieldRefNode::kObjectId));
  // Shifted as unsigned so that a set top bit is not copied down. A word of 7 means slot 3 with
  // the required bit set.
  int slot = int(uint32_t(flags) >> FieldRefNode::kFlagSequenceShift);
  double number = 0;
  int sequence = 0;
  if (slot != 0) sequence = SEQAccess(addFlag ? SEQ_NEXT : SEQ_TEST, slot, &number);
  // An answer of -1 sends the field on to the ordinary default and required checks. During ADD, 0
  // means no number was obtained: the value becomes null and is marked missing, yet true is
  // returned so that the null is assigned.
  if (slot != 0 && sequence != -1) {
    // An enabled slot (or one whose access failed, 8285 raised).
    if (!addFlag) return sequence != 1;
    if (sequence == 0) {
      value->state = VAL_STATE_NULL;
      markMissing();
      return true;
    }
    BYTPutDoubleLE(numberArea, number);
    *value = ValueDescriptor{VAL_VASTINT, VAL_STATE_VALUE, 0, 8, numberArea};
    return true;
  }
  if (value->state != VAL_STATE_VALUE && defaultNode != TR_NULL_HANDLE && NDPeek(defaultNode, 2)) {
    value->data = numberArea;
    EVEvalNode(defaultNode, value);
  }
  // Tested after the default, so a field filled by its default passes. A null default still fails.
  if (requiredCheck && !changing && (flags & FieldRefNode::kFlagNotNull) && value->state != VAL_STATE_VALUE)
    markMissing();
  return true;
}

void EVSetNullTarget(TreePoolHandle node, ValueDescriptor *r) {
  // Set first, so the early returns below also give null.
  r->state = VAL_STATE_NULL;
  TreePoolHandle operand = TreePoolHandle(NDWord(node, UnaryNode::kOperand));
  const uint8_t *p = NDPeek(operand, 2);
  if (!p) return;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind != EK_FIELD && kind != EK_DOC_FIELD) return;
  if (!(p = NDPeek(operand, FieldRefNode::kSize))) return;
  auto *data = static_cast<uint8_t *>(PTGet(PtrIndex(BYTGet32LE(p + FieldRefNode::kAddress))));
  // A field's state byte lies directly before its data; the data bytes themselves stay as they
  // were.
  if (data) data[-1] = VAL_STATE_NULL;
}
