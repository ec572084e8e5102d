// Registering the server fields of a statement: the applicable
// server-statement mode, the reset of the analysis before a statement, the
// start of a context's field list and the walks that register field
// references (by the compiler's node layouts, or by the operand classes of
// the current server's dialect).
#include <cstring>
#include <string>

#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_internal.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/sql_translation.h"

namespace {

constexpr int kArgSetField = 3;
constexpr int kMaxDepth = 200;  // expression nesting walked
constexpr int kMaxChildren = 64;

// The current server is put back when the walk ends.
struct KeepServer {
  int saved = SQLTranslation().currentServer;
  ~KeepServer() { SQLTranslation().currentServer = saved; }
};

int16_t scanNode(TreePoolHandle node, int depth);
int16_t scanByDialect(TreePoolHandle node, int depth, bool fieldsOnly);

// The field's object id of a field reference that names the same field,
// item and context as a registration.
bool sameRegistration(const FieldRegistration &r, int32_t objectId, int item, int context) {
  FieldRefNode f;
  return r.item == item && r.context == context && NDLoad(r.field, f) == 0 && f.objectId == objectId;
}

int16_t appendRegistration(TreePoolHandle field, int item, int context) {
  ServerAnalysis &a = SQLAnalysis();
  FieldRegistration r;
  r.field = field;
  r.item = int16_t(item);
  r.context = int16_t(context);
  TreePoolHandle h = NDNew(r);
  if (h == TR_NULL_HANDLE) return EC_GATEWAY_NO_MEMORY;
  if (a.registrations.last == TR_NULL_HANDLE) a.registrations.first = h;
  else if (uint8_t *p = NDPeek(a.registrations.last, FieldRegistration::kSize))
    BYTPut16LE(p + FieldRegistration::kNext, h);
  a.registrations.last = h;
  return 0;
}

int16_t registerField(TreePoolHandle node, int depth) {
  FieldRefNode f;
  if (int16_t rc = NDLoad(node, f)) return rc;
  int context = f.slot / GS_SLOTS_PER_CONTEXT;
  int item = f.slot % GS_SLOTS_PER_CONTEXT;
  ServerContextState *c = SQLContextState(context);
  if (c && (c->candidateFound || c->pendingChange != TR_NULL_HANDLE) && item < SQL_MAX_ITEMS)
    item = c->itemRemap[item];
  int server = 0;
  std::string setName, fieldName;
  if (int16_t rc = SQLFieldServer(f.objectId, &server, &setName, &fieldName)) return rc;
  if (server == 0) {
    std::string text = setName + "." + fieldName;
    ERRPushText(kArgSetField, text.c_str());
    return EC_NO_OPTION_OR_SERVER;
  }
  if (server == SQL_ITEM_LOCAL || CMPFlags().definitionCompile) return 0;
  ServerAnalysis &a = SQLAnalysis();
  if (!a.registering) return 0;
  if (f.expression != TR_NULL_HANDLE) {
    SQLTranslation().currentServer = server;
    return scanByDialect(f.expression, depth + 1, true);
  }
  for (TreePoolHandle h = a.registrations.first; h != TR_NULL_HANDLE;) {
    FieldRegistration r;
    if (NDLoad(h, r) != 0) break;
    if (sameRegistration(r, f.objectId, item, context)) return 0;
    h = r.next;
  }
  return appendRegistration(node, item, context);
}

// The compiler's walk: every child word of the node's layout.
int16_t scanNode(TreePoolHandle node, int depth) {
  if (node == TR_NULL_HANDLE || depth > kMaxDepth) return 0;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return NDReportBad(node);
  int kind = int16_t(BYTGet16LE(p));
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) return registerField(node, depth);
  if (kind <= EK_LOCAL_VAR || kind == EK_TEXT_ITEM) return 0;
  TreePoolHandle kids[kMaxChildren];
  int n = NDExprChildren(p, NDRoom(node), kids, kMaxChildren);
  for (int i = 0; i < n; ++i)
    if (int16_t rc = scanNode(kids[i], depth + 1)) return rc;
  return 0;
}

// The dialect's walk: classes 1 to 3 that many operand slots, n-ary nodes
// their count of operands, class 0 none; a kind without entry 8201.
int16_t scanByDialect(TreePoolHandle node, int depth, bool fieldsOnly) {
  if (node == TR_NULL_HANDLE || depth > kMaxDepth) return 0;
  const uint8_t *p = NDPeek(node, 2);
  if (!p) return NDReportBad(node);
  int kind = int16_t(BYTGet16LE(p));
  if (kind == EK_FIELD) return fieldsOnly ? registerField(node, depth) : SQLScanExprFields(node);
  const DialectEntry *e = SQLDialectEntry(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  TreePoolHandle kids[kMaxChildren];
  int n = SQLOperands(node, e->cls, kids, kMaxChildren);
  for (int i = 0; i < n; ++i)
    if (int16_t rc = scanByDialect(kids[i], depth + 1, fieldsOnly)) return rc;
  return 0;
}

}  // namespace

int SQLServerStatementMode() {
  const CompilerSwitches &s = CMPSwitches();
  return CMPFlags().compileMode ? s.serverModeCompile : s.serverModeInterpret;
}

bool SQLAnalysisOn() {
  int mode = SQLServerStatementMode();
  return mode == 2 || mode == 3;
}

void SQLResetAnalysis() {
  ServerAnalysis &a = SQLAnalysis();
  a.currentContext = 0;
  // The lists live in the tree pool, which the statement starts afresh.
  a.statement = TR_NULL_HANDLE;
  a.outputs = a.inputs = a.keys = a.registrations = SQLRecordList();
  a.registering = false;
  for (ServerContextState &c : a.contexts) {
    c.hasServerItems = false;
    c.opened = false;
    c.candidateFound = false;
    c.pendingChange = TR_NULL_HANDLE;
  }
}

void SQLStartSetList(int on) {
  ServerAnalysis &a = SQLAnalysis();
  a.registrations = SQLRecordList();
  a.registering = on != 0;
}

int16_t SQLFieldServer(int32_t fieldId, int *server, std::string *setName, std::string *fieldName) {
  int16_t code = 0;
  DictObject *field = DIRFindById(nullptr, fieldId, &code);
  if (!field) return code ? code : int16_t(EC_FIELD_REFERENCE);
  *fieldName = field->name;
  DictObject *set = DIRFindById(field, field->owner, &code);
  if (set && set->kind == DD_KIND_ROLE) set = DIRFindById(set, set->owner, &code);
  if (!set) return code ? code : int16_t(EC_FIELD_REFERENCE);
  *setName = set->name;
  return SQLObjectServer(set, server);
}

int16_t SQLObjectServer(DictObject *set, int *server) {
  int16_t code = 0;
  // Forms, menus, in-core sets and the other kinds live in the agent.
  *server = SQL_ITEM_LOCAL;
  if (set->kind != DD_KIND_ENTITY_SET && set->kind != DD_KIND_RELATIONSHIP_FILE && set->kind != DD_KIND_DOCUMENT)
    return 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
  if (s && set->kind != DD_KIND_ENTITY_SET) s = DIRReadLinkedDescriptor(s, 0, &code);
  if (!s) return code ? code : int16_t(EC_FIELD_REFERENCE);
  *server = s->record[SR_SERVER];
  return 0;
}

int16_t SQLScanExprFields(TreePoolHandle expression) {
  KeepServer keep;
  return scanNode(expression, 0);
}

int16_t SQLScanServerExpr(TreePoolHandle expression) {
  KeepServer keep;
  return scanByDialect(expression, 0, true);
}

int16_t SQLScanCondition(TreePoolHandle condition) {
  if (condition == TR_NULL_HANDLE) return 0;
  return scanByDialect(condition, 0, false);
}

int SQLOperands(TreePoolHandle node, int cls, TreePoolHandle *out, int room) {
  int n = 0;
  // A comparison with a sub-select: its left operand; the sub-select's own
  // fields belong to its set evaluation's context.
  if (NDWord(node, 0) == EK_SUBQUERY) {
    if (room > 0) out[n++] = TreePoolHandle(NDWord(node, SubqueryNode::kLeft));
    return n;
  }
  if (cls == DIALECT_NARY) {
    int count = NDWord(node, ELC_NARY_COUNT_OFFSET);
    for (int i = 0; i < count && n < room; ++i) out[n++] = TreePoolHandle(NDWord(node, ELC_NARY_ARGS_OFFSET + 2 * i));
    return n;
  }
  for (int i = 0; i < cls && i < ELC_MAX_FIXED_CHILDREN && n < room; ++i)
    out[n++] = TreePoolHandle(NDWord(node, 2 + 2 * i));
  return n;
}
