// The nodes of the screen, form, menu and window statements, as the form
// and window run time reads them (int16 little-endian words unless said;
// 511 is the null handle; bytes "not set" are zero, the tree pool hands out
// zeroed objects). Each layout is one structure of named offsets, and one
// table row per layout lists its fields in order for the tree dumper.
//
// Form node, variants 1 and 11 (101, 270 open; 119, 274 close), 20 bytes:
//   0 code | 2 511 | 4 int32 object id (0 without object) | 8 two bytes not
//   set | 10 0 | 12 int8 1 | 13 int8 mode (1 when bit 0 of the option bits
//   is set, else 2) | 14 511 | 16 operand | 18 two bytes not set
// Form node, variant 2 (102, 271 display), 20 bytes:
//   0 code | 2 511 | 4 int8 bit 3 of the option bits | 5 int8 1 when bit 0
//   is clear (0 when bit 1 or bit 4 is set) | 6 int8 0 when bit 1 is set,
//   else 1 | 7 int8 0 when bit 4 is set, else 1 | 8 int8 bit 2 | 9 not set |
//   10 operand | 12 511 | 14 the code-104 sub-node when bit 2 is set, else
//   511 | 16 int8 1 | 17 not set | 18 511
// Form node, variant 3 (104, 272 in; also the sub-node of variant 2), 12
//   bytes: 0 code | 2 511 | 4 0 | 6 0 | 8 -1 | 10 bit 5 of the option bits
// Form node, variant 4 (111 report), 6 bytes: 0 code | 2 511 | 4 operand
// Form node, variants 5, 9, 10 (109, 163, 164), 4 bytes: 0 code | 2 511
// Form node, variants 6, 12 (117, 275 clear screen; 238), 6 bytes:
//   0 code | 2 511 | 4 operand
// Form node, variants 7, 8 (116 cursor; 115 form set cursor), 10 bytes:
//   0 code | 2 511 | 4 four bytes not set | 8 operand
// Form reference (an operand; field lists are chains of them), 24 bytes:
//   0 int8 kind (1 form or menu, 2 variable holding one, 3 display, 4 given
//   by expressions) | 1 three bytes not set | 4 int32 object id (kinds 1-3)
//   | 8 first value | 10 second value | 12 third value (kinds 1-3: the
//   operand, 511, 511; kind 4: the three expressions) | 14 -1 | 16 -1 |
//   18 -1 | 20 the next reference of a list (511 none) | 22 two bytes of
//   the pool's rounding, zero
// Field attributes (124, 276), 64 bytes: 0 code | 2 511 | 4, 8, 12, 16 the
//   four int32 attribute words | 20 int8 background | 21 int8 foreground |
//   22 18 bytes not set | 40 field list | 42 eleven clause words: font,
//   font size, headings, verb, object event, mouse pointer, scroll maximum,
//   minimum, page and line steps (expressions, 511 none), one spare (511)
// Whole-form attributes (165), 16 bytes: 0 code | 2 511 | 4 int32 word 0 |
//   8 int32 word 1 | 12 int8 background | 13 int8 foreground | 14 two
//   bytes of rounding, zero
// Toolbar attributes (277), 24 bytes: 0 code | 2 511 | 4, 8, 12, 16 the
//   four int32 attribute words | 20 field list | 22 two bytes, zero
// Key list (107), 12 bytes: 0 code | 2 511 | 4 number of keys | 6 operand
//   (the selection: -1 remove, 1 add, 0 replace) | 8 handle of the key
//   codes (one int16 per key, ascending) | 10 int8 list kind (1, 3 or 6) |
//   11 not set
// Character-mode key state (113, 114), 10 bytes: 0 code | 2 511 | 4 state
//   | 6 state (the same) | 8 two bytes not set
// Mode (108), 8 bytes: 0 code | 2 511 | 4 int8 mode (1 border, 2
//   background, 3 foreground) | 5 not set | 6 value (1-8)
// Scroll key item (162), 8 bytes: 0 code | 2 the previous item (a chain,
//   511 at its end) | 4 operand | 6 key code
// Scroll keys end (162), 4 bytes: 0 code | 2 the chain of items (newest
//   first; 511 none)
// Scroll action (161), 10 bytes: 0 code | 2 511 | 4 key code | 6 int8 6 |
//   7 not set | 8 operand
// Window node (221-231, 245, 246), 12 or 20 bytes: 0 code | 2 511 | 4 int32
//   window number (0 without window) | 8 operand | 10 mode value;
//   225, 245, 246 only: 12 first value | 14 second value | 16 first handle
//   | 18 second handle
// Window open (232), 32 bytes: 0 code | 2 511 | 4 int32 window number |
//   8 operand | 10 form reference (511 none) | 12 1 when a form is given,
//   else 0 | 14 first and 16 second position word | 18 third and 20 fourth
//   (size) word (511 absent) | 22 1 when third and fourth are both given |
//   24 target expression (511 none) | 26 two bytes not set | 28 int32
//   target window id (0 none)
// Window attributes (256), 40 bytes: 0 code | 2 511 | 4 int32 window id
//   (0 none) | 8 operand | 10 two bytes not set | 12 int32 set mask |
//   16 int32 clear mask (the options written with NOT) | 20 the option
//   record's flag word | 22 the second flag word (low byte) and the third
//   (high byte) | 24 font size ("<"; 511 absent) | 26 font (":") |
//   28 heading ("=") | 30 int8 background | 31 int8 foreground | 32 int8
//   border colour | 33 int8 quote mode | 34 mouse pointer ("E") | 36 status
//   text ("H") | 38 511
// Scroll from a set (14), 20 bytes: 0 code | 2 511 | 4 int32 form id |
//   8 int8 the rows shown (0 when not given) | 9 not set | 10 the move
//   over the set (a NEXT node, code 50, by 0 members) | 12 the CHANGE node
//   that copies the members into the form | 14 six bytes not set
// List fill (166; 167 when the list variable has a subscript), 20 bytes:
//   0 code | 2 the set's evaluation chain (511: the list comes from one
//   value) | 4 int32 owner id (the form of the list variable) | 8 int32
//   the variable's id | 12 value expression (511: each member's document
//   line) | 14 record count expression (511 without a set) | 16 the
//   subscript expression (167 only; 511 for 166) | 18 two bytes not set
// Dynamic list (168), 24 bytes: 0 code | 2 the FORMAT columns | 4 int32
//   owner id (the form of the list variable) | 8 int32 the variable's id
//   | 12 the subscript expression (511 none) | 14 two bytes not set | 16
//   the number of columns | 18 the same (0 when none) | 20 the set's
//   evaluation chain | 22 two bytes not set
// Value list of a request with parameters (-5; its lines go to the
//   client), 10 bytes, as the executor reads it: 0 code | 2 511 | 4 the
//   set's evaluation chain (511 none) | 6 value expression (511 the
//   document line) | 8 record count expression
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

struct FormOpenNode {
  static constexpr int kSize = 20;
  static constexpr int kCode = 0, kNext = 2, kObject = 4, kZero = 10, kOne = 12, kMode = 13, kSpare = 14,
                       kOperand = 16;
};
struct FormDisplayNode {
  static constexpr int kSize = 20;
  static constexpr int kBit3 = 4, kBit0Clear = 5, kBit1Clear = 6, kBit4Clear = 7, kBit2 = 8, kOperand = 10,
                       kSpare = 12, kInput = 14, kOne = 16, kSpare2 = 18;
};
struct FormInNode {
  static constexpr int kSize = 12;
  static constexpr int kZero = 4, kZero2 = 6, kMinusOne = 8, kBit5 = 10;
};
struct FormOperandNode {  // variants 4, 6 and 12
  static constexpr int kSize = 6;
  static constexpr int kOperand = 4;
};
struct FormBareNode {  // variants 5, 9 and 10
  static constexpr int kSize = 4;
};
struct FormCursorNode {  // variants 7 and 8
  static constexpr int kSize = 10;
  static constexpr int kOperand = 8;
};
struct FormRefNode {
  static constexpr int kSize = 24;
  static constexpr int kKind = 0, kObject = 4, kFirst = 8, kSecond = 10, kThird = 12, kMinus1 = 14, kMinus2 = 16,
                       kMinus3 = 18, kLink = 20;
};
struct FieldAttrNode {
  static constexpr int kSize = 64;
  static constexpr int kWords = 4, kBackground = 20, kForeground = 21, kFields = 40, kClauses = 42;
  static constexpr int kClauseCount = 11;
};
struct WholeFormAttrNode {
  static constexpr int kSize = 16;
  static constexpr int kWord0 = 4, kWord1 = 8, kBackground = 12, kForeground = 13;
};
struct FieldAttrListNode {
  static constexpr int kSize = 24;
  static constexpr int kWords = 4, kFields = 20;
};
struct KeyListNode {
  static constexpr int kSize = 12;
  static constexpr int kCount = 4, kOperand = 6, kList = 8, kKind = 10;
};
struct KeyStateNode {
  static constexpr int kSize = 10;
  static constexpr int kState = 4, kState2 = 6;
};
struct ModeNode {
  static constexpr int kSize = 8;
  static constexpr int kMode = 4, kValue = 6;
};
struct KeyItemNode {
  static constexpr int kSize = 8;
  static constexpr int kPrevious = 2, kOperand = 4, kKey = 6;
};
struct KeyEndNode {
  static constexpr int kSize = 4;
  static constexpr int kChain = 2;
};
struct KeyActionNode {
  static constexpr int kSize = 10;
  static constexpr int kKey = 4, kSix = 6, kOperand = 8;
};
struct WindowNode {
  static constexpr int kSize = 12, kWideSize = 20;
  static constexpr int kWindow = 4, kOperand = 8, kMode = 10, kValue1 = 12, kValue2 = 14, kHandle1 = 16,
                       kHandle2 = 18;
};
struct WindowOpenNode {
  static constexpr int kSize = 32;
  static constexpr int kWindow = 4, kOperand = 8, kForm = 10, kFormGiven = 12, kWord1 = 14, kWord2 = 16,
                       kWord3 = 18, kWord4 = 20, kSizeGiven = 22, kTarget = 24, kTargetWindow = 28;
};
struct WindowAttrNode {
  static constexpr int kSize = 40;
  static constexpr int kWindow = 4, kOperand = 8, kSetMask = 12, kClearMask = 16, kFlags = 20, kFlags2 = 22,
                       kFontSize = 24, kFont = 26, kHeading = 28, kBackground = 30, kForeground = 31, kBorder = 32,
                       kQuote = 33, kMouse = 34, kStatus = 36, kSpare = 38;
};
struct FormFromSetNode {
  static constexpr int kSize = 20;
  static constexpr int kForm = 4, kRows = 8, kMove = 10, kChange = 12;
};
struct ListFillNode {
  static constexpr int kSize = 20;
  static constexpr int kSet = 2, kOwner = 4, kObject = 8, kValue = 12, kCount = 14, kSubscript = 16;
};
struct DynamicListNode {
  static constexpr int kSize = 24;
  static constexpr int kColumns = 2, kOwner = 4, kObject = 8, kSubscript = 12, kCount = 16, kCount2 = 18, kSet = 20;
};
struct ValueListNode {
  static constexpr int kSize = 10;
  static constexpr int kSet = 4, kValue = 6, kCount = 8;
};

// The dumper's view of a layout: its fields in order.
enum FormFieldType : uint8_t {
  FF_WORD,    // int16
  FF_HANDLE,  // a handle, written @page.offset or "none"
  FF_BYTE,    // int8
  FF_LONG,    // int32
  FF_UNSET,   // bytes not set: written as "-" when zero, else as their values
};
// What a handle field leads to.
enum FormChild : uint8_t {
  FC_NONE,
  FC_EXPRESSION,  // an expression tree
  FC_STATEMENT,   // a statement chain
  FC_FORM_REFS,   // a chain of form references
  FC_KEY_CODES,   // the key codes of a key list (count in the node's word 4)
  FC_KEY_ITEMS,   // a chain of scroll key items
  FC_COLUMNS,     // a chain of output columns
};
struct FormField {
  const char *name;
  uint8_t offset;
  uint8_t width;
  FormFieldType type;
  FormChild child;
};
struct FormLayout {
  const char *name;  // of the layout, as the dump shows it
  int16_t size;
  const FormField *fields;
  int count;
};

// The layout of a form, window or menu statement by its code; null for a
// code without one here.
const FormLayout *FNStatementLayout(int code);
// The layouts of the sub-nodes.
const FormLayout &FNFormRefLayout();
const FormLayout &FNKeyItemLayout();
