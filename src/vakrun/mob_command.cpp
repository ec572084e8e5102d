// The command interpreter of the command record, the hit test, the moves of
// tagged fields and the settings record.
#include "vakrun/mob_command.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "vakrun/forms/field_input.h"
#include "vakrun/mob_canvas.h"
#include "vakrun/mob_defaults.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_edit.h"
#include "vakrun/mob_image.h"
#include "vakrun/mob_state.h"

namespace {

// Letters of the command record.
enum : char {
  // The case of a letter matters: 'F' frees the painter's data, 'f' only switches a setting off.
  // These are also not the operation letters of MOBCanvasRequest, although both use digits.
  CMD_INIT = 'I', CMD_FREE = 'F', CMD_SAVE = 'S', CMD_RELOAD = 'R', CMD_HIT = 'b', CMD_CAPACITIES = 'd',
  CMD_FURTHER_ON = 'e', CMD_FURTHER_OFF = 'f', CMD_DONE = '0',
  CMD_SHOW = '1', CMD_SHOW_RESTORED = '4', CMD_SHOW_TAGGED = 'a', CMD_SHOW_INPUT = 'c', CMD_READ_KEY = '8',
  CMD_MOVE_TAGGED = '5', CMD_BLOCK_MOVE = '9', CMD_STRETCH = '6', CMD_TYPE_FIELD = '3', CMD_EDIT_VALUE = '7',
};
// The table sizes from which command d gives back the option values.
enum : int { FIELD_TABLE_EXTRA = 9, FORM_TABLE_EXTRA = 1 };

// Takes the name, text, status and numbers of a command image.
int16_t takeCommandFields(const uint8_t *image) {
  // The numbers are collected here first, so an invalid one ends the command before any of the
  // painter's state is changed.
  int16_t n[4];
  const int offsets[4] = {MOB_CMD_FIELD, MOB_CMD_FORM, MOB_CMD_ROW, MOB_CMD_COLUMN};
  for (int i = 0; i < 4; ++i)
    if (int16_t rc = MOBGetNumber(image, offsets[i], MOB_NUMBER_WIDTH, true, &n[i])) return rc;
  PainterState &s = MOBData().state;
  // Name and text are blanked first, so a shorter new text leaves nothing of the previous command
  // behind it.
  std::memset(s.name, ' ', MOB_NAME_LENGTH);
  MOBGetText(image, MOB_CMD_NAME, MOB_NAME_LENGTH, s.name);
  std::memset(s.text, ' ', MOB_COMMAND_TEXT);
  MOBGetText(image, MOB_CMD_TEXT, MOB_COMMAND_TEXT, s.text);
  s.status = MOBGetLetter(image, MOB_CMD_STATUS);
  s.fieldNumber = n[0];
  s.formNumber = n[1];
  s.cursorRow = n[2];
  s.cursorColumn = n[3];
  return 0;
}

// The display commands without key handling: 1 the canvas's forms, 4 the
// forms being restored (only when one was taken), a the tagged fields, c
// the canvas's forms with input.
int16_t showCanvas(char letter) {
  MOBCanvasRequest r;
  const PainterState &s = MOBData().state;
  r.colour1 = s.colour1;
  r.colour2 = s.colour2;
  // Command letters are translated here: '4' becomes operation '3', 'a' becomes '4', and both '1'
  // and 'c' become '1'.
  r.operation = letter == CMD_SHOW_RESTORED ? '3' : letter == CMD_SHOW_TAGGED ? '4' : '1';
  int forms = 0, slot = -1;
  if (int16_t rc = MOBShowCanvas(r, &forms, &slot)) return rc;
  // Without a restored form MOBShowCanvas ran no display, so there is no new window to show.
  if (letter == CMD_SHOW_RESTORED && forms == 0) return 0;
  return MOBShowWindow(letter == CMD_SHOW_INPUT);
}

// Commands 5 (mode 1: the fields' rows and columns within their forms) and
// 9 (mode 0: their canvas positions, after the canvas of operation '3'):
// the tagged fields move one cell per arrow key, the canvas shown for
// operation '6' before each key, until RETURN, ENTER, F3 or ESCAPE.
int16_t moveTagged(int mode) {
  // The tagged fields are collected once, before the first key; the same slots move until the
  // command ends.
  std::vector<int> slots;
  const MOBSets &d = MOBData();
  for (int i = 0; i < d.fields.highWater; ++i)
    if (const PainterField *f = MOBField(i); f && MOBFieldLive(*f) && f->letters[MOB_L_STATUS] == 'N')
      slots.push_back(i);
  MOBCanvasRequest r;
  r.colour1 = d.state.colour1;
  r.colour2 = d.state.colour2;
  if (mode == 0) {
    // The block move first shows the forms being restored (operation 3).
    r.operation = '3';
    int forms = 0, slot = -1;
    if (int16_t rc = MOBShowCanvas(r, &forms, &slot)) return rc;
  }
  r.operation = '6';
  for (;;) {
    int forms = 0, slot = -1, key = 0;
    if (int16_t rc = MOBShowCanvas(r, &forms, &slot)) return rc;
    if (int16_t rc = MOBShowCursor(&key)) return rc;
    if (key == KC_RETURN || key == KC_ENTER || key == KCFunctionKey(3) || key == KC_ESCAPE) return 0;
    // Other keys move nothing and only lead to another drawing of the canvas.
    if (key != KC_UP && key != KC_DOWN && key != KC_LEFT && key != KC_RIGHT) continue;
    int rowStep = 0, columnStep = 0, ok = 0;
    // The ok result needs no test: a step over the edge has already been taken back, and the loop
    // draws the unchanged positions again.
    MOBShiftFields(slots.data(), int(slots.size()), key, &rowStep, &columnStep, &ok, mode);
  }
}

// Command 6: the field at the cursor follows the cursor with its bottom
// right corner (never above or left of its top left corner), the canvas
// shown for operation '7' before each key, until the text that comes with
// a key begins with "exitkey" (case ignored).
int16_t stretch() {
  PainterState &s = MOBData().state;
  const int at = MOBFieldAtCursor();
  PainterField *f = MOBField(at);
  const PainterForm *form = f ? MOBFindForm(f->numbers[MOB_N_FORM]) : nullptr;
  // Covers both no field at the cursor and a field whose form is not found; the command still
  // returns 0, and only the status tells.
  if (!form) {
    s.status = 'F';
    return 0;
  }
  // Canvas position of the field's corner, both parts counting from 1: a form at row 3 with a
  // field at row 2 gives top 4.
  const int top = form->row + f->row - 1, left = form->column + f->column - 1;
  MOBCanvasRequest r;
  r.colour1 = s.colour1;
  r.colour2 = s.colour2;
  r.operation = '7';
  r.stretchSlot = at;
  static constexpr char kExitKey[] = "exitkey";
  for (;;) {
    int forms = 0, slot = -1, key = 0;
    if (int16_t rc = MOBShowCanvas(r, &forms, &slot)) return rc;
    if (int16_t rc = MOBShowCursor(&key)) return rc;
    // Tested only after a key was read, so the canvas is shown at least once.
    if (strncasecmp(s.text, kExitKey, sizeof kExitKey - 1) == 0) return 0;
    const int dr = key == KC_UP ? -1 : key == KC_DOWN ? 1 : 0, dc = key == KC_LEFT ? -1 : key == KC_RIGHT ? 1 : 0;
    const int row = s.cursorRow + dr, column = s.cursorColumn + dc;
    // A step above or left of the corner, or off the canvas, leaves both the cursor and the field
    // as they were.
    if (row < top || column < left || row > s.canvasHeight || column > s.canvasWidth) continue;
    s.cursorRow = int16_t(row);
    s.cursorColumn = int16_t(column);
    // Both ends count, so the size is at least 1 x 1: top 4 with the cursor at row 6 makes a
    // height of 3.
    f->height = int16_t(row - top + 1);
    f->width = int16_t(column - left + 1);
    f->displayLength = int16_t(f->width * f->height);
  }
}

int16_t run(char letter, const uint8_t *image) {
  MOBSets &d = MOBData();
  PainterState &s = d.state;
  // Handled ahead of the check below, as it is the one command accepted before the painter is
  // initialised.
  if (letter == CMD_INIT) {
    int16_t rc = MOBInit();
    if (rc == 0) rc = MOBLoadDefaultForms();
    s.further = false;
    MOBStartDisplays();
    return rc;
  }
  if (!s.initialised) return EC_MOB_NOT_INITIALISED;
  // These commands use none of the record's fields, so they run before the fields are read and
  // cannot fail on a bad number.
  switch (letter) {
    case CMD_FREE:
      MOBFreeAll();
      return 0;
    case CMD_SAVE:
      s.status = 'N';
      MOBSaveDefaultForms();
      return 0;
    case CMD_RELOAD:
      s.status = 'N';
      return MOBLoadDefaultForms();
    default:
      break;
  }
  if (int16_t rc = takeCommandFields(image)) return rc;
  switch (letter) {
    case CMD_HIT:
      MOBHitTestField();
      break;
    case CMD_CAPACITIES:
      // Inverts a table size of twice the option value plus the extra slots: a field capacity of
      // 209 gives back 100, a form capacity of 21 gives 10.
      s.fieldNumber = int16_t((d.fields.capacity - FIELD_TABLE_EXTRA) / 2);
      s.formNumber = int16_t((d.forms.capacity - FORM_TABLE_EXTRA) / 2);
      break;
    case CMD_FURTHER_ON:
      s.further = true;
      break;
    case CMD_FURTHER_OFF:
      s.further = false;
      break;
    case CMD_SHOW:
    case CMD_SHOW_RESTORED:
    case CMD_SHOW_TAGGED:
    case CMD_SHOW_INPUT:
      return showCanvas(letter);
    case CMD_MOVE_TAGGED:
    case CMD_BLOCK_MOVE:
      return moveTagged(letter == CMD_MOVE_TAGGED ? 1 : 0);
    case CMD_STRETCH:
      return stretch();
    case CMD_TYPE_FIELD:
      return MOBTypeField();
    case CMD_EDIT_VALUE:
      return MOBEditFieldValue();
    case CMD_READ_KEY: {
      int key = 0;
      return MOBShowCursor(&key);
    }
    default:
      break;  // letters that name no command
  }
  return 0;
}

}  // namespace

int16_t MOBCommand(const uint8_t *record, int length) {
  uint8_t image[MOB_COMMAND_IMAGE];
  // Copies the record into an image of fixed size, so the readers can use fixed offsets whatever
  // length the caller passes.
  MOBImageCopy(image, MOB_COMMAND_IMAGE, record, length);
  const int16_t rc = run(MOBGetLetter(image, MOB_CMD_LETTER), image);
  // Set whatever the result was, so a failed command is marked as done too.
  MOBData().state.command = CMD_DONE;
  // A command that read keys on the screen gives the prompt its lines back.
  if (FMScreenHeld()) {
    FMHoldScreen(false);
    FMLeaveScreen();
  }
  return rc;
}

void MOBHitTestField() {
  PainterState &s = MOBData().state;
  // The verdict for a miss is set first; the early return and the loops running out both leave it
  // standing.
  s.status = 'F';
  const PainterField *f = MOBField(MOBCommandFieldSlot());
  const PainterForm *form = f ? MOBFindForm(f->numbers[MOB_N_FORM]) : nullptr;
  if (!form) return;
  int lastRow = 0, lastColumn = 0;
  MOBFormExtent(form->number, -1, &lastRow, &lastColumn);
  const int down = form->repeatDown > 1 ? form->repeatDown : 1;
  const int across = form->repeatAcross > 1 ? form->repeatAcross : 1;
  const bool box = f->shapeBits == MOB_SHAPE_BOX;
  for (int i = 0; i < down; ++i)
    for (int j = 0; j < across; ++j) {
      // Repeats of a form lie one form extent apart. With form row 2, field row 1 and an extent of
      // 3 rows, the second one down starts at row 2 + 1 - 1 + 3 = 5.
      const int top = form->row + f->row - 1 + i * lastRow, left = form->column + f->column - 1 + j * lastColumn;
      const int bottom = top + f->height - 1, right = left + f->width - 1;
      const int r = s.cursorRow, c = s.cursorColumn;
      if (r < top || r > bottom || c < left || c > right) continue;
      // A box is hit only on its border; a cursor inside it goes on to the next repeat.
      if (box && r != top && r != bottom && c != left && c != right) continue;
      s.status = 'N';
      return;
    }
}

// Moves all the fields or none: each is moved and then tested against the canvas, and the first
// one that leaves it stops the loop and has every earlier step undone.
void MOBShiftFields(const int *slots, int count, int key, int *rowStep, int *columnStep, int *ok, int mode) {
  const int dr = key == KC_UP ? -1 : key == KC_DOWN ? 1 : 0;
  const int dc = key == KC_LEFT ? -1 : key == KC_RIGHT ? 1 : 0;
  *rowStep = dr;
  *columnStep = dc;
  PainterState &s = MOBData().state;
  std::vector<PainterField *> moved;
  bool inside = true;
  for (int i = 0; i < count && inside; ++i) {
    PainterField *f = MOBField(slots[i]);
    if (!f) continue;
    int row, column;
    if (mode == 1) {
      const PainterForm *form = MOBFindForm(f->numbers[MOB_N_FORM]);
      // Mode 1 changes the position within the form and tests the canvas position derived from it;
      // the other mode changes and tests the stored canvas position directly.
      f->row = int16_t(f->row + dr);
      f->column = int16_t(f->column + dc);
      row = (form ? form->row - 1 : 0) + f->row;
      column = (form ? form->column - 1 : 0) + f->column;
    } else {
      row = f->numbers[MOB_N_CANVAS_ROW] += int16_t(dr);
      column = f->numbers[MOB_N_CANVAS_COLUMN] += int16_t(dc);
    }
    // Recorded before the test, so the field that went over the edge is put back as well.
    moved.push_back(f);
    inside = row >= 1 && column >= 1 && row + f->height - 1 <= s.canvasHeight &&
             column + f->width - 1 <= s.canvasWidth;
  }
  if (!inside) {
    for (PainterField *f : moved) {
      int16_t &row = mode == 1 ? f->row : f->numbers[MOB_N_CANVAS_ROW];
      int16_t &column = mode == 1 ? f->column : f->numbers[MOB_N_CANVAS_COLUMN];
      row = int16_t(row - dr);
      column = int16_t(column - dc);
    }
    *ok = 0;
    return;
  }
  *ok = 1;
  // Reached only when every field has moved, which keeps the cursor in step with them.
  s.cursorRow = int16_t(s.cursorRow + dr);
  s.cursorColumn = int16_t(s.cursorColumn + dc);
}

int16_t MOBApplySettings(const uint8_t *record, int length) {
  uint8_t image[MOB_SETTINGS_IMAGE];
  MOBImageCopy(image, MOB_SETTINGS_IMAGE, record, length);
  struct {
    int off, width;
    int16_t value;
  } n[] = {{MOB_SET_ROW, MOB_NUMBER_WIDTH, 0},          {MOB_SET_COLUMN, MOB_NUMBER_WIDTH, 0},
           {MOB_SET_WIDTH, MOB_NUMBER_WIDTH, 0},        {MOB_SET_HEIGHT, MOB_NUMBER_WIDTH, 0},
           {MOB_SET_COLOUR1, MOB_COLOUR_WIDTH, 0},      {MOB_SET_COLOUR2, MOB_COLOUR_WIDTH, 0},
           {MOB_SET_STATUS_COLOUR1, MOB_COLOUR_WIDTH, 0}, {MOB_SET_STATUS_COLOUR2, MOB_COLOUR_WIDTH, 0}};
  // All the numbers are read before the first change, so an invalid one leaves the present
  // settings alone.
  for (auto &x : n)
    if (int16_t rc = MOBGetNumber(image, x.off, x.width, false, &x.value)) return rc;
  MOBSets &d = MOBData();
  PainterState &s = d.state;
  const int row = n[0].value, column = n[1].value, width = n[2].value, height = n[3].value;
  // The last row is row + height - 1. On a screen of 24 rows, row 3 with height 22 just fits,
  // while height 23 gives status '2'.
  if (row + height - 1 > d.screenRows || column + width - 1 > d.screenColumns) {
    s.status = '2';
    return 0;
  }
  for (int i = 0; i < d.forms.highWater; ++i) {
    const PainterForm *f = d.forms.slots[i];
    if (!f || f->presence == '0' || f->number == MOB_CANVAS_FORM) continue;
    int lastRow = 0, lastColumn = 0;
    MOBFormExtent(f->number, -1, &lastRow, &lastColumn);
    // Every live form must still fit with its repeats. A form at row 2 with an extent of 3 rows
    // repeated twice ends at row 2 + 6 - 1 = 7, so a height of 6 gives status '1'.
    if (f->row + lastRow * f->repeatDown - 1 > height || f->column + lastColumn * f->repeatAcross - 1 > width) {
      s.status = '1';
      return 0;
    }
  }
  // The settings are written only from here on; a refused record has changed nothing but the
  // status.
  s.status = 'N';
  s.canvasRow = int16_t(row);
  s.canvasColumn = int16_t(column);
  s.canvasWidth = int16_t(width);
  s.canvasHeight = int16_t(height);
  s.canvasAttributes = MOBGetAttributes(image, MOB_SET_ATTRIBUTES, MOB_SETTINGS_ATTRIBUTE_LETTERS, nullptr);
  s.colour1 = uint8_t(n[4].value);
  s.colour2 = uint8_t(n[5].value);
  s.fill = MOBGetLetter(image, MOB_SET_FILL);
  char option[MOB_OPTION_WIDTH];
  // On only for exactly "Yes" in that case; a shorter text or another spelling turns the option
  // off.
  s.option = MOBGetText(image, MOB_SET_OPTION, MOB_OPTION_WIDTH, option) == MOB_OPTION_WIDTH &&
             std::memcmp(option, "Yes", MOB_OPTION_WIDTH) == 0;
  s.statusAttributes = MOBGetAttributes(image, MOB_SET_STATUS_ATTRIBUTES, MOB_SETTINGS_ATTRIBUTE_LETTERS, nullptr);
  s.statusColour1 = uint8_t(n[6].value);
  s.statusColour2 = uint8_t(n[7].value);
  std::memset(s.userText, ' ', MOB_USER_TEXT);
  MOBGetText(image, MOB_SET_USER, MOB_USER_TEXT, s.userText);
  return 0;
}
