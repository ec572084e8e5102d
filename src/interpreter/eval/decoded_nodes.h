// Expression nodes decoded once per pool generation: the evaluator's
// per-record loop reads the kind, the operands' handles and a constant's
// value from a plain table indexed by the node's handle instead of checking
// the node's place in the tree pool again at every evaluation. An entry
// holds while the pool's generation (TRGeneration) stays the one it was
// decoded in; the kind is compared again at each use, so a node rewritten in
// place falls back to the general evaluation. A comparison with a number
// constant keeps the constant converted and rounded once, when it is decoded.
// Off with the other fast paths.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/start/fast_paths.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

// What the fast evaluation does with a node.
enum class EvForm : uint8_t {
  General,  // EVEvalNode's general dispatch
  Field,    // kinds 2, 3 and 11: the field reference at bytes
  Constant, // kind 0 and kind 1 without a host variable: the value below
  Compare,  // kinds 40 to 45, 48 and 49 over left and right
  CompareNumber,  // kinds 40 to 45 with a number constant on one side (below)
  And,      // kind 60
  Or,       // kind 61
  Not,      // kind 122 over left
};

struct DecodedNode {
  uint32_t generation = 0;  // TRGeneration when decoded; 0: never
  int16_t kind = 0;
  EvForm form = EvForm::General;
  bool null = false;  // a constant of kind 0, or one without data
  TreePoolHandle left = TR_NULL_HANDLE, right = TR_NULL_HANDLE;
  uint8_t *bytes = nullptr;  // the node's first byte in the current pool
  // A constant's type, length, scale and data.
  uint8_t type = 0;
  int16_t length = 0, scale = 0;
  uint8_t *data = nullptr;
  // CompareNumber: the constant's node and data, its value converted and
  // rounded once (VALRoundedNumber), the data bytes it was converted from
  // (compared at each use), and whether the constant is the left operand.
  uint8_t *numberNode = nullptr, *numberData = nullptr;
  uint8_t numberBytes[8] = {};
  double number = 0;
  bool numberLeft = false;
};

// The table, one entry per handle (null until the first node is decoded).
extern DecodedNode *evDecodedTable;
// Decodes the node into its entry; EVDecoded's answer.
const DecodedNode *evDecodeNode(TreePoolHandle node);

// The decoded form of the node, decoded now when the entry is not of the
// current generation; null when the fast paths are off or the node takes the
// general evaluation. Inlined: the evaluator asks at every node of every
// record.
inline const DecodedNode *EVDecoded(TreePoolHandle node) {
  if (!RTFastPaths()) return nullptr;
  if (evDecodedTable) {
    const DecodedNode &d = evDecodedTable[node];
    // A node rewritten in place (the binder turns an unreadable field into
    // null, for one) is decoded again.
    if (d.generation == TRGeneration() && (!d.bytes || int16_t(BYTGet16LE(d.bytes)) == d.kind))
      return d.form == EvForm::General ? nullptr : &d;
  }
  return evDecodeNode(node);
}
