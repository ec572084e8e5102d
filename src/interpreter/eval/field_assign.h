// What an assignment does when its target is a field of a record that ADD
// or CHANGE is building: the sequence number of a SEQUENCE field, the
// field's default for a null value, the check that a required field got a
// value (the missing-value flag, 5127), the errors raised while a record
// gets its values, and the node of kind 175 that makes its operand null.
//
// A target field reference of ADD and CHANGE carries a flags word in place
// of its object id (FieldRefNode::kObjectId): bit 0 set when the field must
// receive a value; the word shifted right by one is the field's slot in the
// sequence file (0 none).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int16_t { EV_KIND_SET_NULL = 175, EV_ERR_VALUE_MISSING = 5127 };

// The ADD flag: set by the executor for the length of an ADD statement; a
// sequence field then takes the next number of its slot.
void EVSetAddFlag(bool on);
bool EVAddFlag();
// The required-value check (SET option 87; on at start).
void EVSetRequiredCheck(bool on);
bool EVRequiredCheck();
// Before the assignments of one record: clears the missing-value flag;
// changeFlag 1 means the record is not being given its values (no check).
void EVBeginFieldAssign(int changeFlag);
// After the assignments of the record: field targets are assigned plainly
// again.
void EVEndFieldAssign();
// Between the two.
bool EVFieldAssignActive();
// 5127 when an assignment of the record left a required field without a
// value (or a sequence number could not be taken), else 0.
int16_t EVFieldValueMissing();
// The code of the last error raised since EVBeginFieldAssign (a value
// that did not convert into its field, 5506 for one too large, or an
// expression that failed, 5505 for a division by zero), 0 when none was:
// the record is then refused, that error being its report.
int16_t EVFieldAssignError();
// Sets the missing-value flag without raising 5127 (a value that did not
// convert into its field, its error raised by the conversion).
void EVSetValueMissing();

// The value an assignment stores into a record field (the target node's
// bytes): during ADD a field with an enabled sequence slot gets the slot's
// next number (a vastint, in the caller's 8-byte area numberArea); else a
// null value is replaced by the default (when defaultNode is not 511) and
// a required field still without value sets the missing-value flag and
// raises 5127. False when the field is not to be assigned: an enabled
// sequence field outside ADD.
bool EVFieldAssignValue(const uint8_t *target, TreePoolHandle defaultNode, ValueDescriptor *value,
                        uint8_t *numberArea);
// Kind 175 {175, operand}: the operand's state byte becomes 2; the result
// is null.
void EVSetNullTarget(TreePoolHandle node, ValueDescriptor *result);
