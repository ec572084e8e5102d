// Bounds-checked access to the nodes of the current tree pool, shared by the
// compiler, which builds statement and expression trees, and the
// interpreter, which runs them. A node read from a saved pool, a code file or
// the compiled-procedure store is outside input: every access first checks
// that the node's bytes lie inside the page of its handle.
//
// Every layout of the node contract (the headers of this folder) is a plain
// structure with its offsets as named constants and a codec:
//   static constexpr int kSize;               fixed part in bytes
//   int size() const;                         bytes of the stored form
//   static bool decode(const uint8_t *p, int room, T &out);
//                                             false when the node needs more
//                                             than the room left in its page
//   void encode(uint8_t *p) const;            writes size() bytes; bytes the
//                                             layout leaves unset are not written
// All integers are little-endian (bytes.h); 511 is the null handle.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/memory/tree_pool.h"

constexpr TreePoolHandle ND_NULL = TR_NULL_HANDLE;

// The node's bytes when `size` bytes from the handle lie inside its page;
// null otherwise. Raises nothing (the dumper's access). Inlined: the
// evaluator checks its nodes with it at every record.
inline uint8_t *NDPeek(TreePoolHandle handle, int size) {
  int room = TRPageRoom(handle);
  if (room < 0 || size < 0 || size > room) return nullptr;
  return TRCurrentPool()->pageTable[TRHandlePage(handle)] + TRHandleOffset(handle);
}
// The bytes from the handle to its page's end; -1 when the handle names no
// place in the pool. Raises nothing.
inline int NDRoom(TreePoolHandle handle) { return TRPageRoom(handle); }
// Reports a node that cannot be read: raises 5010 for the null handle, 5013
// for any other, and gives that code.
int16_t NDReportBad(TreePoolHandle handle);
// NDPeek that reports a failure (NDReportBad) and gives null.
uint8_t *NDFetch(TreePoolHandle handle, int size);

// The 16-bit word at byte offset of a node; 0 after a failure reported by
// NDFetch (*error, when given, receives 0 or the code).
inline int16_t NDWord(TreePoolHandle handle, int offset, int16_t *error = nullptr) {
  uint8_t *p = offset >= 0 ? NDPeek(handle, offset + 2) : nullptr;
  int16_t code = p != nullptr ? 0 : NDReportBad(handle);
  if (error != nullptr) *error = code;
  return p != nullptr ? BYTGet16LE(p + offset) : 0;
}
// Element index of a per-item array of words or bytes (the arrays of a
// set header); 0 or the code of NDFetch.
int16_t NDArrayWord(TreePoolHandle array, int index, int16_t *out);
int16_t NDArrayByte(TreePoolHandle array, int index, uint8_t *out);

// A NUL-terminated text at offset of a node of room bytes: false when the
// offset or the text's NUL is not inside the room.
bool NDGetText(const uint8_t *p, int room, int offset, std::string &out);
// The text and its NUL at offset.
void NDPutText(uint8_t *p, int offset, const std::string &text);
// A text in a fixed field of width bytes (at most width-1 characters and a
// NUL; the rest of the field zero), and reading one back (up to the NUL or
// the field's end).
void NDPutFixedText(uint8_t *p, int offset, int width, const std::string &text);
std::string NDGetFixedText(const uint8_t *p, int offset, int width);

// Reads the node at handle into out: 0, or the reported code of NDFetch
// (also when the node's variable part reaches past its page).
template <class Node>
int16_t NDLoad(TreePoolHandle handle, Node &out) {
  const uint8_t *p = NDPeek(handle, Node::kSize);
  if (p == nullptr || !Node::decode(p, NDRoom(handle), out)) return NDReportBad(handle);
  return 0;
}
// Writes the node at handle: 0, or the reported code of NDFetch.
template <class Node>
int16_t NDStore(TreePoolHandle handle, const Node &node) {
  uint8_t *p = NDPeek(handle, node.size());
  if (p == nullptr) return NDReportBad(handle);
  node.encode(p);
  return 0;
}
// Allocates the node on front 1 (the statement region; front 2 the
// persistent region) and writes it; its handle, or 511 after TRAlloc raised
// 5001 or 5002.
template <class Node>
TreePoolHandle NDNew(const Node &node, int front = 1) {
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(front, node.size(), front == 2 ? &pool->front2 : &pool->front1);
  uint8_t *p = h != ND_NULL ? NDPeek(h, node.size()) : nullptr;
  if (p == nullptr) return ND_NULL;
  node.encode(p);
  return h;
}
