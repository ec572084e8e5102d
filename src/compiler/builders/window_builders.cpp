// The window statement builders: the target and form of WINDOW OPEN, the
// split of position and size words, the window nodes and the window
// attribute node with its option bits (see form_builders.h).
#include <string>

#include "compiler/builders/form_builders.h"
#include "compiler/builders/form_internal.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"

// Collects the parts of the window statements and writes them into nodes at fixed offsets. The
// target and form of a WINDOW OPEN are parked in this one static record, which CMPWindowNode reads
// when it builds the open node, so they must be set before it. Display options take another path:
// CMPDisplayOption and CMPQuoteMode gather bits in a structure the caller owns, and CMPDisplayNode
// checks and stores them.
WindowPending &CMPWindowPending() {
  static WindowPending pending;
  return pending;
}

int16_t CMPWindowTarget(int mode, DictObject *object, TreePoolHandle value) {
  WindowPending &w = CMPWindowPending();
  // Mode 0 is what resets both target fields; building the open node reads them but does not clear
  // them.
  if (mode == 0) {
    w.targetExpression = TR_NULL_HANDLE;
    w.targetWindow = 0;
    return 0;
  }
  if (mode == 1) {
    if (object == nullptr || object->kind != DD_KIND_WINDOW) {
      CMPFormRaise(CMP_ERR_TARGET_NOT_WINDOW, object ? object->name : nullptr);
      return CMP_ERR_TARGET_NOT_WINDOW;
    }
    w.targetWindow = object->id;
    return 0;
  }
  w.targetExpression = value;
  return 0;
}

int16_t CMPFormTarget(DictObject *object) {
  if (object == nullptr || (object->kind != DD_KIND_FORM && object->kind != DD_KIND_DISPLAY)) {
    CMPFormRaise(CMP_ERR_NOT_FORM_OR_DISPLAY, object ? object->name : nullptr);
    return CMP_ERR_NOT_FORM_OR_DISPLAY;
  }
  // The definition must be there: its size and positions are read (a
  // missing form raises 7206 itself; another failure is raised here).
  int16_t rows = 0, columns = 0;
  int found = 0;
  int32_t positionA = 0, positionB = 0;
  int16_t rc = FDFormInfo(object->name, nullptr, &rows, &columns, &found, &positionA, &positionB);
  if (rc == FD_ERR_FORM_NAME) return rc;
  if (rc) {
    CMPFormRaise(rc, object->name);
    return rc;
  }
  TreePoolHandle ref = CMPFormRef(object, TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE);
  // The failure comes back only as a null handle, so the code is fetched from the error layer to
  // give the caller a nonzero result.
  if (ref == TR_NULL_HANDLE) return ERRLastErrorRaised();
  // Stored only after every check has passed, so a refused form leaves the pending reference as it
  // was.
  CMPWindowPending().formReference = ref;
  return 0;
}

// Splits an operand into a value and a handle. A missing operand gives 0 and the null handle, the
// constant 25 gives 25 and the null handle, and an expression gives -1 and its own handle. The
// constant -1 also gives -1, so a reader must look at the handle to tell the two apart. The cast
// drops a fraction: 2.9 becomes 2.
void CMPConstOrExpr(TreePoolHandle handle, int16_t *value, TreePoolHandle *out) {
  *value = 0;
  *out = handle;
  if (handle == TR_NULL_HANDLE) return;
  double number = 0;
  if (CMPNumericConstant(handle, &number)) {
    *value = int16_t(number);
    *out = TR_NULL_HANDLE;
    return;
  }
  *value = -1;
}

// Takes the number from the stored window record rather than from the dictionary object. A failed
// read is raised here and gives -1, which CMPWindowNode passes on without raising again.
int32_t CMPWindowNumber(const DictObject *window) {
  uint8_t record[FD_WINDOW_ROOM];
  int32_t id = window->id;
  if (int16_t rc = FDReadWindow(nullptr, &id, record)) {
    ERRRaise(rc);
    return -1;
  }
  return int32_t(BYTGet32LE(record + WR_ID));
}

// The result 0 doubles as "no such quote character"; CMPQuoteMode depends on it for its error.
int8_t CMPQuoteState(int character) {
  switch (character) {
    case '\'':
    case '"': return 3;
    case '(': return 1;
    case ')': return 2;
    case 'Z': return 4;
    default: return 0;
  }
}

namespace {

// Codes that may carry a second operand.
bool allowsSecond(int code) {
  return code == XS_WINDOW_ACTIVATE || code == XS_WINDOW_DISPLAY || code == XS_WINDOW_MOVE ||
         code == XS_WINDOW_SELECT || code == XS_WINDOW_SIZE || code == XS_WINDOW_SCROLL;
}

// The mode's addition for two words that may be missing.
int missingAddition(TreePoolHandle a, TreePoolHandle b) {
  // The additions mark in the mode which words were left out: mode 2 becomes 102 without the
  // second word, 1002 without the first and 10002 without both.
  if (a == TR_NULL_HANDLE && b == TR_NULL_HANDLE) return 10000;
  if (a == TR_NULL_HANDLE) return 1000;
  if (b == TR_NULL_HANDLE) return 100;
  return 0;
}

bool isWindow(const DictObject *window) {
  // A null window is accepted, because the window may instead be given by the operand expression.
  if (window == nullptr || window->kind == DD_KIND_WINDOW) return true;
  CMPFormRaise(CMP_ERR_NOT_A_WINDOW, window->name);
  return false;
}

void put16(uint8_t *p, int offset, int v) { BYTPut16LE(p + offset, uint16_t(v)); }

}  // namespace

TreePoolHandle CMPWindowNode(int code, DictObject *window, TreePoolHandle operand, TreePoolHandle second,
                             const WindowWords &words, int mode, TreePoolHandle form) {
  if (!isWindow(window)) return TR_NULL_HANDLE;
  if (second != TR_NULL_HANDLE && !allowsSecond(code)) return CMPFormRaise(CMP_ERR_WINDOW_WORD, nullptr);
  // Number 0 stands for a window not named in the statement, so the sign is tested only when there
  // is one.
  int32_t number = window ? CMPWindowNumber(window) : 0;
  if (window && number < 0) return TR_NULL_HANDLE;
  TreePoolHandle h;
  if (code == XS_WINDOW_OPEN) {
    if (window == nullptr && operand == TR_NULL_HANDLE) return CMPFormRaise(CMP_ERR_NO_WINDOW, nullptr);
    WindowPending &w = CMPWindowPending();
    // A form parked by CMPFormTarget wins over the parameter. It is cleared at once, even if the
    // allocation below fails, so a later WINDOW OPEN cannot pick it up.
    TreePoolHandle reference = w.formReference != TR_NULL_HANDLE ? w.formReference : form;
    w.formReference = TR_NULL_HANDLE;
    using O = WindowOpenNode;
    uint8_t *p = CMPNewFormNode(O::kSize, XS_WINDOW_OPEN, &h);
    if (p == nullptr) return TR_NULL_HANDLE;
    BYTPut32LE(p + O::kWindow, uint32_t(number));
    put16(p, O::kOperand, operand);
    put16(p, O::kForm, reference);
    put16(p, O::kFormGiven, reference != TR_NULL_HANDLE);
    put16(p, O::kWord1, words.word[0]);
    put16(p, O::kWord2, words.word[1]);
    put16(p, O::kWord3, words.word[2]);
    put16(p, O::kWord4, words.word[3]);
    // The size counts as given only when both of its words are present; one alone leaves this 0.
    put16(p, O::kSizeGiven, words.word[2] != TR_NULL_HANDLE && words.word[3] != TR_NULL_HANDLE);
    put16(p, O::kTarget, w.targetExpression);
    BYTPut32LE(p + O::kTargetWindow, uint32_t(w.targetWindow));
    return h;
  }
  // Only these three codes get the larger node, so the value and handle fields may be written for
  // them alone.
  bool wide = code == XS_WINDOW_MOVE || code == XS_WINDOW_SIZE || code == XS_WINDOW_SCROLL;
  uint8_t *p = CMPNewFormNode(wide ? WindowNode::kWideSize : WindowNode::kSize, int16_t(code), &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  BYTPut32LE(p + WindowNode::kWindow, uint32_t(number));
  put16(p, WindowNode::kOperand, operand);
  if (wide) {
    // WINDOW SIZE reads the third and fourth words, MOVE and SCROLL the
    // first and second.
    int first = code == XS_WINDOW_SIZE ? 2 : 0;
    TreePoolHandle a = words.word[first], b = words.word[first + 1];
    // Must use the words as written: CMPConstOrExpr replaces the handle of a constant with the
    // null handle, which would then look like a missing word.
    mode += missingAddition(a, b);
    int16_t va = 0, vb = 0;
    TreePoolHandle ha = a, hb = b;
    // Constants are folded only when a window is named; otherwise both handles are stored
    // unchanged with the values 0.
    if (window != nullptr) {
      CMPConstOrExpr(a, &va, &ha);
      CMPConstOrExpr(b, &vb, &hb);
    }
    put16(p, WindowNode::kValue1, va);
    put16(p, WindowNode::kValue2, vb);
    put16(p, WindowNode::kHandle1, ha);
    put16(p, WindowNode::kHandle2, hb);
  }
  put16(p, WindowNode::kMode, mode);
  return h;
}

namespace {

enum Word : uint8_t { B, O, Q, R };
struct DisplayOption {
  int option;
  // Selects the field that bits applies to: B the set and clear masks, O record, Q second, R
  // third.
  Word word;
  uint32_t bits;
};
// Bits are unique only within a word: '0' is 0x40 in B and '%' is 0x40 in O. Two codes may share
// one bit, as ' ' and '0' do. The search is linear, so the order of rows does not matter as long
// as no code appears twice.
constexpr DisplayOption kDisplayOptions[] = {
    {' ', B, 0x40},      {'0', B, 0x40},       {'%', O, 0x40},       {'&', B, 0x400},     {'6', B, 0x100},
    {'7', B, 0x4000},    {'8', B, 0x8000},     {':', B, 0x800000},   {';', Q, 1},         {'<', B, 0x1000000},
    {'=', B, 0x2000000}, {'A', Q, 4},          {'C', B, 0x10},       {'E', B, 8},         {'H', B, 0x4000000},
    {'K', B, 0x200},     {'L', B, 0x80},       {'W', B, 0x40000},    {'\\', Q, 2},        {164, R, 2},
    {180, O, 0x80},      {187, O, 8},          {189, O, 0x10},       {191, R, 4},         {197, R, 1},
    {202, O, 0x100},
};
// The bit that '&' sets in word B; the two have to stay equal, since CMPDisplayNode tests this
// one.
constexpr uint32_t kQuoteBit = 0x400;

}  // namespace

int16_t CMPDisplayOption(DisplayOptionBits &bits, int option, const char *text) {
  // The sign carries the negation: -75 is 'K' negated and puts 0x200 into the clear mask.
  bool negated = option < 0;
  int code = negated ? -option : option;
  for (const DisplayOption &d : kDisplayOptions) {
    if (d.option != code) continue;
    switch (d.word) {
      // This word keeps two masks, and setting a bit in one does not remove it from the other. The
      // remaining words have a single state, where a later option overrides an earlier one.
      case B:
        (negated ? bits.clear : bits.set) |= d.bits;
        break;
      case O:
        bits.record = uint16_t(negated ? bits.record & ~d.bits : bits.record | d.bits);
        break;
      case Q:
        bits.second = uint8_t(negated ? bits.second & ~d.bits : bits.second | d.bits);
        break;
      case R:
        bits.third = uint8_t(negated ? bits.third & ~d.bits : bits.third | d.bits);
        break;
    }
    return 0;
  }
  CMPFormRaise(CMP_ERR_DISPLAY_OPTION, text ? text : std::to_string(option).c_str());
  return CMP_ERR_DISPLAY_OPTION;
}

int16_t CMPQuoteMode(DisplayOptionBits &bits, int character, const char *text) {
  int8_t mode = CMPQuoteState(character);
  if (mode == 0) {
    CMPFormRaise(CMP_ERR_QUOTE_MODE, text ? text : std::to_string(character).c_str());
    return CMP_ERR_QUOTE_MODE;
  }
  bits.quote = mode;
  return 0;
}

TreePoolHandle CMPDisplayNode(DictObject *window, TreePoolHandle operand, const DisplayOptionBits &bits,
                              const FormClauses &clauses) {
  if (!isWindow(window)) return TR_NULL_HANDLE;
  // Tested only here, when all options are in, so the quote option and its mode may arrive in
  // either order.
  if ((bits.set & kQuoteBit) && bits.quote == 0) return CMPFormRaise(CMP_ERR_QUOTE_MODE, nullptr);
  TreePoolHandle h;
  using X = WindowAttrNode;
  uint8_t *p = CMPNewFormNode(X::kSize, XS_WINDOW_SET, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  // Stores the dictionary id directly, without the record lookup of CMPWindowNode; 0 means no
  // window was named.
  BYTPut32LE(p + X::kWindow, window ? uint32_t(window->id) : 0);
  put16(p, X::kOperand, operand);
  BYTPut32LE(p + X::kSetMask, bits.set);
  BYTPut32LE(p + X::kClearMask, bits.clear);
  put16(p, X::kFlags, bits.record);
  // Two bytes share one word, second low and third high: second 4 and third 2 give 516.
  put16(p, X::kFlags2, bits.second | bits.third << 8);
  put16(p, X::kFontSize, clauses.values[FormClauses::FONT_SIZE]);
  put16(p, X::kFont, clauses.values[FormClauses::FONT]);
  put16(p, X::kHeading, clauses.values[FormClauses::HEADINGS]);
  p[X::kBackground] = uint8_t(clauses.background);
  p[X::kForeground] = uint8_t(clauses.foreground);
  p[X::kBorder] = uint8_t(clauses.border);
  // A quote mode gathered without the quote option is left out of the node.
  p[X::kQuote] = uint8_t((bits.set & kQuoteBit) ? bits.quote : 0);
  put16(p, X::kMouse, clauses.values[FormClauses::MOUSE_POINTER]);
  put16(p, X::kStatus, clauses.values[FormClauses::STATUS_TEXT]);
  put16(p, X::kSpare, TR_NULL_HANDLE);
  return h;
}
