// SET statements through the real vakdbagent on a database made by
// vakinit: the column spacing saved, restored and reset, and the codes of
// values out of range and of words that name no option, as the client
// receives them.
#include "document_fixture.h"

namespace {

class AgentSetTest : public DocumentAgentTest {};

TEST_F(AgentSetTest, ColumnSpacingSavedRestoredAndReset) {
  auto c = start();
  expectSessionStarted(*c);
  struct Step {
    std::string command;
    int code;
    std::vector<std::string> lines;  // of 'OUTPUT "a", "b"' afterwards
  };
  const Step steps[] = {
      {"SET COLUMN 3", 0, {"a   b"}},
      {"SET SAVE", 0, {"a   b"}},
      {"SET COLUMN 5", 0, {"a     b"}},
      {"SET RESTORE", 0, {"a   b"}},
      {"SET RESTORE", 6006, {"a   b"}},
      {"SET PAGESIZE 0", 4809, {"a   b"}},
      {"SET OUTPUT FORMAT 33", 4810, {"a   b"}},
      {"SET DOCUMENT FORMAT 3", 4811, {"a   b"}},
      {"SET NOSUCH ON", 4805, {"a   b"}},
      {"SET LOCAL HEADINGS ON", 4806, {"a   b"}},
      {"SET SERVERMODE 4", 4807, {"a   b"}},
      {"SET BLOCKFACTOR 0", 4809, {"a   b"}},
      {"SET BLOCKFACTOR 100", 0, {"a   b"}},
      {"SET RESET", 0, {"a b"}},
  };
  EXPECT_EQ(run(*c, "OUTPUT \"a\", \"b\"").lines, std::vector<std::string>{"a b"});
  for (const Step &s : steps) {
    Outcome o = run(*c, s.command);
    EXPECT_EQ(o.code, s.code) << s.command;
    EXPECT_EQ(run(*c, "OUTPUT \"a\", \"b\"").lines, s.lines) << s.command;
  }
  endSession(*c);
}

}  // namespace
