// INSERT, UPDATE and DELETE texts of sets on servers (see dml_sql.h).
#include <algorithm>
#include <string>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/dml/dml_internal.h"
#include "sqlgateway/dml/dml_sql.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_expr.h"
#include "sqlgateway/sql_text.h"

using namespace sqldml;

namespace {

constexpr size_t kPiece = 400;  // characters of one append of a copied text

// The stored text of a server statement, appended unchanged.
int16_t appendStoredText(TreePoolHandle statement) {
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) return rc;
  std::string text;
  // The SELECT must have been finished before the INSERT is written, since its text is read back
  // from the statement; one without text is an error.
  if (s.text == TR_NULL_HANDLE || !SQLReadChunks(s.text, s.textLength, &text)) return EC_GATEWAY_NO_MEMORY;
  // Copied in pieces whose length fits the 16-bit argument: a text of 1000 characters goes as 400,
  // 400 and 200.
  for (size_t at = 0; at < text.size(); at += kPiece)
    if (int16_t rc = SQLAppendText(SQL_TEXT_RAW, text.data() + at, int16_t(std::min(kPiece, text.size() - at))))
      return rc;
  return 0;
}

int16_t insertText(Writing &w, TreePoolHandle values, TreePoolHandle sourceSelect) {
  int16_t rc = raw("INSERT INTO ");
  if (rc == 0) rc = table(w, 0);
  if (rc == 0) rc = raw(" ");
  int n = values == TR_NULL_HANDLE ? 0 : NDWord(values, ELC_NARY_COUNT_OFFSET);
  // This loop and the one for the values walk the same list in the same order, which pairs each
  // column with its value: two assignments give "(a, b)" and later "(?, ?)".
  for (int i = 0; i < n && rc == 0; ++i) {
    rc = raw(i == 0 ? "(" : ", ");
    if (rc == 0) rc = SQLGenExpr(targetOf(TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i))),
                                 SQL_MODE_COLUMN, 0);
  }
  if (rc == 0) rc = raw(")");
  if (rc == 0) rc = raw(" ");
  if (rc) return rc;
  // The SELECT supplies the rows, so no VALUES part is written and the values of the assignments
  // are not looked at.
  if (sourceSelect != TR_NULL_HANDLE) return appendStoredText(sourceSelect);
  rc = raw(" VALUES ");
  for (int i = 0; i < n && rc == 0; ++i) {
    TreePoolHandle a = TreePoolHandle(NDWord(values, ELC_NARY_ARGS_OFFSET + 2 * i));
    TreePoolHandle value = valueOf(a);
    rc = raw(i == 0 ? "(" : ", ");
    if (rc) break;
    // A server function is written as SQL for the server to evaluate; the other branches write one
    // "?" each, to be bound when the statement runs.
    if (value != TR_NULL_HANDLE && NDWord(value, 0) == EK_SERVERFUNCTION) {
      rc = SQLGenExpr(value, SQL_MODE_COLUMN, 0);
    } else if (w.s.kind == SRV_KIND_ORACLE && varyingColumn(targetOf(a))) {
      rc = raw("ZEVARUV.VRTRIM(");
      if (rc == 0) rc = raw("?");
      if (rc == 0) rc = raw(")");
    } else {
      rc = raw("?");
    }
  }
  return rc ? rc : raw(")");
}

// UPDATE and DELETE: the rows of one key, of the condition, or of a server set.
int16_t updateText(TreePoolHandle statement, TreePoolHandle values, int item, TreePoolHandle rowLimit,
                   bool serverSet) {
  Writing w;
  // A failed begin returns without end(), as there is no loaded statement to store back.
  if (int16_t rc = begin(statement, item, &w)) return rc;
  int16_t rc = raw("UPDATE ");
  if (rc == 0) rc = top(w, rowLimit);
  if (rc == 0) rc = table(w, item);
  if (rc == 0) rc = setClause(w, values, item);
  // Writes no text but may add the limit to w.condition, so it must come before the WHERE is
  // written.
  if (rc == 0) rc = rownum(w, rowLimit);
  if (rc == 0) rc = serverSet ? serverSetWhere(w) : where(w, item);
  // Called whatever rc is, and hands back the first error of the pieces above.
  return end(w, rc);
}

int16_t deleteText(TreePoolHandle statement, TreePoolHandle rowLimit, bool serverSet) {
  Writing w;
  if (int16_t rc = begin(statement, 0, &w)) return rc;
  int16_t rc = raw("DELETE ");
  if (rc == 0) rc = top(w, rowLimit);
  // FROM is a piece of its own because TOP has to stand between it and the verb; without a limit
  // the two blanks meet as "DELETE  FROM".
  if (rc == 0) rc = raw(" FROM ");
  if (rc == 0) rc = table(w, 0);
  if (rc == 0) rc = rownum(w, rowLimit);
  if (rc == 0) rc = serverSet ? serverSetWhere(w) : where(w, 0);
  return end(w, rc);
}

}  // namespace

int16_t SQLGenInsert(TreePoolHandle statement, TreePoolHandle values, TreePoolHandle sourceSelect) {
  Writing w;
  if (int16_t rc = begin(statement, 0, &w)) return rc;
  // The text is written before end() runs, so the inputs it stores are those present after
  // writing.
  return end(w, insertText(w, values, sourceSelect));
}

int16_t SQLGenUpdate(TreePoolHandle statement, TreePoolHandle values, int item, TreePoolHandle rowLimit) {
  // Whether one row or a whole condition is changed is not passed in: where() follows the
  // analysis's key list, so the caller must have found or cleared the keys beforehand.
  return updateText(statement, values, item, rowLimit, false);
}

int16_t SQLGenUpdateServerSet(TreePoolHandle statement, TreePoolHandle values, int item, TreePoolHandle rowLimit) {
  return updateText(statement, values, item, rowLimit, true);
}

int16_t SQLGenDelete(TreePoolHandle statement, TreePoolHandle rowLimit) {
  return deleteText(statement, rowLimit, false);
}

int16_t SQLGenDeleteServerSet(TreePoolHandle statement, TreePoolHandle rowLimit) {
  // The flag changes only the WHERE: the rows come from the set's source instead of the key
  // condition of one row.
  return deleteText(statement, rowLimit, true);
}
