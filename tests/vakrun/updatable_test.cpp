// vakrun's compiler refuses a stored set as target of ADD and CHANGE: 7017
// for a statement to be run, 7016 when it is only compiled; the agent keeps
// its own answers (CHANGE of a stored set runs, ADD gives 7502); the check
// over a list of kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/builders/dml_builders.h"
#include "compiler/nodes/compiler_flags.h"
#include "runtime/errors/errors.h"
#include "vakrun_fixture.h"

namespace {

// The texts as the screen shows them (the first wraps after "not").
const char *const kChangeText = "A set cannot be the target of ADD or CHANGE; the statement is not";
const char *const kCompiledText = "A set cannot be the target of ADD or CHANGE.";

class VakrunUpdatable : public VakrunTest {
 protected:
  void SetUp() override {
    VakrunTest::SetUp();
    if (HasFatalFailure()) return;
    documents({{"upd", {"FIND Emp -> S2", "CHANGE S2 LET age = 1"}},
               {"upa", {"FIND Emp -> S2", "ADD S2 LET name = \"x\""}}});
  }
};

TEST_F(VakrunUpdatable, AStoredSetAsTargetRaises7017WhenRunAnd7016WhenCompiled) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("FIND Emp -> S2");
  // A statement run is followed by the pager (Return gives the prompt
  // again); a compiled program's error by the prompt at once.
  struct Case {
    const char *statement, *text;
    int count;
    bool paged;
  } cases[] = {
      {"CHANGE S2 LET age = 1", kChangeText, 1, true},
      {"ADD S2 LET name = \"zz\"", kChangeText, 2, true},
      {"COMPILE upd", kCompiledText, 1, false},
      {"COMPILE upa", kCompiledText, 2, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.statement);
    tmux().line(k.statement);
    ASSERT_TRUE(tmux().waitForCount(k.text, k.count)) << tmux().screen();
    if (k.paged) {
      ASSERT_TRUE(tmux().waitForCount("Press <Return> to continue", k.count)) << tmux().screen();
      tmux().key("Enter");
    }
  }
  EXPECT_EQ(TmuxCount(tmux().screen(), "The error happened in line 2 of ./upd.vak (program upd)."), 1)
      << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

TEST_F(VakrunUpdatable, TheAgentKeepsItsAnswers) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "FIND Emp -> S2").code, 0);
  EXPECT_EQ(run(*c, "CHANGE S2 LET age = 1").code, 0);
  EXPECT_EQ(run(*c, "ADD S2 LET name = \"zz\"").code, 7502);
  EXPECT_EQ(run(*c, "COMPILE upd").code, 0);
  EXPECT_EQ(run(*c, "COMPILE upa").code, 7502);
  endSession(*c);
}

TEST(UpdatableCheck, AStoredSetAmongTheKindsIsRefused) {
  struct Case {
    std::vector<int16_t> kinds;
    bool compileOnly;
    int16_t code;
  } cases[] = {
      {{}, false, 0},
      {{DD_KIND_ENTITY_SET}, false, 0},
      {{DD_KIND_ENTITY_SET, DD_KIND_RELATIONSHIP_FILE}, true, 0},
      {{DD_KIND_SET}, false, GS_ERR_SET_TARGET},
      {{DD_KIND_ENTITY_SET, DD_KIND_SET}, false, 7017},
      {{DD_KIND_SET}, true, GS_ERR_SET_TARGET_COMPILED},
      {{DD_KIND_ENTITY_SET, DD_KIND_SET}, true, 7016},
  };
  bool saved = CMPFlags().compileMode;
  for (const Case &k : cases) {
    CMPFlags().compileMode = k.compileOnly;
    EXPECT_EQ(GSCheckUpdatable(k.kinds.data(), int(k.kinds.size())), k.code);
  }
  CMPFlags().compileMode = saved;
}

}  // namespace
