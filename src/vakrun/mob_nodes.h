// The nodes that the painter builds in the tree pool for a display of its
// in-memory forms, and the segments a painter field is drawn as.
//
// Form-open node: the compiled FORM OPEN node (code 101, written by the
// compiler's own writer) whose object id is the display number and whose
// operand is the first form-reference node.
// Form-reference node, 24 bytes (the compiled form reference's offsets):
//   0 int8 kind 1 | 1 int8 'R' | 2 two bytes, zero | 4 int32 display number
//   | 8 row | 10 column | 12 form number | 14 repetitions down | 16
//   repetitions across | 18 -1 | 20 next form reference (511 none) | 22 the
//   form's list node
// Display node: the compiled FORM DISPLAY node (code 102) whose operand is
//   a form reference of kind 3 at row 1, column 1 (third value 511, links
//   511); with input its code-104 sub-node.
// List node, 24 bytes: 0 int32 display number of the form reference | 4
//   last row | 6 last column | 8 single fields | 10 repeated fields | 12
//   total text length | 14 total display length | 16 first field node (511
//   none) | 18 fields x repetitions of the display so far | 20 two bytes,
//   zero | 22 511
// Field node, 36 bytes and its texts: 0 field number | 2 row | 4 column |
//   6 width | 8 height | 10 display length | 12 shown length | 14 int8
//   class | 15 int8 option | 16 int8 shape | 17 int8 letters | 18 int8 kind
//   | 19 int8 justification | 20 int8 attributes | 21 int8 first colour |
//   22 int8 second colour | 23 fill | 24 next field node (511 none) | 26
//   the five text lengths (picture, validation pattern, data value, fourth,
//   fifth) | 36 the texts, one after the other
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory/tree_pool.h"
#include "vakrun/mob_state.h"

struct MOBRefNode {
  static constexpr int kSize = 24;
  static constexpr int kKind = 0, kLetter = 1, kDisplay = 4, kRow = 8, kColumn = 10, kForm = 12, kDown = 14,
                       kAcross = 16, kMinus1 = 18, kLink = 20, kList = 22;
  static constexpr uint8_t kKindForm = 1, kKindDisplay = 3;
  static constexpr char kLetterR = 'R';
};
struct MOBListNode {
  static constexpr int kSize = 24;
  static constexpr int kDisplay = 0, kLastRow = 4, kLastColumn = 6, kSingles = 8, kRepeated = 10, kTexts = 12,
                       kLengths = 14, kFirst = 16, kTotal = 18, kSpare = 22;
};
struct MOBFieldNode {
  static constexpr int kSize = 36;
  static constexpr int kNumber = 0, kRow = 2, kColumn = 4, kWidth = 6, kHeight = 8, kDisplayLength = 10,
                       kShownLength = 12, kClass = 14, kOption = 15, kShape = 16, kLetters = 17, kKind = 18,
                       kJustify = 19, kAttributes = 20, kColour1 = 21, kColour2 = 22, kFill = 23, kNext = 24,
                       kLengths = 26, kTexts = 36;
};

// The form-open node of a display number over its first form reference;
// 511 when the pool is full.
TreePoolHandle MOBInitFormNode(int32_t displayNumber, TreePoolHandle firstReference);
// Fills a form-reference node of a painter form with a new display number.
void MOBInitFieldNode(uint8_t *node, const PainterForm &form, int32_t displayNumber);
// Fills a list node: the form reference's display number and the form's extent.
void MOBInitListNode(uint8_t *node, int32_t displayNumber, int lastRow, int lastColumn);
// The bytes of a field node with its texts (the validation pattern only
// when withPattern; the data value cut to the display length).
std::string MOBFieldNodeBytes(const PainterField &f, bool withPattern);

// One cell run of a field as drawn: a box is 8 (four corners, the top and
// bottom sides, the left and right sides), a line 3 (its two ends and its
// middle), any other field 1 (the whole field, ch 0).
struct MOBSegment {
  int row, column, width, height;  // within the form, 1-based
  char ch;
};
// The segments of a field; blanks draws blanks. A segment without room (a
// box or line too small for it) is left out.
std::vector<MOBSegment> MOBFieldSegments(const PainterField &f, bool blanks);
