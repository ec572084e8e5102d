// Variable references of hand-built expression trees: a node of kind 4
// over the full 32-bit id (high half 0 a system variable, 1 an event
// variable, else the directory of an application variable), with the
// number of elements of an array.
#pragma once
#include <cstdint>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

inline TreePoolHandle variableRef(int32_t id, uint8_t type, int16_t length, int16_t count = 0) {
  VarRefNode v;
  v.kind = EK_VARIABLE;
  v.type = type;
  v.length = length;
  v.objectId = id;
  v.word22 = count;
  return NDNew(v);
}
