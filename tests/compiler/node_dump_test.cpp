// The tree dumper: the FIND tree as golden text, pointer-table indexes by
// their object's name, and damaged trees (a handle outside the pool, a node
// reaching past its page, loops) as error lines, never a crash or a raise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "node_fixture.h"
#include "nodes/node_dump.h"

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
