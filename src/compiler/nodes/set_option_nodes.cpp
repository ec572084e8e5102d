// Codecs of the SET node (code 40), the XML statements' nodes and the
// nodes of SET SEQUENCENUMBER and INITIALIZE PERUSER.
#include "compiler/nodes/set_option_nodes.h"

#include "compiler/nodes/codec_words.h"

using namespace ndcodec;

bool SetOptionNode::decode(const uint8_t *p, int room, SetOptionNode &out) {
  // A room below 10 bytes turns the code into 0 without reading p, so a short buffer is refused by
  // the same test as a foreign code.
  int16_t code = room < kSize ? 0 : g16(p, kCode);
  if (code != XS_SET && code != XS_FORM_SET && code != XS_WINDOW_CONSOLE) return false;
  out.code = code;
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

bool XmlWordsNode::decode(const uint8_t *p, int room, XmlWordsNode &out) {
  if (room < kSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_CREATE_MEMORY_SET && out.code != XS_SET_CONNECTOR && out.code != XS_XML_ROW_ELEMENT) return false;
  out.second = gu16(p, kSecond);
  out.flag = g16(p, kFlag);
  out.text = gu16(p, kText);
  // encode leaves this word unwritten for code 130, so its bytes may hold anything, and decode
  // reports 0 instead of reading them.
  out.length = out.code == XS_XML_ROW_ELEMENT ? 0 : g16(p, kLength);
  return true;
}

void XmlWordsNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kSecond, second);
  p16(p, kFlag, flag);
  p16(p, kText, text);
  if (code != XS_XML_ROW_ELEMENT) p16(p, kLength, length);
}

bool SlotWordsNode::decode(const uint8_t *p, int room, SlotWordsNode &out) {
  // The smaller of the two sizes is checked first because the code must be read before size() can
  // tell which one applies: 9 bytes are enough for code 300 but are refused for 134.
  if (room < kPerUserSize) return false;
  out.code = g16(p, kCode);
  if (out.code != XS_SET_SEQUENCE && out.code != XS_INIT_PERUSER) return false;
  if (room < out.size()) return false;
  out.file = g16(p, kFile);
  out.value = g16(p, kValue);
  return true;
}

void SlotWordsNode::encode(uint8_t *p) const {
  p16(p, kCode, code);
  p16(p, kNext, int16_t(TR_NULL_HANDLE));
  p16(p, kFile, file);
  p16(p, kValue, value);
  // A code 300 node ends at byte 8, so clearing bytes 8 and 9 for it would write past its end.
  if (code == XS_SET_SEQUENCE) p16(p, kValue + 2, 0);
}
