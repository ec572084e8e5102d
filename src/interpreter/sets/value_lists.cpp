// Value lists and column lists of forms and client requests: a set, or a
// single value, turned into a list of text lines (codes -5, 166, 167), the
// column values of a set's first member (169) and the column texts of a
// set (170). Without a value expression a value list takes the lines of
// the set's document. In a request that came with parameters the lines of
// a value list go to the client as output lines instead.
//
// Value-list node: 0 code | 2 next | 4 plan (511: no set) | then for code
//   167: 6 int16 result operand | 8 its expression; for all: the value
//   expression (511: the document line) | the record-limit expression.
// Column-list node (169, 170): 0 code | 2 next | 4 plan (511: none) |
//   6 first column.
// Column, 8 bytes: 0 next (511 ends) | 2 expression | 4 value length (-1:
//   evaluated; for code 170 otherwise the length of the literal text its
//   expression holds) | 6 width (-2 the document line, -1 the display
//   length).
// Text node (the list; statement region): 0 next (511 ends) | 2 the text,
//   zero-terminated.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "compiler/builders/expr_typing.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output/line_layout.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/document_scan.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/value_lists.h"

namespace {

constexpr int32_t kAll = 2147483647;
constexpr int kShortBuffer = 256;

struct ListBuilder {
  TreePoolHandle head = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  // Appends a text node; false when the region is full (6003 raised).
  bool add(const char *text, size_t n) {
    TreePoolHandle h = TRAllocCopy(nullptr, int32_t(XS_TEXT_NODE_TEXT + n + 1));
    uint8_t *p = XSBytes(h, int(XS_TEXT_NODE_TEXT + n + 1));
    if (!p) {
      ERRRaise(EC_NO_MEMORY);
      return false;
    }
    BYTPut16LE(p, TR_NULL_HANDLE);
    std::memcpy(p + XS_TEXT_NODE_TEXT, text, n);
    p[XS_TEXT_NODE_TEXT + n] = 0;
    if (last == TR_NULL_HANDLE)
      head = h;
    else if (uint8_t *q = XSBytes(last, 2))
      BYTPut16LE(q, h);
    last = h;
    return true;
  }
};

bool parameterMode() { return XSHooks().parameterMode && XSHooks().parameterMode(); }

// A line of a value list: to the client in a request with parameters,
// else into the list. False when the list could not take it.
bool emit(ListBuilder &list, const char *text, size_t n) {
  if (n == 0) return true;
  if (parameterMode()) {
    if (XSHooks().putClientLine) XSHooks().putClientLine(std::string(text, n).c_str(), 0, int(n));
    return true;
  }
  return list.add(text, n);
}

struct Column {
  TreePoolHandle expression = TR_NULL_HANDLE;
  int16_t valueLength = 0, width = 0;
  ValueDescriptor typed{};
};

std::vector<Column> columnsOf(TreePoolHandle first) {
  std::vector<Column> columns;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && columns.size() < 4096;) {
    const uint8_t *p = XSBytes(h, XS_COLUMN_SIZE);
    if (!p) break;
    Column c;
    c.expression = TreePoolHandle(BYTGet16LE(p + 2));
    c.valueLength = int16_t(BYTGet16LE(p + 4));
    c.width = int16_t(BYTGet16LE(p + 6));
    columns.push_back(c);
    h = TreePoolHandle(BYTGet16LE(p));
  }
  return columns;
}

int widthOf(const Column &c) {
  if (c.width == -2) return XSSettings().documentLineLength;
  if (c.width == -1) return EVDisplayLength(&c.typed);
  return c.width;
}

// The value as text (display form), trailing blanks kept.
std::string textOf(const ValueDescriptor &v) {
  int16_t n = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t scratch[32];
  EVTextOf(&v, &n, &text, scratch);
  return text && n > 0 ? std::string(reinterpret_cast<const char *>(text), size_t(n)) : std::string();
}

// The value as text of the width: numbers as the value service formats
// them into it, texts cut or blank-filled.
std::string textOfWidth(const ValueDescriptor &v, int width) {
  if (width <= 0) return std::string();
  uint8_t base = v.type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT | VAL_NOCOLLATE_BIT);
  if (base == VAL_CHAR || (v.type & VAL_COUNTED_BIT)) {
    std::string t = textOf(v);
    t.resize(size_t(width), ' ');
    return t;
  }
  std::vector<uint8_t> out(size_t(width), ' ');
  ValueDescriptor to{VAL_CHAR, VAL_STATE_VALUE, v.scale, int16_t(width), out.data()};
  VALConvert(&v, &to);
  return std::string(out.begin(), out.end());
}

TreePoolHandle prepareColumns(TreePoolHandle plan, std::vector<Column> &columns, int16_t *error) {
  *error = 0;
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(plan, &run);
  if (root == TR_NULL_HANDLE) {
    *error = EC_NO_MEMORY;
    return root;
  }
  for (Column &c : columns) {
    XSBindToMembers(c.expression, run);
    SetView v;
    if (v.load(root)) XSBindWithMarks(c.expression, v, v.requested, &c.typed);
  }
  return root;
}

// The columns' widths in the fixed-format line layout of output lines
// (a column the layout does not print gets 0); empty when the statement
// region is full (its error raised).
std::vector<int> layoutWidths(const std::vector<Column> &columns) {
  TreePoolHandle head = TR_NULL_HANDLE, last = TR_NULL_HANDLE;
  for (const Column &c : columns) {
    OutputColumn o;
    o.expression = c.expression;
    o.width = c.width;
    TreePoolHandle h = NDNew(o);
    if (h == TR_NULL_HANDLE) return {};
    if (last == TR_NULL_HANDLE) head = h;
    else if (uint8_t *q = NDPeek(last, OutputColumn::kSize)) BYTPut16LE(q + OutputColumn::kNext, h);
    last = h;
  }
  int length = 0;
  int16_t *info = nullptr;
  if (!XSLineLayout(head, 0, XSSettings().columnSpacing, &length, XS_FORMAT_FIXED, &info) || !info) return {};
  std::vector<int> widths;
  for (size_t i = 0; i < columns.size(); ++i) {
    int16_t w = info[i * XS_COLUMN_INFO + XS_INFO_WIDTH];
    widths.push_back(w == XS_NOT_PRINTED || w < 0 ? 0 : w);
  }
  return widths;
}

// One text node per visible column of the current member: a value as
// text of the column's width (from widths when given), a null as the null
// text (at most the width) or "?" without one.
TreePoolHandle listOf(std::vector<Column> &columns, const std::vector<int> *widths = nullptr) {
  ListBuilder list;
  const OutputSettings &set = XSSettings();
  for (size_t i = 0; i < columns.size(); ++i) {
    Column &c = columns[i];
    int width = widths ? (*widths)[i] : widthOf(c);
    if (width <= 0) continue;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(c.expression, &v);
    std::string text;
    if (v.state == VAL_STATE_VALUE)
      text = textOfWidth(v, width);
    else if (set.nullTextLength > 0)
      text.assign(set.nullText, size_t(set.nullTextLength < width ? set.nullTextLength : width));
    else
      text = "?";
    if (!list.add(text.data(), text.size())) break;
  }
  return list.head;
}

// The value list of a set without a value expression: per member the
// current line of its first document item, cut to the document line
// length. Releases the run.
void documentLines(TreePoolHandle root, TreePoolHandle limitExpression, TreePoolHandle *out) {
  XSSetRecordLimit(limitExpression, kAll);
  int32_t limit = XSRecordLimit();
  if (int16_t rc = XSSetOpen(root)) {
    XSSetRelease(root);
    ERRRaise(rc);
    return;
  }
  SetView v;
  int items = v.load(root) ? v.n : 0;
  int room = XSSettings().documentLineLength;
  ListBuilder list;
  for (int32_t j = 0; j < limit && !RTBreakFlag() && XSSetRunOnce(root); ++j) {
    const char *text = nullptr;
    int length = 0;
    for (int i = 0; i < items && !XSDocLine(root, i, &text, &length); ++i) {
    }
    if (!text) continue;
    if (length > room) length = room;
    if (!emit(list, text, size_t(length < 0 ? 0 : length))) break;
  }
  XSSetRelease(root);
  if (out) *out = list.head;
}

}  // namespace

int16_t XSValueList(TreePoolHandle node, TreePoolHandle *out) {
  if (out) *out = TR_NULL_HANDLE;
  uint8_t *p = XSBytes(node, 12);
  if (!p) return XS_GROUP1;
  int16_t code = int16_t(BYTGet16LE(p));
  int at = 6;
  if (code == XS_LIST_FILL_2) {
    if (!(p = XSBytes(node, 14))) return XS_GROUP1;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    TreePoolHandle own = TreePoolHandle(BYTGet16LE(p + 8));
    EVBindNode(own, nullptr, 0, nullptr, nullptr, 0);
    EVEvalNode(own, &v);
    int16_t result = 0;
    if (v.state == VAL_STATE_VALUE) {
      ValueDescriptor r{VAL_INT, VAL_STATE_VALUE, 0, 2, reinterpret_cast<uint8_t *>(&result)};
      VALConvert(&v, &r);
    }
    BYTPut16LE(p + 6, uint16_t(result));
    at = 10;
  }
  TreePoolHandle plan = TreePoolHandle(BYTGet16LE(p + 4));
  TreePoolHandle value = TreePoolHandle(BYTGet16LE(p + at));
  TreePoolHandle limitExpression = TreePoolHandle(BYTGet16LE(p + at + 2));
  TreePoolHandle root = TR_NULL_HANDLE;
  SetRunParts run;
  if (plan != TR_NULL_HANDLE && (root = XSSetPrepare(plan, &run)) == TR_NULL_HANDLE) return XS_GROUP1;
  if (value == TR_NULL_HANDLE) {
    if (root != TR_NULL_HANDLE) documentLines(root, limitExpression, out);
    return XS_GROUP1;
  }
  ValueDescriptor typed{};
  int32_t limit = 1;
  if (root != TR_NULL_HANDLE) {
    XSBindToMembers(value, run);
    SetView v;
    if (v.load(root)) XSBindWithMarks(value, v, v.requested, &typed);
    XSSetRecordLimit(limitExpression, kAll);
    limit = XSRecordLimit();
  } else {
    EVBindNode(value, &typed, 0, nullptr, nullptr, 0);
  }
  if (root != TR_NULL_HANDLE) {
    if (int16_t rc = XSSetOpen(root)) {
      XSSetRelease(root);
      ERRRaise(rc);
      return XS_GROUP1;
    }
  }
  // The value as varchar of its display length.
  int length = EVDisplayLength(&typed);
  if (length < 1) length = 1;
  std::vector<uint8_t> buffer(size_t(length > kShortBuffer ? length + 3 : kShortBuffer));
  ListBuilder list;
  for (int32_t j = 0; j < limit && !RTBreakFlag(); ++j) {
    if (root != TR_NULL_HANDLE && !XSSetRunOnce(root)) break;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(value, &v);
    if (v.state != VAL_STATE_VALUE) continue;
    ValueDescriptor text{VAL_VARCHAR, VAL_STATE_VALUE, 0, int16_t(buffer.size() - 2), buffer.data()};
    VALConvert(&v, &text);
    int n = BYTGet16LE(buffer.data());
    if (n < 0) n = 0;
    if (n > int(buffer.size()) - 2) n = int(buffer.size()) - 2;
    const char *t = reinterpret_cast<const char *>(buffer.data() + 2);
    bool ok = true;
    if (root == TR_NULL_HANDLE) {
      int start = 0;
      for (int i = 0; i <= n && ok; ++i) {
        if (i < n && t[i] != ';') continue;
        ok = emit(list, t + start, size_t(i - start));
        start = i + 1;
      }
    } else {
      ok = emit(list, t, size_t(n));
    }
    if (!ok) break;
  }
  if (root != TR_NULL_HANDLE) XSSetRelease(root);
  if (out) *out = list.head;
  return XS_GROUP1;
}

int16_t XSColumnsPrepare(TreePoolHandle node, TreePoolHandle *root) {
  *root = TR_NULL_HANDLE;
  const uint8_t *p = XSBytes(node, XS_COLUMN_LIST_SIZE);
  if (!p) return 0;
  std::vector<Column> columns = columnsOf(TreePoolHandle(BYTGet16LE(p + 6)));
  int16_t error = 0;
  *root = prepareColumns(TreePoolHandle(BYTGet16LE(p + 4)), columns, &error);
  return error;
}

// The set of a column-list node prepared and opened for its columns; null
// when there is none or it could not be opened (the failure raised).
static TreePoolHandle openColumns(TreePoolHandle node, std::vector<Column> &columns) {
  const uint8_t *p = XSBytes(node, XS_COLUMN_LIST_SIZE);
  if (!p || TreePoolHandle(BYTGet16LE(p + 4)) == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  columns = columnsOf(TreePoolHandle(BYTGet16LE(p + 6)));
  int16_t error = 0;
  TreePoolHandle root = prepareColumns(TreePoolHandle(BYTGet16LE(p + 4)), columns, &error);
  if (root == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (int16_t rc = XSSetOpen(root)) {
    XSSetRelease(root);
    ERRRaise(rc);
    return TR_NULL_HANDLE;
  }
  return root;
}

TreePoolHandle XSColumnsToList(TreePoolHandle first) {
  std::vector<Column> columns = columnsOf(first);
  for (Column &c : columns) CMPTypeOfNode(c.expression, &c.typed);
  return listOf(columns);
}

int16_t XSColumnValues(TreePoolHandle node, TreePoolHandle *out) {
  if (out) *out = TR_NULL_HANDLE;
  std::vector<Column> columns;
  TreePoolHandle root = openColumns(node, columns);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  if (XSSetRunOnce(root) && out) {
    std::vector<int> widths = layoutWidths(columns);
    if (widths.size() == columns.size()) *out = listOf(columns, &widths);
  }
  XSSetRelease(root);
  return XS_GROUP1;
}

int16_t XSColumnTexts(TreePoolHandle node, TreePoolHandle *out) {
  if (out) *out = TR_NULL_HANDLE;
  std::vector<Column> columns;
  TreePoolHandle root = openColumns(node, columns);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  ListBuilder list;
  for (Column &c : columns) {
    std::string text;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    if (c.valueLength == -1) {
      // Evaluated now, without the set.
      ValueDescriptor typed{};
      EVBindNode(c.expression, &typed, 0, nullptr, nullptr, 0);
      EVEvalNode(c.expression, &v);
      if (v.state == VAL_STATE_VALUE) text = textOf(v);
      c.valueLength = int16_t(text.size());
    } else if (c.valueLength > 0) {
      EVEvalNode(c.expression, &v);
      if (v.state == VAL_STATE_VALUE) text = textOf(v);
      if (int(text.size()) > c.valueLength) text.resize(size_t(c.valueLength));
    }
    int width = widthOf(c);
    size_t room = size_t(width > int(text.size()) + 4 ? width : int(text.size()) + 4);
    std::string node(room, ' ');
    node.replace(0, text.size(), text);
    if (!list.add(node.data(), node.size())) break;
  }
  XSSetRelease(root);
  if (out) *out = list.head;
  return XS_GROUP1;
}
