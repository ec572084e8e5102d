// The record-buffer chain (see record_buffers.h).
#include "runtime/memory/record_buffers.h"

#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"

// Maintains a doubly linked chain of nodes, each holding an array of buffer addresses and a
// parallel array of ownership flags. UTBufInit empties the chain and starts it again with one
// node; UTBufNodeNew links further nodes behind a given one. Buffers come from UTBufAlloc and are
// released by UTBufNodeClear where the flag is 1.
static int slotCount = 20;
static int parameterSize = 256;
static RecordBufferNode *chain = nullptr;

// New limits affect later allocations only; an existing node keeps the slot count stored in it.
void UTBufSetLimits(int maxParameters, int size) {
  slotCount = maxParameters < 0 ? 0 : maxParameters;
  parameterSize = size < 0 ? 0 : size;
}
int UTBufSlotCount() { return slotCount; }
int UTBufParameterSize() { return parameterSize; }

RecordBufferNode *UTBufChain() { return chain; }

int16_t UTBufInit() {
  while (chain != nullptr) {
    RecordBufferNode *next = nullptr;
    UTBufNodeFree(chain, &next, nullptr);
    chain = next;
  }
  return UTBufNodeNew(nullptr, &chain);
}

int16_t UTBufNodeNew(RecordBufferNode *previous, RecordBufferNode **node) {
  auto *n = static_cast<RecordBufferNode *>(MEMTryAlloc(sizeof(RecordBufferNode)));
  size_t slots = size_t(slotCount);
  // The extra element keeps the request above zero bytes when the slot count is 0.
  void **buffers = static_cast<void **>(MEMTryAlloc(sizeof(void *) * (slots + 1)));
  auto *owned = static_cast<uint8_t *>(MEMTryAlloc(slots + 1));
  if (n == nullptr || buffers == nullptr || owned == nullptr) {
    MEMFree(n);
    MEMFree(buffers);
    MEMFree(owned);
    if (node != nullptr) *node = nullptr;
    return EC_NO_RECORD_BUFFER;
  }
  for (size_t i = 0; i < slots; ++i) buffers[i] = nullptr;
  std::memset(owned, 0, slots);
  n->buffers = buffers;
  n->owned = owned;
  n->extra = nullptr;
  n->slots = int16_t(slotCount);
  // The node goes directly after previous: A, C becomes A, n, C. Without a previous node it stands
  // alone.
  n->previous = previous;
  n->next = previous != nullptr ? previous->next : nullptr;
  if (previous != nullptr) {
    if (previous->next != nullptr) previous->next->previous = n;
    previous->next = n;
  }
  if (node != nullptr) *node = n;
  return 0;
}

int16_t UTBufAlloc(void **buffer) {
  size_t size = size_t(parameterSize) + 4;
  auto *b = static_cast<uint8_t *>(MEMTryAlloc(size));
  if (b == nullptr) {
    if (buffer != nullptr) *buffer = nullptr;
    return EC_NO_RECORD_BUFFER;
  }
  std::memset(b, 0, size);
  // The caller gets the address after this byte, so it must not be passed to MEMFree as it is.
  b[0] = 2;
  if (buffer != nullptr)
    *buffer = b + 1;
  else
    MEMFree(b);
  return 0;
}

int16_t UTBufNodeClear(RecordBufferNode *node) {
  if (node == nullptr) return 0;
  for (int i = 0; i < node->slots; ++i) {
    // An owned slot holds the address UTBufAlloc gave: the block starts one byte before.
    if (node->owned[i] == 1 && node->buffers[i] != nullptr) MEMFree(static_cast<uint8_t *>(node->buffers[i]) - 1);
    node->buffers[i] = nullptr;
    node->owned[i] = 0;
  }
  return 0;
}

int16_t UTBufNodeFree(RecordBufferNode *node, RecordBufferNode **next, RecordBufferNode **previous) {
  if (node == nullptr) {
    if (next != nullptr) *next = nullptr;
    if (previous != nullptr) *previous = nullptr;
    return 0;
  }
  UTBufNodeClear(node);
  RecordBufferNode *n = node->next;
  RecordBufferNode *p = node->previous;
  if (n != nullptr) n->previous = p;
  if (p != nullptr) p->next = n;
  // When the head goes, its successor becomes the head, so chain never points at freed memory.
  if (chain == node) chain = n;
  MEMFree(node->extra);
  MEMFree(node->buffers);
  MEMFree(node->owned);
  MEMFree(node);
  if (next != nullptr) *next = n;
  if (previous != nullptr) *previous = p;
  return 0;
}
