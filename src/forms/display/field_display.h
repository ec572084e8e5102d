// Field display: drawing a field's text into the form's window (with the
// fill character and the scroll marks), redrawing a field from its
// buffers, showing a whole open form, and the bridge between a field
// instance and the mask routines (its MaskField view, the display built
// from the value and the display taken back into the value).
//
// The per-field state kept here (FMFieldShow, in every FieldInstance) and
// the per-display state (FMDisplayState, in every FormRuntimeState):
//   - a field's display text lives in its own room, sized for the largest
//     of its picture, its cells (width x height) and its maximum length;
//   - the current, hit and highlighted fields and the message fields are
//     instance indexes (1-based into FormRuntimeState::instances, 0 none),
//     so a level push or a close never leaves a dangling pointer.
//
// Invariants the drawing relies on:
//   1. A field's display room holds at least FMDisplayRoom(field) bytes
//      once FMPrepareDisplays ran for the layout.
//   2. Display positions are visible positions: the cell of position p is
//      row + p / width, column + p % width.
#pragma once
#include <cstdint>
#include <vector>

#include "forms/masks/display_masks.h"

struct FieldInstance;
struct FieldDefinition;
struct FormBuffer;
struct WND;

// Flag bits of a compiled field record as the run time reads them.
enum : uint8_t {
  FM_DEF_DISPLAY_ONLY = 0x01,  // first flags byte: takes no input
  FM_DEF_PROTECTED = 0x04,
  FM_DEF_REQUIRED = 0x08,
  FM_DEF_AUTOSKIP = 0x10,
  FM_DEF_CLEAR_ON_TYPE = 0x20,
  FM_DEF_DISABLED = 0x40,
  FM_DEF_READ_ONLY = 0x01,         // second flags byte
  FM_DEF_PLACEHOLDER_ONLY = 0x04,
  FM_DEF_CALCULATOR = 0x08,
  FM_DEF_MESSAGE_FIELD = 0x01,     // third flags byte
};
// Control kinds the display and the checks tell apart.
enum : int16_t {
  FM_CONTROL_PROMPT = 1, FM_CONTROL_EDIT = 2, FM_CONTROL_LIST = 7, FM_CONTROL_COMBO = 8, FM_CONTROL_GROUP_KIND = 9,
};

// What the display keeps of one field instance (its levels and input
// bits are those of its attributes).
struct FMFieldShow {
  std::vector<uint8_t> room;  // the display text's storage
  int16_t savedScroll = 0;    // the edit text's offset while the stored value is shown
  // A control mask: first and last input position, the mask caret and the
  // last filled position (-1 none), and the edit control showing it.
  int16_t maskFirst = -1, maskLast = -1, maskCaret = -1, maskFilled = -1;
  WND *control = nullptr;
};

// What the display keeps of one open display.
struct FMDisplayState {
  int hit = -1;                 // table index found by position, -1 none
  int messageField = 0;         // instance index of the form's message field
  int messageShown = 0;         // whose message stands
  int highlighted = 0;          // the field carrying the current-field highlight
  bool highlightActive = false;
  uint8_t savedForeground = 0, savedBackground = 0, savedDisplay = 0;
  uint8_t highlightForeground = 0, highlightBackground = 0, highlightDisplay = 0;
  bool messageLine = false, pendingDisplay = false, redisplayNeeded = false, displayed = false;
  // The event information's field part.
  int16_t eventForm = -1, eventField = -1, eventOccurrence = -1;
  int direction = 0;            // the last movement: -1 backward
  bool modified = false, unsetValue = false;
};

// The statement's request to FMDisplayForm.
struct FMDisplayRequest {
  int mode = 0;                 // 1: load the values first
  bool output = true, input = true;  // the display and input fields
  bool clear = false, fieldList = false;
  const char *message = nullptr;
  bool bell = false;
};

// Definition helpers.
uint8_t FMFieldKind(const FieldDefinition &definition);
bool FMIsDisplayField(const FieldInstance &field);
bool FMFieldEditable(const FieldInstance &field);   // both levels 0
bool FMFieldEnterable(const FieldInstance &field);  // both levels at most 1, takes input
int FMFieldWidth(const FieldInstance &field);
int FMFieldHeight(const FieldInstance &field);

// The maximum length in a framed window, else width x height; 0 without a
// field.
int16_t FMFieldDisplayLength(const FieldInstance *field);
int FMDisplayRoom(const FieldInstance &field);
// Gives every instance of the live display its display room and its levels
// from the definition, and finds the form's message field.
void FMPrepareDisplays();

// The mask view of a field and its state written back.
MaskField FMMaskView(FieldInstance &field);
void FMMaskBack(FieldInstance &field, const MaskField &view);
// Builds a field's display from its value: through the picture when it has
// one, else a copy; justified (numbers to the right, word-wrapped fields
// re-flowed). 3506 when the numeric formatter had no memory.
int16_t FMBuildDisplay(FieldInstance &field);
// The mask routines' bits (MSK_STATE_*) of how a field's display was
// built, kept in its attributes' state byte.
uint8_t FMMaskState(const FieldInstance &field);
void FMSetMaskState(FieldInstance &field, uint8_t bits);
// FMBuildDisplay for every field of the live display (after a reset).
void FMBuildDisplays();
// Re-wraps a field's text into its lines; the number of lines.
int FMReflowText(FieldInstance &field, uint8_t *text, int *length);
// Takes a field's display back into its value (text; length out); the
// characters it wrote.
int MSKTakeDisplay(FieldInstance &field, char *out, int room);

// The fill buffer: the window width of one character.
const char *FMFillBuffer(uint8_t character);
// Draws text from visible position start (see the file comment).
void FMDisplayField(FieldInstance *field, int start, const uint8_t *text, int length, int limit, int count);
// Draws one field from its buffers; category 1.
FieldInstance *FMRedisplayField(FieldInstance *field);
// Shows the open display of a buffer; *index is set to -1. 3501 when not
// every field instance exists.
int16_t FMDisplayForm(FormBuffer *buffer, const FMDisplayRequest &request, int background, int *index);
// Framed windows: the controls of a field and its group members.
void FMShowControls(FieldInstance *field, int which);

// The live display state (of the live runtime state).
FMDisplayState &FMShown();
// Instance index and back (0: none).
int FMInstanceIndex(const FieldInstance *field);
FieldInstance *FMInstanceAt(int index);
