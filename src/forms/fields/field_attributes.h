// The state record of a field instance (FieldAttributes), its display
// attribute byte, the protection levels and the attribute setters that
// the attribute change, the field display and the field editing share.
// Nothing here is stored or sent: the bits are the run time's own.
//
// Protection: each field has an own level and an inherited level (its
// group field's effective level); the larger counts:
//   0 editable | 1 read-only (can be current, refuses typing and editing
//   keys) | 2 protected (skipped by the field search, never current) |
//   3 disabled (as 2; its control is shown disabled)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FieldInstance;
struct FieldDefinition;

// The display attribute byte of an instance (initialised from the
// definition's attribute letters).
enum DisplayAttributes : uint8_t {
  FM_SHOW_BLINK = 0x01,      // B, L
  FM_SHOW_HIGHLIGHT = 0x02,  // H
  FM_SHOW_REVERSE = 0x04,    // R
  FM_SHOW_UNDERLINE = 0x08,  // U
  FM_SHOW_INVISIBLE = 0x10,  // I: drawn as blanks in default colours
  FM_SHOW_SECRET = 0x20,     // S: drawn as blanks
  FM_SHOW_GRAPHICS = 0x40,   // G, T
  FM_SHOW_PLAIN = 0x80,      // X: the control gets no text attribute bits
};

enum : uint8_t {
  FM_LEVEL_EDITABLE = 0,
  FM_LEVEL_READ_ONLY = 1,
  FM_LEVEL_PROTECTED = 2,
  FM_LEVEL_DISABLED = 3,
};

// Control text attribute bits (framed windows).
enum : uint8_t { FM_TEXT_HIGHLIGHT = 1, FM_TEXT_BLINK = 2, FM_TEXT_UNDERLINE = 4, FM_TEXT_GRAPHICS = 8 };
// State byte.
enum : uint8_t {
  FM_STATE_PICTURE = 0x02,     // the display text was built through the picture
  FM_STATE_MASK = 0x04,        // ... through the display mask
  FM_STATE_CREATED = 0x08,     // set when the instance is created
  FM_STATE_HAS_DEFAULT = 0x10, // the definition has a default text
  FM_STATE_FG_DEFAULT = 0x80,  // the foreground is the window's default
};
// Control byte.
enum : uint8_t {
  FM_CONTROL_BG_DEFAULT = 0x01,  // the background is the window's default
  FM_CONTROL_REPAINT = 0x02,     // attributes or colours changed
  FM_CONTROL_SHOWN = 0x08,
  FM_CONTROL_LAYER = 0x10,       // kept for the control layer
  FM_CONTROL_INPUT = 0x80,       // an input field (not a display field)
};
// Input state byte.
enum : uint8_t {
  FM_INPUT_INVALID = 0x01,        // validation failed
  FM_INPUT_EMPTY = 0x08,
  FM_INPUT_CLEAR_ON_TYPE = 0x10,  // the first character typed erases the field
  FM_INPUT_AUTOSKIP = 0x20,       // leave when the field is full
  FM_INPUT_REQUIRED = 0x40,
  FM_INPUT_TRANSMIT = 0x80,
};
// Option byte.
enum : uint8_t {
  FM_OPTION_1 = 0x01,
  FM_OPTION_PARTIAL = 0x02,      // pattern rules accept a value that stops early
  FM_OPTION_RULES = 0x04,        // validation rules active
  FM_OPTION_IN_STEP = 0x08,      // the display text equals the value
  FM_OPTION_EDIT_SHOWN = 0x10,   // the edit text is shown
  FM_OPTION_2 = 0x20,
  FM_OPTION_3 = 0x40,
  FM_OPTION_FOCUS = 0x80,        // focus notification
};
// Level byte: the own protection level in bits 5 to 7, and flags.
enum : uint8_t {
  FM_LEVEL_DOUBLE_CLICK = 0x01,  // double-click notification
  FM_LEVEL_CHANGE = 0x02,        // change notification
  FM_LEVEL_OPTION_4 = 0x04,
  FM_LEVEL_OPTION_5 = 0x08,
  FM_LEVEL_MENU_BAR = 0x10,      // a menu-bar item
  FM_LEVEL_SHIFT = 5,
  FM_LEVEL_MASK = 0xe0,
  FM_INHERITED_MASK = 0x07,
};
// Colour codes: 0 is the window's default; a push button given 0 takes
// these slots instead.
enum : int { FM_BUTTON_FOREGROUND_SLOT = 31, FM_BUTTON_BACKGROUND_SLOT = 33, FM_COLOUR_NONE = -1 };
constexpr int32_t FM_TWIP_UNSET = int32_t(0x80000001u);

struct FieldAttributes {
  int32_t foreground = FM_COLOUR_NONE, background = FM_COLOUR_NONE;  // control colours
  uint8_t textBits = 0;  // FM_TEXT_*
  uint8_t state = 0;     // FM_STATE_*
  uint8_t control = 0;   // FM_CONTROL_*
  uint8_t input = 0;     // FM_INPUT_*
  uint8_t options = 0;   // FM_OPTION_*
  uint8_t level = 0;     // own level << 5 | FM_LEVEL_* flags
  uint8_t inherited = 0; // low 3 bits
  void *controlWindow = nullptr;
  int32_t twipColumn = FM_TWIP_UNSET, twipRow = FM_TWIP_UNSET;
  char mnemonic = 0;
  std::string label;
  bool labelOwn = false;  // the label was set by a statement (not the definition's)
  // The control mask positions are the field display's (FMFieldShow).
  int16_t minimumLength = 0;
  uint8_t checkState = 0;  // check box or radio button
  int16_t checked = 0;     // menu item
  int32_t currentItem = 0;
  int32_t scrollMinimum = 0, scrollMaximum = 0, lineStep = 0, pageStep = 0;
  std::vector<FieldInstance *> checkedMembers;  // a radio group's checked items
  uint16_t itemFlags = 0;
};

// Protection levels.
int FMOwnLevel(const FieldInstance *f);
int FMInheritedLevel(const FieldInstance *f);
int FMEffectiveLevel(const FieldInstance *f);  // the larger of the two
// Editable: both levels 0. Enterable (can be current): both at most 1.
bool FMIsEditable(const FieldInstance *f);
bool FMIsEnterable(const FieldInstance *f);
// The level a definition gives: 3 for flag 0x40 of its first flags byte,
// else 2 for flag 4, else 1 for bit 0 of its second flags byte, else 0.
int FMDefinitionLevel(const FieldDefinition &d);
// Whether the definition makes a field non-editable (a level above 0).
bool FMDefinitionNotEditable(const FieldDefinition &d);
// Whether the definition is a display field (takes no input).
bool FMIsDisplayField(const FieldDefinition &d);
// Whether the definition forbids clearing the field's protection.
bool FMDefinitionKeepsProtection(const FieldDefinition &d);
// Sets the own level: 3 with disable, else 2 with protect, else 1 with
// readOnly, else 0; nothing when unchanged (nor for control kinds 1, 11
// and 12). A group field's members inherit the new effective level.
void FMSetLevel(FieldInstance *f, bool protect, bool readOnly, bool disable);
// Sets the own level directly (0 to 3), as FMSetLevel.
void FMSetOwnLevel(FieldInstance *f, int level);
// Recomputes the inherited levels below a group field (its children of
// the group structure, field_groups.h), recursively.
void FMInheritLevel(FieldInstance *group);

// The attribute bits a definition gives (transmit, required, autoskip,
// clear-on-type, options 1 to 5, partial match, rules, notifications, the
// minimum length); the scroll offset is reset to 0.
void FMAttrsFromDefinition(FieldInstance *f);
// The attributes of a new instance: the record cleared, created, the
// definition's level and bits, the display attribute byte, colours, empty
// when the value length is 0.
void FMInitFieldAttributes(FieldInstance *f);

// Visibility, secret and colours; each does nothing when unchanged and
// marks the control for repaint otherwise.
void FMSetVisible(FieldInstance *f, bool visible);
void FMSetSecret(FieldInstance *f, bool on);
void FMSetForeground(FieldInstance *f, int code);
void FMSetBackground(FieldInstance *f, int code);

// Whether the value holds blanks only (or nothing).
bool FMValueIsBlank(const FieldInstance *f);
// Input state and option bits.
bool FMHasInput(const FieldInstance *f, uint8_t bit);
bool FMHasOption(const FieldInstance *f, uint8_t bit);
void FMSetInput(FieldInstance *f, uint8_t bit, bool on);
void FMSetOption(FieldInstance *f, uint8_t bit, bool on);
