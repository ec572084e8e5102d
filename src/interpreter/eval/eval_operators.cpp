// The kinds above the operands: arithmetic, comparisons, LIKE, IN, the
// logical operators, NOT, IS NULL, negation, value WHERE condition,
// BETWEEN, $tocharacter and $toalpha, the keywords with a fixed answer,
// and the lists (EVEvalNary). Arithmetic, comparison, matching and
// conversion are the value service's (values.h).
#include <cstring>

#include "interpreter/builtins/builtin_eval.h"
#include "interpreter/builtins/external_functions.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/decoded_nodes.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/eval_internal.h"
#include "interpreter/eval/field_assign.h"
#include "interpreter/dml/xs_find.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {

// A descriptor with a scratch area of its own in the caller's frame.
struct Temp {
  // Each evaluated operand needs its own buffer, because the evaluator writes results through the
  // descriptor's data pointer and two operands sharing one buffer would overwrite each other.
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  // The pointer refers into this very object, so a Temp must not be copied, and a value left in
  // its scratch ends with the enclosing scope.
  Temp() { v.data = scratch; }
};

// Changes the state alone; type, length and data keep what they held, so a reader must look at the
// state first.
void setNull(ValueDescriptor *r) { r->state = VAL_STATE_NULL; }

// Writes two bytes through r->data, which must already point at writable room. An argument such as
// EVTruth(r) is computed before the call, so r may be both source and target.
void truth(ValueDescriptor *r, int value) {
  r->type = VAL_INT;
  r->length = 2;
  r->scale = 0;
  r->state = VAL_STATE_VALUE;
  BYTPut16LE(r->data, uint16_t(value ? 1 : 0));
}

void unsupported(int16_t kind, ValueDescriptor *r) {
  ERRPushInt16(2, kind);
  ERRRaise(EV_ERR_UNSUPPORTED);
  setNull(r);
}

TreePoolHandle word(TreePoolHandle node, int offset) { return TreePoolHandle(NDWord(node, offset)); }

// Kind 238: the form run time writes the attribute of the referenced field
// into the node's 256-byte buffer (made on first use); null when it gives
// no answer.
constexpr int kAttributeText = 256;
// The left and right words go to the hook as they stand, a handle and a number, without being
// evaluated.
void formFieldAttribute(TreePoolHandle node, ValueDescriptor *r) {
  TreePoolHandle buffer = word(node, BinaryNode::kResult);
  if (buffer == TR_NULL_HANDLE) {
    buffer = TRAlloc(1, kAttributeText, &TRCurrentPool()->front1);
    if (buffer == TR_NULL_HANDLE) return setNull(r);
    // The new handle is stored in the node so that the next evaluation reuses the buffer instead
    // of allocating another.
    if (uint8_t *p = NDFetch(node, BinaryNode::kSize)) BYTPut16LE(p + BinaryNode::kResult, buffer);
  }
  // The hook fills a local array, and the buffer's address is fetched only after it returns, so no
  // pointer into the pool is held across the call. The blanks pad an answer shorter than 256
  // characters.
  char text[kAttributeText];
  std::memset(text, ' ', sizeof text);
  const auto hook = XSHooks().formFieldAttribute;
  const int answered = hook ? hook(word(node, BinaryNode::kLeft), NDWord(node, BinaryNode::kRight), text) : 0;
  uint8_t *data = NDFetch(buffer, kAttributeText);
  if (!data) return setNull(r);
  std::memcpy(data, text, sizeof text);
  r->type = VAL_ALPHA;
  r->scale = 0;
  r->length = kAttributeText;
  r->data = data;
  r->state = answered ? VAL_STATE_VALUE : VAL_STATE_NULL;
}

bool isAlpha(const ValueDescriptor &v) { return (v.type & VAL_NOCASE_BIT) != 0; }

// IN: the right operand is a kind-245 list; each element is compared with
// '=' until one is equal.
void inList(const ValueDescriptor &left, TreePoolHandle list, ValueDescriptor *r) {
  // The fixed part is read first to learn the count, then the whole list is checked: 3 elements
  // need kSize + 6 bytes. A bad list is reported and counts as no match.
  const uint8_t *p = NDPeek(list, NaryNode::kSize);
  int count = p ? BYTGet16LE(p + NaryNode::kCount) : 0;
  if (!p || !NDPeek(list, NaryNode::kSize + 2 * count)) {
    NDReportBad(list);
    return truth(r, 0);
  }
  for (int i = 0; i < count; ++i) {
    Temp e;
    EVEvalNode(TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)), &e.v);
    // A nonzero return from VALCompare counts as no match and the loop goes on. For 5 IN (3, 5, 7)
    // two elements are evaluated and the 7 is never reached; an empty list gives 0.
    if (VALCompare(VAL_OP_EQUAL, r, &left, &e.v) == 0 && EVTruth(r)) return truth(r, 1);
  }
  truth(r, 0);
}

// $tocharacter and $toalpha: the binder fixed the length in the buffer.
void toText(int16_t kind, const ValueDescriptor &value, TreePoolHandle node, ValueDescriptor *r) {
  // The buffer starts with a 16-bit length and its text begins at byte 4. Four bytes are asked for
  // to read the length, then 4 + n to cover the text: a length of 10 needs 14. A missing buffer
  // becomes -1 and takes the same null exit as a negative length.
  uint8_t *buffer = EVResultBuffer(word(node, BinaryNode::kResult), 4);
  int16_t n = buffer ? BYTGet16LE(buffer) : -1;
  if (n < 0 || !(buffer = EVResultBuffer(word(node, BinaryNode::kResult), 4 + n))) return setNull(r);
  r->type = kind == EK_TOALPHA ? VAL_ALPHA : VAL_CHAR;
  r->length = n;
  r->scale = 0;
  r->data = buffer + 4;
  // Type, length and data are already set here, so a null result still describes its target.
  if (value.state != VAL_STATE_VALUE) return setNull(r);
  r->state = VAL_STATE_VALUE;
  VALConvert(&value, r);
}

// A one-character or empty text answer written into the caller's scratch.
void fixedText(const char *text, ValueDescriptor *r) {
  // Empty text gives length 0 with the value state, which is distinct from null.
  r->type = VAL_CHAR;
  r->scale = 0;
  r->length = int16_t(std::strlen(text));
  std::memcpy(r->data, text, size_t(r->length));
  r->state = VAL_STATE_VALUE;
}

// The left operand arrives evaluated; the right is still a node, so each kind decides whether and
// how it is evaluated.
void binary(int16_t kind, const ValueDescriptor &a, TreePoolHandle node, ValueDescriptor *r) {
  TreePoolHandle right = word(node, BinaryNode::kRight);
  switch (kind) {
    case EK_AND:
      // A false left side settles AND, and the right node is not evaluated, so errors or effects
      // it would have do not occur. OR does the same for a true left side.
      if (!EVTruth(&a)) return truth(r, 0);
      EVEvalNode(right, r);
      return truth(r, EVTruth(r));
    case EK_OR:
      if (EVTruth(&a)) return truth(r, 1);
      EVEvalNode(right, r);
      return truth(r, EVTruth(r));
    case EK_WHERE_VALUE:
      // The condition is the left operand and the value the right. The test is for exactly 1 in
      // the first 16 bits, not EVTruth, so a condition of 2 gives null; the value node is
      // evaluated only when the condition holds.
      if (a.state == VAL_STATE_VALUE && a.data && BYTGet16LE(a.data) == 1) return EVEvalNode(right, r);
      return setNull(r);
    case EK_IN:
      return inList(a, right, r);
    case EK_TOCHARACTER:
    case EK_TOALPHA:
      return toText(kind, a, node, r);
    case EK_VALUE:
    case 88:
      return;
    default:
      break;
  }
  if (kind >= 63 && kind <= 69) return;
  if (kind >= 50 && kind <= 59) return;
  // The kinds that may skip the right operand or read it in their own way have returned by now;
  // the rest need its value.
  Temp b;
  EVEvalNode(right, &b.v);
  if (kind >= EK_PLUS && kind <= EK_POWER) return VALArith(kind, r, &a, &b.v);
  if ((kind >= EK_LESS && kind <= EK_NOT_EQUAL) || kind == EK_EQUAL_STAR || kind == EK_STAR_EQUAL) {
    VALCompare(kind, r, &a, &b.v);
    r->type = VAL_INT;
    r->length = 2;
    return;
  }
  if (kind == EK_LIKE) {
    // A null on either side makes LIKE false rather than null, so NOT applied to that result is
    // true.
    if (a.state != VAL_STATE_VALUE || b.v.state != VAL_STATE_VALUE) return truth(r, 0);
    // One operand with the no-case bit is enough to match without regard to case. VALLike answers
    // 0 for a match, hence the comparison with 0.
    return truth(r, VALLike(&a, &b.v, isAlpha(a) || isAlpha(b.v)) == 0);
  }
  if (kind == EK_XOR) return truth(r, EVTruth(&a) != EVTruth(&b.v));
  unsupported(kind, r);
}

// "$iswinopen": the operand as text of at most 18 characters names an open
// language window.
bool windowOpen(const ValueDescriptor &a) {
  if (a.state != VAL_STATE_VALUE) return false;
  constexpr int kNameLimit = 18;
  alignas(8) uint8_t scratch[24];
  int16_t length = 0;
  const uint8_t *text = nullptr;
  EVTextOf(&a, &length, &text, scratch);
  if (!text) return false;
  // A longer name is cut, not refused: 25 characters are looked up by their first 18.
  return XSIsWindowOpen(reinterpret_cast<const char *>(text), length > kNameLimit ? kNameLimit : length);
}

void unary(int16_t kind, const ValueDescriptor &a, ValueDescriptor *r) {
  switch (kind) {
    case EK_ISWINOPEN:
      return fixedText(windowOpen(a) ? "1" : "0", r);
    case EK_NOT:
      return truth(r, !EVTruth(&a));
    case EK_IS_NULL:
      // Any state other than the value state counts as null, and the answer itself is never null.
      return truth(r, a.state != VAL_STATE_VALUE);
    case EK_SCREENSAVE:
    case EK_PRINTERSETUP:
    case EK_SCREENPRINT:
    case EK_PAGESETUP:
      return fixedText("0", r);
    case EK_RIGHTCLICKMENU:
      return fixedText("", r);
    case EK_OBJCREATE:
    case EK_OBJDESTROY:
    case EK_EVENTPARAMETER:
    case EK_OBJGETEVENT:
      return setNull(r);
    case 174:
      return;
    default:
      // Negation, and every unary kind this build has no operation for
      // (5504 from the value service).
      return VALNegate(kind, r, &a);
  }
}

// BETWEEN: '>=' the low bound, then '<=' the high one.
void between(const ValueDescriptor &a, TreePoolHandle node, ValueDescriptor *r) {
  Temp low;
  EVEvalNode(word(node, TernaryNode::kB), &low.v);
  VALCompare(VAL_OP_GREATER_EQUAL, r, &a, &low.v);
  r->type = VAL_INT;
  r->length = 2;
  // The low comparison's result stands as the answer when it is not true. 1 BETWEEN 3 AND 8 stops
  // here without evaluating 8; 5 BETWEEN 3 AND 8 goes on to the second comparison, which
  // overwrites r.
  if (!EVTruth(r)) return;
  TreePoolHandle highNode = word(node, TernaryNode::kC);
  if (highNode == TR_NULL_HANDLE) return truth(r, 0);
  Temp high;
  EVEvalNode(highNode, &high.v);
  VALCompare(VAL_OP_LESS_EQUAL, r, &a, &high.v);
  r->type = VAL_INT;
  r->length = 2;
}

// $currentmember and $lastmember of the named set their operand names.
void memberPosition(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  Temp a;
  EVEvalNode(word(node, BinaryNode::kLeft), &a.v);
  int16_t n = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t scratch[24];
  // Stays 0 when the operand is null or has no text, so the result is a long integer 0 and not
  // null.
  int32_t value = 0;
  if (a.v.state == VAL_STATE_VALUE) {
    EVTextOf(&a.v, &n, &text, scratch);
    if (text) value = XSMemberPosition(reinterpret_cast<const char *>(text), n, kind == EK_CURRENTMEMBER ? XS_CURRENT_MEMBER : XS_LAST_MEMBER);
  }
  r->type = VAL_LONGINT;
  r->length = 4;
  r->scale = 0;
  r->state = VAL_STATE_VALUE;
  BYTPut32LE(r->data, uint32_t(value));
}

}  // namespace

// The order of the tests matters: kinds that work on the node itself come first, before the shared
// step that evaluates the left operand. After that step the kind's numeric range selects binary,
// unary or three-operand handling.
void EVEvalOperator(int16_t kind, TreePoolHandle node, ValueDescriptor *r) {
  if (kind == EV_KIND_SET_NULL) return EVSetNullTarget(node, r);
  if (kind == EK_TARGET_VALUE) return EVInputNode(node, r);
  if (kind == EK_CURRENTMEMBER || kind == EK_LASTMEMBER) return memberPosition(kind, node, r);
  if (kind >= EK_FIRST_AGGREGATE && kind <= EK_LAST_AGGREGATE) return EVAggregate(kind, node, r);
  if (kind == EK_DISTINCT) return EVDistinctValue(node, r);
  if (EVEvalBuiltin(kind, node, r)) return;
  if (kind == EK_ASSIGN) return EVAssign(node, r);
  // Built-in functions of two operands other than these and the form field
  // attribute come with their own parts of the system.
  bool handled = kind < EK_POSITION || kind == EK_TOCHARACTER || kind == EK_TOALPHA || kind == EK_WHERE_VALUE ||
                 kind == EK_VALUE || kind == 88 || kind == EK_GETPROPERTY;
  if (kind == EK_TEXT_ITEM) return formFieldAttribute(node, r);
  if (kind < EK_FIRST_AGGREGATE && !handled) return unsupported(kind, r);
  if (kind == EK_GETPROPERTY) return setNull(r);
  Temp a;
  EVEvalNode(word(node, BinaryNode::kLeft), &a.v);
  // Preset because some kinds return without touching r; those that can yield null overwrite it.
  r->state = VAL_STATE_VALUE;
  if (kind < EK_FIRST_AGGREGATE) return binary(kind, a.v, node, r);
  if (kind < EK_FIRST_TERNARY) return unary(kind, a.v, r);
  if (kind == EK_RANGE) return between(a.v, node, r);
  if (kind == EK_SETPROPERTY) return setNull(r);
  if (kind == 213 || kind == EK_EXIST || kind == 217 || (kind >= 219 && kind <= 237)) return;
  unsupported(kind, r);
}

void EVEvalDecodedOperator(const DecodedNode &d, ValueDescriptor *r) {
  // The converted number is used only while the node is still a constant with the same bytes as
  // when it was decoded. If either differs, the general path below evaluates both sides afresh.
  if (d.form == EvForm::CompareNumber && BYTGet16LE(d.numberNode) == EK_CONST &&
      std::memcmp(d.numberData, d.numberBytes, sizeof d.numberBytes) == 0) {
    // The constant's value was converted when the node was decoded; the
    // other operand is evaluated as always.
    Temp a;
    EVEvalNode(d.numberLeft ? d.right : d.left, &a.v);
    r->state = VAL_STATE_VALUE;
    // A false return means the number form could not decide the comparison. The constant is then
    // evaluated too, while the other operand's value in a is reused, not evaluated twice.
    if (VALCompareWithNumber(d.kind, r, &a.v, d.number, d.numberLeft)) {
      r->type = VAL_INT;
      r->length = 2;
      return;
    }
    Temp b;
    EVEvalNode(d.numberLeft ? d.left : d.right, &b.v);
    // Puts the operands back in their written order. For 5 < x, numberLeft is set, a holds x and b
    // holds 5, so b is passed first.
    VALCompare(d.kind, r, d.numberLeft ? &b.v : &a.v, d.numberLeft ? &a.v : &b.v);
    r->type = VAL_INT;
    r->length = 2;
    return;
  }
  Temp a;
  EVEvalNode(d.left, &a.v);
  r->state = VAL_STATE_VALUE;
  switch (d.form) {
    case EvForm::Not:
      return truth(r, !EVTruth(&a.v));
    case EvForm::And:
    case EvForm::Or:
      // One test serves both kinds: a false left equals "not Or" and ends AND with 0, a true left
      // equals "is Or" and ends OR with 1. Otherwise the right side decides.
      if (EVTruth(&a.v) == (d.form == EvForm::Or)) return truth(r, d.form == EvForm::Or);
      EVEvalNode(d.right, r);
      return truth(r, EVTruth(r));
    default:
      break;
  }
  Temp b;
  EVEvalNode(d.right, &b.v);
  VALCompare(d.kind, r, &a.v, &b.v);
  r->type = VAL_INT;
  r->length = 2;
}

void EVEvalNary(TreePoolHandle node, ValueDescriptor *r) {
  const uint8_t *p = NDPeek(node, NaryNode::kSize);
  int16_t kind = p ? BYTGet16LE(p) : 0;
  int count = p ? BYTGet16LE(p + NaryNode::kCount) : 0;
  if (!p || count < 0 || !NDPeek(node, NaryNode::kSize + 2 * count)) {
    NDReportBad(node);
    return setNull(r);
  }
  if (EVEvalBuiltinNary(kind, node, r)) return;
  auto arg = [&](int i) { return TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)); };
  // Evaluating an argument may point r->data elsewhere, so the caller's buffer is kept and
  // restored before each one.
  uint8_t *scratch = r->data;
  switch (kind) {
    // Arguments after the first non-null one are not evaluated; an empty or all-null list gives
    // null.
    case EK_FIRST_VALUE:
      for (int i = 0; i < count; ++i) {
        r->data = scratch;
        EVEvalNode(arg(i), r);
        if (r->state == VAL_STATE_VALUE) return;
      }
      return setNull(r);
    // All arguments are evaluated in order and r keeps the last one's result; an empty list leaves
    // r as it came.
    case EK_BLOCK_LIST:
      for (int i = 0; i < count; ++i) {
        r->data = scratch;
        EVEvalNode(arg(i), r);
      }
      return;
    // Reached when a list is evaluated by itself, where its first element stands for it; the IN
    // operator walks the elements in inList instead.
    case EK_IN_LIST:
      if (count > 0) return EVEvalNode(arg(0), r);
      return setNull(r);
    case EK_USERFUNCTION:
    case EK_PAINTFUNCTION:
    case EK_DDEFUNCTION:
      return EVCallExternal(node, r);
    case EK_SERVERFUNCTION:
      r->type = VAL_CHAR;
      r->length = 0;
      r->scale = 0;
      return;
    case EK_MESSAGEBOX: case EK_BROWSEFILE: case EK_FILEPRINT: case EK_OBJGETPROPERTY: case EK_OLEINSERTDIALOG:
    case EK_OLEOBJECTATTRS: case EK_OBJRUNMETHOD: case EK_OBJSETPROPERTY: case EK_OBJSUBROUTINE:
      return setNull(r);
    case EK_ARG_LIST: case EK_EXISTS: case 250: case EK_USRFN1: case EK_USRFN2: case EK_USRFN3:
    case EK_SENDTOSERVER:
      return;
    default:
      return unsupported(kind, r);
  }
}
