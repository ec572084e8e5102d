// The form and menu buffers of a language window and the definitions cached
// in them: one FormBuffer per window and table holds "maximum forms"
// UICacheEntry slots (one cached component form each) and a table of
// ("maximum forms" x 10) + 20 pointers to definition units of 5 run-time
// field definitions. Pointers are held as pointers; nothing here is stored.
#pragma once
#include <cstdint>
#include <vector>

#include "dictionary/formdefs/fc_forms.h"

struct FormRuntimeState;
struct UICacheEntry;

enum : int {
  FM_UNIT_FIELDS = 5,        // field definitions in one unit
  FM_UNITS_PER_FORM = 10,    // units per "maximum forms", plus FM_UNITS_SPARE
  FM_UNITS_SPARE = 20,
  FM_NAME_LENGTH = 18,
  FM_TEXT_SLOT = 17,         // text area bytes per text of the first two counts
};
constexpr int32_t FM_TWIP_NONE = int32_t(0x80000001u);

enum : int16_t {
  FM_ERR_FIELD_COUNT = 3501,   // field count of a definition does not match
  FM_ERR_UNITS_FULL = 3502,    // definition units exhausted
  FM_ERR_NO_FORM = 3504,       // no form open
  FM_ERR_OUTSIDE = 3507,       // reference outside the open display
  FM_ERR_NO_FIELD = 3508,      // a field reference selects no field
  FM_ERR_POSITION = 3511,      // cursor position outside the window or screen
  FM_ERR_TOO_MANY = 3512,      // more components than "maximum forms"
  FM_ERR_KEY_TABLE = 3513,     // scroll key list longer than 100 pairs
  FM_ERR_NO_LEVEL = 3514,      // restore without a saved level
  FM_ERR_NOT_FOUND = 3516,     // definition not found
  FM_ERR_FEW_SLOTS = 3517,     // too few free slots for the components
  FM_ERR_TOO_LARGE = 3520,     // display larger than the screen
  FM_ERR_GEOMETRY = 3523,      // window geometry in an unframed window
  FM_ERR_NO_EXTENT = 3529,     // report of a display without extent
  FM_ERR_NO_CELLS = 3530,      // no cell geometry and no twips
  FM_ERR_STATEMENT = 3532,     // statement 168
  FM_ERR_NO_MENU = 3550,
  FM_ERR_MENU_BACKGROUND = 3551,
  FM_ERR_MENU_WINDOW = 3552,
  FM_ERR_RADIO_BINDING = 3556,
};

// A field's text copied into its entry's text area.
struct FMText {
  const char *text = nullptr;
  int16_t length = 0;
};

// The run-time definition of one field: its compiled record and what the
// loader adds.
struct FieldDefinition {
  uint8_t record[CF_LONG_FIELD] = {};  // the fixed part of the compiled record
  bool extended = false;               // a long (widget) record
  UICacheEntry *entry = nullptr;
  uint8_t *value = nullptr;   // in the current half of the value buffer (the marker is before it)
  uint8_t *value2 = nullptr;  // in the second half
  FMText picture, label, defaultText, text4, text5, displayMask;
  int16_t controlKind = 0, tabIndex = 0, itemKind = 1, group = 0;
  int16_t valueOffset = -1;   // of the marker byte within an occurrence; -1 holds no value
  int32_t variable = -1;      // the bound object id (negative: unbound)
};
struct DefinitionUnit {
  FieldDefinition fields[FM_UNIT_FIELDS];
};

// Entry states: 0 cached and evictable, 1 in use by the current level,
// n > 1 in use by the level n - 1 steps out.
enum : uint8_t { FM_STATE_CACHED = 0, FM_STATE_CURRENT = 1 };

struct UICacheEntry {
  uint32_t owner = 0, object = 0;
  uint8_t state = FM_STATE_CACHED;
  uint16_t flags = 0;
  int16_t firstUnit = -1;
  int16_t row = 0, column = 0;
  int32_t twipRow = FM_TWIP_NONE, twipColumn = FM_TWIP_NONE;
  char layout = 'R';
  int16_t height = 0, width = 0;
  int32_t twipHeight = FM_TWIP_NONE, twipWidth = FM_TWIP_NONE;
  uint8_t foreground = 0, background = 0;
  int16_t down = 1, across = 1;
  int16_t fieldCount = 0;
  uint32_t valueLength = 0;
  uint8_t *values = nullptr;  // two halves of recordLength x occurrences bytes
  int16_t textCounts[3] = {};
  char *texts = nullptr;
  uint16_t recordLength = 0;
  uint8_t codeAttached = 0, codeFollowUp = 0, codeMarked = 0;
  uint8_t *eventCode = nullptr;
  uint8_t popup = 0;
  char name[FM_NAME_LENGTH + 1] = {};
  int16_t occurrences = 1;
  int16_t tabNumber = 0;
};

struct FormBuffer {
  std::vector<UICacheEntry> slots;     // "maximum forms" of them
  std::vector<DefinitionUnit *> units;  // ("maximum forms" x 10) + 20
  int16_t lastUsed = -1;               // highest slot in use, -1 none
  int16_t level = 1;
  int16_t bufHWM = -1;                 // highest allocated unit, -1 none
  int16_t nextFreeUnit = 0;
  uint32_t currentDisplay = 0;
  int16_t fieldCount = 0;
  int16_t extentRow = 0, extentColumn = 0;
  uint8_t open = 0;
  bool valuesLoaded = false;           // the open display's fields were loaded from their variables
  FormRuntimeState *state = nullptr;
};
// Invariants the cache keeps:
//  1. Units 0..bufHWM are allocated, none above.
//  2. The slots 0..lastUsed are in use; each takes FMUnitsFor(fieldCount)
//     units from firstUnit, slot i's units directly after slot i - 1's, so
//     slot 0 starts at unit 0 and nextFreeUnit follows the last slot's.
//  3. Slots above lastUsed are empty (ids 0, state 0, first unit -1).

// Units an entry of n fields takes (at least one).
inline int FMUnitsFor(int fields) { return fields <= 0 ? 1 : (fields - 1) / FM_UNIT_FIELDS + 1; }
// Field i of an entry.
FieldDefinition *FMFieldOf(FormBuffer *buffer, const UICacheEntry &entry, int i);
