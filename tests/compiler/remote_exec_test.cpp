// REMOTEEXEC and SERVEREXEC as the parser hands them to the executor: a
// text gives {94, 511, server, text}; a procedure call gives {95, 511,
// server, call text, arguments, pending names} and marks the statement as
// running wholly on one server; a USING object of the wrong kind is 4061.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/builders/name_lists.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "parser_fixture.h"
#include "runtime/values/bytes.h"

namespace {

class RemoteExec : public ParserTest {
 protected:
  Dispatched only(const std::string &text) {
    dispatched().clear();
    reports().clear();
    CMPFlags().wholeOnOneServer = false;
    EXPECT_EQ(run({text}), PRS_PARSED) << text;
    EXPECT_EQ(dispatched().size(), 1u) << text;
    return dispatched().empty() ? Dispatched{} : dispatched()[0];
  }
  static std::string constantText(int16_t word) {
    ConstNode c;
    if (NDLoad(TreePoolHandle(uint16_t(word)), c) != 0) return "<none>";
    return std::string(reinterpret_cast<const char *>(NDConstData(c)), size_t(c.length));
  }
  // The kinds of the argument list's elements, in order.
  static std::vector<int> argumentKinds(int16_t word) {
    std::vector<int> kinds;
    if (word == TR_NULL_HANDLE) return kinds;
    NaryNode list;
    if (NDLoad(TreePoolHandle(uint16_t(word)), list) != 0) return {-1};
    for (TreePoolHandle h : list.args) kinds.push_back(NDWord(h, 0));
    return kinds;
  }
};

}  // namespace

TEST_F(RemoteExec, TextGivesCode94) {
  for (const char *statement : {"remoteexec \"pg\" \"CREATE TABLE t (a integer)\"",
                                "SERVEREXEC \"pg\" \"CREATE TABLE t (a integer)\""}) {
    Dispatched d = only(statement);
    ASSERT_GE(d.bytes.size(), 8u) << statement;
    EXPECT_EQ(d.word(0), XS_REMOTE_EXEC) << statement;
    EXPECT_EQ(d.word(1), 511) << statement;
    EXPECT_EQ(constantText(d.word(2)), "pg") << statement;
    EXPECT_EQ(constantText(d.word(3)), "CREATE TABLE t (a integer)") << statement;
    EXPECT_FALSE(CMPFlags().wholeOnOneServer) << statement;
    EXPECT_TRUE(reports().empty()) << statement;
  }
}

// The name is one word as written: a keyword, an owner and a name joined
// by ".", a word that names an object of the dictionary.
TEST_F(RemoteExec, ProcedureGivesCode95WithItsCallText) {
  struct Case {
    const char *statement;
    const char *name;
    std::vector<int> arguments;
  } cases[] = {
      {"remoteexec \"pg\" procedure twice(Rate, 21)", "twice", {EK_VARIABLE, EK_CONST}},
      {"serverexec \"pg\" class twice(Rate)", "twice", {EK_VARIABLE}},
      {"remoteexec \"pg\" PROCEDURE public.twice(Rate, Rate)", "public.twice", {EK_VARIABLE, EK_VARIABLE}},
      {"remoteexec \"pg\" procedure count()", "count", {}},
      {"remoteexec \"pg\" procedure Rate(Rate + 1)", "Rate", {EK_PLUS}},
  };
  for (const Case &c : cases) {
    Dispatched d = only(c.statement);
    ASSERT_GE(d.bytes.size(), 12u) << c.statement;
    EXPECT_EQ(d.word(0), XS_REMOTE_PROC) << c.statement;
    EXPECT_EQ(d.word(1), 511) << c.statement;
    EXPECT_EQ(constantText(d.word(2)), "pg") << c.statement;
    EXPECT_EQ(constantText(d.word(3)), c.name) << c.statement;
    EXPECT_EQ(argumentKinds(d.word(4)), c.arguments) << c.statement;
    EXPECT_EQ(d.word(5), 511) << c.statement;
    EXPECT_TRUE(CMPFlags().wholeOnOneServer) << c.statement;
    EXPECT_TRUE(reports().empty()) << c.statement;
  }
  // Keywords are words again after the name.
  Dispatched d = only("remoteexec \"pg\" procedure count($length(\"ab\"))");
  EXPECT_EQ(argumentKinds(d.word(4)).size(), 1u);
  EXPECT_TRUE(reports().empty());
}

// USING names variables, forms, stored sets and in-core entity sets; a
// stored set is noted in the statement's pending names, which the node
// keeps; another kind of object is 4061 and nothing runs.
TEST_F(RemoteExec, UsingListsTheObjectsOfTheCall) {
  DictObject *kept = make("Kept", DD_KIND_SET);
  ASSERT_NE(kept, nullptr);
  Dispatched d = only("remoteexec \"pg\" procedure p(Rate) using Rate Kept");
  ASSERT_GE(d.bytes.size(), 12u);
  TreePoolHandle names = TreePoolHandle(uint16_t(d.word(5)));
  ASSERT_NE(names, TR_NULL_HANDLE);
  const uint8_t *p = NDPeek(names, GS_PENDING_NAME_SIZE + 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(BYTGet16LE(p + GS_PENDING_NAME_LENGTH), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + GS_PENDING_NAME_TEXT), 4), "Kept");
  EXPECT_EQ(BYTGetU16LE(p + GS_PENDING_NAME_NEXT), TR_NULL_HANDLE);

  dispatched().clear();
  reports().clear();
  EXPECT_NE(run({"remoteexec \"pg\" procedure p(Rate) using Rate Emp"}), PRS_PARSED);
  EXPECT_TRUE(dispatched().empty());
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().code, GS_ERR_NAME_KIND);
  EXPECT_EQ(reports().back().arg2, "Emp");
}

// A statement after a call reads its words with keywords again.
TEST_F(RemoteExec, KeywordsAfterAFailedCall) {
  EXPECT_NE(run({"remoteexec \"pg\" procedure p Rate"}), PRS_PARSED);
  Dispatched d = only("remoteexec \"pg\" \"x\"");
  EXPECT_EQ(d.word(0), XS_REMOTE_EXEC);
}
