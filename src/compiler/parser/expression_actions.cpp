// The grammar actions of the operand forms and of LET, INPUT, OUTPUT, the
// conditions of the control-flow statements and a program call's argument
// list (see expression_actions.h).
#include "compiler/parser/expression_actions.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "compiler/parser/definition_actions.h"
#include "compiler/nodes/column_nodes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/optimizer/optimizer.h"
#include "runtime/start/options.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"

namespace {

// Passed as the first argument of the ERRPush calls: kArgText goes with the text or number an
// error names, kArgWord with the word of the bare-word warning.
constexpr int kArgText = 2;
constexpr int kArgWord = 3;
constexpr int16_t kErrBareWord = 4409;

// What the actions of one statement collect.
struct ActionState {
  std::vector<TreePoolHandle> assignments;  // LET's assignment nodes in the order written
  TreePoolHandle firstColumn = TR_NULL_HANDLE;
  TreePoolHandle lastColumn = TR_NULL_HANDLE;
};

// One static object serves every statement, so nothing is cleared by itself: PRSStartLet empties
// the assignments and PRSStartOutput the column list. Without those calls a statement would also
// carry the nodes of the one before it.
ActionState &state() {
  static ActionState s;
  return s;
}

// An action without its runner service fails the statement at its keyword.
int missingService() {
  ERRPushText(kArgText, PRSParser().keyword.c_str());
  ERRRaise(EC_SYNTAX);
  return PRS_FAILED;
}

// Zero from a runner means success; every other code is reduced to PRS_FAILED and its number is
// dropped here.
int serviceResult(int16_t rc) { return rc == 0 ? PRS_PARSED : PRS_FAILED; }

// A chain built from handles in the order written.
TreePoolHandle chainOf(const std::vector<TreePoolHandle> &elements) {
  // Each pair goes in front of the chain so far, so a, b, c become c, b, a. That is the same
  // last-first order in which the grammar's own target chains grow, and the one CMPNaryNode is
  // given throughout. An empty list and a failed pair both give the null handle.
  TreePoolHandle chain = TR_NULL_HANDLE;
  for (TreePoolHandle h : elements) {
    chain = CMPPersistPair(h, chain);
    if (chain == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  }
  return chain;
}

// The qualifier object's name comes first; the text in the node pool is used when no object is
// set. The pool bytes are copied by their length, so they need no closing NUL, and an unreadable
// or absent text gives an empty string.
std::string qualifierText(const QualifiedName *q) {
  if (q->qualifier) return q->qualifier->name;
  const uint8_t *p = q->qualifierText == TR_NULL_HANDLE ? nullptr : NDPeek(q->qualifierText, q->length);
  return p ? std::string(reinterpret_cast<const char *>(p), size_t(q->length)) : std::string();
}

}  // namespace

CallArgumentState &PRSCallArguments() {
  static CallArgumentState s;
  return s;
}

const char *PRSReducedText(bool lookaheadRead, int *length) {
  const LexerState &s = PRSLexer();
  // The lexer alternates between two token buffers, and XOR with 1 picks the other one: with
  // current 1 and a lookahead read, the reduced token is in buffer 0. The stored length counts the
  // NUL, so a stored 5 is reported as 4. The result points into the lexer's buffer and is not a
  // copy.
  int buffer = lookaheadRead ? s.current ^ 1 : s.current;
  *length = s.tokenLength[buffer] - 1;
  return s.tokenText[buffer];
}

// Once the statement has an error the parser is handed a token the lexer
// did not read, so the texts of the token buffers are not the reduced
// token's: the value actions build nothing then.
TreePoolHandle PRSNumberValue(bool lookaheadRead) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  int length = 0;
  const char *text = PRSReducedText(lookaheadRead, &length);
  return CMPNumberNode(text, length);
}

TreePoolHandle PRSTextValue(bool lookaheadRead) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  int length = 0;
  const char *text = PRSReducedText(lookaheadRead, &length);
  return CMPTextNode(text, length);
}

// A bare word becomes the same text constant as a quoted text. The switch just adds the warning
// that names the word; the node is built in both cases.
TreePoolHandle PRSWordValue(bool lookaheadRead) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  int length = 0;
  const char *text = PRSReducedText(lookaheadRead, &length);
  if (CMPSwitches().bareWordWarning) {
    ERRPushText(kArgWord, text);
    ERRRaise(kErrBareWord);
  }
  return CMPTextNode(text, length);
}

TreePoolHandle PRSHostVariable(int direction, int n, bool lookaheadRead) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  // Direction 1 has the limit 200, and any other direction has 32468. So 201 is refused for
  // direction 1 and accepted for the other, while 0 and negative numbers fail for both. The error
  // names the token as it was written.
  int most = direction == 1 ? PRS_INPUT_HOST_MAX : PRS_OUTPUT_HOST_MAX;
  if (n < 1 || n > most) {
    int length = 0;
    ERRPushText(kArgText, PRSReducedText(lookaheadRead, &length));
    ERRRaise(EC_SYNTAX);
    return TR_NULL_HANDLE;
  }
  return CMPHostVarNode(n, direction);
}

TreePoolHandle PRSNameOperand(const char *name) { return CMPResolveField(name); }

TreePoolHandle PRSQualifiedOperand(const QualifiedName *name) {
  if (!name) return TR_NULL_HANDLE;
  // The qualifier is noted before anything is resolved, and a refusal ends the action without a
  // node.
  if (!PRSNoteDefinitionSet(name->qualifier)) return TR_NULL_HANDLE;
  std::string text = qualifierText(name);
  // The reference holds a bare pointer into text, so text must stay alive and unchanged until
  // CMPResolveQualified returns.
  QualifiedNameRef ref{name->qualifier, name->member, text.c_str()};
  return CMPResolveQualified(ref);
}

TreePoolHandle PRSVariableName(const char *name) {
  // The kind is passed in and out: it starts as EK_VARIABLE, the resolver may replace it, and the
  // node is built with whatever it holds afterwards.
  int16_t kind = EK_VARIABLE;
  DictObject *variable = CMPResolveVariable(name ? name : "", &kind, CMP_RESOLVE_VARIABLE_ONLY);
  // A null result ends quietly here, without an error from this action; an object of the wrong
  // kind is reported below.
  if (!variable) return TR_NULL_HANDLE;
  if (variable->kind != DD_KIND_VARIABLE) {
    ERRPushText(kArgText, name);
    ERRRaise(CMP_ERR_NO_VARIABLE);
    return TR_NULL_HANDLE;
  }
  return CMPVariableNode(variable, kind);
}

TreePoolHandle PRSQualifiedVariable(const QualifiedName *name) {
  // The member was already found when the name was read, so no lookup takes place. A missing name,
  // a missing member and a member that is no variable all raise the same error, the first two with
  // an empty name.
  DictObject *member = name ? name->member : nullptr;
  if (!member || member->kind != DD_KIND_VARIABLE) {
    ERRPushText(kArgText, member ? member->name : "");
    ERRRaise(CMP_ERR_NO_VARIABLE);
    return TR_NULL_HANDLE;
  }
  return CMPVariableNode(member, EK_VARIABLE);
}

DictObject *PRSObjectName(const char *name) {
  int16_t kind = 0;
  return CMPResolveVariable(name ? name : "", &kind, CMP_RESOLVE_OBJECT);
}

DictObject *PRSQualifiedMember(const QualifiedName *name) { return name ? name->member : nullptr; }

void PRSNoConstantSubstitution() { PRSSetConstantSubstitution(0); }

TreePoolHandle PRSAggregate(int kind, TreePoolHandle argument) {
  // The mark is set in the shared expression state before the node is built, so it stays set even
  // when the node fails.
  CMPExprState().aggregated = true;
  return CMPUnaryNode(kind, argument);
}

TreePoolHandle PRSDistinct(TreePoolHandle argument) {
  ExprBuildState &s = CMPExprState();
  // The expression state allows one DISTINCT. The flag is set before the node is built, so a
  // second one is refused even if the first produced no node. The node is also kept in the state,
  // apart from being returned.
  if (s.distinctUsed) {
    ERRRaise(PRS_ERR_SECOND_DISTINCT);
    return TR_NULL_HANDLE;
  }
  s.distinctUsed = true;
  s.distinctNode = CMPUnaryNode(EK_DISTINCT, argument);
  return s.distinctNode;
}

// COUNT over all rows has no operand of its own, so a text constant of one blank takes its place
// and the node has the shape of any other aggregate.
TreePoolHandle PRSCountAll() { return PRSAggregate(EK_COUNT, CMPTextNode(" ", 1)); }

TreePoolHandle PRSMemberFunction(int kind, TreePoolHandle argument) {
  // The current set's name travels as the second operand, in the form of a text constant. Without
  // a set, or with an empty name, the operand is one blank.
  const char *set = CMPExprState().currentSetName;
  std::string name = set && *set ? set : " ";
  TreePoolHandle text = CMPTextNode(name.c_str(), int(name.size()));
  if (text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPBinaryNode(kind, argument, text);
}

TreePoolHandle PRSNoArgumentFunction(int kind) {
  // EK_DIRPATH is built as an object function without an object. The other kinds become unary
  // nodes, which need an operand, so they get an empty text.
  if (kind == EK_DIRPATH) return CMPObjectFunction(kind, nullptr);
  TreePoolHandle empty = CMPTextNode("", 0);
  if (empty == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPUnaryNode(kind, empty);
}

TreePoolHandle PRSTwoArgumentFunction(int kind, TreePoolHandle a, TreePoolHandle b) {
  // EK_VALUE has its own node builder; the other kinds are plain binary nodes over the two
  // arguments.
  if (kind == EK_VALUE) return CMPFirstValueNode(a, b);
  return CMPBinaryNode(kind, a, b);
}

TreePoolHandle PRSComparison(int comparison, TreePoolHandle left, TreePoolHandle right) {
  if (comparison == EK_STAR_EQUAL || comparison == EK_EQUAL_STAR) {
    // The left operand of *= and the right one of =* are the preserved
    // side, noted first: the owners' order is the order of retrieval.
    int level = GSSetSpecs().depth;
    bool leftPreserved = comparison == EK_STAR_EQUAL;
    // For a *= b, a is noted first as preserved and then b as optional; for a =* b, b comes first.
    // Swapping these two calls would change the order of retrieval. One nonzero result is enough
    // to switch the join mode, and two zeros leave it as it was.
    int32_t preserved = OPTNoteOuterField(leftPreserved ? left : right, level, true);
    int32_t optional = OPTNoteOuterField(leftPreserved ? right : left, level, false);
    if (preserved != 0 || optional != 0) PRSOuterJoinMode();
  }
  return CMPBinaryNode(comparison, left, right);
}

TreePoolHandle PRSPrefixComparison(int comparison, TreePoolHandle expression, TreePoolHandle pattern) {
  if (comparison != EK_EQUAL) {
    ERRRaise(CMP_ERR_PREFIX_COMPARISON);
    return TR_NULL_HANDLE;
  }
  return CMPPrefixNode(expression, pattern);
}

TreePoolHandle PRSArgumentTarget(int n, bool oldForm) {
  if (oldForm) ERRRaise(PRS_ERR_ARGUMENT_FORM);
  // The runner service is optional, so it is tested before the call; without it the statement
  // fails with a syntax error at its keyword.
  if (!CMPHooks().argRefNode) {
    missingService();
    return TR_NULL_HANDLE;
  }
  return CMPHooks().argRefNode(n);
}

TreePoolHandle PRSNamedTarget(const char *name) { return CMPNameNode(name); }

void PRSStartLet() {
  // Cleared once per statement and not per assignment, because PRSLetValues appends the nodes of
  // each assignment to this list. The order is this call, then targets, PRSLetValues and values
  // for each assignment, and PRSRunLet at the end.
  state().assignments.clear();
  CMPSavePersistentFront();
}

TreePoolHandle PRSLetTarget(TreePoolHandle chain, TreePoolHandle target) {
  // The value side stays null for now: the targets are read before their values, and PRSLetValue
  // supplies those later. The new node goes in front of the chain.
  TreePoolHandle assign = CMPBinaryNode(EK_ASSIGN, target, TR_NULL_HANDLE);
  if (assign == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPPersistPair(assign, chain);
}

void PRSLetValues(TreePoolHandle chain) {
  // The chain lists the targets last first: the statement keeps them in
  // the order written.
  std::vector<TreePoolHandle> nodes;
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    ChainPair pair;
    if (NDLoad(h, pair) != 0) break;
    // Inserting at the front turns the chain round: targets a, b, c arrive as c, b, a and end up
    // as a, b, c.
    nodes.insert(nodes.begin(), pair.element);
    h = pair.next;
  }
  ActionState &s = state();
  // Appended behind the nodes of earlier assignments, so the whole statement keeps the order
  // written.
  s.assignments.insert(s.assignments.end(), nodes.begin(), nodes.end());
  // The fill gets the chain itself, still last first, and must be started before the first
  // PRSLetValue of this assignment.
  CMPStartValueFill(chain);
}

void PRSLetValue(TreePoolHandle value) {
  if (PRSHalted()) return;
  CMPFillNextValue(TR_NULL_HANDLE, value);
}

int PRSRunLet() {
  if (PRSHalted()) return PRS_FAILED;
  // The nodes are kept in the order written, and chainOf puts them back into the last-first order.
  // The halt is tested again afterwards, so an error raised while the list was built also keeps
  // the runner from being called.
  TreePoolHandle list = CMPNaryNode(EK_ARG_LIST, chainOf(state().assignments));
  if (list == TR_NULL_HANDLE || PRSHalted()) return PRS_FAILED;
  if (!CMPHooks().runAssignNode) return missingService();
  return serviceResult(CMPHooks().runAssignNode(XS_LET, list, TR_NULL_HANDLE, 0));
}

TreePoolHandle PRSInputTarget(TreePoolHandle chain, TreePoolHandle target) {
  // Each INPUT target is wrapped in its own node before it joins the chain, which grows at the
  // front as LET's does.
  TreePoolHandle node = CMPUnaryNode(EK_TARGET_VALUE, target);
  if (node == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPPersistPair(node, chain);
}

int PRSRunInput(TreePoolHandle chain) {
  if (PRSHalted()) return PRS_FAILED;
  // The chain comes from the grammar already last first, so it goes in as it is, without chainOf.
  TreePoolHandle list = CMPNaryNode(EK_ARG_LIST, chain);
  if (list == TR_NULL_HANDLE || PRSHalted()) return PRS_FAILED;
  if (!CMPHooks().setArguments) return missingService();
  return serviceResult(CMPHooks().setArguments(list));
}

int PRSRunCallArguments(TreePoolHandle chain) {
  if (PRSHalted()) return PRS_FAILED;
  CallArgumentState &call = PRSCallArguments();
  // A list in parentheses is accepted just after a called program's name. The flag is tested here
  // but not reset.
  if (!call.inCall) {
    ERRRaise(PRS_ERR_NOT_A_CALL);
    return PRS_FAILED;
  }
  std::vector<TreePoolHandle> values;
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    ChainPair pair;
    if (NDLoad(h, pair) != 0) return PRS_FAILED;
    // The chain holds the last value first; inserting at the front restores the order written, on
    // which the slot numbers below depend.
    values.insert(values.begin(), pair.element);
    h = pair.next;
  }
  // Stored before the limit is tested, so the count is up to date for an empty list and for a
  // refused one as well.
  call.count = int(values.size());
  if (call.count > CNFNumber(OPT_MAXIMUM_PARAMETERS)) {
    ERRPushInt16(kArgText, int16_t(call.count));
    ERRRaise(EC_TOO_MANY_ARGUMENTS);
    return PRS_FAILED;
  }
  // An empty list is a success: no node is built and the runner is not called.
  if (values.empty()) return PRS_PARSED;
  std::vector<TreePoolHandle> assignments;
  for (size_t i = 0; i < values.size(); ++i) {
    VarRefNode slot;
    slot.kind = EK_PARAMETER;
    slot.type = 1;
    // Values are bound by position: the first goes to slot 32200, the second to 32201, the third
    // to 32202. Each becomes an assignment to its slot, and the list runs the way LET's does,
    // under its own statement code.
    slot.objectId = PRS_FIRST_ARGUMENT_SLOT + int32_t(i);
    TreePoolHandle target = NDNew(slot);
    TreePoolHandle assign = target == TR_NULL_HANDLE ? TR_NULL_HANDLE : CMPBinaryNode(EK_ASSIGN, target, values[i]);
    if (assign == TR_NULL_HANDLE) return PRS_FAILED;
    assignments.push_back(assign);
  }
  TreePoolHandle list = CMPNaryNode(EK_ARG_LIST, chainOf(assignments));
  if (list == TR_NULL_HANDLE || PRSHalted()) return PRS_FAILED;
  if (!CMPHooks().runAssignNode) return missingService();
  return serviceResult(CMPHooks().runAssignNode(XS_CALL_ARGUMENTS, list, TR_NULL_HANDLE, 0));
}

void PRSStartOutput() {
  // Both ends are reset together: PRSOutputColumn tests lastColumn to decide whether to append,
  // and a stale one would link new columns to the previous statement's list.
  state().firstColumn = state().lastColumn = TR_NULL_HANDLE;
}

void PRSOutputColumn(TreePoolHandle expression, TreePoolHandle heading) {
  if (PRSHalted() || expression == TR_NULL_HANDLE) return;
  DictObject *object = nullptr;
  const uint8_t *p = NDPeek(expression, VarRefNode::kSize);
  // The kind is the first two bytes of the node, little-endian. A node that cannot be read gets
  // -1, which matches no variable kind and so leaves the object null.
  int16_t kind = p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
  if (kind == EK_VARIABLE || kind == EK_VAR_BY_NODE) {
    int16_t code = 0;
    // The id is read for these two kinds alone, since the offset belongs to the VarRefNode layout
    // and would mean something else in another node.
    object = DIRFindById(nullptr, int32_t(BYTGet32LE(p + VarRefNode::kObjectId)), &code);
  }
  int16_t error = 0;
  TreePoolHandle column = GSOutputColumn(object, expression, &error, 0, heading, 0);
  if (column == TR_NULL_HANDLE) {
    // The builder reports its error through the variable; it is raised here unless the statement
    // has already failed.
    if (error && !PRSHalted()) ERRRaise(error);
    return;
  }
  ActionState &s = state();
  if (s.lastColumn != TR_NULL_HANDLE) {
    // The list is linked in the order written. Nodes live in the pool, so the old tail is loaded
    // as a copy, given its successor and stored back; keeping lastColumn avoids walking the list
    // for each column.
    OutputColumn last;
    if (NDLoad(s.lastColumn, last) != 0) return;
    last.next = column;
    NDStore(s.lastColumn, last);
  } else {
    s.firstColumn = column;
  }
  s.lastColumn = column;
}

TreePoolHandle PRSOutputColumns() { return state().firstColumn; }

TreePoolHandle PRSOutputStatement(int lineEnd) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  if (!CMPHooks().outputNode) {
    missingService();
    return TR_NULL_HANDLE;
  }
  return CMPHooks().outputNode(TR_NULL_HANDLE, state().firstColumn, lineEnd, 0);
}

int PRSRunIf(int code, TreePoolHandle condition) {
  // A null condition fails the statement without a further error from this action.
  if (PRSHalted() || condition == TR_NULL_HANDLE) return PRS_FAILED;
  ControlFlowHooks &c = CMPHooks().control;
  if (!c.rtIf) return missingService();
  return serviceResult(c.rtIf(code, condition, TR_NULL_HANDLE, 0));
}

// The sense is reversed on the way: on gives keyword mode 0, off gives mode 1.
void PRSWordsAsWritten(int on) { PRSSetKeywordMode(on ? 0 : 1); }
