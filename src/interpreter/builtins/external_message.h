// The message exchanged with the external-function program over a System V
// message queue, in the machine's own byte order (little-endian). Shared
// with the stand-in program in tools/zevaruv. Header only.
//
// | offset       | size     | field                                                  |
// |--------------|----------|--------------------------------------------------------|
// | 0            | 8        | message type (the platform's long): 1 request, 2 reply |
// | 8            | 2        | i16 result capacity c in bytes                         |
// | 10           | 2        | i16 argument count n (between calls: the result type)  |
// | 12           | 12       | result descriptor                                      |
// | 24 + 12 i    | 12       | descriptor of argument i                               |
// | 24 + 12 n    | c        | data area: the result space                            |
// | ... + c      | lengths  | the argument values, one after the other               |
// | end          | 4        | zero bytes (counted in the size given to the queue)    |
//
// A descriptor: 8-bit value type (counted-text bit cleared), 8-bit state
// (1 value, 2 null, 3 special), i16 scale, i16 length (0 without a value),
// 2 bytes of no meaning, 32-bit offset of the value from the start of the
// data area (0 in the result descriptor). The size given to the queue is the
// message after its type field, the four zero bytes included.
#pragma once
#include <cstdint>

namespace extmsg {

constexpr long kRequest = 1;
constexpr long kReply = 2;

constexpr int kTypeSize = 8;
constexpr int kCapacity = 8;
constexpr int kCount = 10;
constexpr int kResult = 12;
constexpr int kArgs = 24;
constexpr int kDescriptorSize = 12;
constexpr int kTail = 4;

// Fields of a descriptor.
constexpr int kDescType = 0;
constexpr int kDescState = 1;
constexpr int kDescScale = 2;
constexpr int kDescLength = 4;
constexpr int kDescOffset = 8;

inline int dataArea(int n) { return kArgs + kDescriptorSize * n; }
inline int descriptor(int i) { return kArgs + kDescriptorSize * i; }

}  // namespace extmsg
