// Validation of a written field image by its status letter: placing the
// field in its form (moving the form's origin, fitting its repetitions to
// the canvas, overlaps and namesakes), the namesake search and the
// field-against-form check. Each leaves its verdict in the image's status
// letter (PainterStatus).
#pragma once

#include "vakrun/mob_field.h"

// By the image's status letter: '1' place without the name test, '2' with
// it, '3' the field against its form, '4' the namesake search then place,
// '5' place then the size check, '6' the size check, '7' and '8' as '4',
// '7' with the size check after. slot and field are those of an existing
// field (-1 and null for a new one).
void MOBValidateField(int slot, const PainterField *field, MOBFieldImage &image);
// Places the field in the form of the image's form number: status '0' no
// such form, '4' a variable field without second name (name test), '9' a
// namesake in the form (name test), '1' the form does not fit the canvas,
// '3' an overlap (not with status '8'), else 'N'. On '1', '4' and '9' the
// form and the other fields are put back as they were.
void MOBPlaceField(int slot, MOBFieldImage &image, bool nameTest);
// A repeated form whose other live fields the field reaches beyond gets
// state 'R'; the status becomes 'O'.
void MOBCheckFieldInForm(int slot, MOBFieldImage &image);
// The first other live field (presence not '0' or '2', status not 'F') of
// the same first and third names, case ignored; null for none. An empty
// slot met on the way writes "Attempt to read deleted ent." to standard
// error and ends the search.
const PainterField *MOBCheckFieldOverlap(int slot, const MOBFieldImage &image);
