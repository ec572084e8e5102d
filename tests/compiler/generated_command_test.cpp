// Generated dictionary commands run at once through the parser, before the
// program's next source line.
#include <gtest/gtest.h>

#include "runtime/errors/errors.h"
#include "dictionary/definitions/generated_command.h"
#include "parser_fixture.h"

namespace {

TEST_F(ParserTest, AGeneratedCommandRunsAsTheNextStatement) {
  PRSInitPrompts();
  lx.memorySource({"commit work"});
  DIRSetGeneratedCommand("transaction read");
  EXPECT_EQ(DIRParseCommand(), PRS_PARSED);
  EXPECT_EQ(DIRGeneratedCommand(), nullptr);
  ASSERT_EQ(dispatched().size(), 1u);
  EXPECT_EQ(dispatched()[0].word(0), 56);
  EXPECT_EQ(dispatched()[0].word(2), 3);
  EXPECT_EQ(ERRStatementErrorCount(), 0);
  // A failing command's errors count in the statement's error count.
  DIRSetGeneratedCommand("transaction 5");
  EXPECT_EQ(DIRParseCommand(), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), std::vector<int>{4001});
  EXPECT_EQ(ERRStatementErrorCount(), 1);
  // The program's own line comes next.
  EXPECT_EQ(next(), PRS_PARSED);
  ASSERT_EQ(dispatched().size(), 2u);
  EXPECT_EQ(dispatched()[1].word(0), 57);
}

}  // namespace
