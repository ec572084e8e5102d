// The oracle conversion marks: before a comparison is written for an
// oracle server, the parameters compared with a text field get conversion
// codes (sql_expr.h) so that the server compares texts of the field's width:
//   parameter whose target (replaced expression, else type expression) is
//   an operand node: varying text  form 3 on the right of LIKE, else 1 with
//                                  the field's width
//                    fixed text    form 3 on the right of LIKE, else 1 with
//                                  the smaller of its length and the width
//                    other types   form 4 with the field's width
//   parameter for an expression:   form 3 on the right of LIKE, else 1 with
//                                  the width, or with the constant second
//                                  operand of $tocharacter, $left, $right
// A varying text field instead gives every parameter form 3 and every
// constant the trim mark. A comparison of a char constant with a two-operand
// first-non-null list over a guarded char field has the constant and the
// list's second operand replaced by parameters of form 5 (the constant cast
// to the field's width).
#include <algorithm>
#include <cmath>

#include "compiler/builders/expr_typing.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/values.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_expr_internal.h"

using namespace sqlexpr;

namespace {

constexpr int kOperandKinds = 15;       // kinds below this are operand nodes
constexpr uint8_t kFixedTextMask = 0x2f;  // type & mask == 1: a fixed-length text
constexpr int kGuardDepth = 3;          // first-operand links of the null guard

ValueDescriptor typeOf(TreePoolHandle node) {
  ValueDescriptor d{};
  d.type = 255;
  CMPTypeOfNode(node, &d);
  return d;
}

bool fixedText(uint8_t type) { return type != 255 && (type & kFixedTextMask) == VAL_CHAR; }
bool varyingText(uint8_t type) { return type != 255 && (type & VAL_COUNTED_BIT) != 0; }
bool textType(uint8_t type) { return type != 255 && (type & 0x0f) == VAL_CHAR; }

// Stores a conversion code into the parameter (a new int32 in the
// persistent region unless it has one).
int16_t setConversion(TreePoolHandle parameter, int32_t code) {
  IndirectNode n;
  int16_t rc = NDLoad(parameter, n);
  if (rc) return rc;
  if (n.conversion == TR_NULL_HANDLE || !NDPeek(n.conversion, 4)) {
    n.conversion = TRAlloc(2, 4, &TRCurrentPool()->front2);
    if (n.conversion == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
    rc = NDStore(parameter, n);
    if (rc) return rc;
  }
  BYTPut32LE(NDPeek(n.conversion, 4), uint32_t(code));
  return 0;
}

int32_t code(int width, int form) { return int32_t(std::max(width, 0)) * SQL_CONV_WIDTH_UNIT + form; }

// The width a text function's constant second operand gives, or -1.
int functionWidth(TreePoolHandle target) {
  int kind = kindOf(target);
  if (kind != EK_TOCHARACTER && kind != EK_LEFT && kind != EK_RIGHT) return -1;
  TreePoolHandle second = operandOf(target, 2);
  ConstNode c;
  const uint8_t *p = second == TR_NULL_HANDLE ? nullptr : NDPeek(second, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(second), c) || c.kind != EK_CONST) return -1;
  const uint8_t *data = NDConstData(c);
  if (!data || c.length < VALFixedNumberBytes(c.type) || VALFixedNumberBytes(c.type) == 0) return -1;
  double value = 0;
  ValueDescriptor source{c.type, VAL_STATE_VALUE, c.decimals, c.length, const_cast<uint8_t *>(data)};
  uint8_t bytes[8];
  ValueDescriptor asDouble{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, bytes};
  VALClearStatus();
  VALConvert(&source, &asDouble);
  VALClearStatus();
  value = BYTGetDoubleLE(bytes);
  return std::isfinite(value) && value >= 0 && value < 32768 ? int(value) : -1;
}

int16_t markParameter(TreePoolHandle parameter, int width, bool likeRight) {
  IndirectNode n;
  int16_t rc = NDLoad(parameter, n);
  if (rc) return rc;
  // A constant cast to the field's width keeps its form.
  const uint8_t *old = n.conversion == TR_NULL_HANDLE ? nullptr : NDPeek(n.conversion, 4);
  if (old && int32_t(BYTGet32LE(old)) % SQL_CONV_WIDTH_UNIT == SQL_CONV_CONSTANT) return 0;
  TreePoolHandle target = n.operand != TR_NULL_HANDLE ? n.operand : n.typeExpression;
  int kind = kindOf(target);
  if (kind >= 0 && kind < kOperandKinds) {
    ValueDescriptor d = typeOf(target);
    if (varyingText(d.type)) return setConversion(parameter, likeRight ? SQL_CONV_RTRIM : code(width, SQL_CONV_CAST_CHAR));
    if (!textType(d.type)) return setConversion(parameter, code(width, SQL_CONV_PAD));
    return setConversion(parameter,
                         likeRight ? SQL_CONV_RTRIM : code(std::min<int>(d.length, width), SQL_CONV_CAST_CHAR));
  }
  if (likeRight) return setConversion(parameter, SQL_CONV_RTRIM);
  int own = functionWidth(target);
  return setConversion(parameter, code(own >= 0 ? own : width, SQL_CONV_CAST_CHAR));
}

// The children that are operands of the node (none for operand nodes).
int operandsOf(TreePoolHandle node, TreePoolHandle *out, int max) {
  int kind = kindOf(node);
  if (kind < kOperandKinds) return 0;
  const uint8_t *p = NDPeek(node, 2);
  return p ? std::max(NDExprChildren(p, NDRoom(node), out, max), 0) : 0;
}

constexpr int kMaxOperands = 64;

// The field at the end of the null guard of a first-non-null list's first
// operand (three first-operand links), or 511.
TreePoolHandle guardedField(TreePoolHandle list) {
  TreePoolHandle h = operandOf(list, 1);
  for (int i = 0; i < kGuardDepth && h != TR_NULL_HANDLE; ++i) h = operandOf(h, 1);
  return kindOf(h) == EK_FIELD ? h : TR_NULL_HANDLE;
}

// A parameter (kind 12) over the node, standing in the container, with a
// form-5 conversion for the width; 511 when the pool is full.
TreePoolHandle constantParameter(TreePoolHandle constant, TreePoolHandle container, int width) {
  IndirectNode n;
  n.operand = constant;
  n.container = container;
  TreePoolHandle h = NDNew(n, 2);
  if (h != TR_NULL_HANDLE && setConversion(h, code(width, SQL_CONV_CONSTANT))) return TR_NULL_HANDLE;
  return h;
}

bool charConstant(TreePoolHandle node) {
  std::string ignored;
  return kindOf(node) == EK_CONST && fixedText(typeOf(node).type) && constantText(node, &ignored);
}

// The rewrite of "list = constant" (either side); true when it applied.
bool rewriteGuardedList(TreePoolHandle node, int16_t *rc) {
  for (int side = 1; side <= 2; ++side) {
    TreePoolHandle list = operandOf(node, side), other = operandOf(node, 3 - side);
    if (kindOf(list) != EK_FIRST_VALUE || argumentCount(list) != 2 || !charConstant(other)) continue;
    TreePoolHandle field = guardedField(list), second = operandOf(list, 2);
    if (field == TR_NULL_HANDLE || typeOf(field).type != VAL_CHAR || !charConstant(second)) continue;
    int width = typeOf(field).length;
    TreePoolHandle a = constantParameter(second, list, width), b = constantParameter(other, node, width);
    if (a == TR_NULL_HANDLE || b == TR_NULL_HANDLE) {
      *rc = EC_NO_POOL_MEMORY;
      return true;
    }
    setOperand(list, 2, a);
    setOperand(node, 3 - side, b);
    return true;
  }
  return false;
}

}  // namespace

int16_t SQLMarkCharParams(TreePoolHandle node, int width, bool likeRight) {
  int kind = kindOf(node);
  if (kind == EK_INDIRECT) return markParameter(node, width, likeRight);
  TreePoolHandle operands[kMaxOperands];
  int n = operandsOf(node, operands, kMaxOperands);
  for (int i = 0; i < n; ++i) {
    int16_t rc = SQLMarkCharParams(operands[i], width, likeRight || (kind == EK_LIKE && i == 1));
    if (rc) return rc;
  }
  return 0;
}

int16_t SQLSetParamConversion(TreePoolHandle parameter, int form) {
  return kindOf(parameter) == EK_INDIRECT ? setConversion(parameter, code(0, form)) : 0;
}

int16_t SQLMarkTrimParams(TreePoolHandle node) {
  int kind = kindOf(node);
  if (kind == EK_INDIRECT) return setConversion(node, SQL_CONV_RTRIM);
  if (kind == EK_CONST) {
    uint8_t *p = NDPeek(node, ConstNode::kSize);
    if (p) p[ConstNode::kTrim] = 1;
    return 0;
  }
  TreePoolHandle operands[kMaxOperands];
  int n = operandsOf(node, operands, kMaxOperands);
  for (int i = 0; i < n; ++i) {
    int16_t rc = SQLMarkTrimParams(operands[i]);
    if (rc) return rc;
  }
  return 0;
}

int16_t sqlexpr::markOracleComparison(TreePoolHandle node) {
  int kind = kindOf(node);
  bool compared = kind >= EK_LESS && kind <= EK_IN;
  if (!compared && kind != EK_RANGE) return 0;
  int16_t rc = 0;
  if (kind >= EK_GREATER && kind <= EK_NOT_EQUAL && rewriteGuardedList(node, &rc)) return rc;
  TreePoolHandle side = operandOf(node, 1);
  if (kindOf(side) != EK_FIELD && kind != EK_RANGE) side = operandOf(node, 2);
  if (kindOf(side) != EK_FIELD) return 0;
  ValueDescriptor d = typeOf(side);
  if (fixedText(d.type)) return SQLMarkCharParams(node, d.length, false);
  if (varyingText(d.type)) return SQLMarkTrimParams(node);
  return 0;
}
