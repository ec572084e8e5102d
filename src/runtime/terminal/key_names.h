// The internal key codes (KeyCode) and the key-name table (KeyNames) through
// which the language names keys: the compiler's key lists and the event
// variables of both programs read it. One table holds the rows of both
// programs; each row says in which program's view it stands (vakrun has the
// eight window keys WN..., the agent CTLTAB and CTLTABBACK). A view's rows
// are sorted by name in byte order and end with a row of code 0 and no name.
#pragma once
#include <cstddef>
#include <cstdint>

// KeyCode: the internal key code. 1 to 255 is the byte typed when no rule
// of the terminal's key reading applies; the named codes are these.
enum KeyCode : int {
  KC_CONTROL_BASE = 256,  // key mode: the control bytes give 256 + byte
  KC_BREAK = 259,         // a break (from the window input layer)
  KC_TABFORWARD = 265,    // also byte 9
  KC_PANIC = 267,         // byte 11; also a key read at the end of input
  KC_ESCAPE = 283,
  KC_RETURN = 286,        // bytes 10 and 13 in key mode
  KC_CTLTAB = 287,
  KC_CTLTABBACK = 288,
  KC_RUBOUT = 383,        // byte 127
  KC_TABBACK = 384,
  KC_F1 = 385,            // F1 to F10: 385 to 394
  KC_F10 = 394,
  KC_HOME = 416,
  KC_UP = 417,
  KC_PAGEUP = 418,
  KC_LEFT = 420,
  KC_RIGHT = 422,
  KC_ENTER = 423,
  KC_END = 424,
  KC_DOWN = 425,
  KC_PAGEDOWN = 426,
  KC_INSERT_MODE = 427,
  KC_DELETE = 428,
  KC_JUMPUP = 433,
  KC_JUMPLEFT = 436,
  KC_JUMPRIGHT = 438,
  KC_JUMPDOWN = 441,
  KC_BUTTON1 = 442,
  KC_BUTTON3 = 443,
  KC_BUTTON2 = 444,
  KC_BUTTON4 = 445,
  KC_BUTTON6 = 446,
  KC_BUTTON5 = 447,
  KC_WNCLOSE = 448,
  KC_WNMINIMIZE = 449,
  KC_WNMAXIMIZE = 450,
  KC_WNMOVE = 451,
  KC_WNRESTORE = 452,
  KC_WNRESIZE = 453,
  KC_WNHSCROLL = 454,
  KC_WNVSCROLL = 455,
  KC_TIMEOUT = 457,       // the key-read time-out expired
  KC_F11 = 512,           // F11 to F100: 501 + n
  KC_F100 = 601,
};

// The code of function key F n (1 to 100).
constexpr int KCFunctionKey(int n) { return n <= 10 ? KC_F1 + n - 1 : KC_F11 + n - 11; }

// The programs' views of the table; a row's views are a mask of these.
enum KeyNameView : int { KEY_VIEW_AGENT = 1, KEY_VIEW_VAKRUN = 2 };
enum : int {
  KEY_IN_AGENT = KEY_VIEW_AGENT,
  KEY_IN_VAKRUN = KEY_VIEW_VAKRUN,
  KEY_IN_BOTH = KEY_VIEW_AGENT | KEY_VIEW_VAKRUN,
};
enum : int { KEY_NAME_MAX = 12, KEY_NAMES_AGENT = 125, KEY_NAMES_VAKRUN = 131 };

struct KeyNameRow {
  int32_t code;            // 0 in the row that ends a view
  const char *name;        // upper case, at most KEY_NAME_MAX characters; null in the end row
  int32_t cursorMovement;  // 1 for the twelve cursor-movement keys, else 0
  int32_t views;           // KEY_IN_AGENT, KEY_IN_VAKRUN or KEY_IN_BOTH
};

// The rows of a view in name order, ended by the row {0, null, 0, 0}.
const KeyNameRow *KEYNames(KeyNameView view);
// The number of rows of a view (without the end row).
int KEYNameCount(KeyNameView view);
// Looks a name of length bytes up by halving: the name is compared in upper
// case. The row number, or the row count when the name is not in the view
// or is longer than KEY_NAME_MAX (the name is then kept for the message).
int KEYLookupName(KeyNameView view, const char *name, size_t length);
// The name that the last failed lookup kept, as it was given.
const char *KEYUnknownName();
// The name of a key code in a view, or null.
const char *KEYNameOfCode(KeyNameView view, int code);

// The view of the running program: the agent's until vakrun sets its own
// at start.
void KEYSetProgramView(KeyNameView view);
KeyNameView KEYProgramView();
