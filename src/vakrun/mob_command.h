// The painter's command record (set -3): writing it runs a command of the
// back end. Letters: I initialise and load the default fields, F free
// everything, S save and R reload the default fields, b the hit test of the
// cursor on a field, d the capacities, e and f set and clear the further
// flag; 1, 4, a and c show the canvas, 8 reads one key on it, 5 and 9 move
// the tagged fields by arrow keys, 6 stretches the field at the cursor, 3
// and 7 edit the value of a field (mob_edit.h).
// Also the settings record (set -4) and the moves of tagged fields.
#pragma once
#include <cstdint>

#include "runtime/terminal/key_names.h"

// Runs the command of a written command image (letter at value offset 1).
// Any letter but I before I: 3608. The letter is '0' afterwards. 0, 1800,
// 3601, 3603 or 3608.
int16_t MOBCommand(const uint8_t *image, int length);
// Status 'N' when the cursor lies on the field of the command record's form
// and field numbers, in any repetition of its form (a box only on its
// border), else 'F'.
void MOBHitTestField();
// Moves the listed field slots one cell by the arrow key (KC_UP, KC_DOWN,
// KC_LEFT or KC_RIGHT): mode 1 their rows and columns within their forms,
// mode 0 their canvas positions. When
// one would leave the canvas all go back, *ok is 0 and the cursor stays;
// else *ok is 1 and the cursor moves with them. The step is given back.
void MOBShiftFields(const int *slots, int count, int key, int *rowStep, int *columnStep, int *ok, int mode);
// Writing the settings image: status '2' when the canvas exceeds the
// screen, '1' when a live form would no longer fit it (nothing taken in
// either case), else 'N' and the settings taken. 0 or 1800.
int16_t MOBApplySettings(const uint8_t *image, int length);
