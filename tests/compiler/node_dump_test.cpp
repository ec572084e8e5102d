// The tree dumper: the FIND tree as golden text, pointer-table indexes by
// their object's name, and damaged trees (a handle outside the pool, a node
// reaching past its page, loops) as error lines, never a crash or a raise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "node_fixture.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/node_dump.h"
#include "compiler/nodes/session_nodes.h"

namespace {

using NodeDumpTest = NodeTest;


TEST_F(NodeDumpTest, FindTreeDumpsToItsGoldenText) {
  FindTree t = BuildFindTree();
  FieldRefNode f;
  ASSERT_EQ(NDLoad(t.field, f), 0);
  f.address = PTRegister(this, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, "EMPLOYEE");
  ASSERT_EQ(NDStore(t.field, f), 0);
  std::string dump = NDDumpStatement(t.find);
  EXPECT_EQ(dump, FindTreeGolden("\"EMPLOYEE\""));
  EXPECT_EQ(lastCode(), 0);

  // After the statement reset the index reads as none: the dump says so.
  PTEndScope(PT_SCOPE_STATEMENT);
  dump = NDDumpStatement(t.find);
  EXPECT_NE(dump.find("address=#" + std::to_string(f.address) + "(stale)"), std::string::npos) << dump;
}

TEST_F(NodeDumpTest, OutputListWithFunctionsAndASubquery) {
  // OUTPUT $concat("A", V), $length(X) over a chain of two output columns, and
  // an IN-subquery of the FIND tree's set evaluation over the first item.
  FindTree t = BuildFindTree();
  TreePoolHandle a = NDNewConstant(EK_CONST, 1, "A", 1, 0);
  VarRefNode v;
  v.type = 1;
  v.length = 10;
  v.objectId = 0x00010005;
  TreePoolHandle var = NDNew(v);
  NaryNode concat;
  concat.kind = EK_CONCAT;
  concat.args = {a, var};
  TreePoolHandle c = NDNew(concat);
  UnaryNode length;
  length.kind = EK_LENGTH;
  length.operand = var;
  TreePoolHandle l = NDNew(length);
  SubqueryNode sub;
  sub.left = c;
  sub.comparison = EK_EQUAL;
  sub.quantifier = EK_QUANT_ANY;
  sub.setEval = t.setEval;
  TreePoolHandle q = NDNew(sub);
  OutputColumn second;
  second.expression = l;
  TreePoolHandle i2 = NDNew(second);
  OutputColumn first;
  first.next = i2;
  first.expression = q;
  TreePoolHandle i1 = NDNew(first);
  OutputNode out;
  out.list = i1;
  out.lineEnd = 0;
  TreePoolHandle o = NDNew(out);

  std::string dump = NDDumpStatement(o);
  std::string expected =
      "OUTPUT " + NDHandleText(o) + " line-end=0\n"
      "  columns: column " + NDHandleText(i1) + " width=-1\n"
      "    expression: subquery " + NDHandleText(q) + " quantifier=2 comparison=equal\n"
      "      left: $concat " + NDHandleText(c) + " count=2\n"
      "        argument 1: constant " + NDHandleText(a) + " type=1 length=1 decimals=0 value=\"A\"\n"
      "        argument 2: variable " + NDHandleText(var) + " type=1 length=10 decimals=0 object=65541 attributes=0\n"
      "      set evaluation: SET-EVALUATION @0.120 join=1 state=0\n";
  EXPECT_EQ(dump.substr(0, expected.size()), expected);
  // The set evaluation's own lines follow, then the second column.
  std::string tail = "  column " + NDHandleText(i2) + " width=-1\n"
                     "    expression: $length " + NDHandleText(l) + "\n"
                     "      operand: variable " + NDHandleText(var) + " type=1 length=10 decimals=0 object=65541 "
                     "attributes=0\n";
  ASSERT_GE(dump.size(), tail.size());
  EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail) << dump;
  // A shared operand is no loop: the variable shows under both parents.
  EXPECT_EQ(dump.find("!!"), std::string::npos) << dump;
}

TEST_F(NodeDumpTest, DamagedTreesDumpAsErrorLines) {
  FindTree t = BuildFindTree();
  struct Case {
    const char *what;
    void (*damage)(const FindTree &);
    TreePoolHandle (*start)(const FindTree &);
    bool expression;       // dumped as an expression, else as a statement
    const char *expected;  // a line of the dump
  } cases[] = {
      {"set evaluation on an absent page",
       [](const FindTree &t) {
         FindNode f;
         NDLoad(t.find, f);
         f.setEval = TRMakeHandle(60, 8);
         NDStore(t.find, f);
       },
       [](const FindTree &t) { return t.find; }, false, "  !! set evaluation: handle @60.8 is outside the pool\n"},
      {"filter pointing back at the scan step",
       [](const FindTree &t) { BYTPut16LE(static_cast<uint8_t *>(TRHandleToPtr(t.filter)) + 2, t.scan); },
       [](const FindTree &t) { return t.find; }, false, "    !! loop in the chain at @0.232\n"},
      {"comparison whose right operand is itself",
       [](const FindTree &t) { BYTPut16LE(static_cast<uint8_t *>(TRHandleToPtr(t.compare)) + 4, t.compare); },
       [](const FindTree &t) { return t.compare; }, true, "  !! loop back to @0.224\n"},
      {"first step in the page's last 8 bytes",
       [](const FindTree &t) {
         TreePoolHandle end = TRMakeHandle(0, 4080);
         uint8_t *p = static_cast<uint8_t *>(TRHandleToPtr(end));
         BYTPut16LE(p, XS_SCAN_STEP);
         BYTPut16LE(p + 2, TR_NULL_HANDLE);
         SetEvalNode e;
         NDLoad(t.setEval, e);
         e.firstStep = end;
         NDStore(t.setEval, e);
       },
       [](const FindTree &t) { return t.find; }, false, "    !! steps: SCAN @0.4080 reaches past its page\n"},
      {"n-ary node whose count runs past the page",
       [](const FindTree &) {
         uint8_t *p = static_cast<uint8_t *>(TRHandleToPtr(TRMakeHandle(0, 4072)));
         const uint8_t nary[8] = {0xF1, 0x00, 0x09, 0x00, 0xFF, 0x01, 0x14, 0x00};
         std::memcpy(p, nary, 8);
       },
       [](const FindTree &) { return TRMakeHandle(0, 4072); }, true, "!! block-list @0.4072 reaches past its page\n"},
  };
  for (const Case &c : cases) {
    clearOutcome();
    TRResetFronts();  // the same handles for every case
    t = BuildFindTree();
    c.damage(t);
    TreePoolHandle start = c.start(t);
    std::string dump = c.expression ? NDDumpExpression(start) : NDDumpStatement(start);
    EXPECT_NE(dump.find(c.expected), std::string::npos) << c.what << "\n" << dump;
    EXPECT_EQ(lastCode(), 0) << c.what;
  }
  EXPECT_EQ(NDDumpStatement(TR_NULL_HANDLE), "none\n");
  EXPECT_EQ(NDDumpExpression(TreePoolHandle(5 << 9)), "!! handle @5.0 is outside the pool\n");
}

}  // namespace
