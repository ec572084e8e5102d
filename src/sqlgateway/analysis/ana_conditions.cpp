// Splitting a retrieval step's condition between the server and the agent
// and turning the values that the agent supplies into parameters.
//
// Kinds that the parameter walk treats apart: 44 (=) and 40, 41, 45 of a
// run's date field against a constant that the JDBC date map sends as the
// null date (IS NULL, kind 123; NOT IS NULL, 122 over 123); 47 (IN) whose
// left operand depends on the run, and its list (245), whose parameters
// take the left operand's type; 210 (BETWEEN) without a third operand,
// whose second operand takes the first one's type; 257 ($serverfunction),
// whose first operand (the SQL text) is skipped and whose other operands
// are all parameters.
#include "sqlgateway/analysis/ana_conditions.h"

#include "compiler/builders/condition_tree.h"
#include "compiler/builders/expr_typing.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/compiler_switches.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_layout.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/values/values.h"
#include "sqlgateway/analysis/ana_analysis.h"
#include "sqlgateway/analysis/ana_internal.h"
#include "sqlgateway/analysis/ana_records.h"
#include "sqlgateway/analysis/ana_state.h"
#include "sqlgateway/jdbc/jdb_datemap.h"
#include "sqlgateway/servers/srv_dialect.h"
#include "sqlgateway/servers/srv_table.h"
#include "sqlgateway/sql_translation.h"

namespace {

// Bounds the recursion of walk and check; a subtree deeper than this is left as it stands.
constexpr int kMaxDepth = 200;
// Size of the per-node stack arrays. walkList clamps the count it reads from a node to this before
// indexing free, and check hands it to SQLOperands as the limit of its operand array.
constexpr int kMaxOperands = 64;
// The hint of a list (245) whose IN's left operand depends on the run.
constexpr int kHintDependentIn = EK_IN;

// Gives -1 when the handle yields no bytes, so a caller can tell a bad node from a kind by testing
// for a negative result.
int kindOf(TreePoolHandle h) {
  const uint8_t *p = NDPeek(h, 2);
  return p ? int16_t(BYTGet16LE(p)) : -1;
}

// A host variable shares the constant's node kind but is not a constant here: its value comes from
// the agent, so the walk must be free to turn it into a parameter.
bool isConstant(TreePoolHandle h) {
  int kind = kindOf(h);
  if (kind == EK_NULL) return true;
  if (kind != EK_CONST) return false;
  ConstNode c;
  return NDLoad(h, c) == 0 && !c.isHostVariable();
}

// Byte offset of operand i of a node of a dialect class.
int operandOffset(int cls, int i) { return cls == DIALECT_NARY ? ELC_NARY_ARGS_OFFSET + 2 * i : 2 + 2 * i; }

// Writes a handle into a node in place. Peeking offset + 2 bytes makes sure the whole word lies
// within the node; if it does not, nothing is written.
void putWord(TreePoolHandle node, int offset, TreePoolHandle value) {
  if (uint8_t *p = NDPeek(node, offset + 2)) BYTPut16LE(p + offset, value);
}

int valueType(TreePoolHandle h) {
  ValueDescriptor d{};
  CMPTypeOfNode(h, &d);
  return d.type;
}

int16_t noRoom() { return EC_NO_POOL_MEMORY; }

// The replaced expression is not copied but stays linked as the operand of the new node. A result
// of 511 means the pool is full, which callers turn into noRoom().
TreePoolHandle newParameter(TreePoolHandle replaced, TreePoolHandle container, TreePoolHandle typeExpression) {
  IndirectNode n;
  n.operand = replaced;
  n.container = container;
  n.typeExpression = typeExpression;
  return NDNew(n);
}

// Whether a field reference names an item of the run.
bool inRun(TreePoolHandle field) {
  FieldRefNode f;
  if (NDLoad(field, f) != 0) return false;
  const SQLRun &run = SQLCurrentRun();
  // A slot number packs context and item as context * GS_SLOTS_PER_CONTEXT + item. A run with
  // first 2 and count 3 therefore covers the items 2, 3 and 4 of its own context; a field of
  // another context is an agent value.
  int context = f.slot / GS_SLOTS_PER_CONTEXT, item = f.slot % GS_SLOTS_PER_CONTEXT;
  return context == run.context && item >= run.first && item < run.first + run.count;
}

// A run's date field compared with a constant that the date map sends as
// the null date: the field, else 511.
TreePoolHandle nullDateField(TreePoolHandle node) {
  TreePoolHandle a = TreePoolHandle(NDWord(node, BinaryNode::kLeft));
  TreePoolHandle b = TreePoolHandle(NDWord(node, BinaryNode::kRight));
  // The second turn swaps the operands, so the field may stand on either side of the comparison.
  for (int turn = 0; turn < 2; ++turn, std::swap(a, b)) {
    if (kindOf(a) != EK_FIELD || !inRun(a) || valueType(a) != VAL_DATE) continue;
    TreePoolHandle constant = b;
    // A negative constant may arrive as a negation over a positive one; the sign is put back after
    // the conversion, before the date map is asked.
    bool negated = kindOf(b) == EK_NEGATE;
    if (negated) constant = TreePoolHandle(NDWord(b, UnaryNode::kOperand));
    ConstNode c;
    // isConstant also accepts the NULL node, which has no constant data to convert, hence the
    // extra test of the loaded kind.
    if (!isConstant(constant) || NDLoad(constant, c) != 0 || c.kind != EK_CONST) continue;
    const uint8_t *data = NDConstData(c);
    if (!data) continue;
    ValueDescriptor from{c.type, VAL_STATE_VALUE, c.decimals, c.length, const_cast<uint8_t *>(data)};
    double number = 0;
    ValueDescriptor to{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, reinterpret_cast<uint8_t *>(&number)};
    VALConvert(&from, &to);
    if (negated) number = -number;
    if (to.state == VAL_STATE_VALUE && JDBDateMapsToNull(number)) return a;
  }
  return TR_NULL_HANDLE;
}

TreePoolHandle unary(int kind, TreePoolHandle operand) {
  UnaryNode n;
  n.kind = int16_t(kind);
  n.operand = operand;
  return NDNew(n);
}

// The walk functions call each other through this one. It may replace *slot, so each caller must
// write the handle back into its node. The partner and the hint matter to the list of an IN and to
// no other kind.
int16_t walk(TreePoolHandle *slot, TreePoolHandle partner, bool *independent, int hint, int depth);

// Operands of an n-ary node: once one depends on the run, every other
// independent one that is not a constant becomes a parameter.
int16_t walkList(TreePoolHandle node, int kind, TreePoolHandle partner, bool *independent, int hint, int depth) {
  int count = NDWord(node, ELC_NARY_COUNT_OFFSET);
  if (count < 0 || count > kMaxOperands) count = count < 0 ? 0 : kMaxOperands;
  int start = kind == EK_SERVERFUNCTION ? 1 : 0;
  // Starting as dependent makes the second loop run even if no operand depends on the run. The
  // list of a dependent IN thus gets one parameter per element, where it would otherwise be
  // reported as independent and wrapped by its parent as a single value.
  bool dependent = kind == EK_SERVERFUNCTION || (kind == EK_IN_LIST && hint == kHintDependentIn);
  bool free[kMaxOperands] = {};
  for (int i = start; i < count; ++i) {
    TreePoolHandle operand = TreePoolHandle(NDWord(node, operandOffset(DIALECT_NARY, i)));
    if (int16_t rc = walk(&operand, TR_NULL_HANDLE, &free[i], 0, depth + 1)) return rc;
    putWord(node, operandOffset(DIALECT_NARY, i), operand);
    if (!free[i]) dependent = true;
  }
  *independent = !dependent;
  // An independent node is left unchanged so that its parent can replace it as a whole: in f = x +
  // 1 with f a field of the run, x + 1 becomes one parameter, not x alone.
  if (!dependent) return 0;
  // A second pass is needed because a dependent operand may follow independent ones. With the
  // operands (a, f, b) and f dependent, the first pass learns this at f, and this one then
  // replaces a and b. Dependent operands were already handled inside by their own walk.
  for (int i = start; i < count; ++i) {
    TreePoolHandle operand = TreePoolHandle(NDWord(node, operandOffset(DIALECT_NARY, i)));
    if (!free[i] || isConstant(operand) || kindOf(operand) == EK_INDIRECT) continue;
    TreePoolHandle typed = operand;
    if (kind == EK_IN_LIST && partner != TR_NULL_HANDLE && SQLTypesMatch(valueType(partner), valueType(operand)))
      typed = partner;
    TreePoolHandle p = newParameter(operand, node, typed);
    if (p == TR_NULL_HANDLE) return noRoom();
    putWord(node, operandOffset(DIALECT_NARY, i), p);
  }
  return 0;
}

// A comparison with a sub-select depends on the sub-select's rows: an
// agent value on its left becomes a parameter. The sub-select's own
// condition is its context's.
int16_t walkSubquery(TreePoolHandle node, int depth) {
  TreePoolHandle left = TreePoolHandle(NDWord(node, SubqueryNode::kLeft));
  bool free = true;
  if (int16_t rc = walk(&left, TR_NULL_HANDLE, &free, 0, depth + 1)) return rc;
  // The left operand may be missing (511); such a node passes through unchanged. Constants stay
  // literal, and an existing parameter is not wrapped again.
  if (free && left != TR_NULL_HANDLE && !isConstant(left) && kindOf(left) != EK_INDIRECT) {
    left = newParameter(left, node, left);
    if (left == TR_NULL_HANDLE) return noRoom();
  }
  putWord(node, SubqueryNode::kLeft, left);
  return 0;
}

// Operands of a fixed-class node.
int16_t walkFixed(TreePoolHandle node, int kind, int cls, bool *independent, int depth) {
  TreePoolHandle operands[ELC_MAX_FIXED_CHILDREN] = {TR_NULL_HANDLE, TR_NULL_HANDLE, TR_NULL_HANDLE};
  bool free[ELC_MAX_FIXED_CHILDREN] = {true, true, true};
  int n = cls < 0 ? 0 : cls > ELC_MAX_FIXED_CHILDREN ? ELC_MAX_FIXED_CHILDREN : cls;
  int dependentAt = -1;
  for (int i = 0; i < n; ++i) {
    operands[i] = TreePoolHandle(NDWord(node, operandOffset(cls, i)));
    TreePoolHandle partner = TR_NULL_HANDLE;
    int hint = 0;
    // This relies on operands being walked from left to right: dependentAt is 0 here just when the
    // left operand of the IN has already proved to depend on the run.
    if (kind == EK_IN && i == 1 && dependentAt == 0) partner = operands[0], hint = kHintDependentIn;
    if (int16_t rc = walk(&operands[i], partner, &free[i], hint, depth + 1)) return rc;
    putWord(node, operandOffset(cls, i), operands[i]);
    if (!free[i] && dependentAt < 0) dependentAt = i;
  }
  *independent = dependentAt < 0;
  if (dependentAt < 0) return 0;
  // putWord changes the node while operands[] keeps the original expressions, so the type
  // expressions chosen below refer to those and not to parameters made earlier in this loop.
  for (int i = 0; i < n; ++i) {
    if (!free[i] || operands[i] == TR_NULL_HANDLE || isConstant(operands[i]) || kindOf(operands[i]) == EK_INDIRECT)
      continue;
    // The first dependent operand lends its type when SQLTypesMatch allows it: a text value
    // compared with a numeric field is bound with the field's type, while a numeric value keeps
    // its own.
    TreePoolHandle partner = operands[dependentAt];
    TreePoolHandle typed = SQLTypesMatch(valueType(partner), valueType(operands[i])) ? partner : operands[i];
    if (kind == EK_RANGE && i == 1 && operands[2] == TR_NULL_HANDLE) typed = operands[0];
    TreePoolHandle p = newParameter(operands[i], node, typed);
    if (p == TR_NULL_HANDLE) return noRoom();
    putWord(node, operandOffset(cls, i), p);
  }
  return 0;
}

int16_t walk(TreePoolHandle *slot, TreePoolHandle partner, bool *independent, int hint, int depth) {
  TreePoolHandle node = *slot;
  *independent = true;
  if (node == TR_NULL_HANDLE || depth > kMaxDepth) return 0;
  int kind = kindOf(node);
  if (kind < 0) return NDReportBad(node);
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) {
    *independent = !inRun(node);
    return 0;
  }
  // The remaining kinds up to this one are leaves whose value does not come from the rows; the
  // parent decides whether to make them parameters.
  if (kind <= EK_LOCAL_VAR) return 0;
  if (kind == EK_SUBQUERY) {
    *independent = false;
    return walkSubquery(node, depth);
  }
  const DialectEntry *e = SQLDialectEntry(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  if (kind == EK_EQUAL || kind == EK_LESS || kind == EK_GREATER || kind == EK_NOT_EQUAL) {
    // This must happen before the operands are walked. The constant would reach the server as
    // null, and in SQL a comparison with null is never true, so the comparison is replaced by a
    // null test on the field. The new node holds no agent value and needs no further walk.
    TreePoolHandle field = nullDateField(node);
    if (field != TR_NULL_HANDLE) {
      TreePoolHandle test = unary(EK_IS_NULL, field);
      if (test != TR_NULL_HANDLE && kind != EK_EQUAL) test = unary(EK_NOT, test);
      if (test == TR_NULL_HANDLE) return noRoom();
      *slot = test;
      *independent = false;
      return 0;
    }
  }
  if (e->cls == DIALECT_NARY) return walkList(node, kind, partner, independent, hint, depth);
  return walkFixed(node, kind, e->cls, independent, depth);
}

// Works bottom-up over the operands. The caller must store *slot back, since a derived field is
// replaced by its definition. With split set, a conjunct moved to *local leaves 511 in its place,
// which SQLDropEmptyAnd has to remove afterwards.
int16_t check(TreePoolHandle *slot, bool *independent, bool *translatable, TreePoolHandle *local, bool split,
              int depth) {
  *independent = true;
  *translatable = true;
  if (*slot == TR_NULL_HANDLE || depth > kMaxDepth) return 0;
  int kind = kindOf(*slot);
  if (kind < 0) return NDReportBad(*slot);
  // The answer depends on the translation's current server, which must be set before the check
  // starts.
  if (kind == EK_SUBQUERY) {
    *independent = false;
    *translatable = SQLSubqueryContext(*slot, SQLTranslation().currentServer) >= 0;
    return 0;
  }
  if (kind == EK_FIELD) {
    // The definition is checked in the field's place, one level deeper, so a definition that is
    // itself a derived field is resolved too.
    TreePoolHandle derived = TreePoolHandle(NDWord(*slot, FieldRefNode::kExpression));
    if (derived != TR_NULL_HANDLE) {
      *slot = derived;
      return check(slot, independent, translatable, local, split, depth + 1);
    }
  }
  const DialectEntry *e = SQLDialectEntry(kind);
  if (!e) return SQL_ERR_NO_TEMPLATE;
  // Only the conjuncts of the condition's top ANDs may move to the agent:
  // a conjunct taken out from under an OR or a NOT would change the result.
  bool downSplit = split && kind == EK_AND && e->translatable;
  // A node is independent if its dialect entry is exact and all its operands are independent. An
  // independent node needs no translatable entry of its own, because the agent can compute it and
  // send the value, but its operands must still pass.
  bool allIndependent = true, allTranslatable = true;
  TreePoolHandle operands[kMaxOperands];
  int n = e->cls == DIALECT_OPERAND ? 0 : SQLOperands(*slot, e->cls, operands, kMaxOperands);
  for (int i = 0; i < n; ++i) {
    bool ind = true, tr = true;
    TreePoolHandle operand = operands[i];
    if (int16_t rc = check(&operand, &ind, &tr, local, downSplit, depth + 1)) return rc;
    // For A AND (B AND C) with B untranslatable, B goes to *local and the tree becomes A AND (511
    // AND C). Setting tr back to true lets the rest still count as translatable; without it the
    // outer AND would move the whole inner AND as well.
    if (downSplit && kind == EK_AND && !tr) {
      if (int16_t rc = SQLAndCondition(local, &operand)) return rc;
      tr = true;
    }
    if (operand != operands[i]) putWord(*slot, operandOffset(e->cls, i), operand);
    allIndependent = allIndependent && ind;
    allTranslatable = allTranslatable && tr;
  }
  *independent = e->exact && allIndependent;
  *translatable = allTranslatable && (*independent || e->translatable);
  return 0;
}

}  // namespace

// One shared instance read by inRun. SQLParameterize sets just its context; first and count must
// already be those of the items being planned.
SQLRun &SQLCurrentRun() {
  static SQLRun run;
  return run;
}

bool SQLTypesMatch(int partnerType, int valueType) {
  // The mask folds the text variants into plain text: 33, 65 and 97 masked with 0x8f all give 1.
  // Partner 5 with value 33 matches, partner 5 with value 6 does not, and partner 7 with value 6
  // does.
  int partner = partnerType & SQL_VALUE_TYPE_MASK, value = valueType & SQL_VALUE_TYPE_MASK;
  if (partner >= VAL_CHAR && partner <= VAL_DOUBLE) return value == VAL_CHAR;
  if (partner == VAL_DATE) return value != VAL_DATE;
  return false;
}

// An empty operand changes nothing. On failure both handles keep their values, so no condition is
// lost.
int16_t SQLAndCondition(TreePoolHandle *result, TreePoolHandle *operand) {
  if (*operand == TR_NULL_HANDLE) return 0;
  TreePoolHandle both = CMPAndConditions(*result, *operand);
  if (both == TR_NULL_HANDLE) return noRoom();
  *result = both;
  *operand = TR_NULL_HANDLE;
  return 0;
}

void SQLDropEmptyAnd(TreePoolHandle *expression) {
  if (kindOf(*expression) != EK_AND) return;
  TreePoolHandle left = TreePoolHandle(NDWord(*expression, BinaryNode::kLeft));
  TreePoolHandle right = TreePoolHandle(NDWord(*expression, BinaryNode::kRight));
  // Children are reduced first, so an AND that lost both operands becomes 511 itself and then
  // drops out of its parent: (511 AND 511) AND C ends as C. The descent stops at the first node
  // that is not an AND.
  SQLDropEmptyAnd(&left);
  SQLDropEmptyAnd(&right);
  if (left == TR_NULL_HANDLE) *expression = right;
  else if (right == TR_NULL_HANDLE) *expression = left;
  else {
    putWord(*expression, BinaryNode::kLeft, left);
    putWord(*expression, BinaryNode::kRight, right);
  }
}

int16_t SQLCheckTranslatable(TreePoolHandle *expression, bool *independent, bool *translatable,
                             TreePoolHandle *localPart, bool split) {
  return check(expression, independent, translatable, localPart, split, 0);
}

int16_t SQLParameterize(int context, TreePoolHandle *slot, TreePoolHandle top, TreePoolHandle partner,
                        bool *independent, int kindHint) {
  SQLCurrentRun().context = context;
  if (int16_t rc = walk(slot, partner, independent, kindHint, 0)) return rc;
  // walk leaves a wholly independent expression to its parent, and the top has none, so it is
  // wrapped here with itself as container. Constants stay literal.
  if (*slot == top && *independent && !isConstant(top) && top != TR_NULL_HANDLE) {
    TreePoolHandle p = newParameter(top, top, top);
    if (p == TR_NULL_HANDLE) return noRoom();
    *slot = p;
  }
  return 0;
}

int16_t SQLSplitCondition(int context, TreePoolHandle step, TreePoolHandle setSpec) {
  (void)setSpec;  // the set evaluation's own condition stays in its filter step
  ServerContextState *c = SQLContextState(context);
  int first = NDWord(step, RetrievalStep::kFirstSlot) % GS_SLOTS_PER_CONTEXT;
  if (!c) return 0;
  // Cleared first so that an early return or an error leaves no condition from an earlier plan
  // behind.
  c->serverCondition[first] = TR_NULL_HANDLE;
  TreePoolHandle server = TR_NULL_HANDLE;
  TreePoolHandle condition = TreePoolHandle(NDWord(step, RetrievalStep::kPredicate));
  if (int16_t rc = SQLAndCondition(&server, &condition)) return rc;
  if (!CMPSwitches().serverSets)
    if (int16_t rc = SQLScanCondition(server)) return rc;
  TreePoolHandle local = TR_NULL_HANDLE;
  bool independent = true, translatable = true;
  if (int16_t rc = SQLCheckTranslatable(&server, &independent, &translatable, &local, true)) return rc;
  // What could not be split, such as an untranslatable OR, goes to the agent whole. So does a
  // condition that does not depend on the rows, as the server has nothing to select by it.
  if (server != TR_NULL_HANDLE && (!translatable || independent))
    if (int16_t rc = SQLAndCondition(&local, &server)) return rc;
  if (local != TR_NULL_HANDLE) {
    // The emptied ANDs must collapse before the test for an empty server part below. Clearing
    // conditionsTranslatable keeps the context from becoming a server set candidate, from being
    // sorted on the server and from serving as a server sub-select.
    SQLDropEmptyAnd(&server);
    c->conditionsTranslatable = false;
  }
  putWord(step, RetrievalStep::kPredicate, local);
  if (server == TR_NULL_HANDLE) return 0;
  bool free = false;
  // Parameters are made after the split, so the local part, which the agent evaluates itself,
  // keeps its plain expressions.
  if (int16_t rc = SQLParameterize(context, &server, server, TR_NULL_HANDLE, &free, 0)) return rc;
  c->serverCondition[first] = server;
  return 0;
}

TreePoolHandle SQLPlanServerItem(TreePoolHandle step, TreePoolHandle setSpec, int16_t *error, int context) {
  *error = 0;
  ServerContextState *c = SQLContextState(context);
  RetrievalStep s;
  if (!c || !c->opened || NDLoad(step, s) != 0) return TR_NULL_HANDLE;
  int first = s.firstSlot % GS_SLOTS_PER_CONTEXT;
  // A set scan step covers slotCount items, any other step one.
  int count = s.code == XS_SET_SCAN_STEP && s.slotCount > 0 ? s.slotCount : 1;
  if (first + count > c->itemCount) return TR_NULL_HANDLE;
  int server = c->itemServer[first];
  // Must precede the splitting of the condition, where the check of a sub-select compares its
  // items with this server.
  SQLTranslation().currentServer = server;
  bool local = true;
  // When all items are local the result is 511 with *error still 0, which tells this case from a
  // failure.
  for (int i = first; i < first + count; ++i) local = local && c->itemServer[i] == SQL_ITEM_LOCAL;
  if (local) return TR_NULL_HANDLE;
  TreePoolHandle h = SQLNewServerStatement(server, SRVServerKind(server));
  if (h == TR_NULL_HANDLE) {
    *error = EC_GATEWAY_NO_MEMORY;
    return TR_NULL_HANDLE;
  }
  // One step of this compiler reads one item (a stored set: its members);
  // the context is whole on one server when every item lies on this one.
  bool whole = true;
  for (int i = 0; i < c->itemCount; ++i) whole = whole && c->itemServer[i] == server;
  if (c->itemCount == count || whole) c->wholeOnOneServer = true;
  c->hasServerItems = true;
  // The run has to be complete before the condition is split, because inRun decides by it which
  // fields depend on the server's rows.
  SQLRun &run = SQLCurrentRun();
  run.context = context;
  run.first = first;
  run.count = count;
  bool namedSet = s.code == XS_SET_SCAN_STEP;
  int16_t rc = 0;
  // Without the server sets switch, the condition of a set scan is scanned but not cut, so the
  // step keeps it whole.
  if (!namedSet || CMPSwitches().serverSets) rc = SQLSplitCondition(context, step, setSpec);
  else rc = SQLScanCondition(s.predicate);
  if (namedSet) c->kind = SQL_CONTEXT_NAMED_SET;
  if (rc) {
    *error = rc;
    return TR_NULL_HANDLE;
  }
  SQLAnalysis().statement = h;
  return h;
}

int SQLSubqueryContext(TreePoolHandle node, int server) {
  SubqueryNode q;
  SetEvalNode eval;
  RetrievalStep step;
  if (NDLoad(node, q) != 0 || q.column == TR_NULL_HANDLE || NDWord(q.setEval, 0) != XS_SET_EVAL ||
      NDLoad(q.setEval, eval) != 0 || eval.firstStep == TR_NULL_HANDLE || NDLoad(eval.firstStep, step) != 0)
    return -1;
  // The sub-select's own steps must have been planned before this call: hasServerItems and the
  // server conditions tested below are filled in by SQLPlanServerItem.
  int context = step.firstSlot / GS_SLOTS_PER_CONTEXT;
  const ServerContextState *c = SQLContextState(context);
  // The range and null tests must stay ahead of the contexts[context] lookups. Comparing firstStep
  // detects a context that has since been reused for another set evaluation, whose state would
  // describe the wrong items.
  if (context == SQLAnalysis().currentContext || context >= GS_MAX_CONTEXTS || c == nullptr ||
      GSSetSpecs().contexts[context].firstStep != eval.firstStep || !c->hasServerItems || c->itemCount < 1 ||
      !c->conditionsTranslatable || GSSetSpecs().contexts[context].groupedColumns != TR_NULL_HANDLE)
    return -1;
  // The sub-select writes the first item's condition: the server must see
  // all of the sub-select's conditions there.
  for (int p = 0; p < c->itemCount; ++p)
    if ((c->itemServer[p] != SQL_ITEM_ANY_SERVER && c->itemServer[p] != server) ||
        (p > 0 && c->serverCondition[p] != TR_NULL_HANDLE))
      return -1;
  return context;
}
