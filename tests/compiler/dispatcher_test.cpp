// The statement dispatcher over hand-built nodes, the compiler's session
// start and end, and the parser's program bookkeeping (procedure ends,
// program entry, error context, call trace).
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "allocator.h"
#include "error_state.h"
#include "nodes/compiler_flags.h"
#include "nodes/session_nodes.h"
#include "nodes/stmt_head.h"
#include "options.h"
#include "parser_fixture.h"

namespace {

TreePoolHandle bare(int code) {
  StmtNode node;
  node.code = int16_t(code);
  return NDNew(node);
}

class DispatchTest : public ParserTest {
 protected:
  static bool &batched() {
    static bool on = false;
    return on;
  }
  static int &writes() {
    static int n = 0;
    return n;
  }
  void SetUp() override {
    ParserTest::SetUp();
    batched() = false;
    writes() = 0;
    CMPResetStatementPool();
  }
  void TearDown() override {
    CMPHooks().isBatchedReply = nullptr;
    CMPHooks().writeTreePool = nullptr;
    ParserTest::TearDown();
  }
};

TEST_F(DispatchTest, ClassesChooseTheRunTime) {
  struct Case {
    int code;
    int cls;  // -1: kept, not run
  } cases[] = {{56, 0}, {1, 0}, {100, 1}, {14, 1}, {277, 1}, {120, -1}, {122, -1}, {300, 0}};
  for (const Case &c : cases) {
    dispatched().clear();
    TreePoolHandle h = bare(c.code), out = 0;
    EXPECT_EQ(CMPDispatchStatement(h, 1, &out), 0) << c.code;
    if (c.cls < 0) {
      EXPECT_TRUE(dispatched().empty()) << c.code;
      EXPECT_EQ(TRCurrentContext()->stmtClass, 2) << c.code;
    } else {
      ASSERT_EQ(dispatched().size(), 1u) << c.code;
      EXPECT_EQ(dispatched()[0].cls, c.cls) << c.code;
      EXPECT_EQ(dispatched()[0].word(0), c.code);
    }
    EXPECT_EQ(out, h) << c.code;  // keep flag 1: the handle comes back
    EXPECT_EQ(TRCurrentContext()->statement, h);
    EXPECT_EQ(TRCurrentContext()->keepFlag, 1);
    EXPECT_EQ(TRCurrentContext()->paramChain, TR_NULL_HANDLE);
  }
}

TEST_F(DispatchTest, FailuresGiveTheFailureCodeOfTheClass) {
  executorResult() = 7;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 5003);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_EQ(CMPDispatchStatement(bare(100), 0, &out), 5006);
  EXPECT_EQ(CMPDispatchStatement(bare(120), 0, &out), 0);  // kept statements never fail
}

TEST_F(DispatchTest, WithoutAUserGroupEditAndDefineHolderAreRefused) {
  TreePoolHandle before = bare(56), out = 0;
  EXPECT_EQ(CMPDispatchStatement(before, 0, &out), 0);
  TRCurrentContext()->group = 255;
  dispatched().clear();
  for (int code : {68, 122}) {
    EXPECT_EQ(CMPDispatchStatement(bare(code), 1, &out), 9979) << code;
    EXPECT_EQ(out, TR_NULL_HANDLE);
  }
  EXPECT_EQ(TRCurrentContext()->statement, before);  // nothing was recorded
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(reportedCodes(), (std::vector<int>{9979, 9979}));
  EXPECT_EQ(CMPDispatchStatement(bare(56), 0, &out), 0);
}

TEST_F(DispatchTest, ParseOnlyModeRunsNothing) {
  CMPFlags().parseOnly = true;
  TRCurrentContext()->frontPage = 77;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 0);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(TRCurrentContext()->frontPage, 77);  // not even the front is recorded
}

TEST_F(DispatchTest, BatchedRepliesSaveThePoolAndRunNothing) {
  CMPHooks().isBatchedReply = [] { return batched(); };
  CMPHooks().writeTreePool = [] { return ++writes(), int16_t(0); };
  batched() = true;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 0);
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(dispatched().empty());
}

TEST_F(DispatchTest, TheFrontOfTheStatementRegionIsRecorded) {
  TreePoolHandle h = bare(56);
  TreePoolHandle front = TRGetFront(1);
  TRCurrentContext()->paramChain = 5;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(h, 0, &out), 0);
  EXPECT_EQ(TRCurrentContext()->frontPage, front >> 9);
  EXPECT_EQ(TRCurrentContext()->frontOffset, (front & 511) * 8);
  EXPECT_EQ(TRCurrentContext()->paramChain, TR_NULL_HANDLE);
}

TEST_F(DispatchTest, AccountingLineOnlyForAStatementThatRan) {
  CMPSetAccounting(1);
  ERRPushText(101, "prog");
  TRCurrentContext()->lineNumber = 12;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 0, &out), 0);
  executorResult() = 3;
  EXPECT_EQ(CMPDispatchStatement(bare(57), 0, &out), 5003);
  std::string text = lx.echoed();
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.rfind("\"prog\",12,\"IU\",", 0), 0u) << text;
  EXPECT_NE(text.find(",\"IS\","), std::string::npos) << text;
}

TEST_F(DispatchTest, StartupRunsItsStatementsInOrder) {
  // The form start-up answers the virtual screen's size in its node.
  CMPHooks().runFormStatement = [](TreePoolHandle h) {
    record(h, 1);
    uint8_t *p = NDPeek(h, StartupNode::kNameSize);
    BYTPut16LE(p + StartupNode::kRows, 24);
    BYTPut16LE(p + StartupNode::kColumns, 80);
    return int16_t(0);
  };
  ASSERT_EQ(CMPStartup(1024, "tty7", 5), 0);
  ASSERT_EQ(dispatched().size(), 2u);
  EXPECT_EQ(dispatched()[0].word(0), 55);
  EXPECT_EQ(dispatched()[0].cls, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(dispatched()[0].bytes.data() + 4)), "tty7");
  EXPECT_EQ(dispatched()[1].word(0), 100);
  EXPECT_EQ(dispatched()[1].cls, 1);
  // The window start-up is kept with the screen size the form start-up gave.
  StmtContext *ctx = TRCurrentContext();
  EXPECT_EQ(NDWord(ctx->statement, 0), 120);
  int16_t rows = 0, columns = 0;
  CMPScreenSize(&rows, &columns);
  EXPECT_EQ(rows, 24);
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(NDWord(ctx->statement, StartupNode::kRows), 24);
  EXPECT_EQ(NDWord(ctx->statement, StartupNode::kColumns), 80);
  EXPECT_EQ(ctx->group, 255);
  EXPECT_EQ(ctx->user, 255);
  EXPECT_EQ(ctx->errorCode, 0);
  EXPECT_EQ(ctx->paramChain, TR_NULL_HANDLE);
  EXPECT_EQ(TRPageRoom(TRMakeHandle(127, 0)), TR_PAGE_SIZE);
}

TEST_F(DispatchTest, EndOfSessionDispatchesCode90) {
  EXPECT_EQ(CMPEndSession(), 0);
  ASSERT_EQ(dispatched().size(), 1u);
  EXPECT_EQ(dispatched()[0].word(0), 90);
  EXPECT_EQ(dispatched()[0].word(1), 511);
}

TEST_F(DispatchTest, WithTheEndOfSessionMarkCode90DeletesTheWorkFile) {
  CNFSetValue(OPT_WORK_PATH, work.path().c_str());
  ASSERT_EQ(CGOpenWorkFile(100), 0);
  std::string path = CGWorkFilePath();
  EXPECT_EQ(path, work.path() + "/vakcomp." + std::to_string(getpid()));
  EXPECT_TRUE(std::filesystem::exists(path));
  CMPFlags().endOfSession = true;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(90), 0, &out), 0);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_STREQ(CGWorkFilePath(), "");
}

class ProgramTest : public ParserTest {};

TEST_F(ProgramTest, ProcedureEnds) {
  struct Case {
    int headerSeen, headerFlag, count, limit, loopTop, ifNesting, mark;
    std::vector<int> codes;
  } cases[] = {
      {1, 1, 5, 32767, -1, -1, 522, {}},
      {1, 1, 5, 5, -1, -1, 522, {4485}},
      {0, 0, 5, 32767, -1, -1, 522, {4484}},
      {1, 1, 5, 32767, -1, -1, -1, {4494}},
      {0, 0, 5, 32767, -1, -1, -1, {}},
      {0, 0, 5, 5, 0, -1, -1, {4022}},
      {0, 0, 5, 5, -1, 0, -1, {4023}},
  };
  for (const Case &c : cases) {
    reports().clear();
    ProgramContext &p = lx.program;
    p.headerSeen = int16_t(c.headerSeen);
    p.headerFlag = int16_t(c.headerFlag);
    p.statementCount = int16_t(c.count);
    p.statementLimit = int16_t(c.limit);
    p.loopTop = int16_t(c.loopTop);
    p.ifNesting = int16_t(c.ifNesting);
    ERRResetArgs();
    PRSProcedureEnd(c.mark);
    EXPECT_EQ(reportedCodes(), c.codes) << c.mark << " " << c.limit;
  }
  lx.program.statementLimit = 32767;
  lx.program.headerSeen = 1;
  PRSProcedureEnd(522);
  EXPECT_EQ(lx.program.statementLimit, 5);
}

TEST_F(ProgramTest, EnterProgramTakesNamePathAndId) {
  ASSERT_EQ(PRSEnterProgram(doc, nullptr), 0);
  EXPECT_STREQ(PRSProgramInfo().name, "PB");
  EXPECT_STREQ(PRSProgramInfo().path, "./pb.vak");
  EXPECT_EQ(PRSProgramInfo().objectId, doc->id);
  ASSERT_EQ(PRSEnterProgram(doc, "Called"), 0);
  EXPECT_STREQ(PRSProgramInfo().name, "Called");
}

TEST_F(ProgramTest, ErrorContextAndCallTrace) {
  std::snprintf(lx.program.name, sizeof lx.program.name, "%s", "PB");
  PRSSetErrorContext();
  EXPECT_EQ(ERRState().slots[0], "$$memfile$$");
  EXPECT_EQ(ERRState().slots[1], "PB");
  lx.program.console = 1;
  PRSSetErrorContext();
  EXPECT_EQ(ERRState().slots[0], "");
  EXPECT_EQ(ERRState().slots[1], "");
  PRSProgramInfo().callDepth = 2;
  EXPECT_EQ(PRSTraceCall(1), 0);
  EXPECT_EQ(PRSTraceCall(0), 0);
  EXPECT_EQ(lx.echoed(), "[2] --> PB.\n[2] <-- PB.\n");
  MEMFree(lx.program.traceName);
  lx.program.traceName = nullptr;
}

}  // namespace
