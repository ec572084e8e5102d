// The record-buffer chain: a doubly linked list of nodes, each a row of slots
// for parameter values (the frames of local procedures). A node has as many
// slots as the session's "maximum parameters"; a record buffer holds the
// session's "parameter size" plus 4 bytes. Nodes and buffers come from a
// refusing allocation: a shortage is reported (6200, not raised; the caller
// raises it) and the process goes on.
#pragma once
#include <cstdint>

struct RecordBufferNode {
  void **buffers;          // one per slot: null or a record buffer
  uint8_t *owned;          // one per slot: 1 when the node owns that slot's buffer
                           // (the interpreter keeps its other slot kinds here too)
  void *extra;             // an additional block (MEMAlloc) released with the node, or null
  RecordBufferNode *next;
  RecordBufferNode *previous;
  int16_t slots;           // the number of slots the node was made with
};

// The session's slot count and buffer size, set at session start from the
// options "maximum parameters" and "parameter size" (20 and 256 until then).
void UTBufSetLimits(int maxParameters, int parameterSize);
int UTBufSlotCount();
int UTBufParameterSize();

// Makes the chain's first node (freeing a chain made earlier): 0 or 6200.
int16_t UTBufInit();
// The chain's first node (null before UTBufInit).
RecordBufferNode *UTBufChain();
// A new node with all slots empty, linked after previous (before previous's
// old next): 0, or 6200 when memory runs out.
int16_t UTBufNodeNew(RecordBufferNode *previous, RecordBufferNode **node);
// A new record buffer of "parameter size" + 4 bytes, zeroed, whose first byte
// (the value state) is 2, null; *buffer receives the address of its second
// byte. This address is what a slot holds. 0, or 6200.
int16_t UTBufAlloc(void **buffer);
// Releases the buffers the node owns (slots marked 1) and empties every slot.
int16_t UTBufNodeClear(RecordBufferNode *node);
// Clears the node, releases it and its extra block, joins its neighbours and
// gives them back (either out may be null).
int16_t UTBufNodeFree(RecordBufferNode *node, RecordBufferNode **next, RecordBufferNode **previous);
