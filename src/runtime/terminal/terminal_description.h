// The terminal description: one record of 3406 bytes in a ".vtcap" file of
// the installation home, little-endian, naming every sequence the terminal
// driver writes or recognises. Every text field is 20 bytes holding a
// NUL-terminated text of at most 19 characters (empty: nothing written).
//
//   offset  size      field
//   0       2         version, signed; must be TD_VERSION (304)
//   2       2         lines (0: ask the terminfo database)
//   4       2         columns (0: ask the terminfo database)
//   6       20        screen-mode-on text
//   26      20        screen-mode-off text
//   46      1         coordinate form: 'c' one character each, else decimal
//   47      1         coordinate order: 'n' column first, else row first
//   48      2         row bias, signed, added to the 1-based row
//   50      2         column bias, signed, added to the 1-based column
//   52      20        cursor-address prefix
//   72      20        cursor-address suffix
//   92      20        cursor-address separator
//   112     2         attribute-cookie width, signed (-1: attributes take no cell)
//   114     20        clear-screen text
//   134/154 20 each   blink on / off
//   174/194 20 each   bold on / off
//   214/234 20 each   reverse on / off
//   254/274 20 each   underline on / off
//   294     16 x 20   foreground colour n (1 to 16) at 274 + 20 n (9 to 16 bright)
//   614     8 x 20    background colour n (1 to 8) at 594 + 20 n
//   774     119 x 20  key sequence of slot k (0 to 118) at 774 + 20 k
//   3154    20        cursor-visible text
//   3174    20        cursor-hidden text
//   3194    119       length of each key sequence, one byte per slot (0: none)
//   3313    1         auto-margin: 'y' = the last cell of the screen is never written
//   3314    20        graphics-on text
//   3334    20        graphics-off text
//   3354    26        graphics map of the letters A to Z
//   3380    26        graphics map of the letters a to z
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "runtime/terminal/key_names.h"

enum : int {
  TD_RECORD_SIZE = 3406,
  TD_VERSION = 304,
  TD_TEXT_FIELD = 20,
  TD_TEXT_MAX = TD_TEXT_FIELD - 1,
  TD_KEY_SLOTS = 119,
  TD_FOREGROUNDS = 16,
  TD_BACKGROUNDS = 8,
  TD_GRAPHICS_LETTERS = 26,
};

// Field offsets.
enum : int {
  TD_AT_VERSION = 0,
  TD_AT_LINES = 2,
  TD_AT_COLUMNS = 4,
  TD_AT_SCREEN_ON = 6,
  TD_AT_SCREEN_OFF = 26,
  TD_AT_COORD_FORM = 46,
  TD_AT_COORD_ORDER = 47,
  TD_AT_ROW_BIAS = 48,
  TD_AT_COLUMN_BIAS = 50,
  TD_AT_CURSOR_PREFIX = 52,
  TD_AT_CURSOR_SUFFIX = 72,
  TD_AT_CURSOR_SEPARATOR = 92,
  TD_AT_COOKIE_WIDTH = 112,
  TD_AT_CLEAR = 114,
  TD_AT_BLINK_ON = 134,
  TD_AT_BLINK_OFF = 154,
  TD_AT_BOLD_ON = 174,
  TD_AT_BOLD_OFF = 194,
  TD_AT_REVERSE_ON = 214,
  TD_AT_REVERSE_OFF = 234,
  TD_AT_UNDERLINE_ON = 254,
  TD_AT_UNDERLINE_OFF = 274,
  TD_AT_FOREGROUND_BASE = 274,  // colour n at base + 20 n
  TD_AT_BACKGROUND_BASE = 594,  // colour n at base + 20 n
  TD_AT_KEYS = 774,             // slot k at 774 + 20 k
  TD_AT_CURSOR_VISIBLE = 3154,
  TD_AT_CURSOR_HIDDEN = 3174,
  TD_AT_KEY_LENGTHS = 3194,
  TD_AT_AUTO_MARGIN = 3313,
  TD_AT_GRAPHICS_ON = 3314,
  TD_AT_GRAPHICS_OFF = 3334,
  TD_AT_GRAPHICS_UPPER = 3354,
  TD_AT_GRAPHICS_LOWER = 3380,
};

// The form and order letters and the auto-margin mark.
constexpr char TD_FORM_CHARACTER = 'c', TD_ORDER_COLUMN_FIRST = 'n', TD_AUTO_MARGIN_YES = 'y';

// The key-sequence slots that the driver names (the rest: KeySlotCodes).
enum : int { TD_SLOT_UP = 0, TD_SLOT_F1 = 17, TD_SLOT_F11 = 27 };

// The KeyCode of each key-sequence slot: 0 UP, 1 DOWN, 2 LEFT, 3 RIGHT,
// 4 JUMPUP, 5 JUMPDOWN, 6 JUMPLEFT, 7 JUMPRIGHT, 8 HOME, 9 END, 10 the
// insert-mode key, 11 the delete key, 12 rubout, 13 TABFORWARD, 14 TABBACK,
// 15 ENTER, 16 ESCAPE, 17 to 116 F1 to F100, 117 PAGEUP, 118 PAGEDOWN.
constexpr std::array<int, TD_KEY_SLOTS> TDMakeSlotCodes() {
  std::array<int, TD_KEY_SLOTS> codes{KC_UP,       KC_DOWN,      KC_LEFT,        KC_RIGHT,  KC_JUMPUP,
                                      KC_JUMPDOWN, KC_JUMPLEFT,  KC_JUMPRIGHT,   KC_HOME,   KC_END,
                                      KC_INSERT_MODE, KC_DELETE, KC_RUBOUT,      KC_TABFORWARD,
                                      KC_TABBACK,  KC_ENTER,     KC_ESCAPE};
  for (int n = 1; n <= 100; ++n) codes[size_t(TD_SLOT_F1 + n - 1)] = KCFunctionKey(n);
  codes[117] = KC_PAGEUP;
  codes[118] = KC_PAGEDOWN;
  return codes;
}
inline constexpr std::array<int, TD_KEY_SLOTS> KeySlotCodes = TDMakeSlotCodes();

// Offsets of the colour and key fields.
constexpr int TDForegroundAt(int n) { return TD_AT_FOREGROUND_BASE + TD_TEXT_FIELD * n; }
constexpr int TDBackgroundAt(int n) { return TD_AT_BACKGROUND_BASE + TD_TEXT_FIELD * n; }
constexpr int TDKeyAt(int slot) { return TD_AT_KEYS + TD_TEXT_FIELD * slot; }

// A description record and its field readers and writers.
struct TerminalDescription {
  uint8_t bytes[TD_RECORD_SIZE] = {};

  int16_t number(int at) const;
  // The text of a 20-byte field up to its NUL (never past the field).
  std::string_view text(int at) const;
  // The sequence of a key slot: its length byte, at most TD_TEXT_MAX.
  std::string_view key(int slot) const;
  char letter(int at) const { return char(bytes[at]); }

  void setNumber(int at, int16_t value);
  // False, nothing written, for a text longer than TD_TEXT_MAX.
  bool setText(int at, std::string_view value);
  // The key's text and its length byte.
  bool setKey(int slot, std::string_view sequence);
  void setLetter(int at, char value) { bytes[at] = uint8_t(value); }
};
