// The editing of one painter field's data value: MOBShowForm and commands
// 3 and 7 (see mob_edit.h).
#include "vakrun/mob_edit.h"

#include <cctype>
#include <string>

#include "runtime/terminal/key_names.h"
#include "vakrun/mob_canvas.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_field_value.h"
#include "vakrun/mob_state.h"

namespace {

constexpr int kJustifyRight = 3, kJustifyCentre = 4;
constexpr int kFirstTyped = ' ', kLastTyped = 126;

// The field's cells on the canvas.
struct Cells {
  int top, left, bottom, right;
};
Cells cellsOf(const PainterField &f, const PainterForm &form) {
  const int top = form.row + f.row - 1, left = form.column + f.column - 1;
  return Cells{top, left, top + f.height - 1, left + f.width - 1};
}

bool numeric(const PainterField &f) { return (f.kind & MOB_KIND_MASK) == MOB_KIND_NUMERIC; }

// The field one column wider or one row taller: its display length (and a
// shown length that was the display length) follow.
void grow(PainterField *f, int columns, int rows) {
  const bool shownFollows = f->shownLength == f->displayLength;
  f->width = int16_t(f->width + columns);
  f->height = int16_t(f->height + rows);
  f->displayLength = int16_t(MOBFieldSize(*f));
  if (shownFollows) f->shownLength = f->displayLength;
}

// The value laid out again after the field grew.
int16_t layOut(PainterField *f) {
  const int j = f->justification & MOB_JUST_MASK;
  if (numeric(*f) || j == kJustifyRight || j == kJustifyCentre) return MOBExpandNumericPicture(f);
  return MOBWrapFieldValue(f);
}

// The typed character in the field's case.
char inCase(const PainterField &f, int key) {
  switch (f.kind & MOB_CASE_MASK) {
    case MOB_CASE_LOWER: return char(std::tolower(key));
    case MOB_CASE_UPPER: return char(std::toupper(key));
    default: return char(key);
  }
}

// Puts the character into the value at the cell's index.
int16_t typeAt(PainterField *f, int index, char ch) {
  if (index < 0 || index >= MOB_TEXT_MAX) return 0;
  const MOBText &v = f->texts[MOB_VALUE];
  std::string value = v.bytes ? std::string(v.bytes, size_t(v.length)) : std::string();
  if (value.size() <= size_t(index)) value.resize(size_t(index) + 1, ' ');
  value[size_t(index)] = ch;
  return MOBCopyFieldValue(f, value.data(), int(value.size()));
}

// Step 2: the answer to one key, the cursor moved and the field grown.
int16_t answerKey(PainterField *f, const PainterForm &form, int key, char *answer) {
  PainterState &s = MOBData().state;
  const Cells c = cellsOf(*f, form);
  int16_t &row = s.cursorRow, &column = s.cursorColumn;
  const bool inside = row >= c.top && row <= c.bottom && column >= c.left && column <= c.right;
  *answer = '9';
  if (key == KCFunctionKey(6) || key == KC_ENTER || key == KC_RETURN) {
    *answer = '1';
  } else if (key == KCFunctionKey(3) || key == KC_ESCAPE) {
    *answer = '0';
  } else if (key == KC_RIGHT) {
    if (inside && column == c.right && c.right < s.canvasWidth) grow(f, 1, 0), *answer = '2';
    if (column < s.canvasWidth) ++column;
  } else if (key == KC_DOWN) {
    if (inside && row == c.bottom && c.bottom < s.canvasHeight && !numeric(*f)) grow(f, 0, 1), *answer = '3';
    if (row < s.canvasHeight) ++row;
  } else if (key == KC_LEFT) {
    if (inside && column > c.left) *answer = '4';
    if (column > 1) --column;
  } else if (key == KC_UP) {
    if (row > 1) --row;
  } else if (!inside) {
    row = int16_t(c.top);
    column = int16_t(c.left);
  } else if (key >= kFirstTyped && key <= kLastTyped) {
    if (int16_t rc = typeAt(f, (row - c.top) * f->width + column - c.left, inCase(*f, key))) return rc;
    if (column < c.right) {
      ++column;
    } else if (c.right < s.canvasWidth) {
      grow(f, 1, 0);
      ++column;
      *answer = '2';
    } else if (c.bottom < s.canvasHeight) {
      // Spanning the canvas width: a row more, up to the canvas corner;
      // the cursor goes after the value as it is laid out again (the
      // last column of a row is kept blank).
      grow(f, 0, 1);
      if (int16_t rc = layOut(f)) return rc;
      int after = f->texts[MOB_VALUE].length;
      if (after > MOBFieldSize(*f) - 1) after = MOBFieldSize(*f) - 1;
      row = int16_t(c.top + after / f->width);
      column = int16_t(c.left + after % f->width);
      *answer = '2';
      return 0;
    }
  }
  if (*answer == '2' || *answer == '3') return layOut(f);
  return 0;
}

// The canvas of operation '1' (the live forms) shown.
int16_t showCanvas() {
  const PainterState &s = MOBData().state;
  MOBCanvasRequest r;
  r.colour1 = s.colour1;
  r.colour2 = s.colour2;
  r.operation = '1';
  int forms = 0, slot = -1;
  if (int16_t rc = MOBShowCanvas(r, &forms, &slot)) return rc;
  return MOBShowWindow(false);
}

// The field of the command record with its form and cells, the cursor put
// at its bottom right corner or its top left one; false (status 'F') when
// there is none.
struct Edited {
  int slot = -1;
  PainterField *f = nullptr;
  const PainterForm *form = nullptr;
  Cells cells{};
};
bool commandField(Edited *e, bool bottomRight) {
  e->slot = MOBCommandFieldSlot();
  e->f = MOBField(e->slot);
  e->form = e->f ? MOBFindForm(e->f->numbers[MOB_N_FORM]) : nullptr;
  if (!e->form) {
    MOBData().state.status = 'F';
    return false;
  }
  e->cells = cellsOf(*e->f, *e->form);
  PainterState &s = MOBData().state;
  s.cursorRow = int16_t(bottomRight ? e->cells.bottom : e->cells.top);
  s.cursorColumn = int16_t(bottomRight ? e->cells.right : e->cells.left);
  return true;
}

}  // namespace

int16_t MOBShowForm(char *answer, int slot) {
  *answer = '0';
  for (;;) {
    PainterField *f = MOBField(slot);
    const PainterForm *form = f ? MOBFindForm(f->numbers[MOB_N_FORM]) : nullptr;
    if (!form) return 0;
    if (int16_t rc = showCanvas()) return rc;
    if (int16_t rc = answerKey(f, *form, MOBReadKeyAtCursor(), answer)) return rc;
    if (*answer != '9') return 0;
  }
}

int MOBCommandFieldSlot() {
  const MOBSets &d = MOBData();
  for (int i = 0; i < d.fields.highWater; ++i)
    if (const PainterField *f = MOBField(i); f && MOBFieldLive(*f) && f->numbers[MOB_N_FORM] == d.state.formNumber &&
                                             f->number == d.state.fieldNumber)
      return i;
  return -1;
}

int16_t MOBTypeField() {
  Edited e;
  if (!commandField(&e, true)) return 0;
  PainterState &s = MOBData().state;
  for (;;) {
    char answer = '0';
    if (int16_t rc = MOBShowForm(&answer, e.slot)) return rc;
    if (answer == '0') {
      e.f->letters[MOB_L_PRESENCE] = '0';
      return 0;
    }
    if (answer == '1') {
      // The field ends at the cursor (in the form's own frame).
      if (int16_t rc = MOBClipFieldValue(e.f, s.cursorRow - e.form->row + 1, s.cursorColumn - e.form->column + 1))
        return rc;
      return showCanvas();
    }
    if (answer == '4') {
      if (e.f->width > 1) grow(e.f, -1, 0);
      if (int16_t rc = MOBFitPicture(e.f)) return rc;
    }
  }
}

int16_t MOBEditFieldValue() {
  Edited e;
  if (!commandField(&e, false)) return 0;
  PainterState &s = MOBData().state;
  const MOBText &v = e.f->texts[MOB_VALUE];
  const std::string before = v.bytes ? std::string(v.bytes, size_t(v.length)) : std::string();
  char answer = '0';
  do {
    if (int16_t rc = MOBShowForm(&answer, e.slot)) return rc;
  } while (answer != '0' && answer != '1');
  if (answer == '0')
    if (int16_t rc = MOBSetText(&e.f->texts[MOB_VALUE], before.data(), int(before.size()))) return rc;
  e.f->letters[MOB_L_STATUS] = 'N';
  s.cursorRow = int16_t(e.cells.top);
  s.cursorColumn = int16_t(e.cells.left);
  return 0;
}
