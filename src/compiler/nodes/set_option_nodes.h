// The SET node (statement code 40) that the SET statement compiles into and
// the executor's SET routine applies.
//
// SET node, 10 bytes (int16 words):
//   0 code 40 | 2 value expression (511 when the value is a constant) |
//   4 option code | 6 constant value: the handle of the text data (on/off
//   and text options) or of a 2-byte integer (numeric options), 511 when an
//   expression is given or the option takes no value | 8 length of a text
//   value (options 66, 78, 88, 89, 90)
// The forms and window SET options (150 to 156, 240 to 243) have the same
// layout under the codes 110 and 231.
// SET OUTPUT to a document (options 65, 73), 10 bytes:
//   0 code 40 | 2 511 | 4 option | 6 handle of the document's path (text
//   with its NUL) | 8 the document's directory number
#pragma once
#include <cstdint>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

struct SetOptionNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kExpression = 2, kOption = 4, kValue = 6, kLength = 8;
  int16_t code = XS_SET;
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t option = 0;
  TreePoolHandle value = TR_NULL_HANDLE;
  int16_t length = 0;  // the directory number for options 65 and 73

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, SetOptionNode &out);  // codes 40, 110, 231
  void encode(uint8_t *p) const;
};

// The XML statements' nodes (their run time is the XML output's):
// CREATE MEMORY SET (127), 10 bytes: 0 code 127 | 2 511 | 4 0 | 6 handle of
//   the document's name (a 257-byte text) | 8 its length
// SET or RESET CONNECTOR (129), two nodes of 10 bytes:
//   first: 0 code 129 | 2 handle of the second node | 4 1 for RESET, 0 for
//     SET | 6 handle of the document's path (257 bytes) | 8 its length
//   second: 0 code 129 | 2 the value expression for SET (511 for RESET) |
//     4 0 | 6 handle of the document's name (257 bytes) | 8 its length
// SET XML ROWELEMENT (130), 10 bytes: 0 code 130 | 2 511 | 4 0 | 6 the value
//   expression | 8 not written
struct XmlWordsNode {
  static constexpr int kSize = 10;
  static constexpr int kCode = 0, kSecond = 2, kFlag = 4, kText = 6, kLength = 8;
  static constexpr int kTextRoom = 257;
  int16_t code = XS_XML_ROW_ELEMENT;
  TreePoolHandle second = TR_NULL_HANDLE;
  int16_t flag = 0;
  TreePoolHandle text = TR_NULL_HANDLE;
  int16_t length = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, XmlWordsNode &out);  // codes 127, 129, 130
  void encode(uint8_t *p) const;
};

// SET SEQUENCENUMBER (134), 10 bytes of which 8 are used: 0 code 134 |
//   2 511 | 4 the data file number of the entity set or relationship (-1
//   for ALL) | 6 the value expression
// INITIALIZE PERUSER (300), 8 bytes: 0 code 300 | 2 511 | 4 the data file
//   number of the entity set or relationship | 6 the index counter of its
//   structure record (word 102)
struct SlotWordsNode {
  static constexpr int kSize = 10, kPerUserSize = 8;
  static constexpr int kCode = 0, kNext = 2, kFile = 4, kValue = 6;
  int16_t code = XS_SET_SEQUENCE;
  int16_t file = 0;
  int16_t value = 0;  // 134: a handle; 300: the index counter

  int size() const { return code == XS_INIT_PERUSER ? kPerUserSize : kSize; }
  static bool decode(const uint8_t *p, int room, SlotWordsNode &out);  // codes 134, 300
  void encode(uint8_t *p) const;
};
