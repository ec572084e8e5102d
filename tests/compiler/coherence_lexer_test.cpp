// The lexer of one agent and a set created by another: the first word of a
// statement that names the dictionary takes the shared lock, which finds
// the dictionary moved on; the refresh from the change log lets the word
// and its qualified members resolve with the other agent's ids.
#include <gtest/gtest.h>

#include <string>

#include "coherence_fixture.h"
#include "lexer_fixture.h"

namespace {

LexerDriver lexer;           // the lexer of agent B
std::string echoFolder;      // where it writes its echo

int memberOfNextWord() {
  int t = yylex();
  // A field of a set: a qualified name.
  if (t != QUALIFIED_NAME || !yylval.qualified->member) return -t;
  return yylval.qualified->member->id;
}

TEST_F(CoherenceTest, TheLexerResolvesWhatTheOtherAgentCreated) {
  echoFolder = work.path();
  std::vector<Agent::Step> a = {
      startAgent,
      createEmp,
      [] { return idOf("Name", "Emp"); },
      [] { return idOf("Age", "Emp"); },
      [] { return int(MUAbort()); },
  };
  std::vector<Agent::Step> b = {
      [] {
        int rc = startAgent();
        lexer.start(echoFolder);
        return rc;
      },
      [] {
        TRCurrentContext()->errorCode = 0;
        lexer.memorySource({"Emp.Name Emp.Age"});
        PRSResetStatement(0);
        return memberOfNextWord();
      },
      memberOfNextWord,
      // The shared lock is held for the statement, the cache caught up, nothing raised.
      [] { return DIRTable().lockState * 100000 + DIRTable().cachedSequence * 1000 + TRCurrentContext()->errorCode; },
      releaseShared,
  };
  Agent agentA(a), agentB(b);
  ASSERT_EQ(agentA.run(0), 0);
  ASSERT_EQ(agentB.run(0), 0);
  ASSERT_EQ(agentA.run(1), 0);
  int name = agentA.run(2), age = agentA.run(3);
  ASSERT_GT(name, 0);
  // A's transaction is still open while B reads the statement.
  EXPECT_EQ(agentB.run(1), name);
  EXPECT_EQ(agentB.run(2), age);
  EXPECT_EQ(agentB.run(3), 2 * 100000 + 4 * 1000);
  EXPECT_EQ(agentB.run(4), 0);
  EXPECT_EQ(agentA.run(4), 0);
}

}  // namespace
