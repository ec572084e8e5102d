// The handlers of the data statements (see dml_handlers.h).
#include "dml_handlers.h"

#include "executor_dispatch.h"
#include "index_keys.h"
#include "nodes/stmt_codes.h"
#include "xs_add.h"
#include "xs_change.h"
#include "xs_cursor.h"
#include "xs_document.h"
#include "xs_find.h"

// Enters the data statements' functions in the executor's table, so that dispatch by statement
// code reaches them. The four position codes share one function; each of the other codes gets its
// own. Statements of these codes need this call first.
void XSInstallDataStatements() {
  XSSetHandler(XS_LIST, XSDocumentStatement);
  XSSetHandler(XS_ADD, XSAdd);
  XSSetHandler(XS_CHANGE, XSChange);
  XSSetHandler(XS_DELETE, XSDelete);
  XSSetHandler(XS_FIND, XSFind);
  XSSetHandler(XS_SORT, XSSortSet);
  XSSetHandler(XS_COMPUTE, XSEvaluateSet);
  XSSetHandler(XS_LOCATE, XSLocate);
  XSSetHandler(XS_INDEX_WORK, XSDropIndex);
  for (int16_t code : {XS_NEXT, XS_PREVIOUS, XS_TOP, XS_BOTTOM}) XSSetHandler(code, XSSetPosition);
}
