// An output list over a set plan, run in process: the plan and the columns
// of a compiled LIST make a code-17 node, which writes the values of the
// first member as one line, or blank fields when the set has no member.
#include <string>
#include <vector>

#include "data_run_fixture.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/session_nodes.h"
#include "interpreter/output/output_list.h"

namespace {

// Runs a compiled LIST as an output list over its plan.
int16_t outputOverPlan(TreePoolHandle h) {
  ListNode list;
  if (NDLoad(h, list) != 0) return 0;
  OutputNode node;
  node.plan = list.setEval;
  node.list = list.columns;
  TreePoolHandle n = NDNew(node);
  if (n != TR_NULL_HANDLE) XSOutputLine(n);
  return 0;
}

class OutputPlanTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    add({{"name", "Ann"}, {"deptcode", "A"}, {"age", "30"}});
    add({{"name", "Bob"}, {"deptcode", "B"}, {"age", "41"}});
    CMPHooks().executeStatement = outputOverPlan;
  }
};

TEST_F(OutputPlanTest, TheLineHoldsTheFirstMemberOrBlankFieldsWithoutOne) {
  struct Case {
    const char *where;
    std::string line;
  } cases[] = {
      {"name = \"Bob\"", "Bob" + std::string(14, ' ') + "41"},
      {"age > 0", "Ann" + std::string(14, ' ') + "30"},
      {"age > 100", ""},
  };
  for (const Case &k : cases) {
    EXPECT_EQ(statement(std::string("LIST Emp WHERE ") + k.where + " FORMAT name age"), 0) << k.where;
    EXPECT_EQ(lines(), (std::vector<std::string>{k.line})) << k.where;
  }
}

}  // namespace
