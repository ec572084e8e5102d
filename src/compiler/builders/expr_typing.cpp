// Static typing of expression trees (see expr_typing.h).
#include "compiler/builders/expr_typing.h"

#include <cmath>
#include <cstring>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/start/options.h"

namespace {

// Works out the type and length an expression will yield by walking its tree and filling one
// ValueDescriptor. typeOf picks a handler by the node's layout class; the handlers type their
// operands through typeOf again and derive the result from them, while leaves are read straight
// from the node. CMPTypeOfList does the same for argument lists. A handler that knows no type
// returns without touching the descriptor, so what the caller put there stands. Text lengths are
// estimates from the operands' display lengths, in several places cut to CMP_TEXT_MAX.
constexpr int kMaxDepth = 200;  // a deeper tree is typed no further

// Peeks offset + 2 bytes so that the whole word is covered. A failed peek gives the null handle,
// which ends the walk when the word is used as a child.
int16_t word(TreePoolHandle h, int offset) {
  const uint8_t *p = NDPeek(h, offset + 2);
  return p ? int16_t(BYTGet16LE(p + offset)) : int16_t(TR_NULL_HANDLE);
}

int16_t kindOf(TreePoolHandle h) { return h == TR_NULL_HANDLE ? -1 : word(h, 0); }

bool isText(uint8_t type) {
  return type == VAL_CHAR || type == VAL_ALPHA || type == VAL_VARCHAR || type == VAL_VARALPHA;
}

// Takes 32 bits so that sums can be formed before narrowing: 40000 becomes 32763 and -5 becomes 0.
int16_t cap(int32_t n) { return int16_t(n > CMP_TEXT_MAX ? CMP_TEXT_MAX : (n < 0 ? 0 : n)); }

int16_t defaultLength() { return int16_t(CNFNumber(OPT_PARAMETER_SIZE)); }

// Writes type and length only; scale, state and data keep what the caller had. A length above the
// int16_t range must be cut before the call.
void set(ValueDescriptor *out, uint8_t type, int32_t length) {
  out->type = type;
  out->length = int16_t(length);
}

void typeOf(TreePoolHandle h, ValueDescriptor *out, int depth);

// A fresh work descriptor typed from the node.
ValueDescriptor typed(TreePoolHandle h, int depth) {
  // Starts zeroed, so an operand without a static type shows as type 0 and length 0.
  ValueDescriptor d{};
  typeOf(h, &d, depth);
  return d;
}

// The number a constant, or a negated constant, holds; false for any other node.
bool constantNumber(TreePoolHandle h, double *x) {
  // Looks through one negation only: 5 under EK_NEGATE gives -5, but a doubly negated constant is
  // still EK_NEGATE at the kind test and yields false.
  int16_t kind = kindOf(h);
  double sign = 1;
  if (kind == EK_NEGATE) {
    h = word(h, UnaryNode::kOperand);
    kind = kindOf(h);
    sign = -1;
  }
  if (kind != EK_CONST) return false;
  ConstNode c;
  const uint8_t *p = NDPeek(h, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(h), c)) return false;
  const uint8_t *data = NDConstData(c);
  if (!data) return false;
  ValueDescriptor source{c.type, VAL_STATE_VALUE, c.decimals, c.length, const_cast<uint8_t *>(data)};
  uint8_t room[8] = {};
  ValueDescriptor target{VAL_DOUBLE, VAL_STATE_VALUE, -1, 8, room};
  // The status is cleared first so that VALLastError speaks of this conversion alone, and cleared
  // again afterwards so that a failed attempt leaves no error behind. Strict mode is switched off
  // meanwhile and then restored.
  VALClearStatus();
  int strict = VALStrictConversion();
  VALSetStrictConversion(0);
  VALConvert(&source, &target);
  VALSetStrictConversion(strict);
  bool ok = VALLastError() == 0;
  VALClearStatus();
  if (!ok) return false;
  *x = sign * BYTGetDoubleLE(room);
  return true;
}

void operand(TreePoolHandle h, int16_t kind, ValueDescriptor *out) {
  if (kind == EK_INDIRECT || kind == EK_INDIRECT_ALT) return;  // handled by the caller
  const uint8_t *p = NDPeek(h, 8);
  if (!p) return;
  out->type = p[2];
  out->length = int16_t(BYTGet16LE(p + 4));
  out->scale = int16_t(BYTGet16LE(p + 6));
  out->state = VAL_STATE_VALUE;
  // The type and length stored in a parameter or result variable node are overridden: both count
  // as text of the configured default length.
  if (kind == EK_PARAMETER || kind == EK_RESULT_VAR) {
    out->type = VAL_CHAR;
    out->length = defaultLength();
    out->scale = 0;
    return;
  }
  // A constant with no data handle and a scale below the input base stands for a host variable.
  // The scale encodes direction and number: one below ND_HOSTVAR_INPUT_BASE is direction 1, number
  // 1, and one below ND_HOSTVAR_OUTPUT_BASE is direction 2, number 1. If the lookup fails, the
  // words read from the node remain.
  if (kind == EK_CONST && out->scale < ND_HOSTVAR_INPUT_BASE && p && BYTGet16LE(p + 8) == TR_NULL_HANDLE) {
    int marker = out->scale;
    int direction = marker < ND_HOSTVAR_OUTPUT_BASE ? 2 : 1;
    int n = direction == 2 ? ND_HOSTVAR_OUTPUT_BASE - marker : ND_HOSTVAR_INPUT_BASE - marker;
    ValueDescriptor host{};
    if (CMPHostVariable(direction, n, &host)) {
      out->type = host.type;
      out->length = host.length;
      out->scale = host.scale;
    }
  }
}

void binary(TreePoolHandle h, int16_t kind, ValueDescriptor *out, int depth) {
  TreePoolHandle left = word(h, BinaryNode::kLeft), right = word(h, BinaryNode::kRight);
  ValueDescriptor a = typed(left, depth), b = typed(right, depth);
  if (kind <= EK_POWER) {
    // Exactly one date operand makes a sum or difference a date; two dates, as in date minus date,
    // give VAL_DOUBLE. A server function on either side rules out the date result.
    bool oneDate = (a.type == VAL_DATE) != (b.type == VAL_DATE);
    bool server = kindOf(left) == EK_SERVERFUNCTION || kindOf(right) == EK_SERVERFUNCTION;
    if ((kind == EK_PLUS || kind == EK_MINUS) && oneDate && !server) return set(out, VAL_DATE, 8);
    return set(out, VAL_DOUBLE, 8);
  }
  if (kind < EK_POSITION) return;  // comparisons and logic
  switch (kind) {
    case EK_TOCHARACTER:
    case EK_TOALPHA: {
      uint8_t type = kind == EK_TOALPHA ? VAL_ALPHA : VAL_CHAR;
      double x = 0;
      // The right operand is the wanted length. If it is no readable constant the default length
      // applies; a negative one means the display length of the left operand, so -1 over a VAL_INT
      // gives 8; 20 gives 20 and 40000 gives 32763. Comparing as double before the cast keeps the
      // value in int32_t range.
      if (!constantNumber(right, &x)) return set(out, type, defaultLength());
      if (x < 0) return set(out, type, CMPDisplayLength(a));
      return set(out, type, x >= CMP_TEXT_MAX ? CMP_TEXT_MAX : int32_t(x));
    }
    case EK_WHERE_VALUE:
      return set(out, b.type, b.length);
    case EK_ASSIGN:
      return set(out, a.type, a.length);
    case EK_VALUE:
    case 88:
      return;
    case EK_MASK:
      return set(out, VAL_CHAR, CMPDisplayLength(b));
    case EK_CURRENTMEMBER:
    case EK_LASTMEMBER:
      return set(out, VAL_LONGINT, 4);
    case EK_BIT_AND:
    case EK_BIT_OR:
      return set(out, VAL_CHAR, 1);
    // The count is not read, so the length is the upper bound: all of the left operand.
    case EK_LEFT:
    case EK_RIGHT:
      return set(out, (a.type & VAL_NOCASE_BIT) ? VAL_ALPHA : VAL_CHAR, CMPDisplayLength(a));
    case EK_ADDYEARS:
    case EK_ADDMONTHS:
    case EK_ADDDAYS:
    case EK_ADDWEEKS:
      return set(out, VAL_DATE, 8);
    case EK_ADDHOURS:
    case EK_ADDMINUTES:
    case EK_ADDSECONDS:
    case EK_ADDTICKS:
      return set(out, VAL_LONGINT, 8);
    case EK_GETPROPERTY:
      return set(out, VAL_ALPHA, 32760);
    default:
      return set(out, VAL_DOUBLE, 8);
  }
}

void aggregate(TreePoolHandle h, int16_t kind, ValueDescriptor *out, int depth) {
  ValueDescriptor a = typed(word(h, AggregateNode::kOperand), depth);
  // Text keeps its length but loses the counted bit; other operands and other aggregates yield
  // VAL_DOUBLE.
  if ((kind == EK_MAX || kind == EK_MIN) && isText(a.type))
    return set(out, uint8_t(a.type & ~VAL_COUNTED_BIT), a.length);
  set(out, VAL_DOUBLE, 8);
}

// Both ends count. The callers depend on the numeric order of the EK_ kinds, so a new kind
// numbered inside a range takes on that range's type.
bool inRange(int kind, int low, int high) { return kind >= low && kind <= high; }

// The tests run in order and the first match decides. A kind that matches none leaves *out as it
// was.
void unary(TreePoolHandle h, int16_t kind, ValueDescriptor *out, int depth) {
  ValueDescriptor a = typed(word(h, UnaryNode::kOperand), depth);
  if (kind == EK_NEGATE || kind == EK_LENGTH || inRange(kind, EK_MONEY, EK_RANDOM) || kind == EK_TOORD)
    return set(out, VAL_DOUBLE, 8);
  if (kind == EK_NOT || kind == EK_IS_NULL) return set(out, VAL_INT, 2);
  if (inRange(kind, EK_TRIM, EK_LTRIM) || kind == EK_TOUPPER || kind == EK_TOLOWER ||
      inRange(kind, EK_LEFTJUSTIFY, EK_CENTER) || kind == EK_SOUNDEX || kind == EK_ANSITODOS ||
      kind == EK_DOSTOANSI || kind == EK_OBJCREATE || kind == EK_ESCAPEXML)
    return set(out, VAL_CHAR, CMPDisplayLength(a));
  if (inRange(kind, EK_ISUPPER, EK_ISVAKNAME) || kind == EK_ISDATE || kind == EK_LOGICAL_NOT ||
      kind == EK_ISODD || kind == EK_TOCHR || kind == EK_ISWINOPEN || kind == EK_SCREENSAVE ||
      inRange(kind, EK_PRINTERSETUP, EK_SCREENPRINT) || kind == EK_PAGESETUP || kind == EK_OBJDESTROY ||
      kind == EK_ISCONNECTED || kind == EK_OBJGETEVENT)
    return set(out, VAL_CHAR, 1);
  if (kind == EK_YEAR) return set(out, VAL_NUMTEXT, 4);
  if (kind == EK_MONTH || kind == EK_DAY || inRange(kind, EK_HOURS, EK_WEEKDAY)) return set(out, VAL_NUMTEXT, 2);
  if (kind == EK_MONTHNAME || kind == EK_DAYNAME) return set(out, VAL_VARCHAR, 11);
  if (kind == EK_TARGET_VALUE || inRange(kind, EK_DISTINCT, 175)) return set(out, a.type, a.length);
  if (kind == EK_TODATE) return set(out, VAL_DATE, 8);
  if (kind == EK_EVENTPARAMETER) return set(out, VAL_ALPHA, 256);
  if (kind == EK_MD5) return set(out, VAL_CHAR, 32);
}

void ternary(TreePoolHandle h, int16_t kind, ValueDescriptor *out, int depth) {
  ValueDescriptor a = typed(word(h, TernaryNode::kA), depth);
  ValueDescriptor b = typed(word(h, TernaryNode::kB), depth);
  ValueDescriptor c{};
  // A range has its result fixed by kind, and its third operand word is not read.
  if (kind != EK_RANGE) c = typed(word(h, TernaryNode::kC), depth);
  switch (kind) {
    case EK_RANGE:
      return set(out, VAL_INT, 2);
    case EK_SUBSTRING:
    case EK_DELETE:
      return set(out, VAL_CHAR, cap(CMPDisplayLength(a)));
    case EK_TRANSLATE: {
      int32_t length = CMPDisplayLength(a);
      int32_t d = CMPDisplayLength(b), e = CMPDisplayLength(c);
      // Worst case when the replacement is longer than the sought text: with lengths 10, 2 and 3
      // the result is (10 / 2 + 1) * 3 = 18, the extra one covering a remainder. An empty sought
      // text would divide by zero, hence the test on d. A replacement that is not longer keeps the
      // source length.
      if (d != 0 && e > d) length = (length / d + 1) * e;
      return set(out, VAL_CHAR, cap(length));
    }
    case EK_INSERT:
      // Added as 32-bit values, then cut: 30000 + 5000 gives 32763.
      return set(out, VAL_CHAR, cap(int32_t(CMPDisplayLength(a)) + CMPDisplayLength(c)));
    case EK_SETPROPERTY:
      return set(out, VAL_CHAR, 1);
    default:
      return set(out, VAL_CHAR, 0);
  }
}

void typeOf(TreePoolHandle h, ValueDescriptor *out, int depth) {
  if (h == TR_NULL_HANDLE || depth > kMaxDepth) return;
  int16_t kind = kindOf(h);
  if (kind < 0) return;
  ExprLayout layout = NDExprLayout(kind);
  switch (layout.cls) {
    case ELC_INDIRECT: {
      TreePoolHandle inner = word(h, IndirectNode::kOperand);
      // Without an operand, the type expression of the indirect node supplies the type.
      if (inner == TR_NULL_HANDLE) inner = word(h, IndirectNode::kTypeExpression);
      return typeOf(inner, out, depth + 1);
    }
    case ELC_CONSTANT:
    case ELC_FIELD_REF:
    case ELC_VARIABLE:
    case ELC_VAR_BY_NODE:
      // Leaf kinds above EK_LOCAL_VAR are not read by operand and leave the descriptor unchanged.
      if (kind <= EK_LOCAL_VAR) return operand(h, kind, out);
      return;
    case ELC_BINARY:
      return binary(h, kind, out, depth + 1);
    case ELC_AGGREGATE:
      return aggregate(h, kind, out, depth + 1);
    case ELC_UNARY:
    case ELC_TARGET_VALUE:
      return unary(h, kind, out, depth + 1);
    case ELC_FUNCTION3:
    case ELC_RANGE:
      return ternary(h, kind, out, depth + 1);
    case ELC_TEXT_ITEM:
      return set(out, VAL_ALPHA, 256);
    case ELC_NARY:
      return CMPTypeOfList(h, out);
    default:
      return;  // set slots, name-tree references, subqueries and the like
  }
}

// False for the kinds whose arguments must not feed the widest length, the date flag or the text
// mark in CMPTypeOfList.
bool looksAt(int kind) { return kind != 251 && kind != 253 && kind != 255 && !(kind >= 258 && kind <= 261); }

}  // namespace

// Text takes its own length, other listed types a fixed width whatever their stored length: a
// VAL_DOUBLE counts 17, not 8. Unlisted types count 0.
int16_t CMPDisplayLength(const ValueDescriptor &d) {
  switch (d.type) {
    case VAL_CHAR:
    case VAL_ALPHA:
    case VAL_VARCHAR:
    case VAL_VARALPHA:
    case VAL_NUMTEXT:
      return d.length;
    case VAL_VASTINT:
    case VAL_DOUBLE:
      return 17;
    case VAL_INT:
    case VAL_DATE:
      return 8;
    case VAL_LONGINT:
    case VAL_OBJECT:
      return 12;
    default:
      return 0;
  }
}

void CMPTypeOfNode(TreePoolHandle node, ValueDescriptor *out) { typeOf(node, out, 0); }

void CMPTypeOfList(TreePoolHandle node, ValueDescriptor *out) {
  const uint8_t *p = NDPeek(node, NaryNode::kSize);
  if (!p) return;
  int16_t kind = int16_t(BYTGet16LE(p));
  if (kind == EK_SUBQUERY) return;  // its words are no argument list
  NaryNode n;
  if (!NaryNode::decode(p, NDRoom(node), n)) return;
  int32_t sum = 0, widest = 0;
  bool anyDate = false;
  int textMark = 0;
  uint8_t firstType = 0;
  int16_t firstLength = 0;
  bool template_ = kind == EK_USERFUNCTION || kind == EK_PAINTFUNCTION || kind == EK_DDEFUNCTION || kind == EK_JAVA;
  for (size_t i = 0; i < n.args.size(); ++i) {
    // *out itself is the scratch descriptor for each argument, which is why the default case at
    // the end can return with the last argument's type in place.
    typeOf(n.args[i], out, 1);
    int16_t shown = CMPDisplayLength(*out);
    // Arguments whose lengths add up: all of EK_CONCAT and EK_SQUEEZE, the first and fourth of
    // EK_REPLACE, the first of EK_FILL.
    bool summed = ((kind == EK_CONCAT || kind == EK_SQUEEZE) || (kind == EK_REPLACE && (i == 0 || i == 3)) ||
                   (kind == EK_FILL && i == 0));
    if (summed) sum += shown;
    if (!summed && looksAt(kind)) {
      if (shown > widest) widest = shown;
      if (out->type == VAL_DATE) anyDate = true;
      if (isText(out->type)) {
        // textMark later serves as the result's type code, so 1, alone or with VAL_NOCASE_BIT, has
        // to remain a valid text type.
        textMark |= 1;
        if (out->type & VAL_NOCASE_BIT) textMark |= VAL_NOCASE_BIT;
      }
    }
    if (summed && looksAt(kind) && isText(out->type) && (out->type & VAL_NOCASE_BIT)) textMark |= VAL_NOCASE_BIT;
    if (template_ && i == 0) {
      firstType = isText(out->type) ? uint8_t(out->type & ~VAL_COUNTED_BIT) : out->type;
      firstLength = out->length;
    }
  }
  switch (kind) {
    case EK_FIRST_VALUE:
    case EK_IN_LIST:
      // Text wins over date and date over number. The width also counts arguments that are not
      // text: a text of 5 beside a double gives text of 17.
      if (textMark) return set(out, uint8_t(textMark), widest);
      return set(out, anyDate ? VAL_DATE : VAL_DOUBLE, 8);
    case EK_USERFUNCTION:
    case EK_PAINTFUNCTION:
    case EK_DDEFUNCTION:
    case EK_JAVA:
      return set(out, firstType, firstLength);
    case EK_CONCAT:
    case EK_REPLACE:
    case EK_FILL:
      return set(out, (textMark & VAL_NOCASE_BIT) ? VAL_ALPHA : VAL_CHAR, cap(sum));
    case EK_SQUEEZE: {
      ValueDescriptor first{};
      // Typed again into its own descriptor, because *out now holds the last argument.
      if (!n.args.empty()) typeOf(n.args[0], &first, 1);
      int32_t firstShown = CMPDisplayLength(first);
      int32_t total = sum;
      // The first argument is the separator and is already in sum once. With a separator of 1 and
      // texts of 5, 6 and 7, sum is 19, two separators make 21, and taking off the first argument
      // leaves 20.
      if (n.args.size() > 2) total += firstShown * int32_t(n.args.size() - 2);
      total = cap(total) - firstShown;
      return set(out, (textMark & VAL_NOCASE_BIT) ? VAL_ALPHA : VAL_CHAR, total < 0 ? 0 : total);
    }
    case EK_MESSAGEBOX:
      return set(out, VAL_ALPHA, 10);
    case EK_BROWSEFILE:
    case EK_OBJGETPROPERTY:
    case EK_OLEINSERTDIALOG:
    case EK_OLEOBJECTATTRS:
    case EK_OBJRUNMETHOD:
      return set(out, VAL_VARALPHA, 1000);
    case EK_FILEPRINT:
    case EK_SERVERFUNCTION:
    case EK_OBJSETPROPERTY:
      return set(out, VAL_CHAR, 1);
    default:
      return;  // what the last argument left
  }
}
