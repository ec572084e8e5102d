// Binding of system-variable references (variable nodes of high half 0):
// to the storage cell that the run time keeps (sys_vars.h), or to a place of
// the evaluator's own that it fills with the value it supplies. Variables
// that hold what statements assign ("ordinary" ones, application
// variables) need the set table, which this build does not have yet.
#pragma once
#include <cstdint>

#include "runtime/values/values.h"

// Where a bound system variable's value lies: the state byte and the data.
struct SysVarPlace {
  uint8_t *state = nullptr;
  uint8_t *data = nullptr;
};

// Whether the evaluator supplies the variable's value (it is written at the
// first evaluation of a reference in a statement; every evaluation when
// `always` is set).
bool EVIsSuppliedVariable(int id, bool *always);
// The place of system variable id for a reference of the given type,
// length and scale; supplied values are written there now. False when the
// variable has no place in this build (8003 to be raised by the caller).
bool EVBindSystemVariable(int id, uint8_t type, int16_t length, int16_t scale, SysVarPlace *place);
// Writes the supplied value of id into a bound place again.
void EVSupplyValue(int id, uint8_t type, int16_t length, int16_t scale, const SysVarPlace &place);
