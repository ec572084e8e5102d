// The field instances of the open display and the working state of the form
// run time that belongs to one buffer (FormRuntimeState): the field table,
// the key lists, the level stack and the mode bytes. The live state is the
// selected buffer's; FMPushState switches it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "forms/cache/form_buffer.h"
#include "forms/display/field_display.h"
#include "forms/editing/edit_state.h"
#include "forms/fields/field_attributes.h"
#include "forms/keys/key_table.h"
#include "forms/values/key_lists.h"
#include "runtime/memory/pointer_list.h"

enum : int16_t {
  FM_KEY_TRANSMIT_FRESH = 423,  // a fresh state's one transmit key
  FM_KEY_TRANSMIT_START = 286,  // the live list after the run-time start
  FM_KEY_ESCAPE = 283,          // the exit key of a framed window other than 0
  FM_KEY_TABFORWARD = 265,      // the pending movement after a layout
};
enum : int { FM_TABLE_STEP = 50 };  // the field table grows in steps of 50
// What the interactive program's terminal shows of a field.
enum : uint8_t { FM_SCREEN_NONE = 0, FM_SCREEN_SHOWN = 1, FM_SCREEN_BLANK = 2, FM_SCREEN_AGAIN = 4 };

struct FieldInstance {
  FieldDefinition *definition = nullptr;
  uint8_t row = 0, column = 0;
  uint32_t tabKey = 0;
  int16_t occurrence = 0;
  uint8_t display = 0;   // display attribute byte (DisplayAttributes)
  uint8_t category = 1;
  int16_t valueLength = 0;
  uint8_t *value = nullptr;
  int16_t displayLength = 0;
  uint8_t *displayText = nullptr;
  int16_t scroll = 0;
  FMFieldShow show;  // the display's state of the field
  uint8_t screen = FM_SCREEN_NONE;  // the interactive program's FM_SCREEN_*
  uint8_t foreground = 0, background = 0;
  int16_t maxLength = 0;
  uint32_t group = 0;
  FieldAttributes attributes;
  // The group structure of a windowed form or a menu (field_groups.h).
  FieldInstance *parent = nullptr;
  bool groupFlag = false;
  std::vector<FieldInstance *> children, creation;
  FMControlState ctl;  // the control of a framed window's field or a menu item
};

// One pushed level: the field table and positions of the outer display.
struct FMPushedLevel {
  std::vector<FieldInstance> instances;
  std::vector<int> order;  // the pointer table as indexes
  int fieldCount = 0, nextInstance = 0, current = -1, requested = -1, marked = -1;
  int16_t extentRow = 0, extentColumn = 0;
  PointerList *queue = nullptr;  // the level's event queue
  FMDisplayState display;
};

struct FormRuntimeState {
  bool menu = false, windowed = false, popup = false;
  // instances[0] is the form-level instance, fields follow; table holds the
  // fields (not the form-level one) in tab order.
  std::vector<FieldInstance> instances;
  std::vector<FieldInstance *> table;
  int capacity = 0, fieldCount = 0, nextInstance = 0, enterable = 0;
  std::vector<FMPushedLevel> levels;
  int current = -1, requested = -1, marked = -1, firstEnterable = -1, lastEnterable = -1;
  int16_t lastKey = -1;
  int16_t extentRow = 0, extentColumn = 0;
  uint8_t insertMode = 2, navigation = 1, positioning = 2;
  int16_t movementKey = 0;
  FMKeyList transmit, exitKeys, ignoredKeys;
  FormKeyTable keyTable;  // statement 162
  // The current-field highlight (statement 165): the words of its change
  // and the carrier's own attributes (its colours, display byte, carrier
  // and active flag are the display state's).
  uint32_t highlightSet = 0, highlightClear = 0;
  FieldAttributes savedAttributes;
  uint16_t controlCounter = 0;
  FMDisplayState display;  // current field, messages, cursor (field display)
  FieldDefinition formLevel;  // the blank definition of the form-level instance (control kind 0, no group)
  bool menuBar = false;  // the menu-bar part: a menu bar is attached
  FieldEditState edit;   // the cursor and editing state of the open display
  PointerList *queue = nullptr;  // the event queue (created with the field table)

  FormRuntimeState() = default;
  FormRuntimeState(const FormRuntimeState &) = delete;
  FormRuntimeState &operator=(const FormRuntimeState &) = delete;
  ~FormRuntimeState();  // frees the queues with their events
};

// The live state (the selected buffer's; null before the first selection).
FormRuntimeState *&FMLive();
// A fresh state: the one transmit key 423, no exit key or, exitOnEscape,
// the Escape key alone.
std::unique_ptr<FormRuntimeState> FMNewRuntimeState(bool exitOnEscape, bool menu);

// Prepares the live field table for fieldCount fields: capacity a multiple
// of 50 (grown only), instances cleared.
void FMAllocFieldTable(int fieldCount, bool windowed, bool popup);
// Creates the next instance of a definition at its place in the component.
FieldInstance *FMCreateField(FieldDefinition *definition, int occurrence, int row, int column, uint8_t *value,
                             int16_t valueLength, uint32_t group);
// Creates every instance of the entries (in the list's tab order), with the
// occurrences of repeated components ("C": column by column); then
// FMFinishLayout.
void FMLayoutFields(FormBuffer *buffer, const std::vector<UICacheEntry *> &entries, int formRow, int formColumn);
void FMFinishLayout(int highestRow, int highestColumn);
// Closes the live field instances (completely: the event queue too).
void FMCloseInstance(bool completely);
// The instance count a display's entries make.
int FMInstanceCount(const std::vector<UICacheEntry *> &entries);

// Case codes of the kind byte.
enum : uint8_t { FM_CASE_MASK = 0x30, FM_CASE_LOWER = 0x20, FM_CASE_UPPER = 0x30 };
// Applies the definition's case code to the value (the collating table's
// maps when one is loaded, else A to Z and a to z only).
void FMApplyCase(const FieldDefinition &definition, uint8_t *value, int length);

// The level stack of FORM SAVE and FORM RESTORE: push keeps the live field
// table in a new level and clears it; pop closes the live instances (when a
// display was open) and takes the top level back. 3514 without a level.
void FMPushInstance();
int16_t FMPopInstance(bool hadDisplay);
