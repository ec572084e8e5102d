// The end of a planned server statement: its text stored with it.
#include "compiler/nodes/node_access.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_chunks.h"
#include "sqlgateway/sql_text.h"

int16_t SQLFinishStatement(TreePoolHandle statement, int outputKind, bool withKeys, TreePoolHandle *procedure) {
  // Server procedures of compiled programs take the output kind and the
  // key columns; a statement that keeps its text needs neither.
  (void)outputKind;
  (void)withKeys;
  if (procedure) *procedure = TR_NULL_HANDLE;
  ServerStatement s;
  if (int16_t rc = NDLoad(statement, s)) {
    SQLResetText();
    return rc;
  }
  s.procedure = TR_NULL_HANDLE;
  s.procedureLength = 0;
  if (int16_t rc = SQLStoreText(&s.text, &s.textLength)) return rc;
  return NDStore(statement, s);
}
