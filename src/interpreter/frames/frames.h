// Frames of local variables and parameters: one node of the record-buffer
// chain per active call of a procedure, with one slot per parameter or
// local variable ("maximum parameters" slots). A slot owns a value buffer
// or refers to a value that lives elsewhere; the evaluator reaches slots
// through parameter references (ids from 32200: the current frame, from
// 32100: the calling frame).
//
// Slot kinds (kept in the node's per-slot kind bytes):
//   0 empty
//   1 owns its buffer (UTBufAlloc: the slot holds the address after the
//     state byte)
//   2 refers to the buffer of a slot of the calling frame
//   3 refers to a global variable: the slot holds its set-table entry, so
//     it follows the element storage when an array grows; element 0
//   4 like 3, at the element whose offset (from the storage start to the
//     element's state byte) is in the node's offset array
//   5 refers to output host variable n of the client (the slot holds n)
//
// Statement nodes:
//   32 open a frame, 33 close it: {code, 511}
//   34 declare a slot: {code, 511, operation, slot}; operation 1 IN (a
//      private copy), 2 OUTPUT (clear the caller's value), 3 INOUT (a
//      reference required), 4 LOCAL (a fresh buffer)
//   35 bind a call's arguments: {code, 511, n-ary list of assignments of
//      argument values to parameter references, plan (511 none)}
#pragma once
#include <cstdint>

#include "runtime/memory/record_buffers.h"
#include "runtime/memory/tree_pool.h"

struct ValueDescriptor;

enum : uint8_t {
  XS_SLOT_EMPTY = 0,
  XS_SLOT_OWNED = 1,
  XS_SLOT_CALLER = 2,
  XS_SLOT_VARIABLE = 3,
  XS_SLOT_ELEMENT = 4,
  XS_SLOT_HOST = 5,
};

// Operations of a declaration (code 34).
enum : int16_t { XS_DECLARE_IN = 1, XS_DECLARE_OUTPUT = 2, XS_DECLARE_INOUT = 3, XS_DECLARE_LOCAL = 4 };

enum : int16_t {
  XS_ERR_NOT_A_PARAMETER = 6300,
  XS_ERR_NOT_A_REFERENCE = 6320,
  XS_ERR_SLOT_RANGE = 6321,
  XS_ERR_SLOT_UNSET = 6322,
};

// Parameter ids: slot n of the current frame is 32200 + n, of the
// calling frame 32100 + n.
enum : int32_t { XS_CURRENT_FRAME_ID = 32200, XS_CALLING_FRAME_ID = 32100 };

// Code 32: the base frame when none is current, else the node after the
// current one (reused or appended); 0 or 6200 (raised).
int16_t XSFrameOpen();
// Code 33: the base frame is cleared and no frame is current; any other
// frame is cleared, unlinked and freed, and its caller's becomes current.
int16_t XSFrameClose();
// Code 35: binds each argument of the call node's list to its parameter
// slot; the by-value arguments are then assigned into their new buffers.
// 0 or an error code (not raised).
int16_t XSFrameBindArguments(TreePoolHandle callNode);
// Code 34 with its operation and slot; 0 or an error code (not raised;
// 6320 pushes slot + 1 as argument 5).
int16_t XSFrameDeclare(int16_t operation, int16_t slot);

// The current frame (null when none) and the frame of its caller.
RecordBufferNode *XSCurrentFrame();
RecordBufferNode *XSCallingFrame();
// Forgets every frame (the chain itself stays): no frame is current.
void XSResetFrames();

// A slot seen by the binder: its kind, and for kinds 1 and 2 the address of
// its buffer's state byte, for kinds 3 and 4 the state byte of the value
// and the variable's type, length and decimals, for kind 5 the host
// variable's number. False when the id names no slot of an existing frame.
struct XSSlotView {
  uint8_t kind = XS_SLOT_EMPTY;
  uint8_t *state = nullptr;
  uint8_t type = 0;
  int16_t length = 0;
  int16_t decimals = 0;
  int16_t hostVariable = 0;
};
bool XSFrameSlot(int32_t id, XSSlotView *view);

// The executor's handlers of codes 32 to 35 (open and close a frame,
// declare a local variable, bind parenthesised arguments).
int16_t XSOpenFrameStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSCloseFrameStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDeclareStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSBindArgumentsStatement(TreePoolHandle node, TreePoolHandle *out);
