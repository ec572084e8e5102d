// The default form definitions: the eleven default fields of form 998, one
// per kind of field the painter adds, kept in the file "vakfddef.tab" in
// the work path (the bare name when none is set). Integers little-endian.
// 11 records in kind order, each a 24-byte fixed part and five counted
// texts:
//   0  int16  number (image 1435)          2  int16  number (image 62)
//   4  DisplayAttributes
//   5  class bits: 1 class letter 'P' (1419), 4 'P' at 1421, 2 'A' or 'Y' at
//      1423, 8 'I' or 'Y' at 1427, 0x10 / 0x20 the letters at 113 / 115
//   6  option bits: 1 / 4 the letters at 128 / 130, 8 calculator
//   7  shape bits: 6 box, 2 line, 1 message
//   8  1 'G' at 1421, 2 'Y' at 1425
//   9  kind (low four bits) and case (high four: 0x10 M, 0x20 L, 0x30 U)
//  10  justification (low four bits, 1 to 5), 0x10 'A' at 1423, 0x20 'I' at 1427
//  11  first colour   12  fill   13  second colour   14  first colour again
//  15  fill again     16  int16 number (image 123)   18  int16 display length
//  20  width   21  height   22  height again   23  low byte of offset 16 again
//  24  picture, validation pattern, data value, fourth and fifth text, each
//      an int16 length n and n bytes
// The repeated bytes are written and read in this order, so that a later
// copy overwrites the earlier one on reading.
#pragma once
#include <cstdint>

#include "vakrun/mob_state.h"

enum : int { MOB_DEFAULTS_RECORD = 24 };
constexpr const char MOB_DEFAULTS_FILE[] = "vakfddef.tab";

// Command S: 'N' done, 'F' a default field is missing (the records before
// it stay written), 'O' the file cannot be opened for writing; the status
// letter of the painter state.
void MOBSaveDefaultForms();
// Commands I and R: status 'P' when the file is missing, or at the first
// record that cannot be read whole or holds a text longer than 256 bytes
// (the fields loaded before it stay). 0, 3601 or 3603.
int16_t MOBLoadDefaultForms();
// What a default field gives the painter: kind 5 of base type 'D' the date
// picture, kinds 10 and 11 the defaults of variable and prompt fields.
void MOBTakeDefaults(const PainterField &f);
// The second names of the default fields, by kind 1 to 11.
const char *MOBDefaultFieldName(int kind);
