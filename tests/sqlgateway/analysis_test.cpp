// The server-part analysis of statements compiled with the real compiler
// over sets on server 20 ("PG1" of "tarvosk"), the byte layouts of its
// records in the tree pool, and the treatment of a retrieval step's
// condition.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/lexer/lexer.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "server_set_fixture.h"
#include "sqlgateway/select/sel_select.h"
#include "sqlgateway/analysis/ana_conditions.h"
#include "sqlgateway/jdbc/jdb_datemap.h"

// The suite's name is the analysis state's: the tests live in a namespace
// of their own, where the fixture hides the state's type.
namespace analysis_tests {

class ServerAnalysis : public ServerSetTest {
 protected:
  // The set evaluation of the last FIND or SELECT.
  static bool lastEval(SetEvalNode &eval) {
    if (statements().empty()) return false;
    TreePoolHandle h = statements().back();
    if (NDWord(h, 0) == XS_FIND) {
      FindNode find;
      return NDLoad(h, find) == 0 && NDLoad(find.setEval, eval) == 0;
    }
    ListNode list;
    return NDLoad(h, list) == 0 && NDLoad(list.setEval, eval) == 0;
  }
  // The retrieval steps of the last FIND or SELECT.
  static std::vector<RetrievalStep> steps() {
    std::vector<RetrievalStep> out;
    SetEvalNode eval;
    if (!lastEval(eval)) return out;
    for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && out.size() < 20;) {
      RetrievalStep s;
      if (NDLoad(h, s) != 0) break;
      out.push_back(s);
      h = s.next;
    }
    return out;
  }
  // The step that reads the table position of context 0.
  static RetrievalStep stepOf(int position) {
    for (const RetrievalStep &s : steps())
      if (s.firstSlot == position) return s;
    return RetrievalStep();
  }
  // "Set.field item context" of every registration, in list order.
  static std::vector<std::string> registrations() {
    std::vector<std::string> out;
    for (TreePoolHandle h = SQLAnalysis().registrations.first; h != TR_NULL_HANDLE && out.size() < 50;) {
      FieldRegistration r;
      if (NDLoad(h, r) != 0) break;
      out.push_back(fieldName(r.field) + " " + std::to_string(r.item) + " " + std::to_string(r.context));
      h = r.next;
    }
    return out;
  }
  static std::string fieldName(TreePoolHandle h) {
    FieldRefNode f;
    int16_t code = 0;
    DictObject *o = NDLoad(h, f) == 0 ? DIRFindById(nullptr, f.objectId, &code) : nullptr;
    return o ? o->name : "?";
  }
  static int kind(TreePoolHandle h) { return h == TR_NULL_HANDLE ? -1 : NDWord(h, 0); }
  static const ServerContextState &context0() { return SQLAnalysis().contexts[0]; }
  // The statement tree of the last SELECT: the node under its list statement.
  static TreePoolHandle selected() {
    ListNode list;
    if (statements().empty() || NDLoad(statements().back(), list) != 0) return TR_NULL_HANDLE;
    return list.setEval;
  }
  static int reported(int code) {
    int n = 0;
    for (const Report &r : reports()) n += r.code == code;
    return n;
  }
};

std::vector<int> bytesAt(TreePoolHandle h, int size) {
  const uint8_t *p = NDPeek(h, size);
  std::vector<int> out;
  if (!p) return out;
  for (int i = 0; i < size; ++i) out.push_back(p[i]);
  return out;
}

// The records are written with compiled code: their bytes are fixed.
TEST_F(ServerAnalysis, RecordLayoutsInTheTreePool) {
  TreePoolHandle h = SQLNewServerStatement(20, 2);
  ASSERT_NE(h, TR_NULL_HANDLE);
  ServerStatement s;
  ASSERT_EQ(NDLoad(h, s), 0);
  s.planned = 1000;
  s.descriptor = 0x01020304;
  s.batch = 20;
  s.limitNode = 0x0102;
  s.outputs = 0x0203;
  s.inputs = 0x0304;
  s.keys = 0x0405;
  s.text = 0x0506;
  s.textLength = 77;
  s.procedure = 0x0607;
  s.procedureLength = 9;
  s.next = 0x0708;
  s.serverSet = 1;
  s.header = 0x0809;
  s.rowLimit = 0x090A;
  s.statementClass = 6;
  s.target = 1;
  ASSERT_EQ(NDStore(h, s), 0);
  std::vector<int> want = {20, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1,   20, 0, 0, 0, 2, 1, 3, 2,
                           4, 3, 5, 4, 6, 5, 77, 0, 7, 6, 9, 0, 8, 7, 1, 0, 9, 8, 2, 0, 0x0A, 9, 6, 0, 1, 0, 0, 0};
  std::vector<int> got = bytesAt(h, ServerStatement::kSize);
  ASSERT_EQ(got.size(), want.size());
  for (int i : {8, 9, 10, 11}) got[size_t(i)] = 0;  // reserved: never written
  EXPECT_EQ(got, want);

  ServerStatement fresh;
  TreePoolHandle n = SQLNewServerStatement(20, -1);
  ASSERT_EQ(NDLoad(n, fresh), 0);
  EXPECT_EQ(fresh.planned, 0);
  EXPECT_EQ(fresh.batch, 0);
  EXPECT_EQ(fresh.kind, -1);
  for (TreePoolHandle w : {fresh.limitNode, fresh.outputs, fresh.inputs, fresh.keys, fresh.text, fresh.procedure,
                           fresh.next, fresh.header, fresh.rowLimit})
    EXPECT_EQ(w, TR_NULL_HANDLE);

  ServerColumn c;
  c.expression = 0x0102;
  c.cpiType = 16;
  c.valueType = 11;
  c.valueState = 1;
  c.valueScale = 2;
  c.valueLength = 10;
  c.valueData = 0x00010203;
  c.elementSize = 11;
  c.indicator = -1;
  c.nullable = 1;
  c.next = 511;
  TreePoolHandle ch = NDNew(c);
  ASSERT_NE(ch, TR_NULL_HANDLE);
  EXPECT_EQ(bytesAt(ch, ServerColumn::kSize),
            (std::vector<int>{2, 1, 16, 0, 11, 1, 2, 0, 10, 0, 0, 0, 3, 2, 1, 0, 11, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                              1, 0, 0xFF, 1}));

  FieldRegistration r;
  r.field = 0x0203;
  r.item = 3;
  r.context = 1;
  TreePoolHandle rh = NDNew(r);
  EXPECT_EQ(bytesAt(rh, FieldRegistration::kSize), (std::vector<int>{3, 2, 3, 0, 1, 0, 0xFF, 1}));
}

TEST_F(ServerAnalysis, LocalStatementCreatesNoServerStatement) {
  ASSERT_EQ(compile("find emp where age > 1 and name = t1"), PRS_PARSED);
  std::vector<RetrievalStep> all = steps();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].serverItem, TR_NULL_HANDLE);
  EXPECT_NE(all[0].predicate, TR_NULL_HANDLE) << "the condition stays with the agent";
  EXPECT_TRUE(registrations().empty());
  EXPECT_TRUE(context0().opened);
  EXPECT_FALSE(context0().hasServerItems);
}

TEST_F(ServerAnalysis, ServerStepGetsItsStatement) {
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  RetrievalStep s = stepOf(0);
  ASSERT_NE(s.serverItem, TR_NULL_HANDLE);
  ServerStatement st;
  ASSERT_EQ(NDLoad(s.serverItem, st), 0);
  EXPECT_EQ(st.server, 20);
  EXPECT_EQ(st.planned, 0);
  EXPECT_EQ(st.outputs, TR_NULL_HANDLE);
  EXPECT_TRUE(context0().hasServerItems);
  EXPECT_TRUE(context0().wholeOnOneServer);
  EXPECT_EQ(s.predicate, TR_NULL_HANDLE) << "the server evaluates the whole condition";
  EXPECT_EQ(kind(context0().serverCondition[0]), EK_GREATER);
}

// A field is registered once per field, item and context.
TEST_F(ServerAnalysis, RegistersEachFieldOncePerItem) {
  ASSERT_EQ(compile("find cust where id > 1 and id < 9 and name = \"x\""), PRS_PARSED);
  EXPECT_EQ(registrations(), (std::vector<std::string>{"id 0 0", "name 0 0"}));
  ASSERT_EQ(compile("select city from cust, ord where id = custid and custid > 2"), PRS_PARSED);
  EXPECT_EQ(registrations(), (std::vector<std::string>{"city 0 0", "id 0 0", "custid 1 0"}));
}

// A derived field registers the fields of its definition instead.
TEST_F(ServerAnalysis, DerivedFieldRegistersItsDefinition) {
  ASSERT_EQ(DWEntitySet("Sale", root(), {DWField("qty", "int     "), DWField("price", "int     "),
                                         DWField("total", "int     ")},
                        10, nullptr),
            0);
  DictObject *line = DIRFindByName("Sale", root(), nullptr);
  ASSERT_NE(line, nullptr);
  onServer(line, kServer, "", "");
  BinaryNode times;
  times.kind = EK_TIMES;
  times.left = ref(line, "qty");
  times.right = ref(line, "price");
  derive(line, "total", NDNew(times));
  ASSERT_EQ(compile("find sale where total > 10 and qty > 1"), PRS_PARSED) << reportedCodes()[0];
  EXPECT_EQ(registrations(), (std::vector<std::string>{"qty 0 0", "price 0 0"}));
}

TEST_F(ServerAnalysis, SameFieldOfTwoItemsTwice) {
  ASSERT_EQ(compile("select a.name from cust a, cust b where a.id = b.id"), PRS_PARSED);
  EXPECT_EQ(registrations(), (std::vector<std::string>{"name 0 0", "id 0 0", "id 1 0"}));
}

// Two items of one server with conditions it can evaluate are one
// candidate; one item, a local item, or an untranslatable condition not.
TEST_F(ServerAnalysis, CandidateForOneServerStatement) {
  struct Case {
    const char *statement;
    bool candidate;
  } cases[] = {
      {"select name from cust, ord where id = custid", true},
      {"select name from cust where id > 1", false},
      {"select city from cust, emp where id = age", false},
      {"select name from cust, ord where id = custid and $modulus(custid, 2) = 0", false},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << c.statement << " " << (reports().empty() ? 0 : reports().back().code);
    EXPECT_EQ(context0().candidateFound, c.candidate) << c.statement;
  }
}

// The lexer marks a statement that begins with CHANGE or DELETE; such a
// statement is never one whole server statement.
TEST_F(ServerAnalysis, ChangeAndDeleteAreNoCandidates) {
  for (const char *statement : {"change cust where id = 1 let name = \"x\"", "delete cust where id = 1"}) {
    compile(statement);
    EXPECT_TRUE(PRSLexer().changeOrDelete) << statement;
  }
  ASSERT_EQ(compile("select name from cust, ord where id = custid"), PRS_PARSED);
  EXPECT_FALSE(PRSLexer().changeOrDelete);
  SetEvalNode eval;
  ASSERT_TRUE(lastEval(eval));
  TreePoolHandle statement = statements().back();
  SQLAnalysis().contexts[0].candidateFound = false;
  PRSLexer().changeOrDelete = true;
  EXPECT_EQ(SQLServerSetCandidate(statement, 0), TR_NULL_HANDLE);
  EXPECT_FALSE(context0().candidateFound);
  PRSLexer().changeOrDelete = false;
  // The candidate's item copy takes over the compiler's kept marks.
  SetTableEntry e;
  ASSERT_TRUE(GSGetEntry(GSContext(0), 1, e));
  e.keep = 1;
  GSPutEntry(GSContext(0), 1, e);
  EXPECT_EQ(SQLServerSetCandidate(statement, 0), statement);
  EXPECT_TRUE(context0().candidateFound);
  EXPECT_EQ(context0().items[0].kept(), 0);
  EXPECT_EQ(context0().items[1].kept(), 1);
}

TEST_F(ServerAnalysis, FieldOfASetOnNoServer) {
  onServer(cust, 0, "", "");
  EXPECT_EQ(compile("find cust where name = \"x\""), PRS_FAILED);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().code, 7036);
  EXPECT_EQ(reports().back().arg3, "Cust.name");
}

// The registrations name nodes of the statement's pool: the next statement
// starts without them, so nothing is appended behind a node of the old one.
TEST_F(ServerAnalysis, NextStatementStartsWithoutRegistrations) {
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  ASSERT_FALSE(registrations().empty());
  ASSERT_EQ(compile("output (1)"), PRS_PARSED);
  EXPECT_EQ(SQLAnalysis().registrations.first, TR_NULL_HANDLE);
  EXPECT_EQ(SQLAnalysis().registrations.last, TR_NULL_HANDLE);
  EXPECT_FALSE(SQLAnalysis().registering);
  EXPECT_FALSE(context0().opened);
}

// An operator without entry in the server's dialect stops the statement.
TEST_F(ServerAnalysis, OperatorWithoutDialectEntry) {
  ASSERT_EQ(compile("find cust"), PRS_PARSED);  // the compiler loads the dialect once
  SRVDialectOf(kServer)->entries[EK_GREATER].cls = DIALECT_NOT_SUPPORTED;
  EXPECT_EQ(compile("find cust where id > 1"), PRS_FAILED);
  EXPECT_EQ(reported(8201), 1);
  EXPECT_EQ(compile("find emp where age > 1"), PRS_PARSED) << "a local step asks no dialect";
}

TEST_F(ServerAnalysis, ModeOneRunsNoAnalysis) {
  CMPSwitches().serverModeInterpret = 1;
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED);
  EXPECT_EQ(stepOf(0).serverItem, TR_NULL_HANDLE);
  EXPECT_NE(stepOf(0).predicate, TR_NULL_HANDLE);
  EXPECT_TRUE(registrations().empty());
  EXPECT_FALSE(context0().opened);
}

TEST_F(ServerAnalysis, CompileTimeModeKeptWhileACodeFileIsWritten) {
  CMPFlags().compileMode = true;
  EXPECT_EQ(compile("set servercompile 3"), PRS_FAILED);
  EXPECT_EQ(reported(4808), 1);
  EXPECT_EQ(CMPSwitches().serverModeCompile, 2);
  CMPFlags().compileMode = false;
  EXPECT_EQ(compile("set servercompile 3"), PRS_PARSED);
  EXPECT_EQ(CMPSwitches().serverModeCompile, 3);
}

constexpr int kSetEvaluation = 21;


TEST_F(ServerAnalysis, SortKeysTheServerCanSort) {
  ASSERT_EQ(compile("select city from cust where id > 1 order by name, id"), PRS_PARSED);
  EXPECT_EQ(kind(selected()), kSetEvaluation) << "the set evaluation stands for the ordering";
  EXPECT_EQ(context0().sortKeys, 2);
  EXPECT_NE(SQLSortKeys(0)[0].expression, TR_NULL_HANDLE);
  EXPECT_EQ(context0().pendingServerSet, TR_NULL_HANDLE);
  EXPECT_TRUE(SQLAnalysis().sorted);
}

// A key the server cannot evaluate keeps the compiler's sort step and
// leaves a pending server set in the statement's slot.
TEST_F(ServerAnalysis, SortKeysTheServerCannotSort) {
  ASSERT_EQ(compile("select city from cust order by $modulus(id, 2)"), PRS_PARSED);
  TreePoolHandle order = selected();
  ASSERT_EQ(kind(order), XS_ORDER);
  EXPECT_EQ(context0().sortKeys, 0);
  TreePoolHandle pending = context0().pendingServerSet;
  ASSERT_NE(pending, TR_NULL_HANDLE);
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(order, 2)), eval), 0);
  ASSERT_EQ(NDLoad(eval.header, header), 0);
  EXPECT_EQ(header.serverStatements, pending);
  ServerStatement st;
  ASSERT_EQ(NDLoad(pending, st), 0);
  EXPECT_EQ(st.server, 20);
  // The statement keeps no item, so under the pending set every item
  // counts (else the step's SELECT would get no columns).
  EXPECT_EQ(context0().items[0].kept(), 1);
}

TEST_F(ServerAnalysis, LocalItemsKeepTheirSortStep) {
  ASSERT_EQ(compile("select name from emp order by name"), PRS_PARSED);
  EXPECT_EQ(kind(selected()), XS_ORDER);
  EXPECT_EQ(context0().pendingServerSet, TR_NULL_HANDLE);
}

// Conditions of a retrieval step on the server.

// Conjuncts on variables alone go to the statement's filter; handed to a
// server step they stay wholly with the agent.
TEST_F(ServerAnalysis, ConditionOnVariablesOnlyStaysWithTheAgent) {
  TreePoolHandle variables = condition("v1 = 1 and t1 = \"x\"");
  ASSERT_NE(variables, TR_NULL_HANDLE);
  ASSERT_EQ(compile("find cust where id > 2"), PRS_PARSED);
  std::vector<RetrievalStep> all = steps();
  ASSERT_EQ(all.size(), 1u);
  SetEvalNode eval;
  ASSERT_TRUE(lastEval(eval));
  TreePoolHandle step = eval.firstStep;
  ASSERT_EQ(NDStore(step, [&] {
              RetrievalStep s = all[0];
              s.predicate = variables;
              return s;
            }()),
            0);
  int16_t error = 0;
  TreePoolHandle server = SQLPlanServerItem(step, TR_NULL_HANDLE, &error, 0);
  EXPECT_EQ(error, 0);
  EXPECT_NE(server, TR_NULL_HANDLE);
  EXPECT_EQ(context0().serverCondition[0], TR_NULL_HANDLE) << "the server gets none of it";
  EXPECT_EQ(NDWord(step, RetrievalStep::kPredicate), variables);
  EXPECT_FALSE(context0().conditionsTranslatable);
}

// The modulus has an entry the server cannot evaluate: its conjunct stays
// with the agent, and the AND left with one operand is that operand.
TEST_F(ServerAnalysis, UntranslatableConjunctStaysWithTheAgent) {
  ASSERT_EQ(compile("find cust where $modulus(id, 2) = 0 and name = \"x\" "), PRS_PARSED);
  RetrievalStep s = stepOf(0);
  ASSERT_EQ(kind(s.predicate), EK_EQUAL);
  EXPECT_EQ(kind(TreePoolHandle(NDWord(s.predicate, 2))), EK_MODULUS);
  TreePoolHandle server = context0().serverCondition[0];
  ASSERT_EQ(kind(server), EK_EQUAL) << "no AND with an empty operand is left";
  EXPECT_EQ(fieldName(TreePoolHandle(NDWord(server, 2))), "name");
  EXPECT_FALSE(context0().conditionsTranslatable);
}

// An untranslatable conjunct under an OR takes the whole OR to the agent:
// the server's part of an OR cannot be evaluated apart from the rest.
TEST_F(ServerAnalysis, UntranslatableConjunctUnderAnOrKeepsTheOrWhole) {
  ASSERT_EQ(compile("find cust where id > 5 and (name = \"x\" or ($modulus(id, 2) = 0 and city = \"y\"))"),
            PRS_PARSED);
  RetrievalStep s = stepOf(0);
  ASSERT_EQ(kind(s.predicate), EK_OR);
  EXPECT_EQ(kind(TreePoolHandle(NDWord(TreePoolHandle(NDWord(s.predicate, 4)), 4))), EK_EQUAL)
      << "the OR's AND keeps its city test";
  EXPECT_EQ(kind(context0().serverCondition[0]), EK_GREATER);
}

// The field of the item read first, in the condition of the item read
// after it, becomes a parameter typed by its partner field (char and
// varchar match).
TEST_F(ServerAnalysis, OuterFieldBecomesAParameter) {
  ASSERT_EQ(compile("select amount from cust, ord where note = city"), PRS_PARSED);
  std::vector<RetrievalStep> all = steps();
  ASSERT_EQ(all.size(), 2u);
  int inner = all[1].firstSlot;
  ASSERT_NE(all[1].serverItem, TR_NULL_HANDLE);
  EXPECT_EQ(all[1].predicate, TR_NULL_HANDLE);
  TreePoolHandle server = context0().serverCondition[inner];
  ASSERT_EQ(kind(server), EK_EQUAL);
  TreePoolHandle left = TreePoolHandle(NDWord(server, 2)), right = TreePoolHandle(NDWord(server, 4));
  TreePoolHandle param = kind(left) == EK_INDIRECT ? left : right;
  TreePoolHandle partner = param == left ? right : left;
  IndirectNode p;
  ASSERT_EQ(NDLoad(param, p), 0);
  EXPECT_EQ(fieldName(p.operand), inner == 0 ? "note" : "city") << "the outer item's field";
  EXPECT_EQ(fieldName(partner), inner == 0 ? "city" : "note");
  EXPECT_EQ(p.container, server);
  EXPECT_EQ(p.typeExpression, partner);
  EXPECT_EQ(p.conversion, TR_NULL_HANDLE);
}

TEST_F(ServerAnalysis, ParameterKeepsItsTypeWhenTypesDoNotMatch) {
  ASSERT_EQ(compile("find cust where id = v1"), PRS_PARSED);
  TreePoolHandle server = context0().serverCondition[0];
  IndirectNode p;
  ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(server, 4)), p), 0);
  EXPECT_EQ(p.typeExpression, p.operand) << "a number against a number";
}

TEST_F(ServerAnalysis, TypesMatch) {
  struct Case {
    int partner, value;
    bool match;
  } cases[] = {{1, 1, true}, {1, 33, true}, {33, 65, true}, {4, 1, true}, {6, 97, true}, {4, 5, false},
               {1, 5, false}, {7, 1, true}, {7, 6, true}, {7, 7, false}, {11, 1, false}};
  for (const Case &c : cases) EXPECT_EQ(SQLTypesMatch(c.partner, c.value), c.match) << c.partner << " " << c.value;
}

// A run's date field against a constant that the date map sends as the
// null date is an IS NULL test.
TEST_F(ServerAnalysis, NullDateComparisons) {
  const char map[] = "19000101 ;\n";
  ASSERT_EQ(JDBParseDateMap(map, sizeof map - 1), 0);
  struct Case {
    const char *op;
    std::vector<int> kinds;  // the server condition, outermost first
  } cases[] = {{"=", {EK_IS_NULL}}, {"<>", {EK_NOT, EK_IS_NULL}}, {"<", {EK_NOT, EK_IS_NULL}},
               {">", {EK_NOT, EK_IS_NULL}}, {"<=", {EK_LESS_EQUAL}}};
  for (const Case &c : cases) {
    ASSERT_EQ(compile(std::string("find ord where odate ") + c.op + " 19000101"), PRS_PARSED) << c.op;
    TreePoolHandle h = context0().serverCondition[0];
    for (int k : c.kinds) {
      ASSERT_EQ(kind(h), k) << c.op;
      h = TreePoolHandle(NDWord(h, 2));
    }
    if (c.kinds[0] != EK_LESS_EQUAL) {
      EXPECT_EQ(fieldName(h), "odate") << c.op;
    }
  }
  ASSERT_EQ(compile("find ord where odate = 20240101"), PRS_PARSED);
  EXPECT_EQ(kind(context0().serverCondition[0]), EK_EQUAL);
  JDBParseDateMap("", 0);
}

// Lists: once an operand depends on the run, the others that are not
// constants become parameters; $serverfunction's are parameters from the
// start, its SQL text is left alone.
TEST_F(ServerAnalysis, ListOperandsBecomeParameters) {
  ASSERT_EQ(compile("find cust where name in (\"a\", t1)"), PRS_PARSED);
  TreePoolHandle in = context0().serverCondition[0];
  ASSERT_EQ(kind(in), EK_IN);
  TreePoolHandle list = TreePoolHandle(NDWord(in, 4));
  ASSERT_EQ(kind(list), EK_IN_LIST);
  EXPECT_EQ(kind(TreePoolHandle(NDWord(list, 6))), EK_CONST);
  IndirectNode p;
  ASSERT_EQ(NDLoad(TreePoolHandle(NDWord(list, 8)), p), 0);
  EXPECT_EQ(p.container, list);
  EXPECT_EQ(p.typeExpression, TreePoolHandle(NDWord(in, 2))) << "the IN's field gives the type";

  ASSERT_EQ(compile("find cust where name = $serverfunction(\"lower(?)\", t1)"), PRS_PARSED);
  TreePoolHandle eq = context0().serverCondition[0];
  ASSERT_EQ(kind(eq), EK_EQUAL);
  TreePoolHandle fn = TreePoolHandle(NDWord(eq, 4));
  ASSERT_EQ(kind(fn), EK_SERVERFUNCTION);
  EXPECT_EQ(kind(TreePoolHandle(NDWord(fn, 6))), EK_CONST);
  EXPECT_EQ(kind(TreePoolHandle(NDWord(fn, 8))), EK_INDIRECT);
}

}  // namespace analysis_tests
