// The routines that lay a painter field's data value (and picture) out for
// display while the field is edited or changes size: the value entered,
// the blank of the last column of each row, the numeric picture widened to
// the field, the picture fitted to a narrowed field and the value clipped
// to a field that now ends at the cursor. Each gives 0 or 3601 (the field
// as it was).
//
// A value laid out here may keep trailing blanks: a numeric, right- or
// centre-justified value is blank-filled to the field's size, as the
// field's image fill does.
#pragma once
#include <cstdint>

#include "vakrun/mob_state.h"

// The size of a field: width x height cells.
int MOBFieldSize(const PainterField &f);
// The value entered: at most 256 characters of text, trailing blanks dropped.
int16_t MOBCopyFieldValue(PainterField *f, const char *text, int length);
// When the value is at least as long as the field is wide, the last column
// of every row is made blank: a character there moves on to the next row
// (one character more per such row, at most 256); a value laid out so
// before stays as it is.
int16_t MOBWrapFieldValue(PainterField *f);
// A numeric field's picture shorter than the field is widened to its size
// (a leading sign or parenthesis, the trailing parenthesis and the part
// from the decimal separator stay); then the value is cut to the size and,
// for numeric, right- and centre-justified fields, blank-filled to it.
int16_t MOBExpandNumericPicture(PainterField *f);
// A picture longer than the field is dropped when it has fewer than two
// digit positions (Z 9 * $ .), else shortened to the field's size; the value
// keeps its rightmost characters up to the digit positions, blank-filled
// for numeric, right- and centre-justified fields.
int16_t MOBFitPicture(PainterField *f);
// Fields other than date and numeric end at the cursor (row and column in
// the field's own frame, at least its top left cell): each row of the value
// keeps what still fits, trailing blanks dropped; a picture shorter than
// the new size is dropped.
int16_t MOBClipFieldValue(PainterField *f, int cursorRow, int cursorColumn);
