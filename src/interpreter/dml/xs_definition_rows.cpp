// The definition queries of CREATE run to their end: every member of the
// query's set description as the record images of its items, handed to the
// definition compiler through its dictionary hook.
#include "interpreter/dml/xs_definition_rows.h"

#include "dictionary/dictionary_hooks.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/statement_exec.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_internal.h"

namespace {

int16_t readRows(TreePoolHandle root, std::vector<std::vector<std::string>> *rows) {
  XSRequestAll(root);
  if (int16_t rc = XSSetOpen(root)) {
    ERRRaise(rc);
    return rc;
  }
  SetView v;
  TreePoolHandle eval = XSSetEvalOf(root);
  if (!v.load(eval == TR_NULL_HANDLE ? root : eval)) {
    XSSetRelease(root);
    return EC_STATEMENT_FAILED;
  }
  while (XSSetRunOnce(root)) {
    std::vector<std::string> row;
    for (int i = 0; i < v.n; ++i)
      row.emplace_back(reinterpret_cast<const char *>(v.record(i)), size_t(v.bufferLength(i)));
    rows->push_back(std::move(row));
  }
  XSSetRelease(root);
  return 0;
}

// The query reads as a FIND does: in the open transaction, or in one of
// its own, so that the definition records added in this transaction count.
int16_t definitionRows(uint16_t setEval, std::vector<std::vector<std::string>> *rows) {
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(TreePoolHandle(setEval), &run);
  if (root == TR_NULL_HANDLE) return EC_STATEMENT_FAILED;
  bool owns = false;
  TreePoolHandle out = TR_NULL_HANDLE;
  if (XSTransactionControl(XS_FIND, root, &owns, &out) != XS_TC_EXECUTE) return EC_STATEMENT_FAILED;
  int16_t rc = readRows(root, rows);
  XSEndStatement(owns);
  return rc;
}

}  // namespace

void XSInstallDefinitionRows() { DDHooks().definitionRows = definitionRows; }
