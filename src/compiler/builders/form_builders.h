// Builders of the screen, form, menu and window statements: they check the
// objects named, turn key names, attribute keywords and option letters
// into codes and bit sets, and lay the operands out in the nodes of
// nodes/form_nodes.h in the statement region. Each builder gives the
// node's handle, or 511 after raising its error (argument 2: the name or
// text in error).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  CMP_ERR_NOT_FORM_REFERENCE = 3604,  // not a form, menu or display
  CMP_ERR_MODE_VALUE = 3605,          // a colour or border value outside 1-8
  CMP_ERR_OPTION_LETTER = 4045,
  CMP_ERR_ATTRIBUTE = 4046,
  CMP_ERR_KEY_LIST_WORD = 4047,
  CMP_ERR_KEY_NAME = 4048,            // also no memory for a key list
  CMP_ERR_FORM_REFERENCE_EMPTY = 4049,
  CMP_ERR_WHOLE_FORM_ATTRIBUTE = 4052,
  CMP_ERR_KEY_NOT_NUMBER = 4053,
  CMP_ERR_FORM_FOR_MENU = 4055,
  CMP_ERR_LIST_NOT_DOCUMENT = 4057,   // a list without FORMAT over a set that is no document
  CMP_ERR_SCROLL_LIMIT = 4429,
  CMP_ERR_NOT_A_WINDOW = 7200,
  CMP_ERR_WINDOW_WORD = 7201,         // a scroll name, position or second operand not allowed
  CMP_ERR_NO_WINDOW = 7202,
  CMP_ERR_NOT_FORM_OR_DISPLAY = 7204,
  CMP_ERR_TARGET_NOT_WINDOW = 7210,
  CMP_ERR_QUOTE_MODE = 7211,
  CMP_ERR_DISPLAY_OPTION = 7212,
};

// The form statements' variants (a negative variant asks for the menu
// form of 1, 2, 3, 6 and 11).
enum : int {
  CMP_FORM_OPEN = 1,
  CMP_FORM_DISPLAY = 2,
  CMP_FORM_IN = 3,
  CMP_FORM_REPORT = 4,
  CMP_FORM_CLEARSCREEN_ALL = 5,
  CMP_FORM_CLEARSCREEN = 6,
  CMP_FORM_CURSOR = 7,
  CMP_FORM_SET_CURSOR = 8,
  CMP_FORM_SAVE = 9,
  CMP_FORM_RESTORE = 10,
  CMP_FORM_CLOSE = 11,
  CMP_FORM_VARIANT_12 = 12,
};

// Reference kinds of a form reference.
enum : int8_t { CMP_REF_FORM = 1, CMP_REF_VARIABLE = 2, CMP_REF_DISPLAY = 3, CMP_REF_EXPRESSIONS = 4 };

// The option bits of the display options (CMPOptionLetters).
enum : int {
  CMP_OPT_NUMBERED = 1,   // code 29
  CMP_OPT_PLAIN = 2,      // code 30
  CMP_OPT_INPUT = 4,      // code 50 (IN)
  CMP_OPT_CODE_12 = 8,    // code 12
  CMP_OPT_HEADINGS = 0x10,  // code 44
  CMP_OPT_CODE_88 = 0x20,   // code 88
};

// The form node of a variant over an object (or null), the option bits and
// an operand.
TreePoolHandle CMPFormNode(int variant, DictObject *object, int optionBits, TreePoolHandle operand);
// A form reference: a form or menu (kind 1), a variable holding one (2), a
// display (3), or without object the three expressions (4; the first two
// both 511 raise 4049); another object raises 3604.
TreePoolHandle CMPFormRef(DictObject *object, TreePoolHandle first, TreePoolHandle second, TreePoolHandle third);
// Puts value into the last word of a form reference; gives the node.
TreePoolHandle CMPSetRefValue(TreePoolHandle node, TreePoolHandle value);

// The four attribute words of an attribute list.
struct FormAttributeWords {
  uint32_t word[4] = {};
};
// Adds one attribute code (negative: written with NOT) to the words; 0, or
// 4046 raised with the text.
int16_t CMPFormAttribute(FormAttributeWords &words, int code, const char *text);

// The clause values an attribute list or a window statement gathers while
// it is read (the grammar fills them; the builders copy them).
struct FormClauses {
  int8_t background = 0, foreground = 0, border = 0;
  // font, font size, headings, verb, object event, mouse pointer, scroll
  // maximum, minimum, page, line; a spare word; status text (windows).
  enum { FONT, FONT_SIZE, HEADINGS, VERB, OBJECT_EVENT, MOUSE_POINTER, SCROLL_MAX, SCROLL_MIN, SCROLL_PAGE,
         SCROLL_LINE, SPARE, STATUS_TEXT, COUNT };
  TreePoolHandle values[COUNT] = {TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE,
                                  TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE,
                                  TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE};
};

// FORM SET (attributes) fields (menu: MENU SET): node 124 or 276; without
// a field list (511) the whole-form node 165, which refuses bits outside
// 0x8d03f of word 0 and 0x8003e of word 1 with 4052.
TreePoolHandle CMPFieldAttrNode(TreePoolHandle fields, const FormAttributeWords &words, const FormClauses &clauses,
                                bool menu);
// MENU SET TOOLBAR (attributes) items: node 277.
TreePoolHandle CMPFieldAttrList(TreePoolHandle fields, const FormAttributeWords &words);
// FORM SET BORDER, BACKGROUND, FOREGROUND: node 108 (a value outside 1-8
// raises 3605).
TreePoolHandle CMPModeNode(int mode, int value);
// Accumulates one display option code into the option bits: 0, or 4045
// raised with the text (mode 1 allows only code 29).
int16_t CMPOptionLetters(int *bits, int optionCode, const char *text, int mode = 0);

// Key names and key lists (form_keys.cpp). Positions are rows of the
// agent's view of the key-name table; CMP_KEY_UNLISTED stands for a name
// not in it, which is kept as the last unlisted name.
enum : int { CMP_KEY_UNLISTED = 125, CMP_KEY_CODES = 602 };  // key codes 0 to 601 (F100)
enum : int { CMP_KEYS_TRANSMIT = 1, CMP_KEYS_16 = 3, CMP_KEYS_SCROLL = 6 };
// Allocates the key flags (one byte per key code 0-601, persistent region)
// and clears them; 0 or the allocation's code.
int16_t CMPKeyFlagsNew();
// The key list kind of a keyword code (16 → 3, 36 → 1, 80 → 6; 38 and 52
// give the codes 113 and 114); 4047 raised with the text and 0 otherwise.
int CMPKeyKind(int keywordCode, const char *text);
// The position of a key name (125 for an unlisted one).
int CMPKeyLookup(const char *name);
// Marks the key at a position (or each character of the last unlisted
// name) in the key flags, for list kinds 1 and 3.
void CMPMarkKey(int kind, int position);
// The key code of a cursor-movement key at a position: 0, or 4048 raised
// with the name for another key or a name not in the table.
int16_t CMPCursorKey(int position, int *keyCode);
// The key list node: kinds 1, 3, 6 collect the marked codes (node 107 with
// the selection as operand: -1 remove, 1 add, 0 replace); 113 takes a
// quote (state 3), "(" (1), ")" (2) or "Z" (4); 114 a blank (2) or "%"
// (1); anything else raises 4048 with the text.
TreePoolHandle CMPKeyNode(int kind, int selection, int character, const char *text);
// SET CURSOR with one value: a numeric constant gives node 114 with its
// value; another operand raises 4053 with the text.
TreePoolHandle CMPKeyNumber(TreePoolHandle constant, const char *text);
// Scroll key pairs (node 162): one item for the key at a position, or one
// per character of the last unlisted name, chained; gives the last.
TreePoolHandle CMPKeyItems(TreePoolHandle operand, int position);
// Puts chain b before chain a; gives the combined head.
TreePoolHandle CMPJoinChains(TreePoolHandle a, TreePoolHandle b);
// The closing node of a scroll key list.
TreePoolHandle CMPKeyEnd(TreePoolHandle chain);
// FORM SCROLL: a non-negative key is a table position whose key must be a
// cursor key (4048); a negative value passes unchanged.
TreePoolHandle CMPKeyAction(TreePoolHandle operand, int key);
// The scroll kind of a scroll key name (JUMPRIGHT 20 ... HOME 26); 7201
// raised with the name and 0 for any other.
int CMPScrollKey(const char *name);

// Windows (window_builders.cpp).
// The target of a window statement: mode 0 clears it, 1 takes a window
// object (7210 for another kind), other modes the value as an expression.
int16_t CMPWindowTarget(int mode, DictObject *object, TreePoolHandle value);
// FOR object of WINDOW OPEN: a form or display becomes the pending form
// reference once its definition was read (7204 for another kind; 7206 when
// it has none, or the reading error).
int16_t CMPFormTarget(DictObject *object);
// A numeric constant gives its value and the null handle; another
// expression -1 and its handle; 511 passes (value 0).
void CMPConstOrExpr(TreePoolHandle handle, int16_t *value, TreePoolHandle *out);
// The four position and size words of a window statement (511 absent).
struct WindowWords {
  TreePoolHandle word[4] = {TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE};
};
// A window statement's node (codes 221-232, 245, 246): the window must be a
// window (7200); a second operand only with 222, 224, 225, 227, 245 and 246
// (7201); 232 without window and operand raises 7202.
TreePoolHandle CMPWindowNode(int code, DictObject *window, TreePoolHandle operand, TreePoolHandle second,
                             const WindowWords &words, int mode, TreePoolHandle form);
// The bit sets of window attributes (display options).
struct DisplayOptionBits {
  uint32_t set = 0, clear = 0;  // b, and b of the options written with NOT
  uint16_t record = 0;          // o
  uint8_t second = 0, third = 0;  // q, r
  int8_t quote = 0;
};
// Adds one option (a character code or an option code; negative: with
// NOT): 0, or 7212 raised with the text.
int16_t CMPDisplayOption(DisplayOptionBits &bits, int option, const char *text);
// The quote mode of NUMBER BY NUMBER (38 BY character): 0, or 7211.
int16_t CMPQuoteMode(DisplayOptionBits &bits, int character, const char *text);
// WINDOW SET (attributes) window: node 256 (7200 for an object that is no
// window; 7211 when bit 0x400 is set without a quote mode).
TreePoolHandle CMPDisplayNode(DictObject *window, TreePoolHandle operand, const DisplayOptionBits &bits,
                              const FormClauses &clauses);

// FORM SET SCROLL rows form FROM set LET ...: the named set scrolled behind
// the form (node 14) by its move (a NEXT by 0 members over the set, code
// 50) and the CHANGE that copies every member shown into the form; rows
// above 127 do not fit its byte (4045 with the number). 511 when a part failed.
TreePoolHandle CMPFormFromSet(int rows, DictObject *form, const DictObject *set, TreePoolHandle change);

// FORM SET LIST variable: the list of a form's variable filled from a set
// (setEval its evaluation, count its record count, value the text of each
// member; without a value each member's document line, so the first set
// must be a document: 4057) or, with setEval 511, from the one value
// (split at ";" when it runs). The variable must belong to a form (4056
// with its name); a subscript makes the node 167. Pending server sets are
// resolved first. In a request that came with parameters the lines go to
// the client: the node is the value list -5 the executor runs.
TreePoolHandle CMPListForm(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                           TreePoolHandle count, TreePoolHandle value, const DictObject *firstSet);

// FORM SET DYNAMICLIST variable FROM set FORMAT columns: the list of a
// form's variable that shows the set's members through the columns as the
// form scrolls (node 168; 4056 when no form owns the variable). Pending
// server sets are resolved, and the statement counts as one with server
// work.
TreePoolHandle CMPListFormChange(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                                 TreePoolHandle columns);

// The window statement's pending target and form reference.
struct WindowPending {
  TreePoolHandle targetExpression = TR_NULL_HANDLE;
  int32_t targetWindow = 0;
  TreePoolHandle formReference = TR_NULL_HANDLE;
};
WindowPending &CMPWindowPending();
