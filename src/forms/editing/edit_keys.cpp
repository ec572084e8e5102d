// The editing keys of the current field: end of text (re-wrapped or
// scrolled), delete the line, restore the loaded value, delete, delete to
// the end and rubout; a field with a picture takes only the keys its mask
// allows (clear to the empty picture, restore, and deletions past the
// picture or of a number's digits), and which keys are editing and
// cursor keys.
#include <algorithm>
#include <cstring>
#include <vector>

#include "forms/editing/edit_fields.h"
#include "forms/editing/field_editing.h"

namespace {

FieldEditState &state() { return FMEditState(); }

// Deletes count characters at the text index at (a numeric text: at its
// entry position) and finishes the deletion.
void deleteAt(FieldInstance &f, int at, int count) {
  if (count <= 0) return;
  uint8_t result = 0;
  int moved = 0;
  // Must be taken before the deletion shortens the text: FMAfterDeletion uses it as the length to
  // redraw, which blanks the cells that fall free.
  state().oldVisible = int16_t(std::max(0, f.displayLength - f.scroll));
  // A refused deletion returns before the redraw, so neither the screen nor the changed mark is
  // touched.
  if (FMInsertChar(f, at, -count, ' ', &result, &moved)) return;
  FMAfterDeletion(f, std::max(0, at - f.scroll));
}

// The whole text of a numeric field (it ends on the field's last cell).
void clearNumber(FieldInstance &f) { deleteAt(f, state().visibleLength - 1, f.displayLength); }

// A masked field back to its empty picture.
void clearPicture(FieldInstance &f) {
  const bool emptyAndValid = FMHasInput(&f, FM_INPUT_EMPTY) && !FMHasInput(&f, FM_INPUT_INVALID);
  MaskField &m = FMEditMask(f);
  MSKPrepareField(m);
  m.empty = true;
  FMSyncMask(f, m);
  // A field that was already empty and valid gets its picture rebuilt but is not redrawn or marked
  // as changed, and its cursor stays where it is.
  if (emptyAndValid) return;
  if (!FMIsNumeric(f)) f.scroll = 0;
  FMRedrawVisible(f);
  FMCursorToFirstInput(f);
  FMSetOption(&f, FM_OPTION_IN_STEP, false);
  FMSetInput(&f, FM_INPUT_INVALID, false);
  FMSetInput(&f, FM_INPUT_EMPTY, true);
  state().changed = 1;
}

void endOfText(FieldInstance &f) {
  FieldEditState &s = state();
  const int visible = s.visibleLength;
  if (f.maxLength == visible) {
    // The copy covers at least the visible cells, even past the text's end, so the comparison
    // below also notices characters that the reflow moved there.
    std::vector<uint8_t> before(f.displayText, f.displayText + std::max<int>(visible, f.displayLength));
    int length = f.displayLength;
    FMReflowText(f, f.displayText, &length);
    f.displayLength = int16_t(length);
    if (!std::equal(before.begin(), before.end(), f.displayText)) {
      s.changed = 1;
      FMSetOption(&f, FM_OPTION_IN_STEP, false);
    }
    FMRedrawVisible(f);
  } else {
    const int room = f.maxLength - f.displayLength;
    // With maxLength 30 and 10 visible cells, a text of 15 has room 15, scrolls to 7 and puts the
    // cursor on cell 8, the second-to-last, where typing scrolls on. A text of 25 has room 5, less
    // than 9, so the scroll goes to its limit of 20 and the cursor to cell 5.
    f.scroll = int16_t(room < 0 || room >= visible - 1 ? std::max(0, f.displayLength - visible + 2)
                                                       : f.maxLength - visible);
    FMRedrawVisible(f);
  }
  int position = std::max(0, f.displayLength - f.scroll);
  // A text that fills the visible part would put the cursor one cell outside the field, so it
  // stays on the last cell.
  if (position >= visible) position = visible - 1;
  FMCursorToPosition(f, position);
}

// The display built again from the value the field had when it was loaded.
void restore(FieldInstance &f) {
  FieldEditState &s = state();
  const int old = f.displayLength;
  f.scroll = 0;
  FMBuildDisplay(f);
  // The rebuild is forced because FMEditMask could return the kept view, whose entry state belongs
  // to the text before the restore.
  FMFreshMask(f);
  if (FMIsNumeric(f)) {
    FMRedrawNumeric(f, old);
  } else {
    FMRedrawFrom(f, 0, std::max<int>(old, s.visibleLength), 0);
    FMCursorToPosition(f, 0);
  }
  // The next typed character then replaces a number, or the text of a clear-on-type field, instead
  // of adding to it.
  s.freshEntry = 1;
  FMCursorToFirstInput(f);
  s.changed = 1;
}

void rubout(FieldInstance &f) {
  FieldEditState &s = state();
  const int at = f.scroll + s.position;
  // Near the left edge of a scrolled text the scroll steps back instead of the cursor. With scroll
  // 5 and position 1, index 5 is deleted and the scroll becomes 4, so the cursor's cell still
  // shows the character it stood on. The second redraw is needed because deleteAt drew with the
  // old scroll.
  if (s.position <= 1 && f.scroll > 0) {
    deleteAt(f, at - 1, 1);
    --f.scroll;
    FMRedrawVisible(f);
    return;
  }
  // A cursor directly behind the text may delete its last character; one further right does
  // nothing.
  if (s.position == 0 || at > f.displayLength) return;
  if (s.cursorColumn == f.column) {
    --s.cursorRow;
    s.cursorColumn = int16_t(f.column + FMFieldWidth(f) - 1);
  } else {
    --s.cursorColumn;
  }
  // Recomputes the position from the moved cursor, so it must run before deleteAt takes that
  // position as its index.
  FMPlaceEditCursor(f);
  deleteAt(f, f.scroll + s.position, 1);
}

void deleteLine(FieldInstance &f) {
  FieldEditState &s = state();
  if (s.lineStart + f.scroll >= f.displayLength) return;
  // A one-row scrolling field counts as a single line, so the parts scrolled out of view are
  // deleted too.
  if (FMFieldScrolls(f, s.visibleLength) && FMFieldHeight(f) == 1) {
    f.scroll = 0;
    deleteAt(f, 0, f.displayLength);
  } else {
    // The last line may be shorter than the width: with width 10, length 25 and line start 20,
    // only 5 characters go.
    deleteAt(f, f.scroll + s.lineStart,
             std::min(FMFieldWidth(f), f.displayLength - f.scroll - int(s.lineStart)));
  }
  if (f.displayLength == 0) {
    FMCursorToPosition(f, 0);
    return;
  }
  // The cursor may not stay below the remaining text. With width 10 and 20 characters left, the
  // last used row is the field's second, and a cursor on the third moves up to it.
  const int lastRow = f.row + std::max(0, f.displayLength - 1 - f.scroll) / std::max(1, FMFieldWidth(f));
  s.cursorRow = int16_t(std::min<int>(s.cursorRow, lastRow));
  FMPlaceEditCursor(f);
}

void plainKey(FieldInstance &f, int key) {
  FieldEditState &s = state();
  const bool numeric = FMIsNumeric(f);
  const int at = f.scroll + s.position;
  switch (key) {
    case FM_KEY_END_OF_TEXT:
    case FM_KEY_F_END_OF_TEXT:
      if (!numeric) endOfText(f);
      return;
    case FM_KEY_RESTORE:
    case FM_KEY_F_RESTORE:
      restore(f);
      return;
    case KC_RUBOUT:
      rubout(f);
      return;
    case FM_KEY_DELETE_CHAR:
    case KC_DELETE:
      if (numeric) {
        // A number is deleted from at its entry position, without the scroll; the buffer primitive
        // shifts the remaining digits right.
        if (f.displayLength > 0) deleteAt(f, s.position, 1);
      } else if (at < f.displayLength) {
        deleteAt(f, at, 1);
      }
      return;
    case FM_KEY_DELETE_TO_END:
    case FM_KEY_F_DELETE_TO_END:
      FMClearToEnd(f);
      return;
    case FM_KEY_DELETE_LINE:
    case FM_KEY_F_DELETE_LINE:
      if (numeric) clearNumber(f);
      else deleteLine(f);
      return;
    default:
      return;
  }
}

void maskedKey(FieldInstance &f, int key) {
  FieldEditState &s = state();
  const uint8_t kind = FMEditMask(f).kind;
  const int at = f.scroll + s.position, pictureLength = f.definition->picture.length;
  switch (key) {
    case FM_KEY_DELETE_LINE:
    case FM_KEY_F_DELETE_LINE:
    case FM_KEY_DELETE_TO_END:
    case FM_KEY_F_DELETE_TO_END:
      clearPicture(f);
      return;
    case FM_KEY_RESTORE:
    case FM_KEY_F_RESTORE:
      restore(f);
      return;
    case KC_RUBOUT:  // a number's rubout came here as the delete key
      // Rubout removes the character before the cursor, so the cursor must be beyond the first
      // cell after the picture. With a picture of 8, index 9 deletes index 8, while index 8 would
      // cut into the picture.
      if (kind != MSK_KIND_DATE && at > pictureLength) rubout(f);
      return;
    case FM_KEY_DELETE_CHAR:
    case KC_DELETE:
      break;
    default:
      return;
  }
  if (kind == MSK_KIND_DATE) return;
  if (kind != MSK_KIND_NUMERIC) {
    // Delete removes the character under the cursor, so the first index after the picture is
    // already allowed here.
    if (at >= pictureLength && at < f.displayLength) deleteAt(f, at, 1);
    return;
  }
  // A number not yet typed into keeps its digits; delete works only once entry has begun.
  if (s.freshEntry) return;
  uint8_t result = 0;
  int moved = 0;
  const int before = f.displayLength;
  if (FMInsertChar(f, s.position, -1, ' ', &result, &moved)) return;
  FMRedrawNumeric(f, before);
  FMSetOption(&f, FM_OPTION_IN_STEP, false);
  FMSetInput(&f, FM_INPUT_EMPTY, FMEditMask(f).empty);
  s.changed = 1;
}

}  // namespace

// The cursor matters only for plain text: a picture or a number is cleared as a whole. The typing
// routines rely on this to empty a fresh field before the first character.
void FMClearToEnd(FieldInstance &f) {
  if (FMHasPicture(f)) {
    clearPicture(f);
    return;
  }
  if (FMIsNumeric(f)) {
    clearNumber(f);
    return;
  }
  const int at = f.scroll + state().position;
  if (at < f.displayLength) deleteAt(f, at, f.displayLength - at);
}

// Expects the text already shortened and oldVisible set to the length shown before. It only ever
// sets the empty mark; typing a character clears it.
void FMAfterDeletion(FieldInstance &f, int start) {
  FieldEditState &s = state();
  if (FMIsNumeric(f)) FMRedrawNumeric(f, s.oldVisible);
  else FMRedrawFrom(f, start, s.oldVisible, 0);
  FMSetOption(&f, FM_OPTION_IN_STEP, false);
  if (f.displayLength == 0) FMSetInput(&f, FM_INPUT_EMPTY, true);
  s.changed = 1;
}

void FMEditKey(int *key, FieldInstance *field) {
  if (!field || !FMIsEditable(field)) return;
  FieldInstance &f = *field;
  // The key is changed through the pointer, so the caller sees the delete key as well.
  if (*key == KC_RUBOUT && FMIsNumeric(f)) *key = KC_DELETE;
  if (FMHasPicture(f)) maskedKey(f, *key);
  else plainKey(f, *key);
}

// Lists the same keys that plainKey handles, so a key added to one switch belongs in the other;
// maskedKey acts on only some of them.
bool FMIsEditKey(int key) {
  switch (key) {
    case FM_KEY_END_OF_TEXT: case FM_KEY_DELETE_LINE: case FM_KEY_RESTORE: case FM_KEY_DELETE_CHAR:
    case FM_KEY_DELETE_TO_END: case KC_RUBOUT: case FM_KEY_F_DELETE_TO_END: case FM_KEY_F_DELETE_LINE:
    case FM_KEY_F_END_OF_TEXT: case FM_KEY_F_RESTORE: case KC_DELETE:
      return true;
    default:
      return false;
  }
}

bool FMIsCursorKey(int key) {
  switch (key) {
    case KC_TABFORWARD: case KC_TABBACK: case KC_HOME: case KC_UP: case KC_PAGEUP: case KC_LEFT: case KC_RIGHT:
    case KC_END: case KC_DOWN: case KC_PAGEDOWN: case KC_JUMPUP: case KC_JUMPLEFT: case KC_JUMPRIGHT:
    case KC_JUMPDOWN:
      return true;
    default:
      return false;
  }
}
