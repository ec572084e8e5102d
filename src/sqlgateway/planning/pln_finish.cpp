// The end of a planned server statement: its text stored with it, or, while
// a program is compiled with server procedures, a server procedure made of
// it (pln_procedures.h).
#include "compiler/nodes/node_access.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/planning/pln_procedures.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

int16_t SQLFinishStatement(TreePoolHandle statement, int outputKind, bool withKeys, TreePoolHandle *procedure) {
  if (procedure) *procedure = TR_NULL_HANDLE;
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) {
    SQLResetText();
    return rc;
  }
  if (SQLProcedures().enabled) {
    std::string joined = SQLJoinText();
    if (joined.size() > size_t(SQL_TEXT_MAX)) {
      SQLResetText();
      return EC_GATEWAY_NO_MEMORY;
    }
    s.textLength = int16_t(joined.size());
    int16_t error = 0;
    if (SQLMakeProcedure(statement, &s, joined, outputKind, withKeys, procedure, &error)) {
      SQLResetText();
      return NDStore(statement, s);
    }
    if (error != 0) {
      SQLResetText();
      return error;
    }
  }
  s.procedure = TR_NULL_HANDLE;
  s.procedureLength = 0;
  if (int16_t rc = SQLStoreText(&s.text, &s.textLength)) return rc;
  return NDStore(statement, s);
}
