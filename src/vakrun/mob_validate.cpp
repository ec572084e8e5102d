// Placing a written field in its form and the validations by status letter.
#include "vakrun/mob_validate.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "runtime/os/string_utils.h"
#include "vakrun/mob_checks.h"

namespace {

// Judges a field image about to be written and leaves the verdict in its status letter.
// MOBValidateField picks the steps by the incoming letter; MOBPlaceField does the main work,
// turning the canvas position into one within the form and testing names, overlaps and extent.
// Placement changes the form and its other fields directly in the shared tables and puts them back
// from a kept copy when it refuses, while the image itself is not stored in a table here.
struct Area {
  int top, left, bottom, right;
};

Area areaOf(const PainterField &f) { return {f.row, f.column, f.row + f.height - 1, f.column + f.width - 1}; }
Area areaOf(const MOBFieldImage &m) { return {m.row, m.column, m.row + m.height - 1, m.column + m.width - 1}; }

bool overlaps(const Area &a, const Area &b) {
  // Edges are inclusive, so a field ending at column 10 and one starting at column 11 do not
  // overlap.
  return a.top <= b.bottom && b.top <= a.bottom && a.left <= b.right && b.left <= a.right;
}
bool encloses(const Area &outer, const Area &inner) {
  return outer.top <= inner.top && outer.left <= inner.left && outer.bottom >= inner.bottom &&
         outer.right >= inner.right;
}

bool blankName(const char *name) {
  for (int i = 0; i < MOB_NAME_SIZE; ++i)
    if (name[i] != ' ') return false;
  return true;
}
bool sameName(const char *a, const char *b) { return UTCompareNoCase(a, MOB_NAME_SIZE, b, MOB_NAME_SIZE) == 1; }

bool variable(const PainterField &f) { return !(f.classBits & MOB_CLASS_PROMPT); }
// The whole byte is compared because a box (6) shares bit 2 with a line (2).
bool box(const PainterField &f) { return f.shapeBits == MOB_SHAPE_BOX; }

// The other live fields of a form, by slot.
template <class F>
void forOthers(int form, int slot, F fn) {
  MOBTable<PainterField> &t = MOBData().fields;
  for (int i = 0; i < t.highWater; ++i) {
    PainterField *f = t.slots[i];
    if (f && i != slot && MOBFieldLive(*f) && f->numbers[MOB_N_FORM] == form) fn(i, *f);
  }
}

// What a placement may change, kept to put it back.
struct Kept {
  PainterForm form;
  PainterForm *deleted = nullptr;
  char deletedState = ' ';
  struct Moved {
    PainterField *field;
    int16_t row, column;
  };
  std::vector<Moved> moved;
};

// A form whose origin or repetitions changed: 'N' while a deleted copy of
// it exists (that copy becomes 'C'), else 'E'.
void markChanged(PainterForm *form) {
  if (PainterForm *d = MOBFindDeletedForm(form->number)) {
    form->state = 'N';
    d->state = 'C';
  } else {
    form->state = 'E';
  }
}

int highestNumber(int form) {
  int n = 0;
  forOthers(form, -1, [&](int, PainterField &f) {
    if (f.number > n) n = f.number;
  });
  return n;
}

}  // namespace

void MOBPlaceField(int slot, MOBFieldImage &m, bool nameTest) {
  const char incoming = m.status();
  const bool nameless = nameTest && !m.prompt() && blankName(m.names[1]);
  PainterForm *form = MOBFindForm(m.numbers[MOB_N_FORM]);
  if (!form) {
    m.status() = '0';
    return;
  }
  Kept kept;
  kept.form = *form;
  kept.deleted = MOBFindDeletedForm(form->number);
  if (kept.deleted) kept.deletedState = kept.deleted->state;
  int beforeRow = 0, beforeColumn = 0;
  // Slot -1 leaves no field out, so the old place of an existing field counts here; step 5
  // compares the new extent with this one.
  MOBFormExtent(form->number, -1, &beforeRow, &beforeColumn);

  // 3. A field above or left of the origin moves the origin to it.
  const int canvasRow = m.numbers[MOB_N_CANVAS_ROW], canvasColumn = m.numbers[MOB_N_CANVAS_COLUMN];
  // With the form at row 10 and the field at canvas row 7, down is 3: the origin becomes 7 and
  // another field's row 2 becomes 5, staying at canvas row 11.
  const int down = form->row - canvasRow > 0 ? form->row - canvasRow : 0;
  const int right = form->column - canvasColumn > 0 ? form->column - canvasColumn : 0;
  if (down || right) {
    form->row = int16_t(form->row - down);
    form->column = int16_t(form->column - right);
    forOthers(form->number, slot, [&](int, PainterField &f) {
      kept.moved.push_back({&f, f.row, f.column});
      f.row = int16_t(f.row + down);
      f.column = int16_t(f.column + right);
    });
    markChanged(form);
  }
  // 4. The field's place within the form.
  m.row = int16_t(canvasRow - form->row + 1);
  m.column = int16_t(canvasColumn - form->column + 1);
  // Stored less one, so that adding the field's row gives the canvas row: 6 + 1 = 7 for a form at
  // row 7.
  m.numbers[MOB_N_FORM_ROW] = int16_t(form->row - 1);
  m.numbers[MOB_N_FORM_COLUMN] = int16_t(form->column - 1);

  // 5. Namesakes, overlaps and the extent with the field in it.
  const Area mine = areaOf(m);
  const bool mineBox = m.typeLetter == 'B';
  bool namesake = false, overlap = false;
  int lastRow = mine.bottom, lastColumn = mine.right;
  forOthers(form->number, slot, [&](int, PainterField &f) {
    const Area other = areaOf(f);
    if (nameTest && !m.prompt() && variable(f) && sameName(f.names[1], m.names[1])) namesake = true;
    // A box may hold other fields and a field may lie inside a box; a partial crossing still
    // counts as an overlap.
    if (overlaps(mine, other) && !(mineBox && encloses(mine, other)) && !(box(f) && encloses(other, mine)))
      overlap = true;
    if (other.bottom > lastRow) lastRow = other.bottom;
    if (other.right > lastColumn) lastColumn = other.right;
  });
  const bool repeated = form->repeatDown > 1 || form->repeatAcross > 1;
  // A moved origin has already made the state 'E' or 'N', so 'R' arises here only when the origin
  // stayed and the extent alone changed.
  if (repeated && form->state == 'I' && (lastRow != beforeRow || lastColumn != beforeColumn)) form->state = 'R';

  // 6. The repetitions fitted to the canvas.
  bool tooLarge = false;
  if (!MOBFormFits(form->row, form->column, form->repeatDown, form->repeatAcross, lastRow, lastColumn)) {
    if (form->repeatDown != 1 || form->repeatAcross != 1) {
      form->repeatDown = form->repeatAcross = 1;
      markChanged(form);
    }
    // Tested again with one repetition: from row 20 an extent of 6 ends at 25, so 24 rows are too
    // few even then.
    tooLarge = !MOBFormFits(form->row, form->column, 1, 1, lastRow, lastColumn);
  }

  // 7. The verdict; 8. a refused placement changes nothing.
  char status = 'N';
  // The first match wins, so a missing name hides a namesake, and both hide a size problem. An
  // overlap is only reported: '3' is not among the refusals below, so the changes to the form
  // stand.
  if (nameless)
    status = '4';
  else if (namesake)
    status = '9';
  else if (tooLarge)
    status = '1';
  else if (overlap && incoming != '8')
    status = '3';
  if (status == '1' || status == '4' || status == '9') {
    *form = kept.form;
    if (kept.deleted) kept.deleted->state = kept.deletedState;
    for (const Kept::Moved &k : kept.moved) {
      k.field->row = k.row;
      k.field->column = k.column;
    }
  }
  m.status() = status;
}

void MOBCheckFieldInForm(int slot, MOBFieldImage &m) {
  if (PainterForm *form = MOBFindForm(m.numbers[MOB_N_FORM]);
      form && (form->repeatDown > 1 || form->repeatAcross > 1)) {
    int lastRow = 0, lastColumn = 0;
    // The field's own slot is left out, as its old place must not hide that the new one reaches
    // further.
    MOBFormExtent(form->number, slot, &lastRow, &lastColumn);
    const Area mine = areaOf(m);
    if (mine.bottom > lastRow || mine.right > lastColumn) form->state = 'R';
  }
  m.status() = 'O';
}

// Matches by names, not by areas; MOBValidateField turns a null result into status '0'.
const PainterField *MOBCheckFieldOverlap(int slot, const MOBFieldImage &m) {
  MOBTable<PainterField> &t = MOBData().fields;
  for (int i = 0; i < t.highWater; ++i) {
    if (i == slot) continue;
    const PainterField *f = t.slots[i];
    if (!f) {
      std::fputs("Attempt to read deleted ent.\n", stderr);
      return nullptr;
    }
    const char presence = f->letters[MOB_L_PRESENCE];
    if (presence == '0' || presence == '2' || f->letters[MOB_L_STATUS] == 'F') continue;
    if (sameName(f->names[0], m.names[0]) && sameName(f->names[2], m.names[2])) return f;
  }
  return nullptr;
}

void MOBValidateField(int slot, const PainterField *field, MOBFieldImage &m) {
  const char letter = m.status();
  switch (letter) {
    case '1':
    case '2':
      MOBPlaceField(slot, m, letter == '2');
      return;
    case '3':
      MOBCheckFieldInForm(slot, m);
      return;
    case '5':
      MOBPlaceField(slot, m, true);
      if (m.status() != '1' && m.status() != '9') MOBCheckFieldSize(m);
      return;
    case '6':
      m.status() = 'N';
      MOBCheckFieldSize(m);
      return;
    case '4':
    case '7':
    case '8': {
      const bool unchanged =
          field && sameName(field->names[0], m.names[0]) && sameName(field->names[2], m.names[2]);
      // Unchanged names keep the form and number already in the image; a new field, having no old
      // names, goes through the search.
      if (!unchanged) {
        const PainterField *namesake = MOBCheckFieldOverlap(slot, m);
        if (!namesake) {
          m.status() = '0';
          return;
        }
        m.numbers[MOB_N_FORM] = namesake->numbers[MOB_N_FORM];
        // Gaps are not reused: a form whose highest live number is 7 gives 8.
        m.number = int16_t(highestNumber(namesake->numbers[MOB_N_FORM]) + 1);
        if (field) MOBCheckFieldInForm(slot, m);
      }
      // MOBCheckFieldInForm may have left 'O', and MOBPlaceField needs to see '8' to let an
      // overlap pass.
      m.status() = letter;
      MOBPlaceField(slot, m, true);
      if (letter == '7' && m.status() != '1' && m.status() != '9') MOBCheckFieldSize(m);
      return;
    }
    default:
      return;
  }
}
