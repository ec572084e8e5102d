// The cursor and editing state of the open display: where the cursor stands
// in the current field and what the last typed or editing key did. It lives
// in the FormRuntimeState of the buffer, so each window's form keeps its
// own. Rows and columns are window cells counted from 1; positions are
// offsets from the field's first cell, counted row by row over its width.
//
// Invariants the editing entries keep after each call:
//  1. lineStart == (cursorRow - field row) * field width, and position ==
//     lineStart + cursorColumn - field column, for the current field.
//  2. 0 <= position < visibleLength while the cursor is inside the field.
#pragma once
#include <cstdint>

#include "forms/masks/display_masks.h"

struct FieldInstance;

// Results of one insertion: the cursor advances or stays.
enum : uint8_t { FM_INSERT_ADVANCE = 1, FM_INSERT_STAY = 2 };

struct FieldEditState {
  int16_t cursorRow = 1, cursorColumn = 1;
  int16_t position = 0;        // field position of the cursor
  uint16_t lineStart = 0;      // field position of the first cell of the cursor's line
  int16_t visibleLength = 0;   // cells of the current field (width x height)
  int16_t firstInput = 0;      // first placeholder of a masked text field
  uint8_t freshEntry = 0;      // set on entering and restore, cleared by the first character
  uint8_t changed = 0;         // set by every change of the display text
  int16_t finalKey = 0;        // the key that ended the field, as rewritten
  uint8_t leftByEnter = 0;     // set by the input loop
  int16_t oldVisible = 0;      // scratch: what the field showed before a change
  uint8_t insertResult = FM_INSERT_ADVANCE;
  uint8_t autoskipResult = 0;  // 1 when a full field was left by autoskip
  uint8_t insertRefused = 0;   // 1 when the last typed character found no room
  // The mask view of the field being edited: its numeric entry state must
  // live from one key to the next.
  MaskField mask;
  const FieldInstance *maskOf = nullptr;
};
