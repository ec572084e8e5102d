// Tab order, the current field and the field search over the live display.
// Table indexes name fields in tab order; the requested field is an
// instance index (FMInstanceIndex; 0 or -1 none).
#include "forms/display/field_search.h"

#include <algorithm>

#include "forms/buffers/buffer_tables.h"
#include "forms/display/field_display.h"
#include "forms/editing/field_editing.h"
#include "forms/fields/field_table.h"
#include "forms/windows/window_table.h"
#include "runtime/values/bytes.h"

namespace {

constexpr int kDefaultWidth = 80, kDefaultHeight = 24;
// These steps pack form, occurrence and field number into one key: form 2, occurrence 3, field 15
// gives 2003015. The order holds while occurrence and field number both stay below 1000.
constexpr uint32_t kFormNumberStep = 1000000, kOccurrenceStep = 1000;

// A window that reports no size is taken as 24 by 80, which keeps the cell keys distinct.
void windowSize(int *rows, int *columns) {
  WMWindowExtent(FMOutputWindow(), rows, columns);
  if (*rows <= 0) *rows = kDefaultHeight;
  if (*columns <= 0) *columns = kDefaultWidth;
}

// Cells count from 0 along the rows, so row 3, column 5 in a window 80 wide is 164.
uint32_t cellKey(const FieldInstance &f, int width) { return uint32_t((f.row - 1) * width + f.column - 1); }

bool isGroup(const FieldInstance &f) { return f.definition && f.definition->controlKind == FM_CONTROL_GROUP_KIND; }

// The test used throughout the search: a field must be enterable and must not be a group control.
bool takesFocus(const FieldInstance &f) { return FMFieldEnterable(f) && !isGroup(f); }

bool readOnly(const FieldInstance &f) { return FMEffectiveLevel(&f) == FM_LEVEL_READ_ONLY; }

// Takes an index into the table in tab order, counted from 0. Out-of-range values give null, so -1
// and nextInstance can serve as starting marks before the first and after the last entry.
FieldInstance *at(int index) {
  FormRuntimeState *s = FMLive();
  if (index < 0 || index >= s->nextInstance) return nullptr;
  return s->table[size_t(index)];
}

bool covers(const FieldInstance &f, int row) { return row >= f.row && row < f.row + FMFieldHeight(f); }

// Moves the cursor onto a visible position of the field.
void cursorTo(FieldInstance &f, int position) {
  FieldEditState &c = FMEditState();
  // Position 12 in a field 10 wide lands one row down and two columns in.
  const int width = FMFieldWidth(f);
  c.cursorRow = f.row + position / width;
  c.cursorColumn = f.column + position % width;
}

// True while text room remains to the right of the visible part, the same condition under which
// FMDisplayField puts the right scroll mark in the last cell.
bool canScroll(const FieldInstance &f, int visible) { return visible < f.maxLength && f.scroll + visible < f.maxLength; }

// Finds the nearest focusable field by screen place in one pass. A candidate in the cursor's row
// wins over those in other rows; with neither, the search wraps to the first or last enterable
// field, so those two indexes must be up to date.
int geometric(int direction) {
  FormRuntimeState *s = FMLive();
  const FieldEditState &c = s->edit;
  int sameRows = -1, other = -1;
  for (int i = 0; i < s->nextInstance; ++i) {
    const FieldInstance &f = *s->table[size_t(i)];
    if (!takesFocus(f)) continue;
    // A field of several rows counts as in the cursor's row if any of its rows is. The strict
    // comparison leaves out a field that starts in the cursor's own column, so the search does not
    // stand still there.
    if (covers(f, c.cursorRow) && (direction > 0 ? f.column > c.cursorColumn : f.column < c.cursorColumn)) {
      const FieldInstance *best = at(sameRows);
      if (!best || (direction > 0 ? f.column < best->column : f.column > best->column)) sameRows = i;
    } else if (direction > 0 ? f.row > c.cursorRow : f.row < c.cursorRow) {
      const FieldInstance *best = at(other);
      // Nearest row first, then column: moving forward from row 5 with fields at (7,1), (6,40) and
      // (6,10), the one at (6,10) wins.
      if (!best || (direction > 0 ? (f.row < best->row || (f.row == best->row && f.column < best->column))
                                  : (f.row > best->row || (f.row == best->row && f.column > best->column))))
        other = i;
    }
  }
  if (sameRows >= 0) return sameRows;
  if (other >= 0) return other;
  return direction > 0 ? s->firstEnterable : s->lastEnterable;
}

// Walks the table one way without wrapping and gives -1 at its end; FMFindNextField does the
// wrapping with a second pass. With belowCursor set, fields starting in or above the cursor's row
// are passed over.
int scan(int from, int step, bool belowCursor) {
  FormRuntimeState *s = FMLive();
  for (int i = from; i >= 0 && i < s->nextInstance; i += step) {
    const FieldInstance &f = *s->table[size_t(i)];
    if (!takesFocus(f)) continue;
    if (belowCursor && f.row <= s->edit.cursorRow) continue;
    return i;
  }
  return -1;
}

bool anyEnterable() {
  FormRuntimeState *s = FMLive();
  for (int i = 0; i < s->nextInstance; ++i)
    if (takesFocus(*s->table[size_t(i)])) return true;
  return false;
}

void noteEvent(const FieldInstance &f) {
  FMDisplayState &d = FMShown();
  d.eventForm = f.definition && f.definition->entry ? f.definition->entry->tabNumber : 0;
  d.eventField = f.definition ? int16_t(BYTGet16LE(f.definition->record + CFR_NUMBER)) : -1;
  d.eventOccurrence = f.occurrence;
}

}  // namespace

// The key is stored in tabKey by FMPrepareDisplays and has to be computed again if the navigation
// mode, the window size or the field's place changes.
uint32_t FMTabOrderKey(const FieldInstance *f) {
  const FormRuntimeState *s = FMLive();
  int rows = 0, columns = 0;
  windowSize(&rows, &columns);
  switch (s->navigation) {
    // Down the columns first: in a window of 24 rows, row 3, column 5 gives 4 * 24 + 2 = 98.
    case FM_NAV_COLUMNS: return uint32_t((f->column - 1) * rows + f->row - 1);
    case FM_NAV_NUMBERS: {
      const uint32_t form = f->definition && f->definition->entry ? uint32_t(f->definition->entry->tabNumber) : 0;
      const uint32_t number = f->definition ? BYTGetU16LE(f->definition->record + CFR_NUMBER) : 0;
      return form * kFormNumberStep + uint32_t(f->occurrence) * kOccurrenceStep + number;
    }
    case FM_NAV_TAB_INDEX: return f->group;
    default: return cellKey(*f, columns);
  }
}

// Reorders the pointers in the table and leaves the instances in place. Table indexes held
// elsewhere, such as current or firstEnterable, may name other fields afterwards, while instance
// indexes stay valid.
void FMSortFields() {
  FormRuntimeState *s = FMLive();
  int rows = 0, columns = 0;
  windowSize(&rows, &columns);
  auto before = [columns](const FieldInstance *a, const FieldInstance *b) {
    return a->tabKey < b->tabKey || (a->tabKey == b->tabKey && cellKey(*a, columns) < cellKey(*b, columns));
  };
  const int n = s->nextInstance;
  std::vector<FieldInstance *> &t = s->table;
  // For 10 fields the gaps are 5, 2 and 1. The last pass is a plain insertion sort, which is what
  // guarantees the final order.
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap; i < n; ++i)
      for (int j = i - gap; j >= 0 && before(t[size_t(j + gap)], t[size_t(j)]); j -= gap)
        std::swap(t[size_t(j)], t[size_t(j + gap)]);
}

FieldInstance *FMSetCurrentField(int index) {
  FormRuntimeState *s = FMLive();
  FMDisplayState &d = s->display;
  s->current = index;
  FieldInstance *f = at(index);
  // Any index outside the table, not just -1, clears the current field, the event numbers and the
  // edit position.
  if (!f) {
    s->current = -1;
    d.eventForm = d.eventField = d.eventOccurrence = -1;
    s->edit.position = s->edit.lineStart = 0;
    return nullptr;
  }
  const int visible = FMFieldDisplayLength(f);
  const bool editable = FMFieldEditable(*f);
  // A number is right-aligned, so its cursor starts on the last visible cell. This comes before
  // the offset call so that the call sees the new cursor place.
  if (editable && FMFieldKind(*f->definition) == MSK_KIND_NUMERIC) cursorTo(*f, visible - 1);
  FMFieldCursorOffset(*f);
  // In a scrolled field cell 0 holds the left scroll mark, so the cursor moves on to cell 1 and
  // the offset is taken again.
  if (editable && canScroll(*f, visible) && s->edit.position == 0 && f->scroll > 0) {
    cursorTo(*f, 1);
    FMFieldCursorOffset(*f);
  }
  noteEvent(*f);
  s->edit.freshEntry = true;
  s->edit.maskOf = nullptr;  // the new field's mask view is built afresh
  if (editable) FMCursorToFirstInput(*f);
  return f;
}

// Records the field in display.hit and does not make it current; a miss leaves hit at -1.
// Display-only fields and groups are passed over even when they cover the cell.
int FMFindFieldAt(int row, int column) {
  FormRuntimeState *s = FMLive();
  int rows = 0, columns = 0;
  windowSize(&rows, &columns);
  const uint32_t point = s->navigation == FM_NAV_COLUMNS ? uint32_t((column - 1) * rows + row - 1)
                                                         : uint32_t((row - 1) * columns + column - 1);
  s->display.hit = -1;
  for (int i = 0; i < s->nextInstance; ++i) {
    const FieldInstance &f = *s->table[size_t(i)];
    const uint32_t key = s->navigation == FM_NAV_NUMBERS ? cellKey(f, columns) : f.tabKey;
    // A field covering the point starts at or before it in both row and column, so a larger cell
    // key rules it out. Tab-index keys say nothing about place, hence the exception.
    if (s->navigation != FM_NAV_TAB_INDEX && key > point) continue;
    const bool inside = covers(f, row) && column >= f.column && column < f.column + FMFieldWidth(f);
    if ((key == point || inside) && !FMIsDisplayField(f) && takesFocus(f)) {
      s->display.hit = i;
      return FM_FOUND;
    }
  }
  return FM_NOT_FOUND;
}

FieldInstance *FMGotoRequestedField() {
  FormRuntimeState *s = FMLive();
  const FieldInstance *requested = FMInstanceAt(s->requested);
  if (!requested) return nullptr;
  // The request is an instance index while FMSetCurrentField wants a table index, so the field is
  // looked up by pointer. If it cannot take focus, the result is null and the current field stays.
  for (int i = 0; i < s->nextInstance; ++i)
    if (s->table[size_t(i)] == requested) {
      if (!takesFocus(*requested)) return nullptr;
      s->display.hit = i;
      return FMSetCurrentField(i);
    }
  return nullptr;
}

void FMShowCurrentField(FieldInstance *f) {
  FormRuntimeState *s = FMLive();
  FMDisplayState &d = s->display;
  FieldInstance *previous = FMInstanceAt(d.highlighted);
  bool changed = false;
  // A field that is left goes back to the start of its text, whether or not highlighting is
  // active.
  if (previous && previous != f && previous->scroll > 0) {
    previous->scroll = 0;
    changed = true;
  }
  // Staying on the same field must skip this block: saving again would store the highlight colours
  // as the field's own. There is one set of saved values, so the previous field gets its colours
  // back before the new field's are saved.
  if (d.highlightActive && f != previous) {
    if (previous && !FMIsDisplayField(*previous)) {
      previous->foreground = d.savedForeground;
      previous->background = d.savedBackground;
      previous->display = d.savedDisplay;
      changed = true;
    }
    if (f && !FMIsDisplayField(*f)) {
      d.savedForeground = f->foreground;
      d.savedBackground = f->background;
      d.savedDisplay = f->display;
      // A highlight colour of 0 leaves the field's own colour, and the highlight's display bits
      // are added to those already set.
      if (d.highlightForeground) f->foreground = d.highlightForeground;
      if (d.highlightBackground) f->background = d.highlightBackground;
      f->display = uint8_t(f->display | d.highlightDisplay);
      if (!s->windowed) FMRedisplayField(f);
    }
  }
  if (changed && previous && !s->windowed) FMRedisplayField(previous);
  // Remembered even when highlighting is off, because the next call needs it to reset the scroll.
  // Null is stored as 0, which FMInstanceAt turns back into no field.
  d.highlighted = FMInstanceIndex(f);
}

// Picks the next field for the key, by screen place or by table order, and sets the current index,
// the cursor and the edit position. The event numbers and the fresh-entry flag are left to
// FMSetCurrentField.
FieldInstance *FMFindNextField(int key) {
  FormRuntimeState *s = FMLive();
  FMDisplayState &d = s->display;
  if (!anyEnterable()) {
    s->edit.cursorRow = s->edit.cursorColumn = 1;
    s->current = d.hit = -1;
    s->edit.position = s->edit.lineStart = 0;
    return nullptr;
  }
  if (key != FM_KEY_TABFORWARD && key != FM_KEY_TABBACK && key != FM_KEY_BACK_TO_END && key != FM_KEY_FIRST_FIELD &&
      key != FM_KEY_LAST_FIELD && key != 0)
    key = d.direction == -1 ? int(FM_KEY_TABBACK) : int(FM_KEY_TABFORWARD);
  const bool geometricMode = s->positioning == 1;
  int found = -1;
  // The second pass is the wrap: with 5 entries, current at 3 and entry 4 not focusable, the first
  // pass fails and sets current to -1, and the second starts at entry 0.
  for (int pass = 0; pass < 2 && found < 0; ++pass) {
    const FieldInstance *current = at(s->current);
    if (key == FM_KEY_TABFORWARD && geometricMode && (!current || !FMIsDisplayField(*current))) {
      found = geometric(1);
    } else if (key == FM_KEY_TABFORWARD || key == FM_KEY_FIRST_FIELD || key == 0) {
      int from = s->current + 1;
      if (from >= s->nextInstance) from = 0;
      const bool below = s->edit.leftByEnter && s->navigation == 1 && s->positioning == 1;
      found = scan(from, 1, below);
      if (found < 0) {
        // Dropping the flag also lifts the below-cursor limit, so the second pass can reach fields
        // higher up.
        s->edit.leftByEnter = false;
        s->current = -1;
      }
    } else if (key == FM_KEY_TABBACK && geometricMode) {
      found = geometric(-1);
    } else {
      int from = s->current - 1;
      if (from < 0) from = s->nextInstance - 1;
      found = scan(from, -1, false);
      // One past the last entry, so the second backward pass starts at the last field.
      if (found < 0) s->current = s->nextInstance;
    }
  }
  FieldInstance *f = at(found);
  if (!f) return nullptr;
  s->current = found;
  const int visible = FMFieldDisplayLength(f);
  s->edit.visibleLength = visible;
  const bool toEnd = !readOnly(*f) && (FMFieldKind(*f->definition) == MSK_KIND_NUMERIC ||
                                       (key == FM_KEY_BACK_TO_END && !(f->definition->record[CFR_FLAGS1] & FM_DEF_CLEAR_ON_TYPE)));
  // If more text lies to the right, the last cell holds the scroll mark and the cursor goes one
  // cell before it: cell 8 of 10 instead of 9.
  if (toEnd) cursorTo(*f, canScroll(*f, visible) && visible > 1 ? visible - 2 : visible - 1);
  else cursorTo(*f, f->scroll > 0 && visible > 1 ? 1 : 0);
  const int width = FMFieldWidth(*f);
  // For a field 10 wide at row 4, column 20 and the cursor at row 5, column 23, lineStart is 10
  // and position 13. Both count visible cells, without the scroll.
  s->edit.lineStart = (s->edit.cursorRow - f->row) * width;
  s->edit.position = s->edit.lineStart + s->edit.cursorColumn - f->column;
  return f;
}

void FMFindScreenExtremes() {
  FormRuntimeState *s = FMLive();
  s->firstEnterable = s->lastEnterable = -1;
  for (int i = 0; i < s->nextInstance; ++i) FMNoteScreenExtreme(i);
}

// Can widen the extremes for a field that became enterable but cannot withdraw one. On equal
// places the field noted earlier stays.
void FMNoteScreenExtreme(int index) {
  FormRuntimeState *s = FMLive();
  const FieldInstance *f = at(index);
  if (!f || !takesFocus(*f)) return;
  const FieldInstance *first = at(s->firstEnterable), *last = at(s->lastEnterable);
  if (!first || f->row < first->row || (f->row == first->row && f->column < first->column)) s->firstEnterable = index;
  if (!last || f->row > last->row || (f->row == last->row && f->column > last->column)) s->lastEnterable = index;
}

// For a field that may no longer be enterable: the full rescan is needed just when it was one of
// the two extremes.
void FMCheckScreenExtreme(int index) {
  FormRuntimeState *s = FMLive();
  if (index == s->firstEnterable || index == s->lastEnterable) FMFindScreenExtremes();
}

void FMClearFieldState() {
  FormRuntimeState *s = FMLive();
  s->requested = -1;
  // 0 names no field, so the next FMShowCurrentField finds no previous one to restore.
  s->display.highlighted = 0;
  s->insertMode = FMWindowFramed(FMOutputWindow()) ? 1 : 2;
  s->current = -1;
  FMFindScreenExtremes();
  s->display.messageShown = 0;
}
