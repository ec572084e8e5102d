// The form and menu statement builders: the form node of each variant, form
// references and field lists, attribute words, the attribute nodes, the
// mode node and the display option bits (see form_builders.h).
#include "compiler/builders/form_builders.h"

#include <string>

#include "compiler/builders/form_internal.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/bytes.h"
#include "runtime/values/values.h"

// Builds the tree nodes of form and menu statements. CMPNewFormNode allocates a statement node and
// writes its code and a null handle into the first two words; the builders check their arguments,
// call it and fill in the rest at the offsets of the node type. CMPFormAttribute and
// CMPOptionLetters gather attribute words and option bits over repeated calls, in the form that
// CMPFieldAttrNode and CMPFormNode take. Refusals go through CMPFormRaise, whose null handle the
// node builders pass on.
uint8_t *CMPNewFormNode(int size, int16_t code, TreePoolHandle *handle) {
  TreePool *pool = TRCurrentPool();
  *handle = TRAlloc(1, size, &pool->front1);
  uint8_t *p = *handle != TR_NULL_HANDLE ? NDPeek(*handle, size) : nullptr;
  if (p == nullptr) {
    *handle = TR_NULL_HANDLE;
    return nullptr;
  }
  BYTPut16LE(p, uint16_t(code));
  BYTPut16LE(p + 2, TR_NULL_HANDLE);
  return p;
}

namespace {

// Also fills c, which callers may inspect only after a non-null result. The tests run in order:
// the host variable check needs c loaded, and host variables are refused because their value is
// not in the node.
const uint8_t *constantData(TreePoolHandle handle, ConstNode &c) {
  if (handle == TR_NULL_HANDLE || NDWord(handle, 0) != EK_CONST || NDLoad(handle, c) != 0 || c.isHostVariable())
    return nullptr;
  return NDConstData(c);
}

}  // namespace

// Accepts only an 8-byte VAL_DOUBLE and converts nothing; a number held as text gives false and
// *value stays untouched.
bool CMPNumericConstant(TreePoolHandle handle, double *value) {
  ConstNode c;
  const uint8_t *d = constantData(handle, c);
  if (d == nullptr || c.type != VAL_DOUBLE || c.length != 8) return false;
  *value = BYTGetDoubleLE(d);
  return true;
}

// The text must be read by *length, since no terminator is added here. On null, *length is not
// set.
const char *CMPTextConstant(TreePoolHandle handle, int *length) {
  ConstNode c;
  const uint8_t *d = constantData(handle, c);
  if (d == nullptr || (c.type != VAL_CHAR && c.type != VAL_ALPHA)) return nullptr;
  *length = c.length;
  return reinterpret_cast<const char *>(d);
}

// The text is pushed before the raise so that the error finds its argument. The constant null
// result lets a builder refuse in one return statement.
TreePoolHandle CMPFormRaise(int16_t code, const char *text) {
  if (text != nullptr) ERRPushText(CMP_ARG_TEXT, text);
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

namespace {

struct Variant {
  int variant;
  int16_t formCode, menuCode;  // menuCode 0: no menu form
  int size;
};
// One row for each variant, looked up by its first member. Form and menu forms share a node size,
// and CMP_FORM_CLOSE uses the layout of FormOpenNode. A new variant with operands also needs a
// case in CMPFormNode, or its fields stay unwritten.
constexpr Variant kVariants[] = {
    {CMP_FORM_OPEN, XS_FORM_OPEN, XS_MENU_OPEN, FormOpenNode::kSize},
    {CMP_FORM_DISPLAY, XS_FORM_DISPLAY, XS_MENU_DISPLAY, FormDisplayNode::kSize},
    {CMP_FORM_IN, XS_FORM_IN, XS_MENU_IN, FormInNode::kSize},
    {CMP_FORM_REPORT, XS_FORM_REPORT, 0, FormOperandNode::kSize},
    {CMP_FORM_CLEARSCREEN_ALL, XS_CLEARSCREEN, 0, FormBareNode::kSize},
    {CMP_FORM_CLEARSCREEN, XS_FORM_CLEARSCREEN, XS_MENU_CLEARSCREEN, FormOperandNode::kSize},
    {CMP_FORM_CURSOR, XS_CURSOR, 0, FormCursorNode::kSize},
    {CMP_FORM_SET_CURSOR, XS_CURSOR_TWO, 0, FormCursorNode::kSize},
    {CMP_FORM_SAVE, XS_FORM_SAVE, 0, FormBareNode::kSize},
    {CMP_FORM_RESTORE, XS_FORM_RESTORE, 0, FormBareNode::kSize},
    {CMP_FORM_CLOSE, XS_FORM_CLOSE, XS_MENU_CLOSE, FormOpenNode::kSize},
    {CMP_FORM_VARIANT_12, XS_FORM_CLEARSCREEN_LIST, 0, FormOperandNode::kSize},
};

const Variant *variantOf(int variant) {
  for (const Variant &v : kVariants)
    if (v.variant == variant) return &v;
  return nullptr;
}

// The kind an object stands for: its own, or for a variable its owner's
// kind (the subkind).
int standsFor(const DictObject *o) { return o->kind == DD_KIND_VARIABLE ? o->subkind : o->kind; }

// The object check of a form statement: a menu for the menu form (4055),
// a form or display otherwise (4054).
bool objectFits(const DictObject *object, bool menu) {
  // No object passes the check; the nested input node of a display is built that way.
  if (object == nullptr) return true;
  int kind = standsFor(object);
  if (menu) {
    if (kind == DD_KIND_MENU) return true;
    CMPFormRaise(CMP_ERR_FORM_FOR_MENU, object->name);
    return false;
  }
  if (kind == DD_KIND_FORM || kind == DD_KIND_DISPLAY) return true;
  CMPFormRaise(EC_NOT_FORM_OR_DISPLAY, object->name);
  return false;
}

void put8(uint8_t *p, int offset, int v) { p[offset] = uint8_t(v); }
// Narrows to 16 bits, so -1 is stored as 0xFFFF.
void put16(uint8_t *p, int offset, int v) { BYTPut16LE(p + offset, uint16_t(v)); }

}  // namespace

// The sign of variant chooses between form (positive) and menu (negative), its magnitude the table
// row. The checks come before any allocation, so a refused statement creates no node.
TreePoolHandle CMPFormNode(int variant, DictObject *object, int bits, TreePoolHandle operand) {
  bool menu = variant < 0;
  const Variant *v = variantOf(menu ? -variant : variant);
  if (v == nullptr) return CMPFormRaise(CMP_ERR_OPTION_LETTER, std::to_string(variant).c_str());
  if (menu && v->menuCode == 0) return CMPFormRaise(CMP_ERR_FORM_FOR_MENU, object ? object->name : nullptr);
  if (!objectFits(object, menu)) return TR_NULL_HANDLE;
  TreePoolHandle h;
  TreePoolHandle input = TR_NULL_HANDLE;
  // A display with input owns a separate input node. It is built first, so its failure leaves no
  // half-filled display node and p is not held across another allocation. The recursion goes one
  // level deep, because the input variant never enters this branch. The bits are passed along for
  // the input node's own flag.
  if (v->variant == CMP_FORM_DISPLAY && (bits & CMP_OPT_INPUT)) {
    input = CMPFormNode(menu ? -CMP_FORM_IN : CMP_FORM_IN, nullptr, bits, TR_NULL_HANDLE);
    if (input == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  uint8_t *p = CMPNewFormNode(v->size, menu ? v->menuCode : v->formCode, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  switch (v->variant) {
    case CMP_FORM_OPEN:
    case CMP_FORM_CLOSE:
      // Id 0 stands for no object.
      BYTPut32LE(p + FormOpenNode::kObject, object ? uint32_t(object->id) : 0);
      put8(p, FormOpenNode::kOne, 1);
      put8(p, FormOpenNode::kMode, (bits & 1) ? 1 : 2);
      put16(p, FormOpenNode::kSpare, TR_NULL_HANDLE);
      put16(p, FormOpenNode::kOperand, operand);
      break;
    case CMP_FORM_DISPLAY: {
      using D = FormDisplayNode;
      put8(p, D::kBit3, (bits >> 3) & 1);
      // The fields named Clear hold 1 while their option is absent. This one drops to 0 if any of
      // plain, headings or numbered is set. No options give 1 here and in the next two fields;
      // plain alone gives 0, 0, 1 and headings alone 0, 1, 0.
      put8(p, D::kBit0Clear, (bits & (CMP_OPT_PLAIN | CMP_OPT_HEADINGS)) ? 0 : (bits & CMP_OPT_NUMBERED) ? 0 : 1);
      put8(p, D::kBit1Clear, (bits & CMP_OPT_PLAIN) ? 0 : 1);
      put8(p, D::kBit4Clear, (bits & CMP_OPT_HEADINGS) ? 0 : 1);
      put8(p, D::kBit2, (bits >> 2) & 1);
      put16(p, D::kOperand, operand);
      put16(p, D::kSpare, TR_NULL_HANDLE);
      put16(p, D::kInput, input);
      put8(p, D::kOne, 1);
      put16(p, D::kSpare2, TR_NULL_HANDLE);
      break;
    }
    case CMP_FORM_IN:
      put16(p, FormInNode::kMinusOne, -1);
      put16(p, FormInNode::kBit5, (bits >> 5) & 1);
      break;
    case CMP_FORM_REPORT:
    case CMP_FORM_CLEARSCREEN:
    case CMP_FORM_VARIANT_12:
      put16(p, FormOperandNode::kOperand, operand);
      break;
    case CMP_FORM_CURSOR:
    case CMP_FORM_SET_CURSOR:
      put16(p, FormCursorNode::kOperand, operand);
      break;
    // The bare variants consist of the words CMPNewFormNode has already written.
    default:
      break;
  }
  return h;
}

TreePoolHandle CMPFormRef(DictObject *object, TreePoolHandle first, TreePoolHandle second, TreePoolHandle third) {
  int8_t kind = CMP_REF_EXPRESSIONS;
  if (object != nullptr) {
    if (object->kind == DD_KIND_FORM || object->kind == DD_KIND_MENU)
      kind = CMP_REF_FORM;
    else if (object->kind == DD_KIND_VARIABLE && (object->subkind == DD_KIND_FORM || object->subkind == DD_KIND_MENU))
      kind = CMP_REF_VARIABLE;
    else if (object->kind == DD_KIND_DISPLAY)
      kind = CMP_REF_DISPLAY;
    else
      return CMPFormRaise(CMP_ERR_NOT_FORM_REFERENCE, object->name);
    // With an object only the first expression is kept; the other two are dropped whatever was
    // passed.
    second = third = TR_NULL_HANDLE;
  } else if (first == TR_NULL_HANDLE && second == TR_NULL_HANDLE) {
    // Without an object the first or second expression is required; a third alone does not
    // suffice.
    return CMPFormRaise(CMP_ERR_FORM_REFERENCE_EMPTY, nullptr);
  }
  TreePool *pool = TRCurrentPool();
  // Allocated directly, not through CMPNewFormNode, because a reference carries no statement code.
  TreePoolHandle h = TRAlloc(1, FormRefNode::kSize, &pool->front1);
  uint8_t *p = h != TR_NULL_HANDLE ? NDPeek(h, FormRefNode::kSize) : nullptr;
  if (p == nullptr) return TR_NULL_HANDLE;
  using R = FormRefNode;
  put8(p, R::kKind, kind);
  BYTPut32LE(p + R::kObject, object ? uint32_t(object->id) : 0);
  put16(p, R::kFirst, first);
  put16(p, R::kSecond, second);
  put16(p, R::kThird, third);
  put16(p, R::kMinus1, -1);
  put16(p, R::kMinus2, -1);
  put16(p, R::kMinus3, -1);
  put16(p, R::kLink, TR_NULL_HANDLE);
  return h;
}

// Replaces the link that CMPFormRef set to null; a second call overwrites the first value. Returns
// the same node so that calls can be nested, or null if it cannot be fetched.
TreePoolHandle CMPSetRefValue(TreePoolHandle node, TreePoolHandle value) {
  uint8_t *p = node != TR_NULL_HANDLE ? NDFetch(node, FormRefNode::kSize) : nullptr;
  if (p == nullptr) return TR_NULL_HANDLE;
  put16(p, FormRefNode::kLink, value);
  return node;
}

namespace {

// An attribute code's bits; third marks the codes of the third word.
struct AttributeBits {
  int code;
  uint32_t bits;
  bool third;
};
// Some codes share a bit and so act alike: 13 and 45, 47 and 51, 46 and 49. The same value in a
// row marked third is a different attribute, as it goes to another word.
constexpr AttributeBits kAttributes[] = {
    {6, 0x80000, false},     {10, 0x800, false},      {11, 0x100, false},       {13, 2, false},
    {28, 0x20, false},       {31, 1, false},          {32, 0x40, false},        {33, 0x200, false},
    {34, 0x1000, false},     {35, 8, false},          {36, 0x80, false},        {45, 2, false},
    {46, 0x80000000, false}, {47, 4, false},          {48, 0x40000000, false},  {49, 0x80000000, false},
    {50, 0x10, false},       {51, 4, false},          {52, 0x400, false},       {55, 0x4000, false},
    {56, 0x8000, false},     {57, 0x20000, false},    {58, 0x800000, false},    {59, 0x10000, false},
    {60, 0x1000000, false},  {61, 0x2000000, false},  {62, 0x4000000, false},   {63, 0x8000000, false},
    {64, 0x10000000, false}, {68, 4, true},           {69, 8, true},            {70, 2, true},
    {71, 0x10, true},        {80, 0x2000, false},     {87, 0x40000, false},     {92, 0x100000, false},
    {93, 0x200000, false},   {94, 0x400000, false},   {95, 0x20000000, false},
};
// Codes that may not be written with NOT.
constexpr int kNoNegation[] = {31, 32, 34, 37, 48, 52, 55, 56, 58, 60, 61, 68, 87};

const AttributeBits *attributeOf(int code) {
  for (const AttributeBits &a : kAttributes)
    if (a.code == code) return &a;
  return nullptr;
}

}  // namespace

// A negative code means the attribute with NOT. Words 0 and 1 take the plain and negated bits,
// words 2 and 3 the same for codes marked third: 28 sets 0x20 in word 0, -28 in word 1, 69 sets 8
// in word 2 and -69 in word 3. Bits are only added, so setting an attribute does not clear its
// negation. A refused code leaves the words unchanged.
int16_t CMPFormAttribute(FormAttributeWords &words, int code, const char *text) {
  auto refuse = [&] {
    CMPFormRaise(CMP_ERR_ATTRIBUTE, text ? text : std::to_string(code).c_str());
    return int16_t(CMP_ERR_ATTRIBUTE);
  };
  if (code >= 0) {
    // 27 and 37 act as 28 and 32 on the second word.
    if (code == 27 || code == 37) {
      // The result is used without a null test, so the rows for 28 and 32 must stay in
      // kAttributes. Code 37 thus reaches the bit that -32 is refused.
      words.word[1] |= attributeOf(code == 27 ? 28 : 32)->bits;
      return 0;
    }
    const AttributeBits *a = attributeOf(code);
    if (a == nullptr) return refuse();
    words.word[a->third ? 2 : 0] |= a->bits;
    return 0;
  }
  for (int n : kNoNegation)
    if (-code == n) return refuse();
  const AttributeBits *a = attributeOf(-code);
  if (a == nullptr) return refuse();
  words.word[a->third ? 3 : 1] |= a->bits;
  return 0;
}

namespace {

// The bits allowed for a whole form: code 28 (0x20) passes, code 11 (0x100) does not. The second
// mask lacks the bits of 31, 34, 55 and 56, which cannot be negated anyway.
constexpr uint32_t kWholeFormWord0 = 0x8d03f, kWholeFormWord1 = 0x8003e;

}  // namespace

TreePoolHandle CMPFieldAttrNode(TreePoolHandle fields, const FormAttributeWords &words, const FormClauses &clauses,
                                bool menu) {
  TreePoolHandle h;
  // No field list means the attributes apply to the whole form, which has its own, smaller choice
  // of attributes and its own node type.
  if (fields == TR_NULL_HANDLE) {
    if ((words.word[0] & ~kWholeFormWord0) != 0 || (words.word[1] & ~kWholeFormWord1) != 0)
      return CMPFormRaise(CMP_ERR_WHOLE_FORM_ATTRIBUTE, nullptr);
    uint8_t *p = CMPNewFormNode(WholeFormAttrNode::kSize, XS_WHOLE_FORM_ATTRIBUTES, &h);
    if (p == nullptr) return TR_NULL_HANDLE;
    BYTPut32LE(p + WholeFormAttrNode::kWord0, words.word[0]);
    BYTPut32LE(p + WholeFormAttrNode::kWord1, words.word[1]);
    put8(p, WholeFormAttrNode::kBackground, clauses.background);
    put8(p, WholeFormAttrNode::kForeground, clauses.foreground);
    return h;
  }
  uint8_t *p = CMPNewFormNode(FieldAttrNode::kSize, menu ? XS_MENU_ATTRIBUTES : XS_FORM_ATTRIBUTES, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  for (int i = 0; i < 4; ++i) BYTPut32LE(p + FieldAttrNode::kWords + 4 * i, words.word[i]);
  put8(p, FieldAttrNode::kBackground, clauses.background);
  put8(p, FieldAttrNode::kForeground, clauses.foreground);
  put16(p, FieldAttrNode::kFields, fields);
  // Clause handles are 16 bits wide, hence the step of 2 against 4 for the words above.
  // kClauseCount must not exceed the number of entries in clauses.values.
  for (int i = 0; i < FieldAttrNode::kClauseCount; ++i) put16(p, FieldAttrNode::kClauses + 2 * i, clauses.values[i]);
  return h;
}

// Unlike CMPFieldAttrNode, this stores all four words without a mask test and treats a null field
// list like any other.
TreePoolHandle CMPFieldAttrList(TreePoolHandle fields, const FormAttributeWords &words) {
  TreePoolHandle h;
  uint8_t *p = CMPNewFormNode(FieldAttrListNode::kSize, XS_MENU_TOOLBAR, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  for (int i = 0; i < 4; ++i) BYTPut32LE(p + FieldAttrListNode::kWords + 4 * i, words.word[i]);
  put16(p, FieldAttrListNode::kFields, fields);
  return h;
}

TreePoolHandle CMPModeNode(int mode, int value) {
  // Values 1 to 8 pass; 0 and 9 raise the error with the number as its text. The mode is not
  // checked and is stored as one byte.
  if (value < 1 || value > 8) return CMPFormRaise(CMP_ERR_MODE_VALUE, std::to_string(value).c_str());
  TreePoolHandle h;
  uint8_t *p = CMPNewFormNode(ModeNode::kSize, XS_FORM_MODE, &h);
  if (p == nullptr) return TR_NULL_HANDLE;
  put8(p, ModeNode::kMode, mode);
  put16(p, ModeNode::kValue, value);
  return h;
}

namespace {

struct OptionLetter {
  int code, bit;
};
// These codes are looked up apart from kAttributes, so the same number can mean something else
// there: 50 is the input option here and the bit 0x10 in that table.
constexpr OptionLetter kOptionLetters[] = {{12, CMP_OPT_CODE_12},  {29, CMP_OPT_NUMBERED}, {30, CMP_OPT_PLAIN},
                                           {44, CMP_OPT_HEADINGS}, {50, CMP_OPT_INPUT},    {88, CMP_OPT_CODE_88}};
constexpr int kOnlyNumbered = 29;

}  // namespace

// Adds one option to *bits, so the caller must start it at a defined value. In mode 1 only code 29
// is accepted, and 30, though in the table, raises the error; other modes accept the whole table.
// On an error *bits is unchanged.
int16_t CMPOptionLetters(int *bits, int code, const char *text, int mode) {
  if (mode != 1 || code == kOnlyNumbered)
    for (const OptionLetter &o : kOptionLetters)
      if (o.code == code) {
        *bits |= o.bit;
        return 0;
      }
  CMPFormRaise(CMP_ERR_OPTION_LETTER, text ? text : std::to_string(code).c_str());
  return CMP_ERR_OPTION_LETTER;
}
