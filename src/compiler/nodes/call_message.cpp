// Codec of the call message and the emitted call node.
#include "compiler/nodes/call_message.h"

#include <cstring>

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"

using namespace ndcodec;

// Converts call records between CallMessage and bytes, either as a variable-size node (encode,
// decode) or as a fixed-size message (encodeMessage, decodeMessage). A path goes into the short
// field up to 64 characters and into the long field beyond that, and the decoders read the long
// field only when the short one is empty. The size computed here drives encode: a 64-character
// path gives 108 bytes, a 100-character path 208.
int CallMessage::size() const {
  if (!longPath()) return kNodeSize;
  size_t n = path.size() < size_t(kLongPathField - 1) ? path.size() : size_t(kLongPathField - 1);
  return kNodeSize + int(n);
}

namespace {

// Every field below the long path.
void decodeFixed(const uint8_t *p, CallMessage &m) {
  using M = CallMessage;
  m.code = g16(p, M::kCode);
  m.next = gu16(p, M::kNext);
  m.name = NDGetFixedText(p, M::kName, M::kNameField);
  m.path = NDGetFixedText(p, M::kPath, M::kPathField);
  m.fileNumber = g16(p, M::kFileNumber);
  m.directory = g16(p, M::kDirectory);
  m.codeNumber = g16(p, M::kCodeNumber);
  m.parenthesised = g16(p, M::kParenthesised);
  m.argCount = g16(p, M::kArgCount);
  m.echoLines = p[M::kEchoLines];
  m.echoStatements = p[M::kEchoStatements];
  m.useCompiled = p[M::kUseCompiled];
  m.traceCalls = p[M::kTraceCalls];
}

}  // namespace

bool CallMessage::decode(const uint8_t *p, int room, CallMessage &out) {
  if (room < kNodeSize) return false;
  decodeFixed(p, out);
  // On false, out already holds the fixed fields, so callers should not use it.
  if (out.path.empty() && p[kLongPath] != 0) {
    int limit = room < kMessageSize ? room : kMessageSize;
    if (!NDGetText(p, limit, kLongPath, out.path)) return false;
  }
  return true;
}

CallMessage CallMessage::decodeMessage(const uint8_t *p) {
  CallMessage m;
  decodeFixed(p, m);
  if (m.path.empty()) m.path = NDGetFixedText(p, kLongPath, kLongPathField);
  return m;
}

void CallMessage::encode(uint8_t *p) const {
  int n = size();
  p16(p, kCode, code);
  p16(p, kNext, next);
  p16(p, kZero, 0);
  NDPutFixedText(p, kName, kNameField, name);
  // The short field must be empty for a long path, or decoding would never look at the long one.
  NDPutFixedText(p, kPath, kPathField, longPath() ? std::string() : path);
  p16(p, kFileNumber, fileNumber);
  p16(p, kDirectory, directory);
  p16(p, kCodeNumber, codeNumber);
  p16(p, kUnused, 0);
  p16(p, kParenthesised, parenthesised);
  p16(p, kArgCount, argCount);
  p[kEchoLines] = echoLines;
  p[kEchoStatements] = echoStatements;
  p[kUseCompiled] = useCompiled;
  p[kTraceCalls] = traceCalls;
  // For a 100-character path this clears 102 bytes, leaving two NULs after the text.
  std::memset(p + kLongPath, 0, size_t(n - kLongPath));
  if (longPath()) std::memcpy(p + kLongPath, path.data(), size_t(n - kNodeSize));
}

void CallMessage::encodeMessage(uint8_t *p) const {
  // For a short path encode writes just 108 bytes, so the rest of the message is zeroed here.
  std::memset(p, 0, kMessageSize);
  encode(p);
  if (longPath()) NDPutFixedText(p, kLongPath, kLongPathField, path);
}
