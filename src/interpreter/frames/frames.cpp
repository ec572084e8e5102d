// Frames of local variables and parameters (see frames.h): opening and
// closing frames, binding a call's arguments to the new frame's slots,
// declaring parameters and local variables, and the slot view the binder
// reads. The offset array of a frame (int16 per slot, for slots of kind 4)
// is the node's extra block, made when the first element is passed.
#include "interpreter/frames/frames.h"

#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_table.h"
#include "runtime/values/values.h"

namespace {

// Null means that no call is active, even if the record-buffer chain already exists. Opening and
// closing move this pointer along the chain, and binding, declaring and slot lookups work on the
// frame it names.
RecordBufferNode *current = nullptr;

// Declaration node {34, 511, operation, slot}; call node {35, 511, list, plan}.
constexpr int kOperation = 4, kSlot = 6, kDeclareSize = 8;
constexpr int kList = 4, kPlan = 6, kCallSize = 8;
constexpr int kSlotArgument = 5;

RecordBufferNode *base() {
  // The chain is made on first use. It is read again after the initialisation, so a chain that
  // could not be made shows up as null, which XSFrameOpen turns into an error.
  if (!UTBufChain()) UTBufInit();
  return UTBufChain();
}

int16_t *offsets(RecordBufferNode *frame) {
  if (!frame->extra) {
    // At least one entry is requested, so a frame without slots never asks for zero bytes. A
    // failed allocation leaves extra null, and callers must test the result.
    frame->extra = MEMTryAlloc(sizeof(int16_t) * size_t(frame->slots > 0 ? frame->slots : 1));
    if (frame->extra) std::memset(frame->extra, 0, sizeof(int16_t) * size_t(frame->slots > 0 ? frame->slots : 1));
  }
  return static_cast<int16_t *>(frame->extra);
}

// Gives the slot a new kind and pointer, releasing a buffer it owned.
void setSlot(RecordBufferNode *frame, int slot, uint8_t kind, void *pointer) {
  // A slot points just past the state byte, so the allocation starts one byte earlier and that
  // address must go to MEMFree. Other kinds hold borrowed pointers or a host variable's number,
  // which must not be freed here.
  if (frame->owned[slot] == XS_SLOT_OWNED && frame->buffers[slot])
    MEMFree(static_cast<uint8_t *>(frame->buffers[slot]) - 1);
  frame->owned[slot] = kind;
  frame->buffers[slot] = pointer;
}

int16_t ownBuffer(RecordBufferNode *frame, int slot) {
  void *buffer = nullptr;
  // The new buffer is obtained before the old slot is touched, so a failed allocation leaves the
  // slot as it was.
  if (int16_t rc = UTBufAlloc(&buffer)) return rc;
  setSlot(frame, slot, XS_SLOT_OWNED, buffer);
  return 0;
}

// The state byte of the value a slot of kind 3 or 4 refers to.
uint8_t *variableState(RecordBufferNode *frame, int slot) {
  auto *entry = static_cast<SetEntry *>(frame->buffers[slot]);
  if (!entry || !entry->elements) return nullptr;
  // The address is worked out from the entry's present storage on each call. Keeping the result
  // across something that may grow the array would leave it pointing into old storage.
  if (frame->owned[slot] == XS_SLOT_VARIABLE) return XSVarElement(entry, 0);
  int16_t *o = static_cast<int16_t *>(frame->extra);
  return o ? entry->elements + o[slot] : nullptr;
}

// A global variable or array element as argument: the slot refers to its
// set-table entry. False when the value is not stored in the set table (a
// system variable's cell), which then goes by value.
bool bindVariable(RecordBufferNode *frame, int slot, TreePoolHandle value, int16_t kind, int16_t *rc) {
  ValueDescriptor typed{};
  EVBindNode(value, &typed, 0, nullptr, nullptr, 0);
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  // The evaluation is done for where it leaves v.data, not for the value: it starts at the scratch
  // buffer, and for an element it must end up inside the entry's storage for a reference to be
  // possible.
  EVEvalNode(value, &v);
  const uint8_t *p = NDPeek(value, VarRefNode::kSize);
  if (!p) return false;
  int16_t ignored = 0;
  SetEntry *entry = XSVarFind(int32_t(BYTGet32LE(p + VarRefNode::kObjectId)), &ignored);
  if (!entry) return false;
  if (kind != EK_VAR_BY_NODE) {
    setSlot(frame, slot, XS_SLOT_VARIABLE, entry);
    return true;
  }
  // No storage address came out, so there is nothing to refer to. The slot becomes empty, yet true
  // is returned, so the pair still leaves the list; a later IN, OUTPUT or INOUT declaration then
  // reports XS_ERR_SLOT_UNSET.
  if (!v.data || v.data == scratch || !entry->elements) {
    setSlot(frame, slot, XS_SLOT_EMPTY, nullptr);
    return true;
  }
  int16_t *o = offsets(frame);
  if (!o) {
    *rc = EC_NO_RECORD_BUFFER;
    return true;
  }
  // v.data is just past the state byte, hence the extra 1. With storage at 1000 and v.data at 1023
  // the offset is 22, and variableState finds the state byte at 1022.
  o[slot] = int16_t(v.data - entry->elements - 1);
  setSlot(frame, slot, XS_SLOT_ELEMENT, entry);
  return true;
}

// A parameter of the calling frame as argument: its reference taken over.
void bindCallerSlot(RecordBufferNode *frame, int slot, int callerSlot) {
  // bindArgument has already checked that a calling frame exists and that callerSlot lies within
  // it.
  RecordBufferNode *caller = frame->previous;
  uint8_t kind = caller->owned[callerSlot];
  void *pointer = caller->buffers[callerSlot];
  // The offset lives in the caller's array, not in the slot, so it has to be copied along with the
  // pointer. If either array is missing the reference cannot be expressed and the slot becomes
  // empty.
  if (kind == XS_SLOT_ELEMENT) {
    int16_t *from = static_cast<int16_t *>(caller->extra);
    int16_t *to = offsets(frame);
    if (!from || !to) kind = XS_SLOT_EMPTY;
    else to[slot] = from[callerSlot];
  } else if (kind == XS_SLOT_OWNED) {
    // Ownership stays with the caller, so releasing this slot does not free the buffer. A slot
    // that is already XS_SLOT_CALLER keeps its kind, so through nested calls it still points at
    // the first owner's buffer. This relies on the inner frame being closed before the outer one.
    kind = XS_SLOT_CALLER;
  }
  setSlot(frame, slot, kind, kind == XS_SLOT_EMPTY ? nullptr : pointer);
}

// Whether an element reference's subscript is a set slot (kind 10).
bool slotSubscript(const uint8_t *reference) {
  const uint8_t *t = NDPeek(TreePoolHandle(BYTGet16LE(reference + VarRefNode::kTarget)), 2);
  return t && BYTGet16LE(t) == EK_SET_SLOT;
}

// Binds one argument; true when its pair leaves the list (a reference).
bool bindArgument(RecordBufferNode *frame, int slot, TreePoolHandle value, int16_t *rc) {
  const uint8_t *p = NDPeek(value, VarRefNode::kSize);
  int16_t kind = p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
  // An element whose subscript is a set slot matches none of the cases here and goes by value.
  if (kind == EK_VARIABLE || kind == EK_LOCAL_VAR || (kind == EK_VAR_BY_NODE && !slotSubscript(p))) {
    if (bindVariable(frame, slot, value, kind, rc)) return true;
  } else if (kind == EK_CONST) {
    ConstNode c;
    int n = 0;
    if (NDLoad(value, c) == 0 && c.hostVariable(&n) == 2) {
      // The slot's pointer field carries the number n itself, not an address, so code must check
      // the kind before it follows the pointer.
      setSlot(frame, slot, XS_SLOT_HOST, reinterpret_cast<void *>(intptr_t(n)));
      return true;
    }
  } else if (kind == EK_PARAMETER || kind == EK_RESULT_VAR) {
    int32_t id = int32_t(BYTGet32LE(p + VarRefNode::kObjectId));
    int callerSlot = id - XS_CALLING_FRAME_ID;
    // Only ids of the calling frame are taken over: 32103 gives caller slot 3, provided that frame
    // has more than three slots. Any other id drops out of the branch and is bound by value.
    if (id < XS_CURRENT_FRAME_ID && callerSlot >= 0 && frame->previous && callerSlot < frame->previous->slots) {
      bindCallerSlot(frame, slot, callerSlot);
      return true;
    }
  }
  *rc = ownBuffer(frame, slot);
  return false;
}

}  // namespace

// The error code is returned and not raised here, since XSExec raises a positive result of these
// two handlers.
int16_t XSOpenFrameStatement(TreePoolHandle, TreePoolHandle *) { return XSFrameOpen(); }
int16_t XSCloseFrameStatement(TreePoolHandle, TreePoolHandle *) { return XSFrameClose(); }

int16_t XSDeclareStatement(TreePoolHandle node, TreePoolHandle *) {
  const uint8_t *p = NDFetch(node, kDeclareSize);
  if (!p) return XS_GROUP1;
  // The declaration may have pushed the slot number as an error argument, so the arguments are
  // reset only after the raise has used them. The handler then returns -1, which keeps XSExec from
  // raising the same error again.
  if (int16_t rc = XSFrameDeclare(int16_t(BYTGet16LE(p + kOperation)), int16_t(BYTGet16LE(p + kSlot)))) {
    ERRRaise(rc);
    ERRResetArgs();
  }
  return XS_GROUP1;
}

int16_t XSBindArgumentsStatement(TreePoolHandle node, TreePoolHandle *) {
  if (int16_t rc = XSFrameBindArguments(node)) ERRRaise(rc);
  return XS_GROUP1;
}

RecordBufferNode *XSCurrentFrame() { return current; }
RecordBufferNode *XSCallingFrame() { return current ? current->previous : nullptr; }

int16_t XSFrameOpen() {
  if (!current) {
    // The base frame is the head of the chain and is used in place, so the first call allocates no
    // further node.
    current = base();
    return current ? 0 : int16_t(EC_NO_RECORD_BUFFER);
  }
  if (current->next) {
    current = current->next;
    return 0;
  }
  RecordBufferNode *node = nullptr;
  // If no node can be made, current stays on the caller's frame.
  if (int16_t rc = UTBufNodeNew(current, &node)) return rc;
  current = node;
  return 0;
}

int16_t XSFrameClose() {
  if (!current) return 0;
  // The head is only cleared, because the chain must outlast the calls; the next open finds it
  // through base().
  if (current == UTBufChain()) {
    UTBufNodeClear(current);
    current = nullptr;
    return 0;
  }
  RecordBufferNode *previous = nullptr;
  int16_t rc = UTBufNodeFree(current, nullptr, &previous);
  // The caller's frame becomes current even when freeing reported an error, so the nesting still
  // unwinds.
  current = previous;
  return rc;
}

// Closes from the innermost frame outwards. The loop stops at the base frame, which the last close
// clears; with no frame open, nothing happens.
void XSResetFrames() {
  while (current && current != UTBufChain()) XSFrameClose();
  XSFrameClose();
}

// The new frame must already be open: slots are filled in the current frame, while arguments that
// name the caller's parameters are looked up through its previous frame.
int16_t XSFrameBindArguments(TreePoolHandle callNode) {
  const uint8_t *c = NDFetch(callNode, kCallSize);
  if (!c) return 0;
  TreePoolHandle list = TreePoolHandle(BYTGet16LE(c + kList));
  TreePoolHandle plan = TreePoolHandle(BYTGet16LE(c + kPlan));
  uint8_t *l = NDPeek(list, NaryNode::kSize);
  if (!l) return 0;
  int count = BYTGet16LE(l + NaryNode::kCount);
  // The first peek covered only the fixed part of the list. Now that the count is known, the node
  // is fetched again with two bytes for each pair, 6 more for three arguments.
  if (count <= 0 || !(l = NDPeek(list, NaryNode::kSize + 2 * count))) return 0;
  RecordBufferNode *frame = current;
  if (!frame) return XS_ERR_SLOT_RANGE;
  // Counts the pairs kept so far. It never runs ahead of i, so writing a kept pair back cannot
  // overwrite one that is still to be read.
  int left = 0;
  for (int i = 0; i < count; ++i) {
    TreePoolHandle pair = TreePoolHandle(BYTGet16LE(l + NaryNode::kArgs + 2 * i));
    const uint8_t *a = NDPeek(pair, BinaryNode::kSize);
    const uint8_t *t = a ? NDPeek(TreePoolHandle(BYTGet16LE(a + BinaryNode::kLeft)), VarRefNode::kSize) : nullptr;
    int16_t kind = t ? int16_t(BYTGet16LE(t)) : int16_t(-1);
    if (kind != EK_PARAMETER && kind != EK_RESULT_VAR) return XS_ERR_NOT_A_PARAMETER;
    // The left side names the parameter by id: 32202 is slot 2 of the current frame. An id of the
    // calling frame gives a negative number and is refused below.
    int32_t slot = int32_t(BYTGet32LE(t + VarRefNode::kObjectId)) - XS_CURRENT_FRAME_ID;
    if (slot < 0 || slot >= frame->slots) return XS_ERR_SLOT_RANGE;
    int16_t rc = 0;
    bool reference = bindArgument(frame, slot, TreePoolHandle(BYTGet16LE(a + BinaryNode::kRight)), &rc);
    if (rc != 0) return rc;
    // A reference leaves the list; the by-value pairs close up.
    if (!reference) BYTPut16LE(l + NaryNode::kArgs + 2 * left++, pair);
  }
  // The list node itself is shortened. With arguments by value, by reference and by value, the
  // first and third pairs remain and the count drops from 3 to 2.
  BYTPut16LE(l + NaryNode::kCount, uint16_t(left));
  if (left == 0) return 0;
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor value{};
  value.data = scratch;
  // Runs the remaining assignments, which store into the buffers bindArgument has just given their
  // slots. References need no such step.
  XSSetCondition(list, plan, &value);
  return 0;
}

int16_t XSFrameDeclare(int16_t operation, int16_t slot) {
  RecordBufferNode *frame = current;
  if (!frame || slot < 0 || slot >= frame->slots) return XS_ERR_SLOT_RANGE;
  uint8_t kind = frame->owned[slot];
  // This comes before the test for an empty slot because a local variable has no argument:
  // whatever the slot held is replaced by a fresh buffer.
  if (operation == XS_DECLARE_LOCAL) return ownBuffer(frame, slot);
  // A parameter that received no argument still gets a buffer, so the slot is usable although the
  // error is reported. If the buffer cannot be had, that error is returned instead.
  if (kind == XS_SLOT_EMPTY) {
    if (int16_t rc = ownBuffer(frame, slot)) return rc;
    return XS_ERR_SLOT_UNSET;
  }
  auto notAReference = [slot] {
    // Slots count from 0 and the message argument from 1, so slot 0 is reported as 1.
    ERRPushInt16(kSlotArgument, int16_t(slot + 1));
    return int16_t(XS_ERR_NOT_A_REFERENCE);
  };
  const int size = UTBufParameterSize();
  switch (operation) {
    case XS_DECLARE_IN: {
      // A by-value argument already has its private buffer, and a host variable stays a reference.
      if (kind == XS_SLOT_OWNED || kind == XS_SLOT_HOST) return 0;
      void *copy = nullptr;
      // The copy is filled completely before setSlot installs it, because the source is still
      // reached through the slot's old pointer.
      if (int16_t rc = UTBufAlloc(&copy)) return rc;
      auto *into = static_cast<uint8_t *>(copy);
      if (kind == XS_SLOT_CALLER) {
        const auto *from = static_cast<const uint8_t *>(frame->buffers[slot]);
        // A present value is copied with its state byte in front, size + 1 bytes in all. For any
        // other state only that byte matters.
        if (from[-1] == VAL_STATE_VALUE) std::memcpy(into - 1, from - 1, size_t(size) + 1);
        else into[-1] = from[-1];
      } else if (uint8_t *state = variableState(frame, slot)) {
        // The referenced value as the text a by-value parameter holds.
        auto *entry = static_cast<SetEntry *>(frame->buffers[slot]);
        ValueDescriptor v{entry->valueType, state[0], int16_t(entry->decimals), entry->elementLength, state + 1};
        ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(size), into};
        // Only a present value is converted. Otherwise the text is left alone and the state
        // decides: special stays special, everything else becomes null.
        if (v.state == VAL_STATE_VALUE) VALConvert(&v, &t);
        into[-1] = v.state == VAL_STATE_VALUE ? t.state : (v.state == VAL_STATE_SPECIAL ? v.state : VAL_STATE_NULL);
      }
      setSlot(frame, slot, XS_SLOT_OWNED, copy);
      return 0;
    }
    case XS_DECLARE_OUTPUT:
      switch (kind) {
        case XS_SLOT_VARIABLE:
        case XS_SLOT_ELEMENT:
          // The caller's value is cleared at the declaration, so it reads as null until the
          // procedure assigns it. A variable without storage has nothing to clear.
          if (uint8_t *state = variableState(frame, slot)) *state = VAL_STATE_NULL;
          return 0;
        case XS_SLOT_HOST:
          if (XSHooks().setHostVarNull)
            XSHooks().setHostVarNull(int(reinterpret_cast<intptr_t>(frame->buffers[slot])), VAL_STATE_NULL, 0);
          return 0;
        case XS_SLOT_CALLER:
          static_cast<uint8_t *>(frame->buffers[slot])[-1] = VAL_STATE_NULL;
          return 0;
        default:
          // Empty slots were handled above, so this is a slot with its own buffer. It is cleared
          // as well, but an output parameter needs a variable to write back to, so the error
          // follows.
          static_cast<uint8_t *>(frame->buffers[slot])[-1] = VAL_STATE_NULL;
          return notAReference();
      }
    case XS_DECLARE_INOUT:
      // Unlike OUTPUT, the value is left in place, since the procedure may read it first.
      return kind == XS_SLOT_OWNED ? notAReference() : int16_t(0);
    default:
      return 0;
  }
}

bool XSFrameSlot(int32_t id, XSSlotView *view) {
  // Ids below 32200 belong to the caller: 32105 is slot 5 of the calling frame and 32205 slot 5 of
  // the current one. Anything below 32100 yields a negative slot and fails the range check, which
  // leaves *view untouched.
  RecordBufferNode *frame = id < XS_CURRENT_FRAME_ID ? XSCallingFrame() : current;
  int slot = id - (id < XS_CURRENT_FRAME_ID ? XS_CALLING_FRAME_ID : XS_CURRENT_FRAME_ID);
  if (!frame || slot < 0 || slot >= frame->slots) return false;
  *view = XSSlotView{};
  view->kind = frame->owned[slot];
  switch (view->kind) {
    case XS_SLOT_OWNED:
    case XS_SLOT_CALLER:
      view->state = static_cast<uint8_t *>(frame->buffers[slot]) - 1;
      view->type = VAL_CHAR;
      view->length = int16_t(UTBufParameterSize());
      break;
    case XS_SLOT_VARIABLE:
    case XS_SLOT_ELEMENT: {
      auto *entry = static_cast<SetEntry *>(frame->buffers[slot]);
      view->state = variableState(frame, slot);
      view->type = entry->valueType;
      view->length = entry->elementLength;
      view->decimals = entry->decimals;
      // The variable exists but its element storage does not. The call still returns true, so
      // callers must look at the kind before they use state.
      if (!view->state) view->kind = XS_SLOT_EMPTY;
      break;
    }
    case XS_SLOT_HOST:
      view->hostVariable = int16_t(reinterpret_cast<intptr_t>(frame->buffers[slot]));
      break;
    default:
      view->kind = XS_SLOT_EMPTY;
  }
  return true;
}

