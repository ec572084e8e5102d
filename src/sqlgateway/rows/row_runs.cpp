// Server rows of set runs (see row_runs.h).
#include "sqlgateway/rows/row_runs.h"

#include <cstring>

#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/calllevel/cpi_arena.h"
#include "sqlgateway/descriptors/dsc_descriptors.h"
#include "sqlgateway/descriptors/dsc_running.h"
#include "sqlgateway/keys/key_groups.h"
#include "sqlgateway/planning/pln_plan.h"

namespace {

// Connects the interpreter's server-row hooks to the gateway's statements, passing 16-bit
// statement numbers on as pool handles. Preparation comes first: it binds the columns to the
// record buffers, builds the descriptors and prepares each statement that has a text or a
// procedure. Inputs and keys can then be bound, and rows opened and fetched. Key values travel
// between the item headers and the key buffers through temporary key-group entries. Closing and
// releasing rely on the descriptor that preparation leaves in the statement record.
enum : int { MAX_COLUMNS = 4096 };

// A statement that was planned without text or procedure, as for an idle run, has nothing to
// execute and is skipped.
bool active(const ServerStatement &s) {
  return s.planned != 0 && (s.text != TR_NULL_HANDLE || s.procedure != TR_NULL_HANDLE);
}

// Binds the expressions of a chain of columns against the record buffers.
void bindColumns(TreePoolHandle first, uint8_t *const *records, int n, int context) {
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) return;
    // A computed column (a grouping's aggregate the server computes) keeps
    // the address of its slot in the group's record.
    if (NDWord(c.expression, 0) != EK_COMPUTED) {
      ValueDescriptor type{};
      EVBindNode(c.expression, &type, context, records, nullptr, n);
    }
    h = c.next;
  }
}

// The item of a field reference (slot modulo the items of a context), -1
// for any other expression.
int itemOf(TreePoolHandle expression) {
  FieldRefNode f;
  if (expression == TR_NULL_HANDLE || NDWord(expression, 0) != EK_FIELD || NDLoad(expression, f) != 0) return -1;
  return f.slot % SQL_KEY_GROUP_ITEMS;
}

// Marks are only set, not cleared, so calls for outputs and keys add up; the caller provides the
// array zeroed.
void markItems(TreePoolHandle first, uint8_t *items) {
  int guard = 0;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) return;
    int item = itemOf(c.expression);
    if (item >= 0) items[item] = 1;
    h = c.next;
  }
}

// The key-group entries of a member: the item headers' server and state,
// the items' key buffers.
void entriesOf(const uint8_t *items, int itemBytes, const uint16_t *buffers, SQLKeyGroup *entries) {
  // Each item header is itemBytes long, with the server in byte 0 and the state in byte 1: for
  // 8-byte headers, item 3 is read from bytes 24 and 25.
  for (int i = 0; i < SQL_KEY_GROUP_ITEMS; ++i) {
    entries[i].server = items[i * itemBytes];
    entries[i].state = items[i * itemBytes + 1];
    entries[i].buffer = TreePoolHandle(buffers[i]);
  }
}

int16_t prepare(uint16_t first, bool chainSelects, uint8_t *const *records, int n, int context, int32_t *largest) {
  return SQLPrepareSetStatements(TreePoolHandle(first), chainSelects, records, n, context, largest);
}

int statementItems(uint16_t statement, uint8_t *items, uint16_t *next, int32_t *batch) {
  TreePoolHandle h = TR_NULL_HANDLE;
  int rc = SQLStatementItems(TreePoolHandle(statement), items, &h, batch);
  *next = h;
  return rc;
}

int16_t keyBuffers(uint16_t first, uint16_t *buffers, int16_t *widths) {
  SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS];
  int16_t lengths[SQL_KEY_GROUP_ITEMS] = {};
  if (int16_t rc = SQLAllocKeyBuffers(nullptr, TreePoolHandle(first), 0, 0, entries, lengths)) return rc;
  for (int i = 0; i < SQL_KEY_GROUP_ITEMS; ++i) {
    // Items without a key buffer leave the caller's buffer and width entries as they were.
    if (entries[i].buffer == TR_NULL_HANDLE) continue;
    buffers[i] = entries[i].buffer;
    widths[i] = lengths[i];
  }
  return 0;
}

// The saving works on a copy of the groups, and only server and state of the statement's own key
// items are written back. If the statement record cannot be loaded, the headers stay unchanged.
void saveKeys(uint16_t statement, uint8_t *items, int itemBytes, const uint16_t *buffers) {
  SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS];
  entriesOf(items, itemBytes, buffers, entries);
  SQLSaveKeyValues(TreePoolHandle(statement), entries);
  // Only the groups of the statement's own key columns changed.
  uint8_t mine[SQL_KEY_GROUP_ITEMS] = {};
  ServerStatement s;
  if (NDLoad(TreePoolHandle(statement), s) != 0) return;
  markItems(s.keys, mine);
  for (int i = 0; i < SQL_KEY_GROUP_ITEMS; ++i) {
    if (!mine[i]) continue;
    items[i * itemBytes] = entries[i].server;
    items[i * itemBytes + 1] = entries[i].state;
  }
}

// The entries are a copy and the headers are const, so nothing is written back to the items here.
void loadKeys(uint16_t statement, const uint8_t *items, int itemBytes, const uint16_t *buffers) {
  SQLKeyGroup entries[SQL_KEY_GROUP_ITEMS];
  entriesOf(items, itemBytes, buffers, entries);
  SQLLoadKeyValues(TreePoolHandle(statement), entries);
}

int bindKeyRows(uint16_t first, const uint8_t *members, int memberSize, const int16_t *addressLengths, int firstItem,
                int count, int n) {
  return SQLBindKeyRows(TreePoolHandle(first), members, memberSize, addressLengths, firstItem, count, n);
}

int groupedRows(uint16_t statement) { return SQLGroupedRows(TreePoolHandle(statement)) ? 1 : 0; }

int16_t fetchOne(uint16_t statement) { return SQLFetchOne(TreePoolHandle(statement)); }
int16_t bindInputs(uint16_t statement) { return SQLBindInputs(TreePoolHandle(statement)); }
int16_t bindKeys(uint16_t statement) { return SQLBindKeyInputs(TreePoolHandle(statement)); }
int16_t open(uint16_t statement) { return SQLOpenCursor(TreePoolHandle(statement)); }
int16_t fetch(uint16_t statement) { return SQLFetch(TreePoolHandle(statement)); }
// Whether the statement was prepared in this run: its descriptor built and
// holding a cursor.
bool prepared(uint16_t statement) {
  ServerStatement s;
  // The descriptor is tested before its cursor field is read, because 0 means that there is no
  // descriptor to read from.
  return NDLoad(TreePoolHandle(statement), s) == 0 && s.descriptor != 0 &&
         CPIGet16(s.descriptor + CPI_D_CURSOR) != -1;
}

// A statement that was not prepared in this run gives 0, so a whole chain can be closed or
// released even when only part of it was prepared.
int16_t close(uint16_t statement) { return prepared(statement) ? SQLCloseCursor(TreePoolHandle(statement)) : 0; }
int16_t release(uint16_t statement) { return prepared(statement) ? SQLRelease(TreePoolHandle(statement)) : 0; }

}  // namespace

// Works in two passes over the chain: the first clears the descriptors, the second binds, builds
// and prepares the active statements. After an error, nothing prepared so far is released here.
int16_t SQLPrepareSetStatements(TreePoolHandle first, bool chainSelects, uint8_t *const *records, int n, int context,
                                int32_t *largest) {
  *largest = 0;
  // A descriptor of an earlier run is gone with its statement's arena: a
  // statement this run does not build has none.
  int guard = 0;
  // The whole chain is cleared before the first statement is built. If the second pass stops
  // early, the statements behind the failing one then hold no old descriptor, and prepared()
  // reports false for them.
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;) {
    ServerStatement s;
    if (int16_t rc = NDLoad(h, s)) return rc;
    s.descriptor = 0;
    if (int16_t rc = NDStore(h, s)) return rc;
    h = s.next;
  }
  guard = 0;
  bool head = true;
  for (TreePoolHandle h = first; h != TR_NULL_HANDLE && guard++ < SQL_MAX_CHAIN;) {
    ServerStatement s;
    if (int16_t rc = NDLoad(h, s)) return rc;
    if (active(s)) {
      bindColumns(s.outputs, records, n, context);
      bindColumns(s.inputs, records, n, context);
      bindColumns(s.keys, records, n, context);
      // Only the first statement of the chain can be the set's SELECT, and only if the caller does
      // not want chained selects. Position counts, not activity: when the first one is idle, the
      // second is still a chain select.
      int purpose = head && !chainSelects ? SQL_PURPOSE_SET_SELECT : SQL_PURPOSE_CHAIN_SELECT;
      if (int16_t rc = SQLBuildDescriptor(h, purpose)) return rc;
      if (int16_t rc = SQLPrepare(h)) return rc;
      // Batches of 1, 20 and 5 give 20; without an active statement the result stays 0.
      if (s.batch > *largest) *largest = s.batch;
    }
    head = false;
    h = s.next;
  }
  return 0;
}

// Items, successor and batch are reported for an inactive statement too, so the caller can walk on
// along the chain; the return value alone tells whether the statement is to be run.
int SQLStatementItems(TreePoolHandle statement, uint8_t *items, TreePoolHandle *next, int32_t *batch) {
  ServerStatement s;
  *next = TR_NULL_HANDLE;
  *batch = 0;
  if (statement == TR_NULL_HANDLE || NDLoad(statement, s) != 0) return 0;
  markItems(s.outputs, items);
  markItems(s.keys, items);
  *next = s.next;
  *batch = s.batch;
  return active(s) ? 1 : 0;
}

// One output that is not a plain field is enough to make the rows groups. An inactive or
// unreadable statement gives false.
bool SQLGroupedRows(TreePoolHandle statement) {
  ServerStatement s;
  if (statement == TR_NULL_HANDLE || NDLoad(statement, s) != 0 || !active(s)) return false;
  int guard = 0;
  for (TreePoolHandle h = s.outputs; h != TR_NULL_HANDLE && guard++ < MAX_COLUMNS;) {
    ServerColumn c;
    if (NDLoad(h, c) != 0) return false;
    if (c.expression != TR_NULL_HANDLE && NDWord(c.expression, 0) != EK_FIELD) return true;
    h = c.next;
  }
  return false;
}

// Fills the hook table shared with the interpreter, which reaches the functions above only through
// these pointers. Calling it again just stores the same pointers.
void SQLInstallRowHooks() {
  InterpreterHooks::ServerRows &r = XSHooks().serverRows;
  r.prepare = prepare;
  r.statementItems = statementItems;
  r.groupedRows = groupedRows;
  r.keyBuffers = keyBuffers;
  r.saveKeys = saveKeys;
  r.loadKeys = loadKeys;
  r.bindKeyRows = bindKeyRows;
  r.bindInputs = bindInputs;
  r.bindKeys = bindKeys;
  r.open = open;
  r.fetch = fetch;
  r.fetchOne = fetchOne;
  r.close = close;
  r.release = release;
}
