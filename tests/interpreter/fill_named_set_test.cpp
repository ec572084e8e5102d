// Code 6 over the set description of a compiled FIND: the named set
// takes the description's members in place of its own (none from an
// empty description), and a set that does not exist is reported.
#include <string>
#include <vector>

#include "data_run_fixture.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/sets/set_table.h"
#include "runtime/errors/errors.h"

namespace {

class FillNamedSetTest : public DataRunTest {
 protected:
  void SetUp() override {
    DataRunTest::SetUp();
    for (auto [name, age] : {std::pair{"Ann", "30"}, {"Bob", "41"}, {"Cid", "25"}, {"Dan", "70"}})
      add({{"name", name}, {"deptcode", "A"}, {"age", age}});
  }
  static std::string &target() {
    static std::string name;
    return name;
  }
  // Runs code 6 filling the named set `name` from the set description
  // of the FIND statement; the code the statement left.
  int fill(const std::string &name, const std::string &find) {
    target() = name;
    auto kept = CMPHooks().executeStatement;
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      FindNode f;
      if (NDLoad(h, f) != 0) return int16_t(0);
      SortNode fill;
      fill.order = f.setEval;
      fill.name = target();
      TreePoolHandle out = TR_NULL_HANDLE;
      XSExec(NDNew(fill), &out);
      return int16_t(0);
    };
    int rc = statement(find);
    CMPHooks().executeStatement = kept;
    return rc;
  }
  static int32_t lastMember(const char *name) {
    int16_t rc = 0;
    SetEntry *e = XSSetFindName(name, &rc);
    return e ? e->lastMember : -99;
  }
};

TEST_F(FillNamedSetTest, TheSetTakesTheMembersOfTheSpecification) {
  ASSERT_EQ(statement("FIND Emp WHERE age > 26 -> T"), 0);
  ASSERT_EQ(lastMember("T"), 2);
  // An empty description leaves the set empty.
  EXPECT_EQ(fill("T", "FIND Emp WHERE age > 1000"), 0);
  EXPECT_EQ(lastMember("T"), -1);
  EXPECT_EQ(statement("LIST ALL T FORMAT name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name", ""}));
  // Three members are stored, in place of the set's earlier ones.
  EXPECT_EQ(fill("T", "FIND Emp WHERE age < 50"), 0);
  EXPECT_EQ(lastMember("T"), 2);
  EXPECT_EQ(statement("LIST ALL T FORMAT name"), 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"", "name", "", "Ann", "Bob", "Cid"}));
}

TEST_F(FillNamedSetTest, AMissingSetIsReported) {
  EXPECT_EQ(fill("Nope", "FIND Emp WHERE age < 50"), EC_NO_VALUE_STORAGE);
  EXPECT_EQ(lastMember("Nope"), -99);
}

}  // namespace
