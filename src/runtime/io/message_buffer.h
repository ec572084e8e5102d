// MessageBuffer: the growable block in which a ClientMessage is built or
// read, and the put and get operations on its big-endian fields. The first
// 4 bytes of a message hold its total length (that field included); the
// fields follow back to back.
#pragma once
#include <cstdint>

struct MessageBuffer {
  uint8_t *base = nullptr;  // the block (malloc'd), or null before the first put or receive
  int32_t capacity = 0;     // bytes allocated
  int32_t position = 0;     // offset of the next byte to write or read
  int32_t length = 0;       // bytes of the message received: the bound of every get

  MessageBuffer() = default;
  ~MessageBuffer();
  MessageBuffer(const MessageBuffer &) = delete;
  MessageBuffer &operator=(const MessageBuffer &) = delete;
  MessageBuffer(MessageBuffer &&other) noexcept;
  MessageBuffer &operator=(MessageBuffer &&other) noexcept;
};

// Frees the block (nothing happens without one) and empties the buffer.
void MsgFree(MessageBuffer &m);
// Starts a new message in the same block: the next put goes to offset 4.
void MsgReset(MessageBuffer &m);

// Makes room for n more bytes at the position. Without a block, one is made
// and the position set to 4 (the length field is reserved). A block that is
// too small grows by max(n, 1024) bytes, and by half its size at least. False when memory runs out (after
// "No memory to reallocate message buffer. Errno=%d" in the server log).
bool MsgGrow(MessageBuffer &m, int32_t n);

// Puts: append one field at the position; false when the buffer cannot grow.
bool MsgPutChar(MessageBuffer &m, const void *bytes, int32_t n);
bool MsgPutInt16(MessageBuffer &m, int16_t value);
bool MsgPutpInt16(MessageBuffer &m, const int16_t *value);
bool MsgPutInt32(MessageBuffer &m, int32_t value);
bool MsgPutpInt32(MessageBuffer &m, const int32_t *value);
bool MsgPutDouble(MessageBuffer &m, double value);
bool MsgPutpDouble(MessageBuffer &m, const double *value);
// A counted string: int16 n, then the n bytes (no terminator is added).
bool MsgPutString(MessageBuffer &m, const void *bytes, int16_t n);

// Gets: read one field at the position and move behind it. A get fails when
// the field would end past the message received (position + width > length);
// it then writes its line to the server log (type -1) and returns false.
bool MsgGetChar(MessageBuffer &m, int32_t n, void *destination);
// Points *out at the n bytes inside the message; nothing is copied.
bool MsgGetpChar(MessageBuffer &m, int32_t n, const uint8_t **out);
bool MsgGetInt16(MessageBuffer &m, int16_t *out);
bool MsgGetInt32(MessageBuffer &m, int32_t *out);
bool MsgGetDouble(MessageBuffer &m, double *out);
// A counted string into the caller's area of `capacity` bytes: *n receives
// the length, bytes the n bytes. Fails (and logs) when n is negative or
// larger than the area, as well as when the message is too short.
bool MsgGetString(MessageBuffer &m, int16_t *n, void *bytes, int32_t capacity);
