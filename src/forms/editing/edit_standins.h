// STAND-IN for the field display and search that the editing engine draws
// and searches through, until they are built: a plain drawing of a field's
// text with its fill character, the field's visible length, and the field
// under a window cell.
#pragma once
#include <cstdint>

struct FieldInstance;

// Draws text (length characters) from visible position start; limit is the
// visible length or what the field showed before a change, count the
// characters that changed.
void FMDisplayField(FieldInstance *field, int start, const uint8_t *text, int length, int limit, int count);
// Width x height; 0 without a field.
int16_t FMFieldDisplayLength(const FieldInstance *field);
// 1 when an enterable field covers the cell (its index in FMHitIndex),
// else 2.
int FMFindFieldAt(int row, int column);
int &FMHitIndex();
// Validation on leaving: 0 valid, else the failure code; the failure shown
// on a row; the first required field left empty (none).
int16_t FMValidateField(FieldInstance *field, int mode);
void FMValidationMessage(FieldInstance *field, int16_t code, int row);
FieldInstance *FMCheckRequiredFields(int mode);
