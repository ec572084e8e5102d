// Builders of expression nodes, chains and LET target lists (see
// expr_builders.h); the compile-time object functions are in
// object_functions.cpp.
#include "compiler/builders/expr_builders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/builders/expr_typing.h"
#include "compiler/names/local_names.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/values.h"

namespace {

constexpr int kArgText = 2;

// A null or unreadable handle gives -1, so callers can compare the result with the kinds they
// accept without a check of their own.
int16_t kindOf(TreePoolHandle h) {
  const uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, 2);
  return p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
}

// Returns the null handle so that a builder can raise and leave in one statement.
TreePoolHandle raise(int16_t code) {
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

TreePoolHandle raiseText(int16_t code, const std::string &text) {
  ERRPushText(kArgText, text.c_str());
  return raise(code);
}

bool isTextType(uint8_t type) {
  return type == VAL_CHAR || type == VAL_ALPHA || type == VAL_VARCHAR || type == VAL_VARALPHA;
}

// The elements of a chain in the order written (the chain lists them newest first).
bool chainElements(TreePoolHandle chain, std::vector<TreePoolHandle> &out) {
  // The limit below ends the walk on a chain that loops back on itself and keeps the count within
  // an int16_t.
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    ChainPair pair;
    if (NDLoad(h, pair) != 0) return false;
    out.push_back(pair.element);
    if (out.size() > 32767) return false;
    h = pair.next;
  }
  // Swaps from both ends towards the middle: C, B, A becomes A, B, C.
  for (size_t i = 0, j = out.size(); i + 1 < j; ++i, --j) std::swap(out[i], out[j - 1]);
  return true;
}

}  // namespace

ExprBuildState &CMPExprState() {
  static ExprBuildState state;
  return state;
}

void CMPResetExprState() {
  ExprBuildState &s = CMPExprState();
  // Only the pointer is carried across the reset, so the characters it points to must stay alive
  // between statements.
  const char *current = s.currentSetName;
  s = ExprBuildState();
  s.currentSetName = current;  // the current set outlives the statement
}

// For "12.50" the point is at index 2, which gives 5 - 2 - 1 = 2 decimals and 4 digits; the
// constant holds 12.5 with 2 decimals. A negative length counts as 0, and empty text becomes the
// number 0.
TreePoolHandle CMPNumberNode(const char *text, int length) {
  std::string t(text ? text : "", size_t(length < 0 ? 0 : length));
  size_t point = t.find('.');
  int decimals = point == std::string::npos ? 0 : int(t.size() - point - 1);
  // Leading zeros count as digits, so "007" has three.
  int digits = int(t.size()) - (point == std::string::npos ? 0 : 1);
  // The decimals are tested first: "0.123456789012345" breaks both limits with 15 decimals and 16
  // digits, and gets the decimals error.
  if (decimals > CMP_LITERAL_DECIMALS_MAX) return raiseText(CMP_ERR_DECIMALS, t);
  if (digits > CMP_LITERAL_DIGITS_MAX) return raiseText(CMP_ERR_DIGITS, t);
  // Only the first point is exempt, so a second point, a sign or an exponent is refused. The test
  // comes before strtod, which would accept forms such as "1e5".
  for (size_t i = 0; i < t.size(); ++i)
    if (i != point && (t[i] < '0' || t[i] > '9')) return raiseText(CMP_ERR_OBJECT_FUNCTION, t);
  return CMPDoubleConstant(std::strtod(t.c_str(), nullptr), decimals);
}

// The decimals travel beside the value because the double can't tell 12.5 from 12.50;
// CMPPrefixNode needs them to restore the text.
TreePoolHandle CMPDoubleConstant(double value, int decimals) {
  uint8_t bytes[8];
  BYTPutDoubleLE(bytes, value);
  return NDNewConstant(EK_CONST, VAL_DOUBLE, bytes, 8, int16_t(decimals));
}

TreePoolHandle CMPTextNode(const char *text, int length) {
  return NDNewConstant(EK_CONST, VAL_CHAR, text ? text : "", int16_t(length), 0);
}

TreePoolHandle CMPNullNode() { return NDNewConstant(EK_NULL, VAL_CHAR, "", 0, 0); }

TreePoolHandle CMPTypedNullNode(uint8_t type, int16_t length) {
  // A length of 0 or less gives a null without data bytes.
  std::vector<uint8_t> zeros(size_t(length > 0 ? length : 0), 0);
  return NDNewConstant(EK_NULL, type, zeros.data(), length > 0 ? length : 0, 0);
}

TreePoolHandle CMPHostVarNode(int n, int direction) {
  ValueDescriptor d{};
  if (!CMPHostVariable(direction, n, &d)) return CMPNullNode();
  ConstNode c;
  c.kind = EK_CONST;
  c.type = d.type;
  c.length = d.length;
  // The decimals field carries the marker instead of a scale. With bases of -100 and -300,
  // variable 3 gives -103 as input and -303 as output, and any direction other than 2 counts as
  // input.
  c.decimals = int16_t((direction == 2 ? ND_HOSTVAR_OUTPUT_BASE : ND_HOSTVAR_INPUT_BASE) - n);
  c.data = TR_NULL_HANDLE;
  return NDNew(c);
}

// A null operand is passed on without a new error, since the builder that returned it has raised
// its own. The kind then decides between an aggregate node and a plain unary one.
TreePoolHandle CMPUnaryNode(int kind, TreePoolHandle operand) {
  if (operand == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (kind == EK_OBJDESTROY && CMPCheckObjectVariable(operand) != 0) return TR_NULL_HANDLE;
  ExprLayout layout = NDExprLayout(kind);
  if (layout.cls == ELC_AGGREGATE) {
    AggregateNode a;
    a.kind = int16_t(kind);
    a.operand = operand;
    return NDNew(a);
  }
  // A field reference that carries an expression can't be assigned to, so it is refused before the
  // node enters a target list. Operands of other kinds aren't checked here.
  if (kind == EK_TARGET_VALUE) {
    int16_t k = kindOf(operand);
    if (k == EK_FIELD || k == EK_DOC_FIELD) {
      FieldRefNode f;
      if (NDLoad(operand, f) != 0) return TR_NULL_HANDLE;
      if (f.expression != TR_NULL_HANDLE) return raise(CMP_ERR_TARGET_DERIVED);
    }
  }
  UnaryNode u;
  u.kind = int16_t(kind);
  u.operand = operand;
  return NDNew(u);
}

TreePoolHandle CMPBinaryNode(int kind, TreePoolHandle left, TreePoolHandle right) {
  // This kind is computed at compile time, and both operands are ignored.
  if (kind == EK_DIRPATH) return CMPObjectFunction(kind, nullptr);
  BinaryNode b;
  b.kind = int16_t(kind);
  // Null operands are stored as they are, unlike in CMPUnaryNode.
  b.left = left;
  b.right = right;
  return NDNew(b);
}

TreePoolHandle CMPTernaryNode(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c) {
  ExprLayout layout = NDExprLayout(kind);
  // Some kinds arrive with three operands but have the two-operand layout; for them c is dropped.
  if (layout.cls == ELC_BINARY) return CMPBinaryNode(kind, a, b);
  TernaryNode t;
  t.kind = int16_t(kind);
  t.a = a;
  t.b = b;
  t.c = c;
  return NDNew(t);
}

TreePoolHandle CMPFirstValueNode(TreePoolHandle a, TreePoolHandle b) {
  NaryNode n;
  n.kind = EK_FIRST_VALUE;
  n.args = {a, b};
  return NDNew(n);
}

// Turns a chain into a node with its arguments in written order. The steps depend on their order:
// the null is appended before the arguments are counted, and a lone element is returned before the
// kind is changed.
TreePoolHandle CMPNaryNode(int kind, TreePoolHandle chain) {
  std::vector<TreePoolHandle> args;
  if (!chainElements(chain, args)) return TR_NULL_HANDLE;
  // A value list that ends in a WHERE value gets a null of that value's type as its last entry, so
  // [w] becomes [w, null]. If no type was found, the null is of type char.
  if (kind == EK_FIRST_VALUE && !args.empty() && kindOf(args.back()) == EK_WHERE_VALUE) {
    ValueDescriptor d{};
    BinaryNode where;
    if (NDLoad(args.back(), where) != 0) return TR_NULL_HANDLE;
    CMPTypeOfNode(where.right, &d);
    TreePoolHandle null = CMPTypedNullNode(d.type ? d.type : uint8_t(VAL_CHAR), d.length);
    if (null == TR_NULL_HANDLE) return TR_NULL_HANDLE;
    args.push_back(null);
  }
  size_t count = args.size();
  // Replace and fill take exactly four arguments; the message box needs at least four and the file
  // browser at least three.
  bool badCount = ((kind == EK_REPLACE || kind == EK_FILL) && count != 4) ||
                  (kind == EK_MESSAGEBOX && count < 4) || (kind == EK_BROWSEFILE && count < 3);
  if (badCount) {
    ERRPushInt16(kArgText, int16_t(count));
    return raise(CMP_ERR_ARGUMENT_COUNT);
  }
  // A list of one needs no wrapper, so the element itself is the result.
  if (count == 1 && (kind == EK_BLOCK_LIST || kind == EK_CONCAT || kind == EK_SQUEEZE)) return args[0];
  // The change comes after the test above on purpose: an argument list of one element keeps its
  // list node, while a block list of one doesn't.
  if (kind == EK_ARG_LIST) kind = EK_BLOCK_LIST;
  // The zero count is tested first because args[0] doesn't exist then. CMPCheckObjectVariable
  // raises its own error, so only the empty list has to raise here.
  if ((kind == EK_OBJGETPROPERTY || kind == EK_OBJRUNMETHOD || kind == EK_OBJSETPROPERTY) &&
      (count == 0 || CMPCheckObjectVariable(args[0]) != 0)) {
    if (count == 0) ERRRaise(CMP_ERR_OBJECT_VARIABLE);
    return TR_NULL_HANDLE;
  }
  NaryNode n;
  n.kind = int16_t(kind);
  n.args = std::move(args);
  return NDNew(n);
}

// Constant patterns are turned into text in place, which changes the caller's node. Other patterns
// must already have a text type, as their value isn't known yet.
TreePoolHandle CMPPrefixNode(TreePoolHandle expression, TreePoolHandle pattern) {
  if (expression == TR_NULL_HANDLE || pattern == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  int16_t kind = kindOf(pattern);
  if (kind == EK_CONST || kind == EK_NULL) {
    ConstNode c;
    if (NDLoad(pattern, c) != 0) return TR_NULL_HANDLE;
    if (!isTextType(c.type)) {
      // A host variable is left out of the conversion because its decimals field holds a marker,
      // not a number of decimals.
      if (c.type == VAL_DOUBLE && !c.isHostVariable()) {
        // A number becomes its text with the decimals as written.
        const uint8_t *data = NDConstData(c);
        double value = data && c.length >= 8 ? BYTGetDoubleLE(data) : 0;
        char text[64];
        // 12.5 with 2 decimals becomes "12.50", so the prefix is compared with the digits as they
        // were typed.
        int length = std::snprintf(text, sizeof text, "%.*f", c.decimals < 0 ? 0 : int(c.decimals), value);
        c.data = TRAllocCopy(text, length);
        if (c.data == TR_NULL_HANDLE) return TR_NULL_HANDLE;
        c.length = int16_t(length);
        c.decimals = 0;
      }
      // A null or a host variable of another type gets here with only its type changed; its length
      // and marker stay.
      c.type = VAL_CHAR;
      if (NDStore(pattern, c) != 0) return TR_NULL_HANDLE;
    }
  } else {
    ValueDescriptor d{};
    CMPTypeOfNode(pattern, &d);
    if (!isTextType(d.type)) return raise(CMP_ERR_PATTERN);
  }
  TernaryNode t;
  t.kind = EK_RANGE;
  t.a = expression;
  t.b = pattern;
  t.c = TR_NULL_HANDLE;
  return NDNew(t);
}

TreePoolHandle CMPVariableNode(DictObject *variable, int kind) {
  if (variable == nullptr) return TR_NULL_HANDLE;
  VarRefNode v;
  v.kind = int16_t(kind);
  v.objectId = variable->id;
  // The shared local variable object is recognised by its address. These cases return before the
  // descriptor read, since there is no descriptor for them.
  if (variable == &CMPNames().localVariable || kind == EK_PARAMETER || kind == EK_LOCAL_VAR ||
      kind == EK_RESULT_VAR) {
    v.type = VAL_CHAR;  // typed from the program's arguments when it runs
    return NDNew(v);
  }
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(variable, 0, &code);
  // A failed read that left no code still has to raise something, hence the fallback.
  if (slot == nullptr) return raise(code ? code : int16_t(EC_NO_DICTIONARY_MEMORY));
  const uint8_t *r = slot->record;
  v.type = uint8_t(VALFieldTypeToValueType(r[DD_OBJ_TYPE]));
  v.length = int16_t(BYTGet16LE(r + DD_OBJ_LENGTH));
  v.decimals = int16_t(BYTGet16LE(r + DD_OBJ_DECIMALS));
  v.attributes = int16_t(BYTGet16LE(r + DD_VAR_ATTRIBUTES));
  // The capacity: the definition's occurrence count, at least 1.
  int16_t occurs = int16_t(BYTGet16LE(r + DD_VAR_OCCURS));
  // An occurrence count of 0 or less becomes 1, and 12 stays 12.
  v.word22 = occurs < 1 ? int16_t(1) : occurs;
  return NDNew(v);
}

// Changes the node in place and returns the same handle, so other holders of that handle see the
// new kind too. Type and length stay as CMPVariableNode set them.
TreePoolHandle CMPIndirectVariable(TreePoolHandle variable, TreePoolHandle target) {
  if (variable == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  VarRefNode v;
  if (NDLoad(variable, v) != 0) return TR_NULL_HANDLE;
  v.kind = EK_VAR_BY_NODE;
  v.target = target;
  return NDStore(variable, v) == 0 ? variable : TR_NULL_HANDLE;
}

// The new pair becomes the head and points to the old chain, which is why chains run newest first.
TreePoolHandle CMPPersistPair(TreePoolHandle element, TreePoolHandle chain) {
  ChainPair pair;
  pair.element = element;
  pair.next = chain;
  return NDNew(pair, 2);
}

int CMPChainLength(TreePoolHandle chain) {
  std::vector<TreePoolHandle> elements;
  chainElements(chain, elements);
  return int(elements.size());
}

void CMPStartValueFill(TreePoolHandle chain) {
  ExprBuildState &s = CMPExprState();
  s.fillHead = chain;
  // With no end mark the whole chain is open. This call has to come before the first
  // CMPFillNextValue of a list.
  s.fillEnd = TR_NULL_HANDLE;
}

// For targets A, B, C the chain runs C, B, A. The first call walks to A and marks it, the second
// stops before A and takes B, and the third takes C. On a fourth call the head is the mark itself,
// so nothing is left and the error is raised.
int16_t CMPFillNextValue(TreePoolHandle target, TreePoolHandle value) {
  ExprBuildState &s = CMPExprState();
  // The last pair before the end mark holds the first target still open.
  TreePoolHandle last = TR_NULL_HANDLE;
  for (TreePoolHandle h = s.fillHead; h != TR_NULL_HANDLE && h != s.fillEnd;) {
    ChainPair pair;
    if (NDLoad(h, pair) != 0) return EC_NODE_OUTSIDE_PAGE;
    last = h;
    h = pair.next;
  }
  if (last == TR_NULL_HANDLE) return ERRRaise(EC_TOO_MANY_VALUES), EC_TOO_MANY_VALUES;
  ChainPair pair;
  if (NDLoad(last, pair) != 0) return EC_NODE_OUTSIDE_PAGE;
  BinaryNode assign;
  // The target node is read through the binary layout, whose left and right words are its target
  // and its value.
  if (int16_t rc = NDLoad(pair.element, assign)) return rc;
  // A call stores either the target or the value, and both use up the position.
  if (target != TR_NULL_HANDLE)
    assign.left = target;
  else
    assign.right = value;
  if (int16_t rc = NDStore(pair.element, assign)) return rc;
  // The mark moves only after the store has succeeded, so a failed call leaves the target open.
  s.fillEnd = last;
  return 0;
}

// Text is trimmed of spaces, so " 12.5 " gives 12.5. Other constants and nodes return the error
// code without raising it.
int16_t CMPConstNumber(TreePoolHandle node, double *result) {
  ConstNode c;
  const uint8_t *p = node == TR_NULL_HANDLE ? nullptr : NDPeek(node, ConstNode::kSize);
  if (p && ConstNode::decode(p, NDRoom(node), c) && c.kind == EK_CONST) {
    const uint8_t *data = NDConstData(c);
    if (data && c.type == VAL_DOUBLE && c.length >= 8) {
      *result = BYTGetDoubleLE(data);
      return 0;
    }
    if (data && (c.type == VAL_CHAR || c.type == VAL_NUMTEXT)) {
      std::string text(reinterpret_cast<const char *>(data), size_t(c.length));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      size_t start = text.find_first_not_of(' ');
      text = start == std::string::npos ? "" : text.substr(start);
      // Digits and at most one point are allowed, so signed text is refused here, before a node is
      // made for it.
      bool ok = !text.empty() && text.find_first_not_of("0123456789.") == std::string::npos &&
                text.find('.') == text.rfind('.');
      if (ok) {
        // This adds a new constant to the tree, and CMPNumberNode raises its own error for too
        // many digits. The call below then gets a double, so it goes only one level deep.
        TreePoolHandle number = CMPNumberNode(text.c_str(), int(text.size()));
        if (number != TR_NULL_HANDLE) return CMPConstNumber(number, result);
        return CMP_ERR_OBJECT_FUNCTION;
      }
    }
  }
  return CMP_ERR_OBJECT_FUNCTION;
}

// Raises the error itself, so callers only have to stop. A null handle has kind -1 and fails too.
int16_t CMPCheckObjectVariable(TreePoolHandle node) {
  int16_t kind = kindOf(node);
  if (kind == EK_VARIABLE || kind == EK_VAR_BY_NODE) return 0;
  ERRRaise(CMP_ERR_OBJECT_VARIABLE);
  return CMP_ERR_OBJECT_VARIABLE;
}

// CMPResetExprState clears this value along with the rest, so it must be saved after the reset.
void CMPSavePersistentFront() { CMPExprState().persistentFront = TRGetFront(2); }
