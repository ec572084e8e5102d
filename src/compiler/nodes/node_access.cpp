// Bounds-checked node access over the pages of the current tree pool.
#include "compiler/nodes/node_access.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

// Reports unreadable nodes, reads elements of per-item arrays, and moves text between node bytes
// and strings. The array readers take a negative index as a failure and share NDReportBad, so the
// raised error and the returned code agree. The text helpers work on a pointer the caller has
// already checked, and raise nothing.
int16_t NDReportBad(TreePoolHandle handle) {
  int16_t code = handle == ND_NULL ? EC_EMPTY_POOL_REFERENCE : EC_NODE_OUTSIDE_PAGE;
  if (code == EC_EMPTY_POOL_REFERENCE)
    ERRRaise(EC_EMPTY_POOL_REFERENCE);
  else
    ERRRaise(EC_NODE_OUTSIDE_PAGE);
  return code;
}

uint8_t *NDFetch(TreePoolHandle handle, int size) {
  uint8_t *p = NDPeek(handle, size);
  if (p == nullptr) NDReportBad(handle);
  return p;
}

// A negative index becomes offset -1, which NDWord refuses, so *out is 0 and the code comes back.
// Index 3 reads bytes 6 and 7.
int16_t NDArrayWord(TreePoolHandle array, int index, int16_t *out) {
  int16_t error = 0;
  *out = NDWord(array, index >= 0 ? 2 * index : -1, &error);
  return error;
}

int16_t NDArrayByte(TreePoolHandle array, int index, uint8_t *out) {
  uint8_t *p = index >= 0 ? NDPeek(array, index + 1) : nullptr;
  *out = p != nullptr ? p[index] : 0;
  return p != nullptr ? 0 : NDReportBad(array);
}
bool NDGetText(const uint8_t *p, int room, int offset, std::string &out) {
  // An offset equal to room is refused even for an empty text, since its NUL needs a byte.
  if (offset < 0 || offset >= room) return false;
  const void *nul = std::memchr(p + offset, 0, size_t(room - offset));
  if (nul == nullptr) return false;
  out.assign(reinterpret_cast<const char *>(p + offset), size_t(static_cast<const uint8_t *>(nul) - (p + offset)));
  return true;
}

void NDPutText(uint8_t *p, int offset, const std::string &text) {
  std::memcpy(p + offset, text.data(), text.size());
  p[offset + int(text.size())] = 0;
}

void NDPutFixedText(uint8_t *p, int offset, int width, const std::string &text) {
  size_t n = text.size() < size_t(width - 1) ? text.size() : size_t(width - 1);
  std::memset(p + offset, 0, size_t(width));
  std::memcpy(p + offset, text.data(), n);
}

std::string NDGetFixedText(const uint8_t *p, int offset, int width) {
  const void *nul = std::memchr(p + offset, 0, size_t(width));
  // A field filled to its full width has no NUL, so the width bounds the length.
  size_t n = nul != nullptr ? size_t(static_cast<const uint8_t *>(nul) - (p + offset)) : size_t(width);
  return std::string(reinterpret_cast<const char *>(p + offset), n);
}
