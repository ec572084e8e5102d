// The fields of the open display in tab order and the current field: the
// sort, the tab-order key of the character-mode navigation modes, the field
// made current (by index, by position, by request, by a movement key), the
// current-field highlight, and the first and last enterable fields in
// screen order.
//
// Navigation modes: 1 row by row, 2 column by column, 3 by form, occurrence
// and field number, 4 by the explicit tab index (framed windows).
// Movement keys the search takes: 265 TABFORWARD, 384 TABBACK, 395 (back,
// cursor on the last cell), 416 first field, 424 last field, 0 forward.
#pragma once
#include <cstdint>

struct FieldInstance;

enum : int16_t {
  FM_KEY_TABBACK = 384,
  FM_KEY_BACK_TO_END = 395,
  FM_KEY_FIRST_FIELD = 416,
  FM_KEY_LAST_FIELD = 424,
};
enum : int { FM_NAV_ROWS = 1, FM_NAV_COLUMNS = 2, FM_NAV_NUMBERS = 3, FM_NAV_TAB_INDEX = 4 };
enum : int { FM_FOUND = 1, FM_NOT_FOUND = 2 };

// The tab-order key of a field in the live navigation mode (character
// mode: its cell; mode 3 its numbers; mode 4 its group number).
uint32_t FMTabOrderKey(const FieldInstance *field);
// Shell sort of the live table by tab-order key, ties by cell.
void FMSortFields();

// Makes table index current (-1 clears); the field or null.
FieldInstance *FMSetCurrentField(int index);
// The enterable field at a window cell becomes the hit field: FM_FOUND or
// FM_NOT_FOUND.
int FMFindFieldAt(int row, int column);
// The requested field becomes current when it is enterable.
FieldInstance *FMGotoRequestedField();
// Moves the current-field highlight to field (null: none).
void FMShowCurrentField(FieldInstance *field);
// The field search for a movement key; the field made current or null.
FieldInstance *FMFindNextField(int key);

// First and last enterable fields in screen order (positioning mode 1).
void FMFindScreenExtremes();
void FMNoteScreenExtreme(int index);
void FMCheckScreenExtreme(int index);
// Forgets the requested, highlighted, message and current fields.
void FMClearFieldState();
