// The dumper's tables of the form, menu and window statement layouts (see
// form_nodes.h): each layout's fields in order, with their offsets.
#include "compiler/nodes/form_nodes.h"

#include <iterator>

#include "compiler/nodes/stmt_codes.h"

namespace {

using N = FormOpenNode;
// Defines two constants for one layout: the array of its fields, and the FormLayout that points to
// it. The dump's name for the layout is the identifier itself, and std::size counts the rows, so a
// row can be added without touching a count. The argument is variadic because the commas inside
// the braced rows would otherwise split it. Nothing checks that the rows are in offset order or
// that their widths add up to the given size, so both must be kept by hand.
#define FIELDS(name, bytes, ...)                  \
  const FormField name##Fields[] = {__VA_ARGS__}; \
  const FormLayout name = {#name, bytes, name##Fields, int(std::size(name##Fields))};

// Shared first row of the tables whose node starts with an int16 code. formRef can't use it, since
// its first byte is an int8 kind.
constexpr FormField kCode = {"code", 0, 2, FF_WORD, FC_NONE};
// Shared second row, for nodes with a link at offset 2. keyItem, keyEnd, listFill and dynamicList
// keep another handle at that offset and name it in a row of their own. FC_NONE means that the
// table does not present the link as a child tree.
constexpr FormField kNext = {"next", 2, 2, FF_HANDLE, FC_NONE};

// Gaps have FF_UNSET rows of their own, so that the widths cover the whole node:
// 2+2+4+2+2+1+1+2+2+2 = 20. Without those rows, a stray value in a gap would have no place in the
// dump.
FIELDS(formOpen, FormOpenNode::kSize, kCode, kNext, {"object", N::kObject, 4, FF_LONG, FC_NONE},
       {"unset", 8, 2, FF_UNSET, FC_NONE}, {"zero", N::kZero, 2, FF_WORD, FC_NONE},
       {"one", N::kOne, 1, FF_BYTE, FC_NONE}, {"mode", N::kMode, 1, FF_BYTE, FC_NONE},
       {"spare", N::kSpare, 2, FF_HANDLE, FC_NONE}, {"operand", N::kOperand, 2, FF_HANDLE, FC_FORM_REFS},
       {"unset", 18, 2, FF_UNSET, FC_NONE})

using D = FormDisplayNode;
// The input handle is a statement child because the sub-node starts with its own code, so its
// layout can be found through FNStatementLayout, which gives formIn. The five option bytes fill 4
// to 8, and the unset byte at 9 brings the operand to an even offset.
FIELDS(formDisplay, FormDisplayNode::kSize, kCode, kNext, {"bit3", D::kBit3, 1, FF_BYTE, FC_NONE},
       {"bit0-clear", D::kBit0Clear, 1, FF_BYTE, FC_NONE}, {"bit1-clear", D::kBit1Clear, 1, FF_BYTE, FC_NONE},
       {"bit4-clear", D::kBit4Clear, 1, FF_BYTE, FC_NONE}, {"bit2", D::kBit2, 1, FF_BYTE, FC_NONE},
       {"unset", 9, 1, FF_UNSET, FC_NONE}, {"operand", D::kOperand, 2, FF_HANDLE, FC_FORM_REFS},
       {"spare", D::kSpare, 2, FF_HANDLE, FC_NONE}, {"input", D::kInput, 2, FF_HANDLE, FC_STATEMENT},
       {"one", D::kOne, 1, FF_BYTE, FC_NONE}, {"unset", 17, 1, FF_UNSET, FC_NONE},
       {"spare", D::kSpare2, 2, FF_HANDLE, FC_NONE})

using I = FormInNode;
FIELDS(formIn, FormInNode::kSize, kCode, kNext, {"zero", I::kZero, 2, FF_WORD, FC_NONE},
       {"zero", I::kZero2, 2, FF_WORD, FC_NONE}, {"minus-one", I::kMinusOne, 2, FF_WORD, FC_NONE},
       {"bit5", I::kBit5, 2, FF_WORD, FC_NONE})

FIELDS(formReport, FormOperandNode::kSize, kCode, kNext,
       {"operand", FormOperandNode::kOperand, 2, FF_HANDLE, FC_EXPRESSION})
FIELDS(formFields, FormOperandNode::kSize, kCode, kNext,
       {"operand", FormOperandNode::kOperand, 2, FF_HANDLE, FC_FORM_REFS})
FIELDS(formBare, FormBareNode::kSize, kCode, kNext)
FIELDS(formCursor, FormCursorNode::kSize, kCode, kNext, {"unset", 4, 4, FF_UNSET, FC_NONE},
       {"operand", FormCursorNode::kOperand, 2, FF_HANDLE, FC_FORM_REFS})

using R = FormRefNode;
// The link to the next reference is at 20, not at 2, and is marked FC_NONE. That a chain starts
// here is told by FC_FORM_REFS on the field that leads to the reference, so a reader of such a
// field has to follow the link itself.
FIELDS(formRef, FormRefNode::kSize, {"kind", R::kKind, 1, FF_BYTE, FC_NONE}, {"unset", 1, 3, FF_UNSET, FC_NONE},
       {"object", R::kObject, 4, FF_LONG, FC_NONE}, {"first", R::kFirst, 2, FF_HANDLE, FC_EXPRESSION},
       {"second", R::kSecond, 2, FF_HANDLE, FC_EXPRESSION}, {"third", R::kThird, 2, FF_HANDLE, FC_EXPRESSION},
       {"minus-one", R::kMinus1, 2, FF_WORD, FC_NONE}, {"minus-one", R::kMinus2, 2, FF_WORD, FC_NONE},
       {"minus-one", R::kMinus3, 2, FF_WORD, FC_NONE}, {"link", R::kLink, 2, FF_HANDLE, FC_NONE},
       {"unset", 22, 2, FF_UNSET, FC_NONE})

using A = FieldAttrNode;
// Clause n is at kClauses + 2n: scroll-min is clause 7, at 42 + 14 = 56, and the spare, clause 10,
// is at 62 and ends the 64 bytes. The row names follow the clause order, so a clause moved in the
// node must be moved here too.
FIELDS(fieldAttributes, FieldAttrNode::kSize, kCode, kNext, {"word0", A::kWords, 4, FF_LONG, FC_NONE},
       {"word1", A::kWords + 4, 4, FF_LONG, FC_NONE}, {"word2", A::kWords + 8, 4, FF_LONG, FC_NONE},
       {"word3", A::kWords + 12, 4, FF_LONG, FC_NONE}, {"background", A::kBackground, 1, FF_BYTE, FC_NONE},
       {"foreground", A::kForeground, 1, FF_BYTE, FC_NONE}, {"unset", 22, 18, FF_UNSET, FC_NONE},
       {"fields", A::kFields, 2, FF_HANDLE, FC_FORM_REFS}, {"font", A::kClauses, 2, FF_HANDLE, FC_EXPRESSION},
       {"font-size", A::kClauses + 2, 2, FF_HANDLE, FC_EXPRESSION},
       {"headings", A::kClauses + 4, 2, FF_HANDLE, FC_EXPRESSION},
       {"verb", A::kClauses + 6, 2, FF_HANDLE, FC_EXPRESSION},
       {"object-event", A::kClauses + 8, 2, FF_HANDLE, FC_EXPRESSION},
       {"mouse-pointer", A::kClauses + 10, 2, FF_HANDLE, FC_EXPRESSION},
       {"scroll-max", A::kClauses + 12, 2, FF_HANDLE, FC_EXPRESSION},
       {"scroll-min", A::kClauses + 14, 2, FF_HANDLE, FC_EXPRESSION},
       {"scroll-page", A::kClauses + 16, 2, FF_HANDLE, FC_EXPRESSION},
       {"scroll-line", A::kClauses + 18, 2, FF_HANDLE, FC_EXPRESSION},
       {"spare", A::kClauses + 20, 2, FF_HANDLE, FC_NONE})

using W = WholeFormAttrNode;
FIELDS(wholeFormAttributes, WholeFormAttrNode::kSize, kCode, kNext, {"word0", W::kWord0, 4, FF_LONG, FC_NONE},
       {"word1", W::kWord1, 4, FF_LONG, FC_NONE}, {"background", W::kBackground, 1, FF_BYTE, FC_NONE},
       {"foreground", W::kForeground, 1, FF_BYTE, FC_NONE}, {"unset", 14, 2, FF_UNSET, FC_NONE})

using T = FieldAttrListNode;
// Starts with the same four attribute words as fieldAttributes, but has no colour bytes or
// clauses, so the field list follows directly at 20.
FIELDS(toolbarAttributes, FieldAttrListNode::kSize, kCode, kNext, {"word0", T::kWords, 4, FF_LONG, FC_NONE},
       {"word1", T::kWords + 4, 4, FF_LONG, FC_NONE}, {"word2", T::kWords + 8, 4, FF_LONG, FC_NONE},
       {"word3", T::kWords + 12, 4, FF_LONG, FC_NONE}, {"fields", T::kFields, 2, FF_HANDLE, FC_FORM_REFS},
       {"unset", 22, 2, FF_UNSET, FC_NONE})

using K = KeyListNode;
// The key codes behind the list handle carry no count of their own; the keys row gives it. The
// selection is a plain word although its offset is called kOperand, because it holds -1, 0 or 1
// and not a handle.
FIELDS(keyList, KeyListNode::kSize, kCode, kNext, {"keys", K::kCount, 2, FF_WORD, FC_NONE},
       {"selection", K::kOperand, 2, FF_WORD, FC_NONE}, {"list", K::kList, 2, FF_HANDLE, FC_KEY_CODES},
       {"kind", K::kKind, 1, FF_BYTE, FC_NONE}, {"unset", 11, 1, FF_UNSET, FC_NONE})

FIELDS(keyState, KeyStateNode::kSize, kCode, kNext, {"state", KeyStateNode::kState, 2, FF_WORD, FC_NONE},
       {"state", KeyStateNode::kState2, 2, FF_WORD, FC_NONE}, {"unset", 8, 2, FF_UNSET, FC_NONE})

FIELDS(mode, ModeNode::kSize, kCode, kNext, {"mode", ModeNode::kMode, 1, FF_BYTE, FC_NONE},
       {"unset", 5, 1, FF_UNSET, FC_NONE}, {"value", ModeNode::kValue, 2, FF_WORD, FC_NONE})

FIELDS(keyItem, KeyItemNode::kSize, kCode, {"previous", KeyItemNode::kPrevious, 2, FF_HANDLE, FC_NONE},
       {"operand", KeyItemNode::kOperand, 2, FF_HANDLE, FC_EXPRESSION},
       {"key", KeyItemNode::kKey, 2, FF_WORD, FC_NONE})

FIELDS(keyEnd, KeyEndNode::kSize, kCode, {"chain", KeyEndNode::kChain, 2, FF_HANDLE, FC_KEY_ITEMS})

FIELDS(keyAction, KeyActionNode::kSize, kCode, kNext, {"key", KeyActionNode::kKey, 2, FF_WORD, FC_NONE},
       {"six", KeyActionNode::kSix, 1, FF_BYTE, FC_NONE}, {"unset", 7, 1, FF_UNSET, FC_NONE},
       {"operand", KeyActionNode::kOperand, 2, FF_HANDLE, FC_FORM_REFS})

using V = WindowNode;
// The first 12 bytes are the same in both window layouts; windowWide adds two words and two
// handles, 8 bytes more. Using the wide table on a short node would read past its end.
FIELDS(window, WindowNode::kSize, kCode, kNext, {"window", V::kWindow, 4, FF_LONG, FC_NONE},
       {"operand", V::kOperand, 2, FF_HANDLE, FC_EXPRESSION}, {"mode", V::kMode, 2, FF_WORD, FC_NONE})
FIELDS(windowWide, WindowNode::kWideSize, kCode, kNext, {"window", V::kWindow, 4, FF_LONG, FC_NONE},
       {"operand", V::kOperand, 2, FF_HANDLE, FC_EXPRESSION}, {"mode", V::kMode, 2, FF_WORD, FC_NONE},
       {"value1", V::kValue1, 2, FF_WORD, FC_NONE}, {"value2", V::kValue2, 2, FF_WORD, FC_NONE},
       {"handle1", V::kHandle1, 2, FF_HANDLE, FC_EXPRESSION}, {"handle2", V::kHandle2, 2, FF_HANDLE, FC_EXPRESSION})

using O = WindowOpenNode;
// word1 to word4 are expression handles in spite of their names, so an absent one is 511, not 0.
// The unset pair at 26 puts the int32 target window at 28, a multiple of four.
FIELDS(windowOpen, WindowOpenNode::kSize, kCode, kNext, {"window", O::kWindow, 4, FF_LONG, FC_NONE},
       {"operand", O::kOperand, 2, FF_HANDLE, FC_EXPRESSION}, {"form", O::kForm, 2, FF_HANDLE, FC_FORM_REFS},
       {"form-given", O::kFormGiven, 2, FF_WORD, FC_NONE}, {"word1", O::kWord1, 2, FF_HANDLE, FC_EXPRESSION},
       {"word2", O::kWord2, 2, FF_HANDLE, FC_EXPRESSION}, {"word3", O::kWord3, 2, FF_HANDLE, FC_EXPRESSION},
       {"word4", O::kWord4, 2, FF_HANDLE, FC_EXPRESSION}, {"size-given", O::kSizeGiven, 2, FF_WORD, FC_NONE},
       {"target", O::kTarget, 2, FF_HANDLE, FC_EXPRESSION}, {"unset", 26, 2, FF_UNSET, FC_NONE},
       {"target-window", O::kTargetWindow, 4, FF_LONG, FC_NONE})

using X = WindowAttrNode;
// flags2 holds two flag bytes but is listed as one word: a low byte of 1 and a high byte of 2 show
// as 2 * 256 + 1 = 513. Font size comes before font here, the reverse of their order in
// fieldAttributes.
FIELDS(windowAttributes, WindowAttrNode::kSize, kCode, kNext, {"window", X::kWindow, 4, FF_LONG, FC_NONE},
       {"operand", X::kOperand, 2, FF_HANDLE, FC_EXPRESSION}, {"unset", 10, 2, FF_UNSET, FC_NONE},
       {"set-mask", X::kSetMask, 4, FF_LONG, FC_NONE}, {"clear-mask", X::kClearMask, 4, FF_LONG, FC_NONE},
       {"flags", X::kFlags, 2, FF_WORD, FC_NONE}, {"flags2", X::kFlags2, 2, FF_WORD, FC_NONE},
       {"font-size", X::kFontSize, 2, FF_HANDLE, FC_EXPRESSION}, {"font", X::kFont, 2, FF_HANDLE, FC_EXPRESSION},
       {"heading", X::kHeading, 2, FF_HANDLE, FC_EXPRESSION}, {"background", X::kBackground, 1, FF_BYTE, FC_NONE},
       {"foreground", X::kForeground, 1, FF_BYTE, FC_NONE}, {"border", X::kBorder, 1, FF_BYTE, FC_NONE},
       {"quote", X::kQuote, 1, FF_BYTE, FC_NONE}, {"mouse-pointer", X::kMouse, 2, FF_HANDLE, FC_EXPRESSION},
       {"status-text", X::kStatus, 2, FF_HANDLE, FC_EXPRESSION}, {"spare", X::kSpare, 2, FF_HANDLE, FC_NONE})

using S = FormFromSetNode;
FIELDS(formFromSet, FormFromSetNode::kSize, kCode, kNext, {"form", S::kForm, 4, FF_LONG, FC_NONE},
       {"rows", S::kRows, 1, FF_BYTE, FC_NONE}, {"unset", 9, 1, FF_UNSET, FC_NONE},
       {"move", S::kMove, 2, FF_HANDLE, FC_STATEMENT}, {"change", S::kChange, 2, FF_HANDLE, FC_STATEMENT},
       {"unset", 14, 6, FF_UNSET, FC_NONE})
using L = ListFillNode;
// Offset 2 holds the set's evaluation chain, so this layout has no next row, and code that takes
// offset 2 for a statement link would walk into the set instead.
FIELDS(listFill, ListFillNode::kSize, kCode, {"set", L::kSet, 2, FF_HANDLE, FC_STATEMENT},
       {"owner", L::kOwner, 4, FF_LONG, FC_NONE}, {"object", L::kObject, 4, FF_LONG, FC_NONE},
       {"value", L::kValue, 2, FF_HANDLE, FC_EXPRESSION}, {"count", L::kCount, 2, FF_HANDLE, FC_EXPRESSION},
       {"subscript", L::kSubscript, 2, FF_HANDLE, FC_EXPRESSION}, {"unset", 18, 2, FF_UNSET, FC_NONE})
using Y = DynamicListNode;
FIELDS(dynamicList, DynamicListNode::kSize, kCode, {"columns", Y::kColumns, 2, FF_HANDLE, FC_COLUMNS},
       {"owner", Y::kOwner, 4, FF_LONG, FC_NONE}, {"object", Y::kObject, 4, FF_LONG, FC_NONE},
       {"subscript", Y::kSubscript, 2, FF_HANDLE, FC_EXPRESSION}, {"unset", 14, 2, FF_UNSET, FC_NONE},
       {"column-count", Y::kCount, 2, FF_WORD, FC_NONE}, {"column-count", Y::kCount2, 2, FF_WORD, FC_NONE},
       {"set", Y::kSet, 2, FF_HANDLE, FC_STATEMENT}, {"unset", 22, 2, FF_UNSET, FC_NONE})
using Q = ValueListNode;
// Unlike listFill, this node does have the link at 2, which moves the set to 4.
FIELDS(valueList, ValueListNode::kSize, kCode, kNext, {"set", Q::kSet, 2, FF_HANDLE, FC_STATEMENT},
       {"value", Q::kValue, 2, FF_HANDLE, FC_EXPRESSION}, {"count", Q::kCount, 2, FF_HANDLE, FC_EXPRESSION})

#undef FIELDS

}  // namespace

// The result points to a constant table that lives as long as the program; the caller must not
// free it and must test for null. Codes with the same structure share a table, so the layout's
// name alone does not identify the statement; the code word does.
const FormLayout *FNStatementLayout(int code) {
  switch (code) {
    case XS_FORM_OPEN:
    case XS_MENU_OPEN:
    case XS_FORM_CLOSE:
    case XS_MENU_CLOSE:
      return &formOpen;
    case XS_FORM_DISPLAY:
    case XS_MENU_DISPLAY:
      return &formDisplay;
    case XS_FORM_IN:
    case XS_MENU_IN:
      return &formIn;
    // formReport and formFields agree in size and offsets and differ only in what the operand
    // leads to: an expression here, a chain of form references there. Swapping them would make a
    // reader take one kind of node for the other.
    case XS_FORM_REPORT:
      return &formReport;
    case XS_CLEARSCREEN:
    case XS_FORM_SAVE:
    case XS_FORM_RESTORE:
      return &formBare;
    case XS_FORM_CLEARSCREEN:
    case XS_MENU_CLEARSCREEN:
    case XS_FORM_CLEARSCREEN_LIST:
      return &formFields;
    case XS_CURSOR:
    case XS_CURSOR_TWO:
      return &formCursor;
    case XS_FORM_ATTRIBUTES:
    case XS_MENU_ATTRIBUTES:
      return &fieldAttributes;
    case XS_WHOLE_FORM_ATTRIBUTES:
      return &wholeFormAttributes;
    case XS_MENU_TOOLBAR:
      return &toolbarAttributes;
    case XS_FORM_KEYS:
      return &keyList;
    // In spite of its name, XS_KEY_LIST has the key state layout; the keyList table belongs to
    // XS_FORM_KEYS. Likewise XS_CURSOR_ONE does not share formCursor with the other two cursor
    // codes.
    case XS_KEY_LIST:
    case XS_CURSOR_ONE:
      return &keyState;
    case XS_FORM_MODE:
      return &mode;
    // Scroll key items carry the same code as the node that ends them, so a lookup by code gives
    // the 4-byte end layout. An item has to be recognised by the FC_KEY_ITEMS chain that leads to
    // it.
    case XS_SCROLL_KEYS:
      return &keyEnd;
    case XS_FORM_SCROLL:
      return &keyAction;
    // These three codes have the 20-byte node; the other codes on a WindowNode, below, stop after
    // the mode word.
    case XS_WINDOW_MOVE:
    case XS_WINDOW_SIZE:
    case XS_WINDOW_SCROLL:
      return &windowWide;
    case XS_WINDOW_CLOSE:
    case XS_WINDOW_ACTIVATE:
    case XS_WINDOW_DEACTIVATE:
    case XS_WINDOW_DISPLAY:
    case XS_WINDOW_CLEARSCREEN:
    case XS_WINDOW_SELECT:
    case XS_SCREEN_CLEARSCREEN:
    case XS_SCREEN_RESET:
      return &window;
    case XS_WINDOW_OPEN:
      return &windowOpen;
    case XS_WINDOW_SET:
      return &windowAttributes;
    case XS_FORM_FROM_SET:
      return &formFromSet;
    // One table serves the list variable with and without a subscript; without one, the subscript
    // row simply holds 511.
    case XS_LIST_FILL:
    case XS_LIST_FILL_2:
      return &listFill;
    case XS_DYNAMIC_LIST:
      return &dynamicList;
    // This statement's code is negative (-5), so the caller must read the code word as signed:
    // taken as unsigned it would be 65531 and end in the default case.
    case XS_LIST_FILL_RUN:
      return &valueList;
    default:
      return nullptr;
  }
}

// Needs its own accessor because a form reference starts with a kind byte and has no statement
// code to look up.
const FormLayout &FNFormRefLayout() { return formRef; }
// Gives the 8-byte item layout that FNStatementLayout can't return, as the shared code leads to
// keyEnd there.
const FormLayout &FNKeyItemLayout() { return keyItem; }
