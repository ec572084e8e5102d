// SQLGenExpr and SQLExprServer: the walk over an expression tree that
// writes its SQL text for the current server (see sql_expr.h).
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/builders/expr_typing.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/dict_objects.h"
#include "interpreter/builtins/str_routines.h"
#include "interpreter/set_option.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"
#include "runtime/values/values.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_expr_internal.h"
#include "sqlgateway/sql_object_names.h"
#include "sqlgateway/sql_text.h"
#include "sqlgateway/sql_translation.h"

using namespace sqlexpr;

namespace {

constexpr int kNumberText = 17;  // characters of a number written as text
// An item index is context * GS_SLOTS_PER_CONTEXT + position: with 20 slots, item 47 is position 7
// of context 2. SQLExprServer returns items and error codes in one number, and a result above this
// limit is an error.
constexpr int kLargestItem = GS_MAX_CONTEXTS * GS_SLOTS_PER_CONTEXT - 1;
const char kJoinOuter[] = "LEFT OUTER JOIN ";
const char kJoinInner[] = "JOIN ";
const char kJoinOn[] = " ON ";

int16_t kindCode() { return SQLTranslation().serverKind; }

// The parameter layout of kinds 12 and 13.
bool loadIndirect(TreePoolHandle node, IndirectNode *out) {
  const uint8_t *p = NDPeek(node, IndirectNode::kSize);
  return p && IndirectNode::decode(p, NDRoom(node), *out);
}

// What a parameter stands for: its replaced expression, else its type expression.
TreePoolHandle targetOf(const IndirectNode &n) {
  return n.operand != TR_NULL_HANDLE ? n.operand : n.typeExpression;
}

// The type is preset to 255, which characterType takes as "no type known".
uint8_t staticType(TreePoolHandle node) {
  ValueDescriptor d{};
  d.type = 255;
  CMPTypeOfNode(node, &d);
  return d.type;
}

bool characterType(uint8_t type) { return type != 255 && (type & 0x0f) == VAL_CHAR; }

// ---- constants

// A quoted literal (more than 500 characters: 8237 from the text buffer).
int16_t appendLiteral(const std::string &text) {
  // A plain cast of a longer size would wrap, 40000 becoming -25536. The clamped 32767 is still
  // far above 500 characters, so the text buffer refuses it.
  int16_t length = text.size() > size_t(INT16_MAX) ? INT16_MAX : int16_t(text.size());
  return SQLAppendText(SQL_TEXT_CHAR, text.data(), length);
}

int16_t writeConstant(TreePoolHandle node) {
  std::string text;
  if (constantText(node, &text)) {
    // Oracle treats an empty string literal as NULL, so one blank is written there instead.
    if (text.empty()) return writeRaw(kindCode() == SRV_KIND_ORACLE ? "' '" : "''", SQL_MODE_COLUMN);
    return appendLiteral(text);
  }
  ConstNode c;
  if (NDLoad(node, c)) return SQL_ERR_CONSTANT_TYPE;
  const uint8_t *data = NDConstData(c);
  bool number = c.type == VAL_INT || c.type == VAL_LONGINT || c.type == VAL_DOUBLE;
  // The length is checked against the type's fixed size so that the conversion below does not read
  // past the constant's data.
  if (!number || !data || c.length < VALFixedNumberBytes(c.type)) return SQL_ERR_CONSTANT_TYPE;
  ValueDescriptor source{c.type, VAL_STATE_VALUE, c.decimals, c.length, const_cast<uint8_t *>(data)};
  uint8_t buffer[kNumberText + 1] = {};
  ValueDescriptor target{VAL_CHAR, VAL_STATE_VALUE, -1, kNumberText, buffer};
  // The status is cleared before the conversion so that an older overflow is not blamed on this
  // constant, and again after it so that this one's does not reach later code.
  VALClearStatus();
  VALConvert(&source, &target);
  bool failed = VALLastOverflow() || VALLastError();
  VALClearStatus();
  // n is used as the length of the number's text. In the check below strchr would also find a zero
  // byte, as its own terminator, so that byte is tested separately.
  int n = STRLeftJustify(buffer, kNumberText);
  // Only the characters of a number reach the text.
  for (int i = 0; i < n && !failed; ++i)
    failed = !std::strchr("0123456789.-+eE", char(buffer[i])) || buffer[i] == 0;
  if (failed || n == 0) return SQL_ERR_CONSTANT_TYPE;
  return writeRaw(std::string(reinterpret_cast<const char *>(buffer), size_t(n)), SQL_MODE_COLUMN);
}

// ---- parameters

int16_t writeConverted(const IndirectNode &n, int32_t code) {
  // Code 204 splits into form 4 and width 20 and gives LPAD(RTRIM(CAST(? AS CHAR(20))),20,' ').
  // Code 1 has width 0, which counts as 1, and gives CAST(? AS CHAR(1)).
  int form = code % SQL_CONV_WIDTH_UNIT;
  int width = code / SQL_CONV_WIDTH_UNIT;
  if (width <= 0) width = 1;
  // The longest result is form 4: 35 fixed characters and two widths of at most 9 digits each, 53
  // in all, since an int32 code divided by 10 has no more digits than that.
  char text[96];
  switch (form) {
    case SQL_CONV_CAST_CHAR: std::snprintf(text, sizeof text, "CAST(%s AS CHAR(%d))", "?", width); break;
    case SQL_CONV_TOCHAR: std::snprintf(text, sizeof text, "ZEVARUV.TOCHAR(%s, %d)", "?", width); break;
    case SQL_CONV_RTRIM: std::snprintf(text, sizeof text, "RTRIM(%s)", "?"); break;
    case SQL_CONV_PAD:
      std::snprintf(text, sizeof text, "LPAD(RTRIM(CAST(%s AS CHAR(%d))),%d,' ')", "?", width, width);
      break;
    case SQL_CONV_VRTRIM: std::snprintf(text, sizeof text, "ZEVARUV.VRTRIM(%s)", "?"); break;
    case SQL_CONV_CONSTANT: {
      // The replaced text constant, quoted as every text constant is.
      std::string value;
      if (!constantText(n.operand, &value)) return SQL_ERR_CONSTANT_TYPE;
      // The cast is written in three pieces because only the value goes through the quoting
      // writer. An empty value becomes one blank for every server kind here, unlike in
      // writeConstant.
      int16_t rc = writeRaw("CAST(", SQL_MODE_COLUMN);
      if (!rc && value.empty()) rc = writeRaw("' '", SQL_MODE_COLUMN);
      if (!rc && !value.empty()) rc = appendLiteral(value);
      std::snprintf(text, sizeof text, " AS CHAR(%d))", width);
      return rc ? rc : writeRaw(text, SQL_MODE_COLUMN);
    }
    default: std::snprintf(text, sizeof text, "%s", "?"); break;
  }
  return writeRaw(text, SQL_MODE_COLUMN);
}

int16_t writeParameter(TreePoolHandle node) {
  IndirectNode n;
  // A variable, or a node whose layout cannot be read, still writes its mark.
  if (kindOf(node) == EK_VARIABLE || !loadIndirect(node, &n)) return writeRaw("?", SQL_MODE_COLUMN);
  if (n.conversion != TR_NULL_HANDLE) {
    // A conversion takes precedence over the truth-value forms below, which are reached only
    // without a readable one.
    const uint8_t *p = NDPeek(n.conversion, 4);
    if (p) return writeConverted(n, BYTGet32LE(p));
  }
  // The truth value a parameter for NOT or IS NULL carries, as a condition.
  int target = kindOf(n.operand);
  const char *format = "%s";
  if (target == EK_NOT)
    format = kindOf(operandOf(n.operand, 1)) == EK_IS_NULL ? "%s = 0" : "%s = 1";
  else if (target == EK_IS_NULL)
    format = "%s = 1";
  char text[16];
  std::snprintf(text, sizeof text, format, "?");
  return writeRaw(text, SQL_MODE_COLUMN);
}

// ---- field references

// The table object and the alias of a set item (the compiler's table
// entry: its resolved set, the alias the statement gave it or the name it
// was named by); false when the statement has no such item.
bool itemNames(int item, DictObject **table, std::string *alias) {
  alias->clear();
  SetSpecContext *c = GSContext(item / GS_SLOTS_PER_CONTEXT);
  SetTableEntry e;
  int position = item % GS_SLOTS_PER_CONTEXT;
  // An entry that has neither a resolved nor a named set counts as no item, and the alias is then
  // left empty.
  if (item < 0 || !c || !GSGetEntry(c, position, e) || !(e.resolved || e.named)) return false;
  *table = e.resolved ? e.resolved : e.named;
  // The first alias found for the position wins.
  for (int i = 0; i <= c->lastAlias; ++i) {
    SetAlias a;
    if (GSGetAlias(c, i, a) && a.position == position) {
      alias->assign(a.name, strnlen(a.name, size_t(a.length)));
      return true;
    }
  }
  // Without a given alias the name serves as one only when it stands for a different, resolved
  // set. Otherwise the alias stays empty and callers write the table's own name.
  if (e.named && e.named != *table) alias->assign(e.named->name, strnlen(e.named->name, sizeof e.named->name));
  return true;
}

// The alias is copied into the SQL without quotes, so it must be a plain identifier; the check
// comes before anything is written.
int16_t writeAlias(const std::string &alias, const char *after, const char *before = "") {
  if (!UTIsPlainIdentifier(alias.data(), int(alias.size()))) return EC_SQL_TEXT;
  return writeRaw(before + alias + after, SQL_MODE_COLUMN);
}

int16_t writeField(TreePoolHandle node, int mode) {
  FieldRefNode f;
  if (int16_t rc = NDLoad(node, f)) return rc;
  // This decimals value marks a key parameter, which is written as a mark without looking up the
  // field.
  if (f.decimals == FieldRefNode::kKeyParameterDecimals) return writeRaw("?", mode);
  SQLTranslationState &t = SQLTranslation();
  // In table mode only the first field writes the table item; walkFixed resets the flag before
  // each operand of a join condition.
  if (mode == SQL_MODE_TABLE && t.tableItemWritten) return 0;
  int16_t code = 0;
  DictObject *field = DIRFindById(nullptr, f.objectId, &code);
  if (!field) return code ? code : int16_t(EC_NO_SUCH_OBJECT);
  DictObject *table = nullptr;
  std::string alias;
  if (!itemNames(f.slot, &table, &alias)) {
    // Outside a statement's items: the field's own set, without alias.
    table = DIRFindById(nullptr, field->owner, &code);
    // A role belongs to a set in turn, so one more step up the owners leads to the table.
    if (table && table->kind == DD_KIND_ROLE) table = DIRFindById(nullptr, table->owner, &code);
    if (!table) return code ? code : int16_t(EC_NO_SUCH_OBJECT);
  }
  // The table has been looked up even though this mode does not use it, so a field whose set
  // cannot be found fails in column mode too.
  if (mode == SQL_MODE_COLUMN) return SQLAppendObjectName(field, nullptr, false, false, true);
  if (mode == SQL_MODE_QUALIFIED) {
    if (alias.empty()) return SQLAppendObjectName(field, table, !t.withoutOwner, true, true);
    int16_t rc = writeAlias(alias, ".");
    return rc ? rc : SQLAppendObjectName(field, nullptr, false, false, true);
  }
  // For a missing item SQLAppendTableItem returns before it writes anything, so the table found
  // through the field's owner can still be written without doubling text.
  int16_t rc = SQLAppendTableItem(f.slot, false);
  if (rc == EC_NO_SUCH_OBJECT) rc = SQLAppendObjectName(nullptr, table, true, true, false);
  t.tableItemWritten = true;
  if (!rc && kindCode() == SRV_KIND_SQLSERVER && XSSessionOptions().forUpdate && t.changesRows)
    rc = writeRaw(" ", SQL_MODE_COLUMN);
  return rc;
}

// ---- the walk

int16_t generate(TreePoolHandle node, int mode, int join);

// Walks a fixed-class template: each placeholder's operand in the caller's
// mode, "!" placeholders in table mode when prefixed is set (a join
// condition, whose operands are then written without join flag).
int16_t walkFixed(TreePoolHandle node, const std::string &text, int mode, int join, bool prefixed) {
  // The cursor keeps the place in the template. Each SQLTemplateOperand call writes the text up to
  // the next placeholder and hands back its operand, which generate then writes; the call that
  // finds no placeholder writes the rest and ends the loop.
  SQLTemplateCursor c;
  c.text = text;
  for (;;) {
    int16_t rc = 0;
    TreePoolHandle operand = SQLTemplateOperand(node, &c, mode, &rc);
    if (rc || c.placeholder == SQL_PLACEHOLDER_END) return rc;
    int operandMode = mode;
    if (prefixed) {
      // Reset for each placeholder, so that a "!" operand writes its table item even when an
      // earlier operand has set the flag.
      SQLTranslation().tableItemWritten = false;
      if (c.placeholder < 0) operandMode = SQL_MODE_TABLE;
    }
    // Without the join flag a nested condition cannot start a second join prefix inside this ON
    // condition.
    rc = generate(operand, operandMode, prefixed ? 0 : join);
    if (rc) return rc;
  }
}

// The two ranges rely on the order of the node kinds: a kind added between their ends becomes a
// join condition as well.
bool joinKind(int kind) {
  return (kind >= EK_LESS && kind <= EK_NOT_EQUAL) || kind == EK_IN || (kind >= EK_AND && kind <= EK_XOR) ||
         kind == EK_RANGE;
}

// The join prefix of a join condition ("" for none): the item of one
// operand joins outer (when outer joins are allowed) or inner, and the
// other operand is not a parameter; *named is that item.
int16_t joinPrefix(TreePoolHandle node, std::string *prefix, int *named) {
  prefix->clear();
  // Only operands 1 and 2 are searched for an item to join, also for a kind that has a third.
  TreePoolHandle operand[2] = {operandOf(node, 1), operandOf(node, 2)};
  int16_t item[2];
  for (int i = 0; i < 2; ++i) {
    item[i] = SQLExprServer(operand[i]);
    if (item[i] > kLargestItem) return item[i];
  }
  const char *placeholder[2] = {"!1", "!2"};
  // The outer pass looks at both operands before the inner pass starts. With an inner item on the
  // left and an allowed outer one on the right, the prefix is "LEFT OUTER JOIN !2 ON ".
  for (int joinOuter = 1; joinOuter >= 0; --joinOuter) {
    for (int i = 0; i < 2; ++i) {
      if (item[i] < 0 || kindOf(operand[1 - i]) == EK_INDIRECT) continue;
      SetSpecContext *c = GSContext(item[i] / GS_SLOTS_PER_CONTEXT);
      SetTableEntry e;
      if (!c || !GSGetEntry(c, item[i] % GS_SLOTS_PER_CONTEXT, e)) continue;
      // An item already marked SQL_JOIN_WRITTEN passes neither test, so its join prefix is not
      // written again.
      bool outer = joinOuter && e.joinKind == SQL_JOIN_OUTER && c->outerJoins >= 0;
      bool inner = !joinOuter && e.joinKind == SQL_JOIN_INNER;
      if (!outer && !inner) continue;
      *prefix = std::string(outer ? kJoinOuter : kJoinInner) + placeholder[i] + kJoinOn;
      *named = item[i];
      return 0;
    }
  }
  return 0;
}

// The item named by a written join prefix gets join kind 2.
void markJoinWritten(int item) {
  SetSpecContext *c = GSContext(item / GS_SLOTS_PER_CONTEXT);
  SetTableEntry e;
  if (!c || !GSGetEntry(c, item % GS_SLOTS_PER_CONTEXT, e)) return;
  e.joinKind = SQL_JOIN_WRITTEN;
  // The entry was read into a local copy, so the mark takes effect only when it is put back.
  GSPutEntry(c, item % GS_SLOTS_PER_CONTEXT, e);
}

// A comparison with a sub-select: "left op quantifier", then the
// parenthesised sub-select its writer appends.
int16_t writeSubquery(TreePoolHandle node, int mode) {
  SubqueryNode s;
  if (int16_t rc = NDLoad(node, s)) return rc;
  // This relies on the quantifier kinds following EK_QUANTIFIER_SINGLE in the same order as the
  // values of s.quantifier.
  int16_t quantifierKind = int16_t(EK_QUANTIFIER_SINGLE + s.quantifier);
  // Two bytes are enough for this node, because generate writes a quantifier from its kind alone.
  TreePoolHandle quantifier = TRAlloc(2, 2, &TRCurrentPool()->front2);
  uint8_t *q = quantifier == TR_NULL_HANDLE ? nullptr : NDPeek(quantifier, 2);
  if (!q) return EC_NO_POOL_MEMORY;
  BYTPut16LE(q, uint16_t(quantifierKind));
  // A temporary comparison with the quantifier as its right operand lets the operator's normal
  // template write "left op quantifier".
  BinaryNode b;
  b.kind = s.comparison;
  b.left = s.left;
  b.right = quantifier;
  TreePoolHandle comparison = NDNew(b, 2);
  if (comparison == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  int16_t rc = generate(comparison, mode, 0);
  if (!rc) rc = SQLSubSelect() ? SQLSubSelect()(node, mode) : int16_t(SQL_ERR_NO_TEMPLATE);
  return rc;
}

int16_t writeNary(TreePoolHandle node, const DialectEntry &e, int mode, int join) {
  int kind = kindOf(node), count = argumentCount(node);
  // The constant's text is written as it is, without quotes, and further operands are not written.
  if (kind == EK_SERVERFUNCTION) {
    TreePoolHandle first = operandOf(node, 1);
    std::string text;
    if (kindOf(first) != EK_CONST || staticType(first) != VAL_CHAR || !constantText(first, &text))
      return SQL_ERR_NO_SQL_VALUE;
    return writeRaw(text, mode);
  }
  SQLTemplateCursor c;
  if (kind == EK_FIRST_VALUE) {
    // The "#{" group depends on the operand count, so it is expanded before the scan. For three
    // operands "x#{y}z" becomes "xy y z".
    if (!SQLExpandRepeat(e.text, count, &c.text)) return SQL_ERR_NO_TEMPLATE;
  } else {
    c.text = e.text;
  }
  for (int i = 1; i <= count; ++i) {
    int16_t rc = 0;
    int operandMode = SQLTemplateNext(&c, mode, false, &rc);
    if (rc) return rc;
    // The template has no place for this operand, so it is left out and the walk goes on.
    if (operandMode < 0) continue;
    // A "!" place asks for table mode, which applies only in a join condition; elsewhere the
    // operand is written in the caller's mode.
    if (operandMode == SQL_MODE_TABLE && !join) operandMode = mode;
    rc = generate(operandOf(node, i), operandMode, join);
    if (rc) return rc;
  }
  int16_t rc = 0;
  SQLTemplateNext(&c, mode, true, &rc);
  return rc;
}

int16_t generate(TreePoolHandle node, int mode, int join) {
  if (node == TR_NULL_HANDLE) return 0;
  int kind = kindOf(node);
  // The dialect entry is looked up before the switch, so even constants and fields need one.
  const DialectEntry *e = templateOf(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  SQLTranslationState &t = SQLTranslation();
  // targetOf looks through each parameter, so the types compared are those of the expressions they
  // stand for. The error is raised without returning.
  if (kind >= EK_PLUS && kind <= EK_POWER && t.serverKind == SRV_KIND_SQLSERVER) {
    IndirectNode a, b;
    if (kindOf(operandOf(node, 1)) == EK_INDIRECT && kindOf(operandOf(node, 2)) == EK_INDIRECT &&
        loadIndirect(operandOf(node, 1), &a) && loadIndirect(operandOf(node, 2), &b) &&
        characterType(staticType(targetOf(a))) && characterType(staticType(targetOf(b))))
      ERRRaise(SQL_ERR_CHAR_ARITHMETIC);
  }
  switch (kind) {
    // Constants and parameters belong to no table, so table mode gets nothing from them.
    case EK_CONST: return mode == SQL_MODE_TABLE ? 0 : writeConstant(node);
    case EK_VARIABLE:
    case EK_INDIRECT:
    case EK_INDIRECT_ALT: return mode == SQL_MODE_TABLE ? 0 : writeParameter(node);
    case EK_NULL:
    case EK_QUANTIFIER_SINGLE:
    case EK_QUANTIFIER_ALL:
    case EK_QUANTIFIER_ANY: return writeRaw(e->text, mode);
    case EK_FIELD: return writeField(node, mode);
    case EK_SQL_TEXT: {
      SqlTextNode s;
      if (int16_t rc = NDLoad(node, s)) return rc;
      const uint8_t *p = s.length > 0 ? NDPeek(s.text, s.length) : nullptr;
      if (s.length > 0 && !p) return EC_NO_POOL_MEMORY;
      // The program's own SQL, written as it is in every mode.
      return p ? writeRaw(std::string(reinterpret_cast<const char *>(p), size_t(s.length)), SQL_MODE_COLUMN) : 0;
    }
    default: break;
  }
  if (e->cls == DIALECT_OPERAND) return 0;
  // With the prefix "LEFT OUTER JOIN !2 ON " and the template "#1 = #2", the walk writes the table
  // item of operand 2 and then the comparison. When no prefix is found the join flag stays set, so
  // the operands of an AND can still find their own.
  if (join && joinKind(kind)) {
    std::string prefix;
    int named = -1;
    int16_t rc = joinPrefix(node, &prefix, &named);
    if (rc) return rc;
    if (!prefix.empty()) {
      // The size is checked before the item is marked, so a refused template does not leave it
      // marked as written.
      if (prefix.size() + e->text.size() > size_t(SQL_TEMPLATE_MAX)) return SQL_ERR_NO_TEMPLATE;
      markJoinWritten(named);
      return walkFixed(node, prefix + e->text, mode, join, true);
    }
  }
  // This comes before the oracle marks because writeSubquery sends its own comparison through
  // generate, where it is marked.
  if (kind == EK_SUBQUERY) return writeSubquery(node, mode);
  // The marks must be set before the walk, since writeParameter reads a parameter's conversion
  // while writing it.
  if (t.serverKind == SRV_KIND_ORACLE) {
    int16_t rc = markOracleComparison(node);
    if (rc) return rc;
  }
  if (e->cls == DIALECT_NARY) return writeNary(node, *e, mode, join);
  return walkFixed(node, e->text, mode, join, false);
}

}  // namespace

int16_t SQLGenExpr(TreePoolHandle node, int mode, int join) { return generate(node, mode, join); }

// The search goes depth first and writes nothing. An error from a nested operand is also at least
// 0, so the "item >= 0" tests pass it up just like a found item.
int16_t SQLExprServer(TreePoolHandle node) {
  if (node == TR_NULL_HANDLE) return -1;
  int kind = kindOf(node);
  const DialectEntry *e = templateOf(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  if (kind == EK_FIELD) {
    FieldRefNode f;
    return NDLoad(node, f) ? int16_t(-1) : f.slot;
  }
  if (e->cls == DIALECT_OPERAND || kind == EK_SERVERFUNCTION) return -1;
  // Only the left side of the comparison is searched, not the sub-select.
  if (kind == EK_SUBQUERY) return SQLExprServer(operandOf(node, 1));
  int16_t rc = 0;
  if (e->cls == DIALECT_NARY) {
    SQLTemplateCursor c;
    // For EK_FIRST_VALUE the condition is true when the expansion fails; for other kinds the comma
    // expression copies the template and gives false.
    if (kind == EK_FIRST_VALUE ? !SQLExpandRepeat(e->text, argumentCount(node), &c.text) : (c.text = e->text, false))
      return SQL_ERR_NO_TEMPLATE;
    for (int i = 1; i <= argumentCount(node); ++i) {
      // Operands without a place in the template are skipped as in writeNary, so the item comes
      // from one that is really written.
      if (SQLTemplateNext(&c, SQL_MODE_TABLE, false, &rc) < 0) continue;
      int16_t item = SQLExprServer(operandOf(node, i));
      if (item >= 0) return item;
    }
    return -1;
  }
  SQLTemplateCursor c;
  // Operands are searched in template order, not node order: with "#2 = #1" operand 2 is tried
  // first.
  c.text = e->text;
  for (;;) {
    TreePoolHandle operand = SQLTemplateOperand(node, &c, SQL_MODE_TABLE, &rc);
    if (rc) return rc;
    if (c.placeholder == SQL_PLACEHOLDER_END) return -1;
    int16_t item = SQLExprServer(operand);
    if (item >= 0) return item;
  }
}

// The returned reference lets the SELECT generator set the writer by assignment; it is null until
// then, which writeSubquery checks before calling it.
SQLSubSelectWriter &SQLSubSelect() {
  static SQLSubSelectWriter writer = nullptr;
  return writer;
}

int16_t SQLAppendTableItem(int item, bool aliasOnly) {
  DictObject *table = nullptr;
  std::string alias;
  if (!itemNames(item, &table, &alias)) return EC_NO_SUCH_OBJECT;
  // When there is no alias, aliasOnly falls through to the qualified table name, so something is
  // written either way.
  if (aliasOnly && !alias.empty()) return writeAlias(alias, "");
  int16_t rc = SQLAppendObjectName(nullptr, table, true, true, false);
  if (!rc && !alias.empty() && !aliasOnly) rc = writeAlias(alias, "", " ");
  return rc;
}
