// The sections and values of the JDBC module's statement messages. All
// fields big-endian; a text is int16 n and n bytes.
//
//   inputs   int16 1, int16 n, n x int16 type code; with values, for each:
//            byte null flag (1 null), then the value unless null
//   key rows int16 3, int16 n, n x (int16 type code, int16 output position),
//            int16 r, r rows of n values without null flags
//   outputs  int16 4, int16 n, n x int16 type code; values as for inputs
//   end      int16 0
// A section without variables is left out. Values by class: 1-2 text,
// 3-4 text without trailing blanks (one blank at least), 5 int16, 6 int32,
// 7 double, 8 the declared length's bytes, 10 int32 length and the bytes.
#pragma once
#include <cstdint>

#include "runtime/io/message_buffer.h"

// Sections of a request; false when the request cannot be built. Inputs go
// with trimming (texts to their end and without trailing blanks) unless
// trim is false; dates are mapped to the server first. The long-data
// variable, when the descriptor has one, is the first of the inputs.
bool JDBPutInputs(MessageBuffer &m, int32_t descriptor, bool values, bool trim);
bool JDBPutOutputs(MessageBuffer &m, int32_t descriptor, bool values);
bool JDBPutKeyRows(MessageBuffer &m, int32_t descriptor);
bool JDBPutEnd(MessageBuffer &m);

// One row of output values from the reply into the output variables (dates
// mapped back). False when the row runs past the reply's end or a value
// does not fit its variable: then no variable has been written.
bool JDBReadOutputsChecked(MessageBuffer &m, int32_t descriptor);
// Moves over one row of output values without writing; false as above.
bool JDBSkipOutputs(MessageBuffer &m, int32_t descriptor);
