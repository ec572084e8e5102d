// Message buffers: growth, the big-endian puts and the bounded gets (see
// message_buffer.h).
#include "runtime/io/message_buffer.h"

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/values/bytes.h"
#include "runtime/io/server_log.h"

MessageBuffer::~MessageBuffer() { MsgFree(*this); }

// The source is left without a block, so its destructor frees nothing and the block keeps a single
// owner.
MessageBuffer::MessageBuffer(MessageBuffer &&other) noexcept
    : base(std::exchange(other.base, nullptr)),
      capacity(std::exchange(other.capacity, 0)),
      position(std::exchange(other.position, 0)),
      length(std::exchange(other.length, 0)) {}

MessageBuffer &MessageBuffer::operator=(MessageBuffer &&other) noexcept {
  // Moving a buffer onto itself would otherwise free the very block it is meant to keep.
  if (this != &other) {
    MsgFree(*this);
    base = std::exchange(other.base, nullptr);
    capacity = std::exchange(other.capacity, 0);
    position = std::exchange(other.position, 0);
    length = std::exchange(other.length, 0);
  }
  return *this;
}

void MsgFree(MessageBuffer &m) {
  if (m.base) std::free(m.base);
  m.base = nullptr;
  m.capacity = 0;
  m.position = 0;
  m.length = 0;
}

// The block and its capacity are kept for reuse. With length 0, every get of at least one byte
// fails until a new length is set.
void MsgReset(MessageBuffer &m) {
  m.position = m.base ? 4 : 0;
  m.length = 0;
}

// A first put of 2 bytes needs 6 with the reserved field, which is raised to 1024: capacity
// becomes 1024 and position 4.
bool MsgGrow(MessageBuffer &m, int32_t n) {
  if (n < 0) return false;
  if (!m.base) {
    m.capacity = 0;
    m.position = 4;
  }
  // Subtracting keeps the test within 32 bits, where position + n could overflow.
  if (m.base && m.capacity - m.position >= n) return true;
  // A new block must hold the reserved length field as well as the n bytes.
  int64_t need = int64_t(n) + (m.base ? 0 : 4);
  // Growing by half of what the block holds at least keeps a message built
  // by many small puts linear in its length.
  int64_t least = int64_t(m.capacity) + (need > 1024 ? need : 1024);
  // A full block of 4096 bytes asked for 10 more has least 5120, but half its size on top gives
  // 6144, which wins.
  int64_t newCapacity = std::max(least, int64_t(m.capacity) + m.capacity / 2);
  // Near the 32-bit limit the growth by half is cut back as long as the bytes really needed still
  // fit.
  if (newCapacity > INT32_MAX && least <= INT32_MAX) newCapacity = INT32_MAX;
  // realloc acts as malloc on a null base. It may move the block, which makes pointers from
  // MsgGetpChar stale; when it fails, the old block and its contents stay with m.
  void *grown = newCapacity > INT32_MAX ? nullptr : std::realloc(m.base, size_t(newCapacity));
  if (!grown) {
    // No allocation was tried in this case, so errno is set by hand for the log line.
    if (newCapacity > INT32_MAX) errno = ENOMEM;
    NETLogErrno("No memory to reallocate message buffer. Errno=%d");
    // Takes back the position set above, so that a failed first growth leaves the buffer empty.
    if (!m.base) m.position = 0;
    return false;
  }
  m.base = static_cast<uint8_t *>(grown);
  m.capacity = int32_t(newCapacity);
  return true;
}

bool MsgPutChar(MessageBuffer &m, const void *bytes, int32_t n) {
  if (!MsgGrow(m, n)) return false;
  // With n 0 the source is not touched, though MsgGrow may still have made the block.
  if (n > 0) std::memcpy(m.base + m.position, bytes, size_t(n));
  m.position += n;
  return true;
}

bool MsgPutInt16(MessageBuffer &m, int16_t value) {
  if (!MsgGrow(m, 2)) return false;
  BYTPut16BE(m.base + m.position, uint16_t(value));
  m.position += 2;
  return true;
}

bool MsgPutpInt16(MessageBuffer &m, const int16_t *value) { return MsgPutInt16(m, *value); }

bool MsgPutInt32(MessageBuffer &m, int32_t value) {
  if (!MsgGrow(m, 4)) return false;
  BYTPut32BE(m.base + m.position, uint32_t(value));
  m.position += 4;
  return true;
}

bool MsgPutpInt32(MessageBuffer &m, const int32_t *value) { return MsgPutInt32(m, *value); }

bool MsgPutDouble(MessageBuffer &m, double value) {
  if (!MsgGrow(m, 8)) return false;
  BYTPutDoubleBE(m.base + m.position, value);
  m.position += 8;
  return true;
}

bool MsgPutpDouble(MessageBuffer &m, const double *value) { return MsgPutDouble(m, *value); }

bool MsgPutString(MessageBuffer &m, const void *bytes, int16_t n) {
  // A negative count is written as an empty string, not refused.
  if (n < 0) n = 0;
  // Room for the count and the bytes is obtained together, so a failed growth cannot leave a count
  // without its string.
  if (!MsgGrow(m, 2 + int32_t(n))) return false;
  return MsgPutInt16(m, n) && MsgPutChar(m, bytes, n);
}

// Whether a field of `width` bytes at the position lies inside the message.
static bool fits(const MessageBuffer &m, int64_t width) {
  // Puts do not change length, so a message just built cannot be read back until length is set.
  // The sum is formed in 64 bits so that a large width cannot wrap.
  int64_t bound = m.length < m.capacity ? m.length : m.capacity;
  return m.base && width >= 0 && m.position >= 0 && int64_t(m.position) + width <= bound;
}

static void logShortString(const char *what, int32_t n) {
  NETLog(NET_LOG_ERROR, 0, what, nullptr);
  NETLog(NET_LOG_ERROR, NET_ARG_INT32, "String length=%d.\n", &n);
}

bool MsgGetChar(MessageBuffer &m, int32_t n, void *destination) {
  if (!fits(m, n)) {
    logShortString("MsgGetChar. Buffer too short.", n);
    return false;
  }
  if (n > 0) std::memcpy(destination, m.base + m.position, size_t(n));
  m.position += n;
  return true;
}

bool MsgGetpChar(MessageBuffer &m, int32_t n, const uint8_t **out) {
  if (!fits(m, n)) {
    logShortString("MsgGetpChar. Buffer too short.", n);
    return false;
  }
  *out = m.base + m.position;
  // The pointer handed out belongs to the block and ends with it: freeing or growing the buffer
  // invalidates it.
  m.position += n;
  return true;
}

bool MsgGetInt16(MessageBuffer &m, int16_t *out) {
  if (!fits(m, 2)) {
    NETLog(NET_LOG_ERROR, 0, "MsgGetInt16. Buffer too short.\n", nullptr);
    return false;
  }
  *out = BYTGet16BE(m.base + m.position);
  m.position += 2;
  return true;
}

bool MsgGetInt32(MessageBuffer &m, int32_t *out) {
  if (!fits(m, 4)) {
    NETLog(NET_LOG_ERROR, 0, "MsgGetInt32. Buffer too short.\n", nullptr);
    return false;
  }
  *out = BYTGet32BE(m.base + m.position);
  m.position += 4;
  return true;
}

bool MsgGetDouble(MessageBuffer &m, double *out) {
  if (!fits(m, 8)) {
    NETLog(NET_LOG_ERROR, 0, "MsgGetDouble. Buffer too short.\n", nullptr);
    return false;
  }
  *out = BYTGetDoubleBE(m.base + m.position);
  m.position += 8;
  return true;
}

bool MsgGetString(MessageBuffer &m, int16_t *n, void *bytes, int32_t capacity) {
  int16_t len;
  if (!MsgGetInt16(m, &len)) return false;
  if (len < 0 || len > capacity) {
    // A length the caller's area cannot hold is refused like a short message.
    m.position -= 2;
    logShortString("MsgGetChar. Buffer too short.", len);
    return false;
  }
  if (!MsgGetChar(m, len, bytes)) {
    // Steps back over the count already read, so a failed get leaves the position where it was: a
    // count of 5 with 3 bytes left consumes nothing.
    m.position -= 2;
    return false;
  }
  *n = len;
  return true;
}
