// The hooks of server DML and of the language's transaction statements (see
// dsc_dml.h).
#include "sqlgateway/descriptors/dsc_dml.h"

#include <vector>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dict_types.h"
#include "interpreter/dml/server_dml.h"
#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_hooks.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/descriptors/dsc_running.h"
#include "sqlgateway/keys/key_groups.h"
#include "sqlgateway/planning/pln_plan.h"
#include "sqlgateway/sql_gateway.h"

namespace {

enum : int { MAX_COLUMNS = 4096 };

int purposeOf(int kind) {
  switch (ServerDml(kind)) {
    case ServerDml::Insert: return SQL_PURPOSE_VALUES;
    case ServerDml::Update: return SQL_PURPOSE_UPDATE;
    default: return SQL_PURPOSE_DELETE;
  }
}

// The entity set that the field of the first column of the list belongs to
// ("" when it is no field of a set).
const char *setOf(TreePoolHandle first) {
  ServerColumn c;
  FieldRefNode f;
  if (first == TR_NULL_HANDLE || NDLoad(first, c) != 0 || NDWord(c.expression, 0) != EK_FIELD ||
      NDLoad(c.expression, f) != 0)
    return "";
  int16_t code = 0;
  DictObject *field = DIRFindById(nullptr, f.objectId, &code);
  DictObject *set = field && field->kind == DD_KIND_FIELD ? DIRFindById(field, field->owner, &code) : nullptr;
  return set ? set->name : "";
}

bool info(uint16_t handle, ServerDmlInfo *out) {
  ServerStatement s;
  if (NDLoad(TreePoolHandle(handle), s) != 0) return false;
  out->server = s.server;
  out->next = s.next;
  out->keyed = s.keys != TR_NULL_HANDLE;
  out->active = s.text != TR_NULL_HANDLE || s.procedure != TR_NULL_HANDLE;
  out->keyWidth = SQLKeyWidth(TreePoolHandle(handle));
  out->setName = setOf(s.keys != TR_NULL_HANDLE ? s.keys : s.inputs);
  return true;
}

// Binds every column expression of a list to the slots.
void bindList(TreePoolHandle first, int context, uint8_t *const *slots, int count) {
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) return;
    EVBindNode(c.expression, nullptr, context, slots, nullptr, count);
    h = c.next;
  }
}

int16_t prepare(uint16_t handle, int kind, const ServerDmlBinding *b) {
  TreePoolHandle h = TreePoolHandle(handle);
  ServerStatement s;
  if (int16_t rc = NDLoad(h, s)) return rc;
  // A server without connection is named before anything is built.
  if (int16_t rc = SQLOpenServerStatements(h)) return rc;
  // The values sent: an UPDATE's from the new records of the items it
  // assigns, else from the buffers as read.
  std::vector<uint8_t *> values(b->slots, b->slots + b->count);
  if (b->fresh)
    for (int i = 0; i < b->count; ++i)
      if (b->fresh[i]) values[size_t(i)] = b->fresh[i];
  bindList(s.outputs, b->context, values.data(), b->count);
  // An INSERT's other expressions are bound without record buffers.
  bool insert = ServerDml(kind) == ServerDml::Insert;
  bindList(s.inputs, b->context, b->slots, insert ? 0 : b->count);
  bindList(s.keys, b->context, b->slots, b->count);
  if (int16_t rc = SQLBuildDescriptor(h, purposeOf(kind))) {
    if (rc == SQL_ERR_NOT_CONNECTED) ERRRaise(rc);
    return rc;
  }
  if (int16_t rc = SQLPrepare(h)) {
    SQLRelease(h);
    return rc;
  }
  return 0;
}

int16_t run(uint16_t handle, int kind, int32_t *rows) {
  TreePoolHandle h = TreePoolHandle(handle);
  // A keyed execution of a row without key value would run nothing and
  // give 0: the member is refused instead of counted as changed.
  ServerStatement s;
  if (ServerDml(kind) != ServerDml::Insert && NDLoad(h, s) == 0 && s.keys != TR_NULL_HANDLE &&
      SQLBindKeyInputs(h) != 0)
    return EC_SERVER_NO_VALUE;
  switch (ServerDml(kind)) {
    case ServerDml::Insert: return SQLExecInsert(h);
    case ServerDml::Update: return SQLExecUpdate(h, rows);
    default: return SQLExecDelete(h, rows);
  }
}

int16_t release(uint16_t handle) { return SQLRelease(TreePoolHandle(handle)); }

void shareKeys(bool on) {
  if (on) {
    SQLShareValuesOn();
    SQLClearSharedValues();
  } else {
    SQLShareValuesOff();
  }
}

void serverAddress(uint16_t handle, uint8_t *item) { SQLServerAddress(TreePoolHandle(handle), item); }

// The transaction statements: the server transaction they begin is the
// explicit one, which the statements' server work joins until the commit
// or the rollback closes it.
int16_t beginExplicit(int all) {
  int16_t rc = SQLBeginTransaction(all);
  if (rc == 0 && SQLState().cpiStarted) SQLState().explicitTransaction = true;
  return rc;
}

int16_t commitExplicit(int all) {
  int16_t rc = SQLCommit(all);
  SQLState().explicitTransaction = false;
  return rc;
}

}  // namespace

void SQLInstallDmlRunHooks() {
  InterpreterHooks &x = XSHooks();
  x.sqlDmlInfo = info;
  x.sqlDmlPrepare = prepare;
  x.sqlDmlRun = run;
  x.sqlDmlRelease = release;
  x.sqlShareKeys = shareKeys;
  x.sqlServerAddress = serverAddress;
  x.sqlBeginTransaction = beginExplicit;
  x.sqlCommit = commitExplicit;
}
