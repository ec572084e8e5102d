// The template routines of the expression writer (see sql_expr.h) and the
// node access it shares (sql_expr_internal.h).
#include <algorithm>
#include <cstring>

#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/values.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_expr_internal.h"
#include "sqlgateway/sql_text.h"
#include "sqlgateway/sql_translation.h"

namespace sqlexpr {

namespace {

constexpr size_t kPiece = 400;  // raw text is appended in pieces of this size at most

// Where the word of operand n lies in the node, -1 when it has none there.
int operandOffset(TreePoolHandle node, int n) {
  int kind = kindOf(node);
  if (kind < 0 || n < 1) return -1;
  ExprLayout l = NDExprLayout(kind);
  if (l.counted) return n <= argumentCount(node) ? ELC_NARY_ARGS_OFFSET + 2 * (n - 1) : -1;
  return n <= l.childCount ? l.childOffsets[n - 1] : -1;
}

}  // namespace

int kindOf(TreePoolHandle node) {
  if (node == TR_NULL_HANDLE) return -1;
  const uint8_t *p = NDPeek(node, 2);
  return p ? BYTGet16LE(p) : -1;
}

int argumentCount(TreePoolHandle node) {
  int kind = kindOf(node);
  if (kind < 0 || !NDExprLayout(kind).counted) return 0;
  const uint8_t *p = NDPeek(node, ELC_NARY_ARGS_OFFSET);
  int count = p ? BYTGet16LE(p + ELC_NARY_COUNT_OFFSET) : 0;
  // Only the arguments that lie inside the node's page count.
  if (count < 0 || !NDPeek(node, ELC_NARY_ARGS_OFFSET + 2 * count)) return 0;
  return count;
}

TreePoolHandle operandOf(TreePoolHandle node, int n) {
  int at = operandOffset(node, n);
  const uint8_t *p = at < 0 ? nullptr : NDPeek(node, at + 2);
  return p ? BYTGetU16LE(p + at) : TR_NULL_HANDLE;
}

bool setOperand(TreePoolHandle node, int n, TreePoolHandle value) {
  int at = operandOffset(node, n);
  uint8_t *p = at < 0 ? nullptr : NDPeek(node, at + 2);
  if (!p) return false;
  BYTPut16LE(p + at, value);
  return true;
}

const DialectEntry *templateOf(int kind) {
  const DialectEntry *e = SQLDialectEntry(kind);
  return e && e->hasText ? e : nullptr;
}

int16_t writeRaw(const std::string &text, int mode) {
  if (mode == SQL_MODE_TABLE) return 0;
  for (size_t at = 0; at < text.size(); at += kPiece) {
    size_t n = std::min(kPiece, text.size() - at);
    int16_t rc = SQLAppendText(SQL_TEXT_RAW, text.data() + at, int16_t(n));
    if (rc) return rc;
  }
  return 0;
}

bool constantText(TreePoolHandle node, std::string *text) {
  ConstNode c;
  const uint8_t *p = node == TR_NULL_HANDLE ? nullptr : NDPeek(node, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(node), c) || c.kind != EK_CONST) return false;
  bool textType = c.type == VAL_CHAR || c.type == VAL_VARCHAR || c.type == VAL_NOCASE_BIT || c.type == VAL_ALPHA ||
                  c.type == VAL_VARALPHA;
  if (!textType || c.isHostVariable()) return false;
  const uint8_t *data = NDConstData(c);
  int length = data ? c.length : 0;
  if (data && (c.type & VAL_COUNTED_BIT)) {
    // Counted text: its count, then the text (never past the constant's bytes).
    int count = length >= 2 ? BYTGet16LE(data) : 0;
    data += 2;
    length = std::clamp(count, 0, std::max(length - 2, 0));
  }
  text->assign(reinterpret_cast<const char *>(data ? data : reinterpret_cast<const uint8_t *>("")), size_t(length));
  if (c.trim)
    while (!text->empty() && text->back() == ' ') text->pop_back();
  return true;
}

}  // namespace sqlexpr

using namespace sqlexpr;

int SQLNextPlaceholder(const std::string &text, size_t *pos, bool *integer, size_t *begin) {
  *integer = false;
  for (size_t i = *pos; i + 1 < text.size(); ++i) {
    char c = text[i], d = text[i + 1];
    if ((c != '#' && c != '!') || d < '1' || d > '3') continue;
    if (begin) *begin = i;
    size_t after = i + 2;
    if (after < text.size() && text[after] == 'i') {
      *integer = true;
      ++after;
    }
    *pos = after;
    return c == '!' ? -(d - '0') : d - '0';
  }
  if (begin) *begin = text.size();
  *pos = text.size();
  return SQL_PLACEHOLDER_END;
}

TreePoolHandle SQLTemplateOperand(TreePoolHandle node, SQLTemplateCursor *cursor, int mode, int16_t *rc) {
  *rc = 0;
  size_t from = cursor->pos, begin = 0;
  int d = SQLNextPlaceholder(cursor->text, &cursor->pos, &cursor->integer, &begin);
  cursor->placeholder = d;
  *rc = writeRaw(cursor->text.substr(from, begin - from), mode);
  if (*rc || d == SQL_PLACEHOLDER_END) return TR_NULL_HANDLE;
  int n = d < 0 ? -d : d;
  const DialectEntry *e = SQLDialectEntry(kindOf(node));
  // A placeholder beyond the node's operands does not fit the node.
  if (!e || e->cls < n) {
    *rc = SQL_ERR_NO_TEMPLATE;
    return TR_NULL_HANDLE;
  }
  return operandOf(node, n);
}

bool SQLExpandRepeat(const std::string &text, int count, std::string *out) {
  size_t open = text.find("#{");
  size_t close = open == std::string::npos ? open : text.find('}', open + 2);
  if (close == std::string::npos) {
    *out = text;
    return text.size() <= size_t(SQL_TEMPLATE_MAX);
  }
  std::string group = text.substr(open + 2, close - open - 2) + " ";
  size_t copies = count > 1 ? size_t(count - 1) : 0;
  size_t size = open + copies * group.size() + (text.size() - close - 1);
  if (size > size_t(SQL_TEMPLATE_MAX)) return false;
  out->assign(text, 0, open);
  for (size_t i = 0; i < copies; ++i) out->append(group);
  out->append(text, close + 1, std::string::npos);
  return true;
}

namespace {

// The next n-ary place from pos: "#" or "!" with "1" to "9" or "n". Its
// character ('#' or '!', 'n' for the repeat point, 0 at the end); begin
// and the position behind it.
char nextPlace(const std::string &t, size_t pos, size_t *begin, size_t *after) {
  for (size_t i = pos; i + 1 < t.size(); ++i) {
    char c = t[i], d = t[i + 1];
    if (c != '#' && c != '!') continue;
    if (d == 'n' && c == '#') {
      *begin = i;
      *after = i + 2;
      return 'n';
    }
    if (d < '1' || d > '9') continue;
    *begin = i;
    *after = i + 2 < t.size() && t[i + 2] == 'i' ? i + 3 : i + 2;
    return c;
  }
  *begin = *after = t.size();
  return 0;
}

}  // namespace

int SQLTemplateNext(SQLTemplateCursor *cursor, int mode, bool final, int16_t *rc) {
  *rc = 0;
  const std::string &t = cursor->text;
  size_t begin = 0, after = 0;
  char c = nextPlace(t, cursor->pos, &begin, &after);
  if (final) {
    // The text after "#n", or after the last placeholder used (the marks
    // of places left unused are dropped).
    std::string rest;
    size_t at = cursor->pos;
    while (c != 0 && c != 'n') {
      rest.append(t, at, begin - at);
      at = after;
      c = nextPlace(t, at, &begin, &after);
    }
    rest.append(t, c == 'n' ? after : at, std::string::npos);
    cursor->pos = t.size();
    *rc = writeRaw(rest, mode);
    return 0;
  }
  if (c == 'n') {
    // Past the last placeholder: the separator before "#n" again (pos
    // stays behind the last placeholder).
    *rc = writeRaw(t.substr(cursor->pos, begin - cursor->pos), mode);
    return *rc ? -1 : mode;
  }
  if (c == 0) {
    // No place left for the operand: it is not written.
    cursor->placeholder = SQL_PLACEHOLDER_END;
    return -1;
  }
  *rc = writeRaw(t.substr(cursor->pos, begin - cursor->pos), mode);
  cursor->placeholder = c == '!' ? -(t[begin + 1] - '0') : t[begin + 1] - '0';
  cursor->integer = after > begin + 2;
  cursor->pos = after;
  if (c == '!') {
    SQLTranslation().tableItemWritten = false;
    return SQL_MODE_TABLE;
  }
  return mode;
}
