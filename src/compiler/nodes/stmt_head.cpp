// Codecs of the statement heads.
#include "compiler/nodes/stmt_head.h"

#include "compiler/nodes/codec_words.h"

using namespace ndcodec;

// Converts statement heads between node bytes and structs, one field at a time at fixed offsets.
// Decode refuses a room smaller than the head; encode has no such check, so its caller must supply
// kSize bytes.
bool StmtNode::decode(const uint8_t *p, int room, StmtNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  out.next = gu16(p, kNext);
  return true;
}

void StmtNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, next);
}

bool SetStmtHead::decode(const uint8_t *p, int room, SetStmtHead &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  out.second = gu16(p, kSecond);
  out.header = gu16(p, kHeader);
  return true;
}

void SetStmtHead::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kSecond, second);
  // Bytes 4 to 7 and 14 to 15 keep what the node held.
  p32(p, kZero8, 0);
  p16(p, kHeader, header);
  p32(p, kHeaderAddress, 0);
}
