// Codec of the SET node (code 40).
#include "set_option_nodes.h"

#include "codec_words.h"

using namespace ndcodec;

bool SetOptionNode::decode(const uint8_t *p, int room, SetOptionNode &out) {
  if (room < kSize || g16(p, kCode) != XS_SET) return false;
  out.code = XS_SET;
  out.expression = gu16(p, kExpression);
  out.option = g16(p, kOption);
  out.value = gu16(p, kValue);
  out.length = g16(p, kLength);
  return true;
}

void SetOptionNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kExpression, expression);
  p16(p, kOption, option);
  p16(p, kValue, value);
  p16(p, kLength, length);
}
