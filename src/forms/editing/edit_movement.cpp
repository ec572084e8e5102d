// Movement keys in the current field: TABBACK to the field's start, HOME
// and END to the window's corners, rows up and down, columns left and
// right (scrolling a scrolled field back and on), and what happens when
// the cursor leaves the field: in positioning mode 1 it roams the window
// and picks the field under it, otherwise it wraps inside the field's
// columns and a row outside the field (or a read-only field) leaves it with
// the direction of the search for the next field.
#include <algorithm>

#include "forms/editing/edit_fields.h"
#include "forms/display/field_display.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_search.h"
#include "forms/windows/window_table.h"
#include "forms/editing/field_editing.h"

namespace {

constexpr int kJumpRows = 3;   // JUMPUP and JUMPDOWN move three rows more
constexpr int kJumpColumns = 4;

bool inside(const FieldInstance &f, int row, int column) {
  return row >= f.row && row < f.row + FMFieldHeight(f) && column >= f.column && column < f.column + FMFieldWidth(f);
}

FieldInstance *tabBack(int *key, FieldInstance *field) {
  if (!field || FMIsNumeric(*field) || FMEffectiveLevel(field) > FM_LEVEL_READ_ONLY) return nullptr;
  FieldInstance &f = *field;
  FieldEditState &s = FMEditState();
  const int width = std::max(1, FMFieldWidth(f));
  const int row = f.row + s.firstInput / width, column = f.column + s.firstInput % width;
  if (s.cursorRow == row && s.cursorColumn == column) return nullptr;
  if (f.scroll > 0) {
    f.scroll = 0;
    FMRedrawVisible(f);
  }
  FMCursorToPosition(f, 0);
  FMCursorToFirstInput(f);
  FMCursorToPosition(f, s.firstInput);
  if (FMIsEditable(&f)) return field;
  *key = 0;
  return nullptr;
}

void scrollBack(FieldInstance &f, int step) {
  FieldEditState &s = FMEditState();
  if (!FMIsEditable(&f) || !FMFieldScrolls(f, s.visibleLength) || f.scroll <= 0 || s.position > step) return;
  if (f.scroll < step) {
    f.scroll = 0;
    FMRedrawVisible(f);
    FMCursorToPosition(f, 0);
  } else {
    f.scroll = int16_t(f.scroll - step);
    FMRedrawVisible(f);
    FMCursorToPosition(f, 1);
  }
}

// Scrolls on; false when the cursor only moves.
bool scrollOn(FieldInstance &f, int step) {
  FieldEditState &s = FMEditState();
  const int visible = s.visibleLength;
  if (!FMIsEditable(&f) || !FMFieldCanScrollOn(f, visible) || s.position + step + 1 < visible) return false;
  const int end = f.maxLength - visible;
  const bool past = f.scroll + step > end;
  f.scroll = int16_t(past ? end : f.scroll + step);
  FMRedrawVisible(f);
  FMCursorToPosition(f, past ? visible - 1 : visible - 2);
  return true;
}

// Positioning mode 1: the cursor wraps round the window and the field
// under it is taken.
FieldInstance *roam(int *key, FieldInstance *field, int search) {
  FieldEditState &s = FMEditState();
  int rows = 0, columns = 0;
  FMEditWindowSize(&rows, &columns);
  if (s.cursorColumn <= 0) {
    s.cursorColumn = int16_t(columns);
    --s.cursorRow;
  } else if (s.cursorColumn > columns) {
    s.cursorColumn = 1;
    ++s.cursorRow;
  }
  if (s.cursorRow <= 0) s.cursorRow = int16_t(rows);
  else if (s.cursorRow > rows) s.cursorRow = 1;
  if (field && inside(*field, s.cursorRow, s.cursorColumn)) {
    FMPlaceEditCursor(*field);
    return field;
  }
  *key = search;
  if (FMFindFieldAt(s.cursorRow, s.cursorColumn) != FM_FOUND) {
    // No field under the cursor: there is no current field.
    const int16_t row = s.cursorRow, column = s.cursorColumn;
    FMSetCurrentField(-1);
    s.cursorRow = row;
    s.cursorColumn = column;
    WMSetCursor(row, column, FMOutputWindow());
    return nullptr;
  }
  FieldInstance *hit = FMLive()->table[size_t(FMShown().hit)];
  FMPlaceEditCursor(*hit);
  return hit;
}

// The other modes: the cursor wraps inside the field's columns.
FieldInstance *stayInField(int *key, FieldInstance *field, int search) {
  if (!field) {
    *key = search;
    return nullptr;
  }
  FieldInstance &f = *field;
  FieldEditState &s = FMEditState();
  const int lastColumn = f.column + FMFieldWidth(f) - 1;
  if (s.cursorColumn < f.column) {
    s.cursorColumn = int16_t(lastColumn);
    --s.cursorRow;
  } else if (s.cursorColumn > lastColumn) {
    s.cursorColumn = f.column;
    ++s.cursorRow;
  }
  if (FMEffectiveLevel(&f) == FM_LEVEL_READ_ONLY || s.cursorRow < f.row || s.cursorRow >= f.row + FMFieldHeight(f)) {
    *key = search;
    return nullptr;
  }
  FMPlaceEditCursor(f);
  return field;
}

}  // namespace

FieldInstance *FMFieldKey(int *key, FieldInstance *field) {
  FieldEditState &s = FMEditState();
  const uint8_t mode = FMLive()->positioning;
  int rows = 0, columns = 0;
  FMEditWindowSize(&rows, &columns);
  int search = KC_TABFORWARD;
  switch (*key) {
    case KC_TABFORWARD:
      return nullptr;
    case KC_TABBACK:
      return tabBack(key, field);
    case KC_HOME:
    case KC_END: {
      const bool home = *key == KC_HOME;
      s.cursorRow = int16_t(home ? 1 : rows);
      s.cursorColumn = int16_t(home ? 1 : columns);
      search = home ? KC_TABBACK : KC_TABFORWARD;
      if (mode == FM_POSITION_LEAVE_AT_ENDS) {
        *key = search;
        return nullptr;
      }
      break;
    }
    case KC_PAGEUP:
      s.cursorRow = int16_t(mode == FM_POSITION_ROAM ? 1 : s.cursorRow - 1);
      search = KC_TABBACK;
      break;
    case KC_PAGEDOWN:
      s.cursorRow = int16_t(mode == FM_POSITION_ROAM ? rows : s.cursorRow + 1);
      break;
    case KC_JUMPUP:
    case KC_UP:
      s.cursorRow = int16_t(s.cursorRow - 1 - (*key == KC_JUMPUP ? kJumpRows : 0));
      if (field && FMIsEditable(field) && field->scroll > 0 && s.cursorRow == field->row &&
          s.cursorColumn == field->column) {
        ++s.cursorColumn;
      }
      search = KC_TABBACK;
      break;
    case KC_JUMPDOWN:
    case KC_DOWN:
      s.cursorRow = int16_t(s.cursorRow + 1 + (*key == KC_JUMPDOWN ? kJumpRows : 0));
      break;
    case KC_LEFT:
    case KC_JUMPLEFT: {
      const int step = *key == KC_LEFT ? 1 : kJumpColumns;
      s.cursorColumn = int16_t(s.cursorColumn - step);
      search = FM_KEY_BACK_TO_END;
      if (!field) break;
      scrollBack(*field, step);
      if (FMIsEditable(field) && FMIsNumeric(*field)) {
        if (mode != FM_POSITION_ROAM) {
          *key = search;
          return nullptr;
        }
        s.cursorColumn = int16_t(field->column - 1);
      }
      break;
    }
    case KC_RIGHT:
    case KC_JUMPRIGHT: {
      const int step = *key == KC_RIGHT ? 1 : kJumpColumns;
      if (!field || !scrollOn(*field, step)) s.cursorColumn = int16_t(s.cursorColumn + step);
      break;
    }
    default:
      return field;
  }
  return mode == FM_POSITION_ROAM ? roam(key, field, search) : stayInField(key, field, search);
}
