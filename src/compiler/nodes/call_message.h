// CallMessage: the 364-byte record through which the interpreter and the
// compiled-procedure run time call each other; its first bytes are also the
// call nodes that the compiler stores (codes 135, 136, 142, 143, 200).
// Integers are 16-bit little-endian.
//
//   0 code | 2 next (511 in a node; 182 in an answer: an entry location is
//   pending) | 4 zero word (cleared before every exchange) | 6 program name
//   (19 bytes, NUL-terminated) | 25 path when at most 64 characters, else
//   empty (65 bytes) | 90 database file number of the directory file |
//   92 directory number | 94 compiled code number (-1 in emitted nodes) |
//   96 unused | 98 parenthesised-call flag | 100 argument count |
//   102 echo lines | 103 echo statements | 104 use compiled procedures |
//   105 trace calls (the four option bytes, filled at run time) |
//   106 path when longer than 64 characters (258 bytes), else empty
// An emitted call node is the first 108 bytes, plus the long path's length
// when the path is longer than 64 characters.
#pragma once
#include <cstdint>
#include <string>

// Message codes.
constexpr int16_t CM_END_SESSION = 90;
constexpr int16_t CM_RETURN_TO = 135;
constexpr int16_t CM_TRANSFORM = 136;
constexpr int16_t CM_PROCEDURE_START = 142;
constexpr int16_t CM_PROCEDURE_END = 143;
constexpr int16_t CM_BYE = 145;
constexpr int16_t CM_STOP = 146;
constexpr int16_t CM_CALL = 200;
constexpr int16_t CM_RETURNED = 201;
constexpr int16_t CM_UNUSABLE = 202;
constexpr int16_t CM_FAILED = 203;
constexpr int16_t CM_WRONG_MODE = 204;
// The next word of an answer whose compiled code left an entry location pending.
constexpr uint16_t CM_ENTRY_PENDING = 182;

struct CallMessage {
  static constexpr int kMessageSize = 364;  // the message
  static constexpr int kSize = 108;         // an emitted call node with a short path
  static constexpr int kNodeSize = kSize;
  static constexpr int kCode = 0, kNext = 2, kZero = 4, kName = 6, kNameField = 19, kPath = 25, kPathField = 65,
                       kFileNumber = 90, kDirectory = 92, kCodeNumber = 94, kUnused = 96, kParenthesised = 98,
                       kArgCount = 100, kEchoLines = 102, kEchoStatements = 103, kUseCompiled = 104,
                       kTraceCalls = 105, kLongPath = 106, kLongPathField = 258;
  static constexpr int kShortPathMax = kPathField - 1;

  int16_t code = CM_CALL;
  uint16_t next = 511;
  std::string name;  // at most 18 characters are kept
  std::string path;  // at most 257 characters are kept
  int16_t fileNumber = 0;
  int16_t directory = 0;
  int16_t codeNumber = -1;
  int16_t parenthesised = 0;
  int16_t argCount = 0;
  uint8_t echoLines = 0;
  uint8_t echoStatements = 0;
  uint8_t useCompiled = 0;
  uint8_t traceCalls = 0;

  bool longPath() const { return path.size() > size_t(kShortPathMax); }
  // Size of the emitted call node.
  int size() const;
  // A call node of room bytes (at least 108; a long path must end inside it).
  static bool decode(const uint8_t *p, int room, CallMessage &out);
  // Writes the call node (size() bytes).
  void encode(uint8_t *p) const;
  // The whole 364-byte message, every byte written.
  void encodeMessage(uint8_t *p) const;
  static CallMessage decodeMessage(const uint8_t *p);
};
