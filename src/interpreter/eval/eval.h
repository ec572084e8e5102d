// The expression evaluator and the binder: the value of a compiled
// expression tree (nodes/expr_nodes.h) into a ValueDescriptor, and the walk
// before a statement runs that ties field references to record buffers,
// allocates the result buffers of the functions and reports the static type
// and length of an expression.
//
// Result buffers of $tocharacter and $toalpha (kinds 71 and 74): the node's
// result slot names a buffer of 4 + n bytes: int16 the length n fixed by
// the binder (-1 after a null length argument), int16 the capacity n of
// the first binding, then the text.
//
// A result slot that still holds 511 (the binder could not allocate it, the
// pool's error was raised) is never written through: the value is null.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

enum : int16_t {
  EV_ERR_PARAMETER = 5102,
  EV_ERR_SUBSCRIPT = 5125,
  EV_ERR_VARIABLE_CHANGED = 5128,
  EV_ERR_UNSUPPORTED = 5504,
  EV_TEXT_MAX = 32763,
};

// The scratch area a caller gives with its result descriptor, at least.
constexpr int EV_SCRATCH = 8;

// Evaluates the node into *result; the caller sets result->data to a
// scratch area of at least EV_SCRATCH bytes (8-byte aligned). Operands
// repoint data to the stored value, text functions to their buffer.
// Failures are raised; the result's state tells what came out.
void EVEvalNode(TreePoolHandle node, ValueDescriptor *result);
// The n-ary kinds (239 and up but 246).
void EVEvalNary(TreePoolHandle node, ValueDescriptor *result);

// Display length by type (bits 0x40 and 0x20 ignored): char and numeric
// text their length; vastint and double 17; int and date 8; longint and
// object 12; any other 0.
int16_t EVDisplayLength(const ValueDescriptor *value);
// The value as text: char text in place, counted text past its count, any
// other converted to char text of its display length into scratch (at
// least 17 bytes).
void EVTextOf(const ValueDescriptor *value, int16_t *length, const uint8_t **text, uint8_t *scratch);

// The evaluator switches.
void EVSetAggregateMode(int16_t mode);
int16_t EVAggregateMode();
// The running state of an aggregate node (kinds 98 to 104: its
// accumulators and marker), for a caller that keeps several groups' states
// and swaps them in: the state's size in bytes (0 for a node without one),
// and the state copied out to or in from bytes of that size (each gives
// the size).
int EVAggregateStateSize(TreePoolHandle node);
int EVAggregateSave(TreePoolHandle node, uint8_t *to);
int EVAggregateLoad(TreePoolHandle node, const uint8_t *from);
// Whether the running value of the aggregate node is the same whatever the
// order its group's members come in: $count always, $total and $average
// over whole numbers of int or longint, $max and $min over int, longint
// or date.
bool EVAggregateOrderFree(TreePoolHandle node);
void EVSetAssignMode(int16_t mode);
int16_t EVAssignMode();
// Set by the evaluation of a document field whose line-end sequences were
// turned into line feeds; cleared at the start of every evaluation.
bool EVLineEndsConverted();

// Binds the tree for set context `context`: field reference slot s (set
// context times 20 plus field number) takes slots[s - context * 20] plus
// the field's offset when that index lies in 0 to count - 1, and marks[]
// (may be null) notes the slot used. Fills *out with the static type,
// length and scale (state 1). A handle of 511 returns at once.
void EVBindNode(TreePoolHandle node, ValueDescriptor *out, int context, uint8_t *const *slots, uint8_t *marks,
                int count);
// The n-ary part of EVBindNode.
void EVBindNary(TreePoolHandle node, ValueDescriptor *out, int context, uint8_t *const *slots, uint8_t *marks,
                int count);
// Binds a parameter reference (kinds 5 and 6) to its frame slot (ids from
// 32200 the current frame, 32100 to 32199 the calling frame): the node
// gets the address of the value's state byte (at word 16) and, for a
// variable or host variable, its type, length and scale; a slot that
// refers to output host variable n gets scale -300 - n. Without a slot the
// reference stays unbound and the descriptor's state is 2.
enum : int16_t { EV_HOST_PARAMETER_SCALE = -300 };

// The texts that assignments gave program arguments and named text
// parameters (targets of kinds 7 and 8): forgotten before a statement's
// assignments run; afterwards the text of a target node (in the statement
// region, length 0 for an empty value), or false when it got none.
void EVClearTextResults();
bool EVTextResult(TreePoolHandle target, const uint8_t **text, int16_t *length);
void EVBindParam(TreePoolHandle node, ValueDescriptor *out);
// Allocates a result buffer of length bytes into the 16-bit slot at *slot
// when it holds 511; 0, or 6003 when the pool is full (the pool raised its
// error, the slot stays 511).
int16_t EVAllocResult(uint8_t *slot, int32_t length);
// length bytes of the statement region, with data copied in when given;
// their address, or null when the region is full.
uint8_t *EVStmtAlloc(const void *data, int32_t length);
// A text constant of the value's text plus one character (counted text its
// counted length, other text its declared length without trailing blanks);
// the constant's type is the value's without the counted bit. 511 when the
// pool is full.
TreePoolHandle EVTextConstNode(TreePoolHandle node, const ValueDescriptor *value, char character);

// Set expressions (kind 246, built with set evaluation): the binding
// binds the left operand like any other and prepares the nested set; the
// evaluation gives the value or truth into *result: 0, or the nested
// set's open error.
void EVBindSetExpression(TreePoolHandle node, int context, uint8_t *const *slots, uint8_t *marks, int count);
int16_t EVSetExpression(TreePoolHandle node, ValueDescriptor *result);

// The truth value a condition wrote (0 unless its state is 1, or 3 for the
// int16 answer of an outer-join equality, and its int16 is not 0).
// Inlined: every condition of every record asks.
inline int16_t EVTruth(const ValueDescriptor *value) {
  // An outer-join equality over a null-extended item answers true in the
  // special state.
  bool special = value->state == VAL_STATE_SPECIAL && value->type == VAL_INT;
  if ((value->state != VAL_STATE_VALUE && !special) || !value->data) return 0;
  return BYTGet16LE(value->data) != 0 ? 1 : 0;
}

// Binds and evaluates an operand node into value (its data in a scratch
// area of the evaluator, valid until the next call); 0, or the error code
// the evaluation left in the statement context.
int16_t EVEvalOperand(uint16_t node, ValueDescriptor *value);
// Fills the compiler's host-variable types.
void EVInstallHooks();
