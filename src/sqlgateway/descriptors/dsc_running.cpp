// Binding values into statement descriptors and running server statements
// (see dsc_running.h).
#include "sqlgateway/descriptors/dsc_running.h"

#include <string>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval/eval.h"
#include "runtime/memory/pointer_table.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/calllevel/cpi_operations.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/sql_gateway.h"

namespace {

// Bound on the columns one walk visits: a list whose next handles form a loop ends after 4096
// steps instead of hanging.
enum : int { MAX_COLUMNS = 4096 };
constexpr int16_t IND_NULL = -1;

// The three flag bits are masked off first, so a char value with any mix of them still counts as
// text.
bool isText(uint8_t type) {
  return (type & ~(VAL_NOCOLLATE_BIT | VAL_COUNTED_BIT | VAL_NOCASE_BIT)) == VAL_CHAR;
}

// The column's bound variable as a value descriptor over the arena.
bool variableOf(const ServerColumn &c, ValueDescriptor *out) {
  // Offset 0 means the column was given no variable. An element size of 0 or less still asks for
  // one byte.
  uint8_t *data = c.valueData != 0 ? CPIAt(c.valueData, c.elementSize > 0 ? c.elementSize : 1) : nullptr;
  if (!data) return false;
  *out = ValueDescriptor{};
  out->type = c.valueType;
  out->state = VAL_STATE_VALUE;
  out->scale = c.valueScale;
  out->length = c.valueLength;
  out->data = data;
  return true;
}

// Converts a present value into the column's variable (the column takes
// the value's scale) and pads a text.
void convertInto(TreePoolHandle h, ServerColumn &c, const ValueDescriptor &v) {
  // The scale is set before variableOf copies it into the target, so the conversion writes the
  // number at the value's own scale. The store puts the whole column into its node, including any
  // field the caller changed for the moment; SQLBindKeyInputs has to undo that.
  c.valueScale = v.scale;
  NDStore(h, c);
  ValueDescriptor target;
  if (!variableOf(c, &target)) return;
  VALConvert(&v, &target);
  // An earlier binding may have left -1 here, and the new value would then still be sent as null.
  if (c.indicator != 0) CPIPut16(c.indicator, 0);
  if (isText(v.type)) SQLPadText(c, c.cpiType, v.length);
}

void setIndicator(const ServerColumn &c, int16_t value) {
  if (c.indicator != 0) CPIPut16(c.indicator, value);
}

// Runs visit over the list in order. The first nonzero result, from loading a node or from visit,
// ends the walk and is returned, so columns after it stay untouched while those before it keep
// what was done to them.
template <class Visit>
int16_t eachColumn(TreePoolHandle first, Visit visit) {
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < MAX_COLUMNS;) {
    ServerColumn c;
    if (int16_t rc = NDLoad(h, c)) return rc;
    if (int16_t rc = visit(h, c)) return rc;
    h = c.next;
  }
  return 0;
}

bool isFieldReference(TreePoolHandle expression) {
  int16_t kind = NDWord(expression, 0);
  return kind == EK_FIELD;
}

// What an input column's parameter carries: a parameter written "? = 0"
// (NOT of an IS NULL test, sql_expr.h) carries the truth value of the
// inner IS NULL test; any other expression its own value.
TreePoolHandle carried(TreePoolHandle expression) {
  // The shape looked for is an indirect node without conversion over EK_NOT over EK_IS_NULL, and
  // the EK_IS_NULL node is what gets evaluated. Any mismatch on the way down gives back the
  // expression unchanged.
  int16_t kind = NDWord(expression, 0);
  if (kind != EK_INDIRECT && kind != EK_INDIRECT_ALT) return expression;
  IndirectNode n;
  const uint8_t *p = NDPeek(expression, IndirectNode::kSize);
  if (!p || !IndirectNode::decode(p, NDRoom(expression), n) || n.conversion != TR_NULL_HANDLE) return expression;
  if (n.operand == TR_NULL_HANDLE || NDWord(n.operand, 0) != EK_NOT) return expression;
  TreePoolHandle inner = TreePoolHandle(NDWord(n.operand, UnaryNode::kOperand));
  return inner != TR_NULL_HANDLE && NDWord(inner, 0) == EK_IS_NULL ? inner : expression;
}

// The outcome is in v->state, as the return is 0 in every case. The value may lie in scratch, so
// the caller must keep scratch alive as long as it uses v.
int16_t evaluate(TreePoolHandle expression, ValueDescriptor *v, uint8_t *scratch) {
  *v = ValueDescriptor{};
  v->data = scratch;
  EVEvalNode(carried(expression), v);
  return 0;
}

// Server work is begun only when no statement transaction is already open.
int16_t begin() {
  if (SQLState().statementTransaction) return 0;
  return SQLBeginWork();
}

// Turns the status of the last CPI call into an error code for the server's kind, so it has to
// follow that call directly.
int16_t mapped(int type, const ServerStatement &s) {
  int16_t error = 0;
  SQLMapStatus(type, &error, s.kind);
  return error;
}

int connectionOf(const ServerStatement &s) {
  const SQLGatewayState &g = SQLState();
  return s.server < g.connection.size() ? int(g.connection[s.server]) : int(SQL_NOT_CONNECTED);
}

bool load(TreePoolHandle h, ServerStatement *s) { return h != TR_NULL_HANDLE && NDLoad(h, *s) == 0; }

// The low byte of the server's prefix-range character.
char prefixRangeCharacter(const ServerStatement &s) {
  const SQLGatewayState &g = SQLState();
  int16_t c = s.server < g.prefixRange.size() ? g.prefixRange[s.server] : int16_t(SQL_PREFIX_RANGE_DEFAULT);
  return char(c & 0xFF);
}

// The upper bound of a prefix range: the value's text without trailing
// blanks followed by the character, as a text of the value's type without
// its count. The text lives in *bytes.
ValueDescriptor prefixBound(const ValueDescriptor &v, char high, std::string *bytes) {
  // The value "AB  " with the character '~' gives "AB~" of length 3; a blank or empty value gives
  // the character alone. The text is copied out of the local scratch before returning, and the
  // result points into *bytes, which must outlive it unchanged.
  int16_t n = 0;
  const uint8_t *text = nullptr;
  alignas(8) uint8_t scratch[EV_SCRATCH * 4];
  EVTextOf(&v, &n, &text, scratch);
  while (n > 0 && text[n - 1] == ' ') --n;
  bytes->assign(reinterpret_cast<const char *>(text), size_t(n > 0 ? n : 0));
  *bytes += high;
  ValueDescriptor bound{};
  // The counted bit goes because the bytes are bare text with no count in front. A value that is
  // no text was rendered as text and becomes plain char.
  bound.type = isText(v.type) ? uint8_t(v.type & ~VAL_COUNTED_BIT) : uint8_t(VAL_CHAR);
  bound.state = VAL_STATE_VALUE;
  bound.length = int16_t(bytes->size());
  bound.data = reinterpret_cast<uint8_t *>(bytes->data());
  return bound;
}

}  // namespace

int16_t SQLBindInputs(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  // TOP's limit, in the long-data variable.
  if (int32_t longData = s.descriptor != 0 ? CPIGet32(s.descriptor + CPI_D_LONG_DATA) : 0)
    CPIPut32(CPIGet32(longData + CPI_V_DATA), SQLRowLimitValue(s.limitNode));
  const char high = prefixRangeCharacter(s);
  // A column without expression is the upper bound of a prefix range over
  // the column before it. The bound is made from the value at each binding
  // (nothing is stored in the column), so that a value that changes between
  // opens, an outer field of a join for one, gets its own bound.
  TreePoolHandle previous = TR_NULL_HANDLE;
  return eachColumn(s.inputs, [&](TreePoolHandle h, ServerColumn &c) -> int16_t {
    bool upperBound = c.expression == TR_NULL_HANDLE;
    TreePoolHandle expression = upperBound ? previous : c.expression;
    // Remembering the expression used, not the column's own, lets a bound column that follows
    // another bound column still find the value.
    previous = expression;
    // A bound with no column before it has nothing to be made from and goes out as null.
    if (expression == TR_NULL_HANDLE) {
      setIndicator(c, IND_NULL);
      return 0;
    }
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v;
    evaluate(expression, &v, scratch);
    if (v.state == VAL_STATE_VALUE) {
      // Declared outside the if because v.data points into this string until convertInto has read
      // it.
      std::string bound;
      if (upperBound) v = prefixBound(v, high, &bound);
      convertInto(h, c, v);
      return 0;
    }
    // A field without a value stops the binding with an error, whereas another expression without
    // one is sent as null.
    if (isFieldReference(expression)) return SQL_ERR_KEY_NO_VALUE;
    setIndicator(c, IND_NULL);
    return 0;
  });
}

int16_t SQLBindKeyInputs(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  return eachColumn(s.keys, [](TreePoolHandle h, ServerColumn &c) -> int16_t {
    // Key columns marked unbound have no variable to fill and are passed over.
    if (c.indicator == SQL_KEY_UNBOUND) return 0;
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v;
    evaluate(c.expression, &v, scratch);
    // The walk stops at the first key without a value. The 1 is a signal to the callers, not an
    // error code.
    if (v.state != VAL_STATE_VALUE) return 1;
    // A key variable has no indicator of its own.
    int32_t indicator = c.indicator;
    // The indicator of a key column is a position, not an arena offset. Left at 3, say, it would
    // make convertInto write a 0 at arena offset 3.
    c.indicator = 0;
    convertInto(h, c, v);
    c.indicator = indicator;
    // convertInto has stored the column with indicator 0, so the real one must be stored again or
    // the next binding would lose it.
    NDStore(h, c);
    return 0;
  });
}

void SQLBindSetValues(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return;
  eachColumn(s.outputs, [](TreePoolHandle h, ServerColumn &c) -> int16_t {
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v;
    evaluate(c.expression, &v, scratch);
    // A missing value is legal here and is sent as null, unlike in the key columns.
    if (v.state == VAL_STATE_VALUE) convertInto(h, c, v);
    else setIndicator(c, IND_NULL);
    return 0;
  });
}

void SQLStoreOutputs(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return;
  eachColumn(s.outputs, [](TreePoolHandle h, ServerColumn &c) -> int16_t {
    FieldRefNode f;
    // Only outputs that load as a field reference have a record buffer to receive the value;
    // others are skipped.
    if (c.expression == TR_NULL_HANDLE || NDLoad(c.expression, f) != 0) return 0;
    auto *data = static_cast<uint8_t *>(PTGet(f.address));
    if (!data) return 0;
    // A column without indicator is taken as not null.
    bool null = c.indicator != 0 && CPIGet16(c.indicator) < 0;
    c.valueState = null ? VAL_STATE_NULL : VAL_STATE_VALUE;
    NDStore(h, c);
    if (null) {
      // The byte before a field's data holds its state. For null only that byte changes and the
      // old data stays.
      data[-1] = VAL_STATE_NULL;
      return 0;
    }
    ValueDescriptor source;
    if (!variableOf(c, &source)) return 0;
    ValueDescriptor target{};
    target.type = f.type;
    target.state = VAL_STATE_VALUE;
    target.scale = f.decimals;
    target.length = f.length;
    target.data = data;
    VALConvert(&source, &target);
    // The state is taken from the target after the conversion, not assumed to be a value.
    data[-1] = target.state;
    return 0;
  });
}

int16_t SQLPrepare(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  if (int16_t rc = begin()) return rc;
  // The batch goes along with the descriptor; for an UPDATE or DELETE with shared cursor keys it
  // is what ties the statement to its cursor.
  CPIPrepare(connectionOf(s), s.descriptor, s.batch);
  // The status is mapped before the trace call, so the code returned is that of the prepare.
  int16_t error = mapped(SQL_MAP_GENERAL, s);
  SQLTraceStatement(s);
  return error;
}

int16_t SQLOpenCursor(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  if (int16_t rc = begin()) return rc;
  CPIOpen(s.descriptor);
  return mapped(SQL_MAP_GENERAL, s);
}

// Begins no server work itself and needs the cursor opened by SQLOpenCursor. The record buffers
// are written only when the mapping returns 0, so otherwise they keep their former contents.
int16_t SQLFetch(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return SQL_ERR_NO_STATEMENT;
  CPIFetch(s.descriptor);
  int16_t error = 0;
  if (SQLMapStatus(SQL_MAP_CONDITION, &error, s.kind) == 0) SQLStoreOutputs(statement);
  return error;
}

int16_t SQLCloseCursor(TreePoolHandle statement) {
  // A statement that was not planned has no cursor to close.
  ServerStatement s;
  if (!load(statement, &s) || s.planned == 0) return 0;
  CPIClose(s.descriptor);
  return 0;
}

int16_t SQLFetchOne(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return SQL_ERR_NO_STATEMENT;
  if (int16_t rc = begin()) return rc;
  // With saved rows in the descriptor one keyed fetch does the work, without the open, fetch and
  // close below.
  if (CPIGet16(s.descriptor + CPI_D_SAVED_ROWS) > 0) {
    CPIFetchKey(s.descriptor);
    int16_t error = 0;
    if (SQLMapStatus(SQL_MAP_KEYED, &error, s.kind) == 0) SQLStoreOutputs(statement);
    return error;
  }
  if (int16_t rc = SQLOpenCursor(statement)) return rc;
  int16_t rc = SQLFetch(statement);
  // The cursor is closed after a failed fetch too, and the fetch's code is the one returned.
  SQLCloseCursor(statement);
  return rc;
}

int16_t SQLExecInsert(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  if (int16_t rc = begin()) return rc;
  SQLBindSetValues(statement);
  CPIExecute(s.descriptor);
  return mapped(SQL_MAP_GENERAL, s);
}

namespace {

int16_t execByKeyOrCondition(TreePoolHandle statement, bool setValues, int32_t *rows) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  if (int16_t rc = begin()) return rc;
  bool keyed = s.keys != TR_NULL_HANDLE;
  if (!keyed) {
    if (int16_t rc = SQLBindInputs(statement)) return rc;
  } else {
    if (setValues) SQLBindSetValues(statement);
    // A key without a value means nothing is executed and 0 is returned, which looks like success.
    // A caller that must tell the difference has to bind the keys first, as run in dsc_dml.cpp
    // does.
    if (SQLBindKeyInputs(statement) != 0) return 0;
  }
  CPIExecute(s.descriptor);
  int16_t error = mapped(keyed ? SQL_MAP_KEYED : SQL_MAP_CONDITION, s);
  // The row count is set only for a statement without keys; after a keyed one *rows holds whatever
  // the caller put there.
  if (!keyed && rows) *rows = CPIStatusRows();
  return error;
}

}  // namespace

int16_t SQLExecUpdate(TreePoolHandle statement, int32_t *rows) {
  return execByKeyOrCondition(statement, true, rows);
}

int16_t SQLExecDelete(TreePoolHandle statement, int32_t *rows) {
  return execByKeyOrCondition(statement, false, rows);
}

// Releasing produces a status of its own, so a caller cleaning up after a failure must save the
// earlier code first.
int16_t SQLRelease(TreePoolHandle statement) {
  ServerStatement s;
  if (!load(statement, &s)) return 0;
  CPIRelease(s.descriptor);
  return mapped(SQL_MAP_GENERAL, s);
}
