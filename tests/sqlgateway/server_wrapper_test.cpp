// The server wrapper (code 96) that the FIND, ADD, CHANGE and DELETE
// builders put in front of a statement whose rows the server handles,
// compiled with the real compiler over the sets on server 20: only with
// the SERVERSETS switch on and the gateway's word that its statements
// handle the rows; alone when the server statement has no follower, else
// in front of the statement; and the dumps against a golden file. The
// translation hooks are wrapped so that the tests choose the gateway's
// answer (and a follower) for statements whose chains they know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler_switches.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "golden_file.h"
#include "server_set_fixture.h"
#include "sqlgateway/planning/pln_plan.h"

namespace server_wrapper_tests {

// The gateway's answer the wrapped hooks give, and whether they chain a
// second statement behind the first.
int forcedServerSet = 0;
bool withFollower = false;
CompilerHooks real;

void answer(TreePoolHandle *statement, int *serverSet) {
  *serverSet = forcedServerSet;
  if (!withFollower || *statement == TR_NULL_HANDLE) return;
  ServerStatement first;
  if (NDLoad(*statement, first) != 0) return;
  ServerStatement second = first;
  second.next = TR_NULL_HANDLE;
  first.next = NDNew(second);
  NDStore(*statement, first);
}
int16_t translateAdd(TreePoolHandle values, TreePoolHandle count, TreePoolHandle source, TreePoolHandle *statement,
                     int *serverSet) {
  int16_t rc = real.sqlTranslateAdd(values, count, source, statement, serverSet);
  answer(statement, serverSet);
  return rc;
}
int16_t translateChange(TreePoolHandle setEval, TreePoolHandle values, TreePoolHandle count, int perMember,
                        TreePoolHandle *statement, int *serverSet) {
  int16_t rc = real.sqlTranslateChange(setEval, values, count, perMember, statement, serverSet);
  answer(statement, serverSet);
  return rc;
}
int16_t translateDelete(TreePoolHandle setEval, TreePoolHandle count, int perMember, TreePoolHandle *statement,
                        int *serverSet) {
  int16_t rc = real.sqlTranslateDelete(setEval, count, perMember, statement, serverSet);
  answer(statement, serverSet);
  return rc;
}

class ServerWrapper : public ServerSetTest {
 protected:
  void SetUp() override {
    ServerSetTest::SetUp();
    if (HasFatalFailure()) return;
    planOnPostgres();
    saved = CMPSwitches();
    real = CMPHooks();
    CMPHooks().sqlTranslateAdd = translateAdd;
    CMPHooks().sqlTranslateChange = translateChange;
    CMPHooks().sqlTranslateDelete = translateDelete;
    forcedServerSet = 0;
    withFollower = false;
  }
  void TearDown() override {
    CMPSwitches() = saved;
    ServerSetTest::TearDown();
  }
  static TreePoolHandle node() { return statements().empty() ? TR_NULL_HANDLE : statements().back(); }
  static std::string nameAt(TreePoolHandle h) {
    const uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, 1);
    return p ? std::string(reinterpret_cast<const char *>(p)) : "<none>";
  }
  int lastCode() const { return reports().empty() ? 0 : reports().back().code; }
  CompilerSwitches saved;
};

}  // namespace server_wrapper_tests

using namespace server_wrapper_tests;

TEST_F(ServerWrapper, OnlyWhenTheServerHandlesTheRowsWithServerSetsOn) {
  struct Case {
    const char *statement;
    bool serverSets;
    int serverSet;
    bool follower;
    int16_t first;    // code of the statement's node
    int16_t wrapped;  // the wrapper's last word (0: no wrapper)
    int16_t behind;   // code of the node behind the wrapper (0: none)
  } cases[] = {
      {"change all cust where id = 1 let name = \"x\"", true, 1, false, XS_SERVER_WRAPPER, XS_CHANGE, 0},
      {"change all cust where id = 1 let name = \"x\"", true, 1, true, XS_SERVER_WRAPPER, XS_CHANGE, XS_CHANGE},
      {"change all cust where id = 1 let name = \"x\"", false, 1, true, XS_CHANGE, 0, 0},
      {"change all cust where id = 1 let name = \"x\"", true, 0, true, XS_CHANGE, 0, 0},
      {"delete all cust where id > 3", true, 1, false, XS_SERVER_WRAPPER, XS_DELETE, 0},
      {"delete all cust where id > 3", true, 1, true, XS_SERVER_WRAPPER, XS_DELETE, XS_DELETE},
      {"delete all cust where id > 3", false, 1, false, XS_DELETE, 0, 0},
      {"add cust let id = 1 name = \"a\"", true, 1, false, XS_SERVER_WRAPPER, XS_ADD, 0},
      {"add cust let id = 1 name = \"a\"", true, 1, true, XS_SERVER_WRAPPER, XS_ADD, XS_ADD},
      {"add cust let id = 1 name = \"a\"", true, 0, false, XS_ADD, 0, 0},
      // A local target is never the server's.
      {"delete all emp where age > 1", true, 1, true, XS_DELETE, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.statement << " switch=" << c.serverSets << " set=" << c.serverSet
                                    << " follower=" << c.follower);
    CMPSwitches().serverSets = c.serverSets;
    forcedServerSet = c.serverSet;
    withFollower = c.follower;
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << lastCode();
    TreePoolHandle h = node();
    EXPECT_EQ(NDWord(h, 0), c.first);
    if (c.wrapped == 0) continue;
    ServerWrapperNode w;
    ASSERT_EQ(NDLoad(h, w), 0);
    EXPECT_EQ(w.wrapped, c.wrapped);
    EXPECT_NE(w.serverStatement, TR_NULL_HANDLE);
    EXPECT_EQ(w.name, TR_NULL_HANDLE) << "no target name";
    if (c.behind == 0) {
      EXPECT_EQ(w.next, TR_NULL_HANDLE);
      continue;
    }
    ASSERT_NE(w.next, TR_NULL_HANDLE);
    EXPECT_EQ(NDWord(w.next, 0), c.behind);
    // The statement behind keeps the same server statement.
    int at = c.behind == XS_ADD      ? AddNode::kServerStatement
             : c.behind == XS_CHANGE ? ChangeNode::kServerStatement
                                     : DeleteNode::kServerStatement;
    EXPECT_EQ(TreePoolHandle(NDWord(w.next, at)), w.serverStatement);
  }
}

TEST_F(ServerWrapper, FindTakesTheTargetNameAlong) {
  CMPSwitches().serverSets = true;
  ASSERT_EQ(compile("find cust where id > 1 -> S1"), PRS_PARSED) << lastCode();
  ServerWrapperNode w;
  ASSERT_EQ(NDLoad(node(), w), 0);
  EXPECT_EQ(w.wrapped, XS_FIND);
  EXPECT_EQ(w.next, TR_NULL_HANDLE);
  EXPECT_NE(w.serverStatement, TR_NULL_HANDLE);
  EXPECT_EQ(nameAt(w.name), "S1");
  ASSERT_EQ(compile("find cust where id > 1"), PRS_PARSED) << lastCode();
  ASSERT_EQ(NDLoad(node(), w), 0);
  EXPECT_EQ(nameAt(w.name), "$DefaultSet") << "the grammar names the default set";
  CMPSwitches().serverSets = false;
  ASSERT_EQ(compile("find cust where id > 1 -> S1"), PRS_PARSED) << lastCode();
  EXPECT_EQ(NDWord(node(), 0), XS_FIND);
}

TEST_F(ServerWrapper, Dumps) {
  CMPSwitches().serverSets = true;
  forcedServerSet = 1;
  struct Case {
    const char *statement;
    bool follower;
  } cases[] = {
      {"find cust where id > 1 -> S1", false},
      {"change all cust where id = 1 let name = \"x\"", false},
      {"delete all cust where id > 3", true},
  };
  std::string text;
  for (const Case &c : cases) {
    withFollower = c.follower;
    dumps().clear();
    ASSERT_EQ(compile(c.statement), PRS_PARSED) << c.statement << " " << lastCode();
    text += std::string("> ") + c.statement + "\n" + (dumps().empty() ? "" : dumps().back());
  }
  ExpectGolden(std::string(VAK_TEST_SOURCE_DIR) + "/tests/sqlgateway/golden/dml/wrappers.txt", text);
}
