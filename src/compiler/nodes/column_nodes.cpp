// Codecs of the output column and the list item.
#include "compiler/nodes/column_nodes.h"

#include "compiler/nodes/codec_words.h"

using namespace ndcodec;

// Copies the 16-byte output column and the 6-byte list item between node bytes and structs, field
// by field; decode returns false before reading when room is short, while encode has no room
// argument and needs size() bytes from its caller.
bool OutputColumn::decode(const uint8_t *p, int room, OutputColumn &out) {
  if (room < kSize) return false;
  // Handed back untested, so a column stored without the marker decodes as well.
  out.marker = gu32(p, kMarker);
  out.next = gu16(p, kNext);
  out.expression = gu16(p, kExpression);
  out.heading = gu16(p, kHeading);
  out.headingLength = g16(p, kHeadingLength);
  out.width = g16(p, kWidth);
  out.flag = p[kFlag];
  return true;
}

void OutputColumn::encode(uint8_t *p) const {
  p32(p, kMarker, marker);
  p16(p, kNext, next);
  p16(p, kExpression, expression);
  p16(p, kHeading, heading);
  p16(p, kHeadingLength, headingLength);
  p16(p, kWidth, width);
  p[kFlag] = flag;
}

bool ListItem::decode(const uint8_t *p, int room, ListItem &out) {
  if (room < kSize) return false;
  out.next = gu16(p, kNext);
  out.expression = gu16(p, kExpression);
  out.displayLength = g16(p, kDisplayLength);
  return true;
}

void ListItem::encode(uint8_t *p) const {
  p16(p, kNext, next);
  p16(p, kExpression, expression);
  p16(p, kDisplayLength, displayLength);
}
