// The forms run time's stand-in as the session's start-up meets it: the
// form start-up answers a virtual screen of 24 rows and 80 columns in its
// node, which the compiler keeps for the session and hands to the window
// start-up.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "forms/forms_standin.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "runtime/memory/stmt_context.h"

namespace {

TEST(FormsStandInTest, TheFormStartUpAnswersAScreenOf24By80) {
  CMPHooks().runFormStatement = FMRunCodeStatement;
  FMRunCodes().clear();
  ASSERT_EQ(CMPStartup(1024, "tty7", 5), 0);
  EXPECT_EQ(FMRunCodes(), std::vector<int16_t>{100});
  int16_t rows = 0, columns = 0;
  CMPScreenSize(&rows, &columns);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  // The window start-up is kept, not run, with the same size.
  TreePoolHandle window = TRCurrentContext()->statement;
  EXPECT_EQ(NDWord(window, 0), 120);
  EXPECT_EQ(NDWord(window, StartupNode::kRows), 24);
  EXPECT_EQ(NDWord(window, StartupNode::kColumns), 80);
  CMPHooks() = CompilerHooks();
}

}  // namespace
