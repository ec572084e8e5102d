// Output columns of LIST, SELECT, subqueries and result sets, and the items
// of an output list.
//
// Output column, 16 bytes:
//   0 uint32 marker 1234567890 | 4 next column (511 end) | 6 expression |
//   8 heading text handle (511 none) | 10 heading length (-1: the heading
//   word is an expression) | 12 display width | 14 flag byte 1 | 15 byte
//   The unstructured-document line is a column without the marker.
// List item, 6 bytes: 0 next item (511, or 0 from the list-item builder:
//   end) | 2 expression | 4 display length (filled when bound)
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

constexpr uint32_t ND_COLUMN_MARKER = 1234567890u;
// Display widths with a meaning of their own.
constexpr int16_t ND_WIDTH_NOT_FIELD = -1;
constexpr int16_t ND_WIDTH_DOCUMENT_LINE = -2;
constexpr int16_t ND_WIDTH_NO_DISPLAY = -3;

struct OutputColumn {
  static constexpr int kSize = 16;
  static constexpr int kMarker = 0, kNext = 4, kExpression = 6, kHeading = 8, kHeadingLength = 10, kWidth = 12,
                       kFlag = 14;
  uint32_t marker = ND_COLUMN_MARKER;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle expression = TR_NULL_HANDLE;
  TreePoolHandle heading = TR_NULL_HANDLE;
  int16_t headingLength = 0;
  int16_t width = ND_WIDTH_NOT_FIELD;
  uint8_t flag = 1;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, OutputColumn &out);
  void encode(uint8_t *p) const;
};

struct ListItem {
  static constexpr int kSize = 6;
  static constexpr int kNext = 0, kExpression = 2, kDisplayLength = 4;
  TreePoolHandle next = 0;
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t displayLength = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ListItem &out);
  void encode(uint8_t *p) const;
  // True when next ends the list (511 or 0).
  static bool isEnd(TreePoolHandle next) { return next == TR_NULL_HANDLE || next == 0; }
};
