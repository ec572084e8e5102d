// The row limit of a SELECT in the forms of the server kinds: TOP after
// "SELECT " (SQL Server), LIMIT at the end (postgres, mysql), and a ROWNUM
// condition in the WHERE clause (oracle).
#include <cstring>

#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_columns.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/sql_text.h"

namespace {

constexpr char kRownum[] = " ROWNUM ";

int16_t raw(const char *text) { return SQLAppendText(SQL_TEXT_RAW, text, int16_t(std::strlen(text))); }

bool isConstant(TreePoolHandle node) {
  int16_t kind = NDWord(node, 0);
  return kind == EK_CONST || kind == 0;
}

// The literal SQL node of " ROWNUM "; 511 when the pool is full.
TreePoolHandle rownumNode() {
  SqlTextNode node;
  node.length = int16_t(std::strlen(kRownum));
  node.text = TRAllocCopy(kRownum, node.length + 1);
  if (node.text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDNew(node);
}

// *condition AND " ROWNUM " <= value; 0 or 5002.
int16_t andRownum(TreePoolHandle *condition, TreePoolHandle value) {
  TreePoolHandle rownum = value != TR_NULL_HANDLE ? rownumNode() : TR_NULL_HANDLE;
  TreePoolHandle test = rownum != TR_NULL_HANDLE ? CMPBinaryNode(EK_LESS_EQUAL, rownum, value) : TR_NULL_HANDLE;
  if (test == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  if (*condition == TR_NULL_HANDLE) {
    *condition = test;
    return 0;
  }
  TreePoolHandle both = CMPBinaryNode(EK_AND, *condition, test);
  if (both == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  *condition = both;
  return 0;
}

// "TOP " or " LIMIT ", the text before, the value, the text after.
int16_t writeLimit(int16_t form, const char *before, const char *value, int32_t number, const char *after) {
  int16_t rc = raw(form == SQL_LIMIT_TOP ? "TOP " : " LIMIT ");
  if (rc == 0) rc = raw(before);
  if (rc == 0) rc = value ? raw(value) : SQLAppendText(SQL_TEXT_INTEGER, &number, int16_t(sizeof number));
  if (rc == 0) rc = raw(after);
  return rc;
}

}  // namespace

bool SQLConstantLimit(TreePoolHandle limit, int32_t *value) {
  if (limit == TR_NULL_HANDLE) {
    *value = SQL_LIMIT_NONE;
    return true;
  }
  if (!isConstant(limit)) return false;
  *value = SQLRowLimitValue(limit);
  return true;
}

int32_t SQLRowLimitValue(TreePoolHandle limit) {
  int32_t saved = XSRecordLimit();
  XSSetRecordLimit(limit, SQL_LIMIT_NONE);
  int32_t value = XSRecordLimit();
  XSRecordLimit() = saved;
  return value;
}

int16_t SQLGenRowLimit(TreePoolHandle limit, int16_t form, const char *textBefore, const char *after,
                       TreePoolHandle *condition, TreePoolHandle *parameter, int16_t *position) {
  *parameter = TR_NULL_HANDLE;
  if (limit == TR_NULL_HANDLE) return 0;
  if (isConstant(limit)) {
    int32_t value = SQLRowLimitValue(limit);
    if (value >= SQL_LIMIT_WRITTEN_BELOW) return 0;
    if (form != SQL_LIMIT_ROWNUM) return writeLimit(form, textBefore, nullptr, value, after);
    return andRownum(condition, NDNewConstant(EK_CONST, VAL_LONGINT, &value, int16_t(sizeof value), 0));
  }
  // Any other limit is a parameter bound when the statement runs: TOP's
  // "?" stands before every other mark, so its column leaves the input
  // list again (the statement's limit node binds it); LIMIT's and ROWNUM's
  // stay last.
  IndirectNode node;
  node.operand = limit;
  node.container = limit;
  node.typeExpression = limit;
  TreePoolHandle h = NDNew(node);
  if (h == TR_NULL_HANDLE) return EC_NO_POOL_MEMORY;
  SQLRecordList &inputs = SQLAnalysis().inputs;
  SQLRecordList before = inputs;
  if (int16_t rc = SQLRegisterParams(&h, 1, 1)) return rc;
  if (form == SQL_LIMIT_TOP && inputs.last != before.last) {
    inputs = before;
    if (before.last != TR_NULL_HANDLE)
      if (uint8_t *p = NDPeek(before.last, ServerColumn::kSize)) BYTPut16LE(p + ServerColumn::kNext, TR_NULL_HANDLE);
  }
  *parameter = h;
  *position = form == SQL_LIMIT_ROWNUM ? int16_t(SQL_CLASS_ROWNUM) : form;
  if (form == SQL_LIMIT_ROWNUM) return andRownum(condition, h);
  return writeLimit(form, textBefore, "?", 0, after);
}
