// The handlers of the data statements (see dml_handlers.h).
#include "dml_handlers.h"

#include "executor_dispatch.h"
#include "index_keys.h"
#include "nodes/stmt_codes.h"
#include "xs_add.h"

void XSInstallDataStatements() {
  XSSetHandler(XS_ADD, XSAdd);
  XSSetHandler(XS_INDEX_WORK, XSDropIndex);
}
