// The statement dispatcher over hand-built nodes, the compiler's session
// start and end, and the parser's program bookkeeping (procedure ends,
// program entry, error context, call trace).
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "runtime/memory/allocator.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/error_state.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_head.h"
#include "runtime/start/options.h"
#include "parser_fixture.h"

namespace {

// Runs the statement dispatcher, session start and end, and the parser's procedure bookkeeping
// without parsing source text for most cases. A bare node with nothing but its code is put in the
// tree pool, dispatched, and then judged by three traces: the recorded executor calls, the
// reported error codes, and the statement context. The context, compiler flags, hooks and recorded
// lists are shared by the tests, so a case clears the lists it compares before it runs. The later
// tests set fields of the lexer's program context by hand and call the procedure begin and end
// routines directly.
TreePoolHandle bare(int code) {
  StmtNode node;
  node.code = int16_t(code);
  return NDNew(node);
}

// The hook lambdas capture nothing, so the state they read and change has to be reachable without
// a fixture object. Function-local statics behind static methods give them that.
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
  // The two statics outlive a test, because they belong to the process and not to the fixture
  // object, so they get their starting values again here.
  void SetUp() override {
    ParserTest::SetUp();
    batched() = false;
    writes() = 0;
    CMPResetStatementPool();
  }
  // The hooks are global: left installed, they would turn the dispatches of the next test into
  // batched replies.
  void TearDown() override {
    CMPHooks().isBatchedReply = nullptr;
    CMPHooks().writeTreePool = nullptr;
    ParserTest::TearDown();
  }
};

TEST_F(DispatchTest, ClassesChooseTheRunTime) {
  // A class of 0 or 1 is the run time that gets the node; codes 120 and 122 reach neither and
  // leave class 2 in the context. For example, 100 gives one record with class 1 and word 0 equal
  // to 100.
  struct Case {
    int code;
    int cls;  // -1: kept, not run
  } cases[] = {{56, 0}, {1, 0}, {100, 1}, {14, 1}, {277, 1}, {120, -1}, {122, -1}, {300, 0}};
  for (const Case &c : cases) {
    // The size check below expects exactly one record, so the record of the preceding case must go
    // first.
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
  // The executor's own 7 is not what the caller sees: class 0 turns it into 5003 and class 1 into
  // 5006. Code 120 returns 0 even now, since no executor is called for it.
  executorResult() = 7;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 5003);
  // The keep flag was 1, yet a failed statement hands no handle back.
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_EQ(CMPDispatchStatement(bare(100), 0, &out), 5006);
  EXPECT_EQ(CMPDispatchStatement(bare(120), 0, &out), 0);  // kept statements never fail
}

TEST_F(DispatchTest, WithoutAUserGroupEditAndDefineHolderAreRefused) {
  // This handle serves as a marker: the refusals must leave it as the context's current statement,
  // which shows that the group check comes before any recording.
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
  // Group 255 is still set here, so the refusal depends on the statement code and not on the group
  // alone.
  EXPECT_EQ(CMPDispatchStatement(bare(56), 0, &out), 0);
}

TEST_F(DispatchTest, ParseOnlyModeRunsNothing) {
  CMPFlags().parseOnly = true;
  // An arbitrary value that a recorded front would overwrite.
  TRCurrentContext()->frontPage = 77;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 0);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(dispatched().empty());
  EXPECT_EQ(TRCurrentContext()->frontPage, 77);  // not even the front is recorded
}

TEST_F(DispatchTest, BatchedRepliesSaveThePoolAndRunNothing) {
  // Static, because the hook lambdas below append to it without capturing anything.
  static std::string order;
  order.clear();
  CMPHooks().isBatchedReply = [] { return batched(); };
  // The comma expression counts the call, logs it and then yields 0 as the hook's success result.
  CMPHooks().writeTreePool = [] { return ++writes(), order += "write ", int16_t(0); };
  CMPHooks().paramsToTreePool = [] { return order += "params ", int16_t(0); };
  batched() = true;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 1, &out), 0);
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(out, TR_NULL_HANDLE);
  EXPECT_TRUE(dispatched().empty());
  // With parameters they go into the pool before it is saved.
  CMPHooks().isParameterMode = [] { return true; };
  // The first dispatch logged "write " alone, as parameter mode was off; this one adds "params
  // write ", so the parameters enter the pool before it is written.
  EXPECT_EQ(CMPDispatchStatement(bare(56), 0, &out), 0);
  EXPECT_EQ(order, "write params write ");
  EXPECT_TRUE(dispatched().empty());
  // TearDown clears the other two hooks only, so these are removed here.
  CMPHooks().isParameterMode = nullptr;
  CMPHooks().paramsToTreePool = nullptr;
}

// (The code file itself: code_file_test.cpp.)
TEST_F(DispatchTest, CompileModeAppendsToTheCodeFileAndRunsNothing) {
  CNFSetValue(OPT_WORK_PATH, work.path().c_str());
  // Compile mode appends to the work file, so the file must be open before the first dispatch.
  ASSERT_EQ(CGOpenWorkFile(100), 0);
  CMPFlags().compileMode = true;
  struct Case {
    int code;
    int16_t result;
    std::vector<int> reported;
  } cases[] = {
      {56, 5004, {9124}},  // outside a procedure the code file takes nothing
      {67, 0, {}},         // skipped while SET option 111 is on
      {100, 5004, {9124}},
  };
  // Needed for the row of code 67, which succeeds without a report because it is skipped before
  // the code file can refuse it.
  CMPSwitches().skipSkippable = true;
  for (const Case &c : cases) {
    reports().clear();
    TreePoolHandle h = bare(c.code), out = 0;
    EXPECT_EQ(CMPDispatchStatement(h, 1, &out), c.result) << c.code;
    EXPECT_EQ(reportedCodes(), c.reported) << c.code;
    EXPECT_EQ(out, TR_NULL_HANDLE) << c.code;
    // Unlike parse-only mode, compile mode records the statement in the context, even when the
    // code file then refuses it.
    EXPECT_EQ(TRCurrentContext()->statement, h) << c.code;
  }
  EXPECT_TRUE(dispatched().empty());
  CMPSwitches().skipSkippable = false;
  CMPFlags().compileMode = false;
  EXPECT_TRUE(std::filesystem::exists(CGWorkFilePath()));
  // Leaving compile mode did not remove the work file; code 90 under the end-of-session mark does,
  // and empties its path.
  CMPFlags().endOfSession = true;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(90), 0, &out), 0);
  EXPECT_STREQ(CGWorkFilePath(), "");
}

TEST_F(DispatchTest, TheFrontOfTheStatementRegionIsRecorded) {
  TreePoolHandle h = bare(56);
  // Read after the node is built and before the dispatch, so it is the front the dispatcher itself
  // finds.
  TreePoolHandle front = TRGetFront(1);
  TRCurrentContext()->paramChain = 5;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(h, 0, &out), 0);
  // A handle holds the page above its low 9 bits and a count of 8-byte units in them. Handle 1030
  // is page 2, unit 6, so the recorded offset is 48.
  EXPECT_EQ(TRCurrentContext()->frontPage, front >> 9);
  EXPECT_EQ(TRCurrentContext()->frontOffset, (front & 511) * 8);
  EXPECT_EQ(TRCurrentContext()->paramChain, TR_NULL_HANDLE);
}

TEST_F(DispatchTest, AccountingLineOnlyForAStatementThatRan) {
  CMPSetAccounting(1);
  // The pushed text and the line number 12 are what the accounting line starts with, as the prefix
  // check shows.
  ERRPushText(101, "prog");
  TRCurrentContext()->lineNumber = 12;
  TreePoolHandle out = 0;
  EXPECT_EQ(CMPDispatchStatement(bare(56), 0, &out), 0);
  executorResult() = 3;
  EXPECT_EQ(CMPDispatchStatement(bare(57), 0, &out), 5003);
  std::string text = lx.echoed();
  // Two statements were dispatched but only one line feed was written: the second, which ended in
  // 5003, left no line.
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_EQ(text.rfind("\"prog\",12,\"IU\",", 0), 0u) << text;
  EXPECT_NE(text.find(",\"IS\","), std::string::npos) << text;
}

TEST_F(DispatchTest, StartupRunsItsStatementsInOrder) {
  // The form start-up answers the virtual screen's size in its node.
  CMPHooks().runFormStatement = [](TreePoolHandle h) {
    record(h, 1);
    // The hook writes into the node's own bytes in the pool, which is how the size gets back to
    // the start-up code that built the node.
    uint8_t *p = NDPeek(h, StartupNode::kNameSize);
    BYTPut16LE(p + StartupNode::kRows, 24);
    BYTPut16LE(p + StartupNode::kColumns, 80);
    return int16_t(0);
  };
  // Three nodes are made: 55 and 100 go to executors, while 120 is kept in the context. That is
  // why just two dispatches are recorded.
  ASSERT_EQ(CMPStartup(1024, "tty7", 5), 0);
  ASSERT_EQ(dispatched().size(), 2u);
  EXPECT_EQ(dispatched()[0].word(0), 55);
  EXPECT_EQ(dispatched()[0].cls, 0);
  EXPECT_EQ(dispatched()[0].keep, 0);
  EXPECT_EQ(dispatched()[1].keep, 1);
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
  // The whole page 127 is free again after start-up.
  EXPECT_EQ(TRPageRoom(TRMakeHandle(127, 0)), TR_PAGE_SIZE);
}

TEST_F(DispatchTest, EndOfSessionDispatchesCode90) {
  // Without the end-of-session mark code 90 goes to the executor like other statements. Its word 1
  // is the null handle, 511.
  EXPECT_EQ(CMPEndSession(), 0);
  ASSERT_EQ(dispatched().size(), 1u);
  EXPECT_EQ(dispatched()[0].word(0), 90);
  EXPECT_EQ(dispatched()[0].word(1), 511);
}

TEST_F(DispatchTest, WithTheEndOfSessionMarkCode90DeletesTheWorkFile) {
  // A work path that does not exist: the failure is the file layer's.
  CNFSetValue(OPT_WORK_PATH, (work.path() + "/missing").c_str());
  EXPECT_EQ(CGOpenWorkFile(100), 1015);
  EXPECT_STREQ(CGWorkFilePath(), "");
  CNFSetValue(OPT_WORK_PATH, work.path().c_str());
  ASSERT_EQ(CGOpenWorkFile(100), 0);
  // Copied into a string, because the dispatch below empties the path while the test still needs
  // the old name to look for the file.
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
  // Mark 522 demands a header (else 4484) and a count below the limit (else 4485); mark -1 reports
  // 4494 if a header was seen. An open loop, with loopTop 0, gives 4022 and an open IF gives 4023;
  // -1 means none is open.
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
  // Ending the procedure lowers the limit from 32767 to the count of 5. Statements at or past it
  // then meet count 5, limit 5, the case reported as 4485 above.
  EXPECT_EQ(lx.program.statementLimit, 5);
}

TEST_F(ProgramTest, ProcedureBegin) {
  // Outside compile mode token 521 needs a parenthesised call, else 4481. Compile mode does not
  // ask for it and emits node 183 for token 521 and 185 for 537, which also marks a local
  // procedure as running.
  struct Case {
    int token;
    bool compileMode;
    int16_t callMode;
    int headerFlag, headerSeen, localRun;
    std::vector<int> codes;
    std::vector<ControlCall> emitted;
  } cases[] = {
      {521, false, 1, 1, 1, 0, {}, {}},
      {521, false, 0, 1, 1, 0, {4481}, {}},
      {17, false, 0, 0, 0, 0, {}, {}},  // a first statement that is no header
      {521, true, 0, 1, 1, 0, {}, {{"node", 183, ""}}},
      {537, true, 0, 1, 1, 1, {}, {{"node", 185, ""}}},
  };
  std::snprintf(PRSProgramInfo().name, sizeof PRSProgramInfo().name, "%s", "Main");
  for (const Case &c : cases) {
    reports().clear();
    calls().clear();
    // A fresh context, so header flags set by one row cannot satisfy the next.
    lx.program = ProgramContext();
    lx.program.parenthesisedCall = c.callMode;
    // Count and limit start equal, at 4, so that the reset to 0 and 32767 in compile mode is
    // visible.
    lx.program.statementCount = 4;
    lx.program.statementLimit = 4;
    CMPFlags().compileMode = c.compileMode;
    PRSProcedureBegin(c.token);
    EXPECT_EQ(reportedCodes(), c.codes) << c.token;
    EXPECT_EQ(calls(), c.emitted) << c.token;
    EXPECT_EQ(lx.program.headerFlag, c.headerFlag) << c.token;
    EXPECT_EQ(lx.program.headerSeen, c.headerSeen) << c.token;
    EXPECT_EQ(lx.program.localProcedureRun, c.localRun) << c.token;
    if (c.compileMode) {
      EXPECT_STREQ(lx.program.name, "Main");
      EXPECT_EQ(lx.program.statementCount, 0);
      EXPECT_EQ(lx.program.statementLimit, 32767);
    }
  }
  CMPFlags().compileMode = false;
}

TEST_F(ProgramTest, AnOnLeftOpenIsReportedWhenCompilingOrParsing) {
  // One record serves all the rows: this kind of end leaves it in place, so the test goes on
  // changing it and frees it itself.
  auto *handlers = static_cast<OnHandlerRecord *>(MEMAlloc(sizeof(OnHandlerRecord)));
  *handlers = OnHandlerRecord();
  lx.program.onHandlers = handlers;
  lx.program.statementCount = 3;
  lx.program.statementLimit = 3;
  struct Case {
    bool compileMode, parseOnly;
    int16_t armed;
    std::vector<int> codes;
  } cases[] = {
      {true, false, 0, {4358}}, {false, true, 0, {4358}}, {true, false, 1, {}}, {false, false, 0, {}},
  };
  for (const Case &c : cases) {
    reports().clear();
    CMPFlags().compileMode = c.compileMode;
    CMPFlags().parseOnly = c.parseOnly;
    handlers->armed = c.armed;
    PRSProcedureEnd(PRS_TEXT_END);
    EXPECT_EQ(reportedCodes(), c.codes) << c.compileMode << c.parseOnly << c.armed;
  }
  CMPFlags().compileMode = false;
  CMPFlags().parseOnly = false;
  MEMFree(handlers);
  // The context must not keep a pointer to the freed record.
  lx.program.onHandlers = nullptr;
}

TEST_F(ProgramTest, TheEndOfACompiledLocalProcedureReadiesTheNextOne) {
  // The fields are given values that differ from their start state, so that each check after the
  // end proves a reset. One loop slot, number 3, is filled, while the loop below checks the whole
  // table.
  ProgramContext &p = lx.program;
  CMPFlags().compileMode = true;
  p.localProcedureRun = 1;
  p.headerSeen = 1;
  p.headerFlag = 1;
  p.bodyOpen = 1;
  p.statementCount = 6;
  p.localLevel = 2;
  p.skipProcedure = 1;
  p.loopStart[3] = 40;
  p.loopEnd[3] = 90;
  ASSERT_EQ(SYMInsert(&p.localNames, "x", 1, 0, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  // The end takes this record over and nulls the pointer, so the test does not free it.
  p.onHandlers = static_cast<OnHandlerRecord *>(MEMAlloc(sizeof(OnHandlerRecord)));
  *p.onHandlers = OnHandlerRecord();
  p.onHandlers->armed = 1;
  PRSProcedureEnd(PRS_PROCEDURE_END);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(calls(), (std::vector<ControlCall>{{"node", 184, ""}}));
  EXPECT_EQ(p.localNames, nullptr);
  EXPECT_EQ(p.onHandlers, nullptr);
  EXPECT_EQ(p.statementCount, 0);
  EXPECT_EQ(p.statementLimit, 32767);
  EXPECT_EQ(p.localProcedureRun, 0);
  EXPECT_EQ(p.skipProcedure, 0);
  EXPECT_EQ(p.localLevel, 0);
  EXPECT_EQ(p.loopTop, -1);
  EXPECT_EQ(p.ifNesting, -1);
  for (int i = 0; i < PRG_LOOPS; ++i) {
    EXPECT_EQ(p.loopStart[i], UINT32_MAX) << i;
    EXPECT_EQ(p.loopEnd[i], UINT32_MAX) << i;
  }
  // The next local procedure's end is its own.
  calls().clear();
  p.localProcedureRun = 1;
  p.statementCount = 2;
  PRSProcedureEnd(PRS_PROCEDURE_END);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(calls(), (std::vector<ControlCall>{{"node", 184, ""}}));
  CMPFlags().compileMode = false;
}

TEST_F(ProgramTest, EnterProgramTakesNamePathAndId) {
  // With a null second argument the name comes from the document; a given name replaces it, as
  // "Called" does below.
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
  // A program on the console has no source to name, so both slots become empty and do not keep the
  // earlier "PB".
  lx.program.console = 1;
  PRSSetErrorContext();
  EXPECT_EQ(ERRState().slots[0], "");
  EXPECT_EQ(ERRState().slots[1], "");
  PRSProgramInfo().callDepth = 2;
  // The lines name the program being entered; the return line keeps it.
  std::snprintf(PRSProgramInfo().name, sizeof PRSProgramInfo().name, "%s", "PC");
  EXPECT_EQ(PRSTraceCall(1), 0);
  // The current name changes to PD before the return, but the return line still says PC, because
  // the entry line stored its name in traceName.
  std::snprintf(PRSProgramInfo().name, sizeof PRSProgramInfo().name, "%s", "PD");
  EXPECT_EQ(PRSTraceCall(0), 0);
  EXPECT_EQ(lx.echoed(), "[2] --> PC.\n[2] <-- PC.\n");
  // The stored name is heap memory held by the program context, so it is freed and cleared here.
  MEMFree(lx.program.traceName);
  lx.program.traceName = nullptr;
}

}  // namespace
