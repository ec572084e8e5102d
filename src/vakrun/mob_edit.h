// The editing of one painter field's data value on the canvas: the edit
// of one key (MOBShowForm) and the commands that run it, 3 (type a field
// that grows with its value) and 7 (edit a field's data value).
//
// The answers of MOBShowForm:
//   '0' F3 or ESCAPE: the edit is given up
//   '1' F6, ENTER or RETURN: the edit is done
//   '2' the field grew by one column (or, spanning the canvas width, by a row)
//   '3' the field grew by one row (DOWN at its bottom edge)
//   '4' LEFT inside the field
//   '9' any other key: edit on (the key's character is in the value)
#pragma once
#include <cstdint>

// Shows the canvas with the field of the slot, reads keys at the painter
// cursor and answers as above (it goes on while the answer would be '9').
// A typed character goes into the value at the cursor, which moves on; at
// the field's right edge the field grows. 0, 3601 or the runner's code.
int16_t MOBShowForm(char *answer, int slot);
// The slot of the live field of the command record's form and field
// numbers; -1 none.
int MOBCommandFieldSlot();
// Command 3: the field of the command record typed from its bottom right
// corner, growing with the value; '0' marks it gone, '1' makes it end at
// the cursor, '4' narrows it by one column. Status 'F' without the field.
int16_t MOBTypeField();
// Command 7: the field's data value edited from its canvas position; '0'
// puts the value from before the edit back; the field's status becomes
// 'N' and the cursor goes back to its canvas position. Status 'F' without
// the field.
int16_t MOBEditFieldValue();
