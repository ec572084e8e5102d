// The size and content checks of a field image: the field size limit, date
// sizes, box and line shapes, prompt kinds, the validation pattern and the
// picture against the type. Each leaves its verdict in the image's status
// letter.
#pragma once

#include "vakrun/mob_field.h"

// In this order: '2' above the field size limit, '8' a date field of other
// than 8 or 10 cells, 'Z' a box below 3 x 3 or a line not 1 x 3 or more or
// 3 or more x 1, '5' a prompt with 'U' or 'G' at 1421, 'W' another prompt
// not of base type A, B or L, 'V' a variable box or line with 'U' at 1421;
// other variable fields: '6' a bad pattern, '7' a bad picture, 'X' a
// display length beyond the cells; else 'N'.
void MOBCheckFieldSize(MOBFieldImage &image);
// Whether a validation pattern is well formed: brackets closed (members
// single characters or ranges x-y), a backslash followed by a character, no
// '|' at the end, "(:" closed by ":)".
bool MOBCheckPattern(const char *pattern, int length);
// Whether the picture suits the type letter (and fits the cells): may put
// Z digits and date letters in upper case and turn a calculator picture
// without '.' into a numeric field.
bool MOBCheckValue(MOBFieldImage &image);
