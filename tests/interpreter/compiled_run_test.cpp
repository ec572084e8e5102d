// The compiled-procedure run time over code files written by hand: every
// instruction type as the run time runs it, a block's last index going on
// at the next block, jumps, a deadlocked statement retried in place, a
// break, ON handlers, local SET options and the call records that leave
// with their message; and the exchange's trace lines and errors.
//
// Each statement of a file is {2, 511, operand, 511} at page 0 offset 24
// (front page 0, front offset 32): an ADD whose test handler logs its
// operand and, by the operand, fails, answers a condition, breaks or is
// made a deadlock victim.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/values/bytes.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/compiled/run_time.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "exec_fixture.h"
#include "runtime/os/file_io.h"
#include "compiler/nodes/call_message.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "interpreter/program_runner.h"
#include "runtime/errors/errors.h"

namespace {

enum : int16_t { kFail = 900, kFailOnce = 901, kTrue = 910, kFalse = 911, kBreak = 920, kDeadlock = 930 };

struct Entry {
  int16_t type;
  int32_t block = -1;
  int16_t offset = -1;
  int16_t operand = 0;  // the statement's operand (types 15, 16)
};

// A statement entry, a jump to entry n, a plain entry.
Entry stmt(int16_t operand) { return {CE_STATEMENT, 0, 0, operand}; }
Entry to(int16_t type, int n) { return {type, -2, int16_t(n), 0}; }
Entry plain(int16_t type, int16_t offset = -1) { return {type, -1, offset, 0}; }

class CompiledRunTest : public ExecTest {
 protected:
  static std::vector<int16_t> &log() {
    static std::vector<int16_t> l;
    return l;
  }
  static int &onceFailed() {
    static int n = 0;
    return n;
  }

  void SetUp() override {
    ExecTest::SetUp();
    log().clear();
    onceFailed() = 0;
    XSTestReplaceHandler(XS_ADD, [](TreePoolHandle node, TreePoolHandle *) -> int16_t {
      const int16_t operand = NDWord(node, 4);
      log().push_back(operand);
      StmtContext *ctx = TRCurrentContext();
      if (operand == kFail || (operand == kFailOnce && onceFailed()++ == 0)) {
        ctx->errorCode = 7777;
        ctx->severity = 3;
      }
      if (operand == kTrue || operand == kFalse) ctx->keepFlag = operand == kTrue ? 1 : 0;
      if (operand == kBreak) RTSetBreakFlag(1);
      if (operand == kDeadlock) {
        ++attempts();
        touchBlockZero("vak0005", false);
        if (attempts() <= failures()) MUAbortTransaction();
      }
      return XS_GROUP1;
    });
    RTInitCompiled("", 0);
  }
  void TearDown() override {
    while (RTState().frame) RTPopFrame();
    RTSetBreakFlag(0);
    ExecTest::TearDown();
  }

  // Header, one statement per 32 bytes (and the extra bytes) of the code
  // area from block 1, the entries behind it. Jump targets (block -2) are
  // entry numbers. body, when given, is the node of the entries other than
  // plain statements (type 15).
  static std::vector<uint8_t> file(const std::vector<Entry> &entries, int extraBytesPerStatement = 0,
                                   const std::vector<uint8_t> &body = {}) {
    int statements = 0;
    for (const Entry &e : entries)
      if (e.type >= CE_STATEMENT && e.type != 17) ++statements;
    const int per = 32 + extraBytesPerStatement;
    const int codeBytes = statements * per;
    const int32_t first = 1 + (codeBytes + 1023) / 1024 + (codeBytes == 0 ? 1 : 0);
    const int32_t count = int32_t(entries.size());
    const int32_t last = first + count / 32;
    std::vector<uint8_t> f(size_t(last + 1) * 1024, 0);
    BYTPut32LE(f.data() + CF_MAGIC, CF_MAGIC_PLAIN);
    BYTPut32LE(f.data() + CF_LAST_BLOCK, uint32_t(last));
    BYTPut16LE(f.data() + CF_SLOT_END, uint16_t((count % 32) * 32));
    BYTPut32LE(f.data() + CF_ENTRY_COUNT, uint32_t(count));
    BYTPut32LE(f.data() + CF_FIRST_ENTRY_BLOCK, uint32_t(first));
    int at = 1024;
    for (int n = 0; n < count; ++n) {
      const Entry &e = entries[size_t(n)];
      uint8_t *p = f.data() + size_t(first) * 1024 + size_t(n / 32) * 1024 + size_t(n % 32) * 32;
      BYTPut16LE(p + CE_TYPE, uint16_t(e.type));
      int32_t block = e.block;
      int16_t offset = e.offset;
      if (e.block == -2) {
        block = first + e.offset / 32;
        offset = int16_t(e.offset % 32);
      }
      BYTPut32LE(p + CE_BLOCK, uint32_t(block));
      BYTPut16LE(p + CE_OFFSET, uint16_t(offset));
      BYTPut16LE(p + CE_COUNT, uint16_t(-1));
      if (e.type < CE_STATEMENT || e.type == 17) continue;
      BYTPut32LE(p + CE_BLOCK, uint32_t(at / 1024));
      BYTPut16LE(p + CE_OFFSET, uint16_t(at % 1024));
      BYTPut16LE(p + CE_COUNT, 0);
      BYTPut16LE(p + CE_CONTEXT, 0);
      BYTPut16LE(p + CE_CONTEXT + 2, uint16_t(per));
      BYTPut16LE(p + CE_CONTEXT + 4, TRMakeHandle(0, 24));
      uint8_t *s = f.data() + at;
      BYTPut16LE(s + 2, uint16_t(per));  // the image's front offset
      BYTPut16LE(s + 4, TRMakeHandle(0, 24));
      if (!body.empty() && e.type != CE_STATEMENT) {
        std::copy(body.begin(), body.end(), s + 24);
      } else {
        BYTPut16LE(s + 24, XS_ADD);
        BYTPut16LE(s + 26, TR_NULL_HANDLE);
        BYTPut16LE(s + 28, uint16_t(e.operand));
        BYTPut16LE(s + 30, TR_NULL_HANDLE);
      }
      at += per;
    }
    return f;
  }
  // Puts a new file at path as COMPILE does: written beside it, renamed over it.
  static void replaceFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path + ".new", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
  }
  // The path of PA's code file in the work folder of database file 5 (in
  // the fixture's folder), the folder made.
  static std::string codePath() {
    std::string path;
    EXPECT_EQ(CGCodeFileName(5, "PA.vak", 0, &path), 0);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    return path;
  }
  static CallMessage message(const char *name = "PA") {
    CallMessage m;
    m.name = name;
    m.useCompiled = 1;
    return m;
  }
  // Opens the bytes as a frame and runs it; the run's result.
  static int16_t runFile(const std::vector<uint8_t> &f, CallMessage *out = nullptr, bool check = true,
                         const CallMessage &m = message()) {
    int16_t rc = RTOpenCodeBytes(RTState().frame, m, "test.vak", f, check);
    if (rc) return rc;
    CallMessage answer = m;
    rc = RTRunCode(answer);
    if (out) *out = answer;
    return rc;
  }
};

TEST_F(CompiledRunTest, StatementsRunInEntryOrderAndTheEndAnswers143) {
  CallMessage out;
  ASSERT_EQ(runFile(file({plain(CE_START), stmt(1), plain(CE_LANDING), stmt(2), plain(CE_END)}), &out), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(out.code, CM_PROCEDURE_END);
  // RETURN (type 5) ends the same way; BYE and STOP answer 145 and 146.
  const std::pair<int16_t, int16_t> ends[] = {{CE_RETURN, CM_PROCEDURE_END}, {CE_BYE, CM_BYE}, {CE_STOP, CM_STOP}};
  for (auto [type, code] : ends) {
    log().clear();
    RTPopFrame();
    ASSERT_EQ(runFile(file({plain(CE_START), stmt(1), plain(type), stmt(2), plain(CE_END)}), &out), 0);
    EXPECT_EQ(log(), (std::vector<int16_t>{1}));
    EXPECT_EQ(out.code, code);
  }
}

TEST_F(CompiledRunTest, IndexThirtyTwoGoesOnAtIndexZeroOfTheNextBlock) {
  std::vector<Entry> entries = {plain(CE_START)};
  while (entries.size() < 31) entries.push_back(plain(CE_LANDING));
  entries.push_back(stmt(1));  // slot 31
  entries.push_back(stmt(2));  // slot 0 of the next block
  entries.push_back(plain(CE_END));
  ASSERT_EQ(runFile(file(entries)), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, 2}));
}

TEST_F(CompiledRunTest, JumpsGoToTheirEntries) {
  struct Case {
    const char *what;
    std::vector<Entry> entries;
    std::vector<int16_t> log;
  };
  const Case cases[] = {
      {"unconditional", {plain(CE_START), to(CE_JUMP, 3), stmt(1), stmt(2), plain(CE_END)}, {2}},
      {"false condition", {plain(CE_START), stmt(kFalse), to(CE_FALSE_JUMP, 4), stmt(1), stmt(2), plain(CE_END)},
       {kFalse, 2}},
      {"true condition", {plain(CE_START), stmt(kTrue), to(CE_FALSE_JUMP, 4), stmt(1), stmt(2), plain(CE_END)},
       {kTrue, 1, 2}},
      // Back to the condition's jump, which the statement before the GOTO decides.
      {"GOTO backwards",
       {plain(CE_START), stmt(kTrue), to(CE_FALSE_JUMP, 6), stmt(kFalse), to(CE_GOTO, 2), stmt(1), stmt(2),
        plain(CE_END)},
       {kTrue, kFalse, 2}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    log().clear();
    ASSERT_EQ(runFile(file(k.entries)), 0);
    EXPECT_EQ(log(), k.log);
    RTPopFrame();
  }
}

TEST_F(CompiledRunTest, InstructionsThatCannotRun) {
  // A jump to slot -1 (the check refuses it; the run time guards itself too).
  EXPECT_EQ(runFile(file({plain(CE_START), {CE_JUMP, 2, -1, 0}, plain(CE_END)}), nullptr, false),
            RT_ERR_JUMP_NO_INDEX);
  RTPopFrame();
  EXPECT_EQ(runFile(file({plain(CE_START), plain(17), plain(CE_END)})), RT_ERR_BAD_INSTRUCTION);
  RTPopFrame();
  EXPECT_EQ(runFile(file({plain(CE_START), plain(22), plain(CE_END)}), nullptr, false), RT_ERR_BAD_INSTRUCTION);
  RTPopFrame();
  EXPECT_EQ(runFile(file({plain(CE_START), plain(22), plain(CE_END)})), EC_CODE_FILE_DAMAGED);
  RTPopFrame();
  // Past the last entry without an end.
  EXPECT_EQ(runFile(file({plain(CE_START), stmt(1)})), RT_ERR_BAD_INSTRUCTION);
  EXPECT_EQ(log(), (std::vector<int16_t>{1}));
}

TEST_F(CompiledRunTest, ADeadlockedStatementIsRetriedInPlace) {
  failures() = 2;
  XSTransactions().statementTransactions = true;
  XSTransactions().retryLimit = -1;
  XSSettings().retryAllowed = true;
  ASSERT_EQ(runFile(file({plain(CE_START), stmt(kDeadlock), stmt(1), plain(CE_END)})), 0);
  EXPECT_EQ(attempts(), 3);
  EXPECT_EQ(log(), (std::vector<int16_t>{kDeadlock, kDeadlock, kDeadlock, 1}));
}

TEST_F(CompiledRunTest, ABreakWithoutOnBreakEndsTheProcedure) {
  CallMessage out;
  ASSERT_EQ(runFile(file({plain(CE_START), stmt(kBreak), stmt(1), plain(CE_END)}), &out), 0);
  EXPECT_EQ(out.code, CM_PROCEDURE_END);
  EXPECT_EQ(log(), (std::vector<int16_t>{kBreak}));
}

TEST_F(CompiledRunTest, OnHandlersAreEnteredAndLeft) {
  // 0 start, 1 ON errors, 2 jump over the body, 3 the body, 4 leave, 5.. the program.
  auto program = [](Entry leave, int16_t failing) {
    return file({plain(CE_START), plain(CE_ON, 1), to(CE_JUMP, 5), stmt(50), leave, stmt(1), stmt(failing), stmt(2),
                 plain(CE_END)});
  };
  ASSERT_EQ(runFile(program(plain(CE_ENDON), kFail)), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, kFail, 50, 2}));
  RTPopFrame();
  log().clear();
  ASSERT_EQ(runFile(program(plain(CE_GOTO_NEXT), kFail)), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, kFail, 50, 2}));
  RTPopFrame();
  // GOTO PREVIOUS runs the failed statement again.
  log().clear();
  ASSERT_EQ(runFile(program(plain(CE_GOTO_PREVIOUS), kFailOnce)), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, kFailOnce, 50, kFailOnce, 2}));
  RTPopFrame();
  // A break enters ON BREAK (class 3).
  log().clear();
  ASSERT_EQ(runFile(file({plain(CE_START), plain(CE_ON, 3), to(CE_JUMP, 5), stmt(50), plain(CE_ENDON),
                          stmt(kBreak), stmt(2), plain(CE_END)})),
            0);
  EXPECT_EQ(log(), (std::vector<int16_t>{kBreak, 50, 2}));
}

TEST_F(CompiledRunTest, RaisingWithoutAHandler) {
  // SET EXCEPTION ERRORS with no ON record; for a class without a handler;
  // inside the handler (the record disarmed).
  EXPECT_EQ(runFile(file({plain(CE_START), plain(CE_RAISE, 1), plain(CE_END)})), RT_ERR_RAISE_NO_HANDLER);
  RTPopFrame();
  EXPECT_EQ(runFile(file({plain(CE_START), plain(CE_ON, 1), to(CE_JUMP, 5), stmt(50), plain(CE_ENDON),
                          plain(CE_RAISE, 2), plain(CE_END)})),
            RT_ERR_RAISE_NO_HANDLER);
  RTPopFrame();
  EXPECT_EQ(runFile(file({plain(CE_START), plain(CE_ON, 1), to(CE_JUMP, 5), plain(CE_RAISE, 1), plain(CE_ENDON),
                          stmt(kFail), plain(CE_END)})),
            RT_ERR_RAISE_DISARMED);
  RTPopFrame();
  // SET EXCEPTION with a handler enters it and goes on after itself.
  log().clear();
  ASSERT_EQ(runFile(file({plain(CE_START), plain(CE_ON, 1), to(CE_JUMP, 5), stmt(50), plain(CE_ENDON),
                          plain(CE_RAISE, 1), stmt(2), plain(CE_END)})),
            0);
  EXPECT_EQ(log(), (std::vector<int16_t>{50, 2}));
}

TEST_F(CompiledRunTest, SetInstructionsApplyTheLocalOptions) {
  // The SET node {40, 511, option, value handle, 0} and its text "1" or "0" at 40.
  auto setFile = [](int16_t option, char value) {
    std::vector<uint8_t> node(24, 0);
    BYTPut16LE(node.data(), XS_SET);
    BYTPut16LE(node.data() + 2, TR_NULL_HANDLE);
    BYTPut16LE(node.data() + 4, uint16_t(option));
    BYTPut16LE(node.data() + 6, TRMakeHandle(0, 40));
    node[16] = uint8_t(value);
    Entry set = stmt(0);
    set.type = CE_SET_OPTION;
    return file({plain(CE_START), set, plain(CE_END)}, 16, node);
  };
  struct Case {
    int16_t option;
    char value;
    int16_t RTFrame::*field;
    int16_t expected;
  };
  // The runtime trace is off: echo lines and statements take no effect.
  const Case cases[] = {
      {3, '0', &RTFrame::useCompiled, 0},       {3, '0', &RTFrame::passUseCompiled, 0},
      {31, '0', &RTFrame::useCompiled, 0},      {31, '0', &RTFrame::passUseCompiled, 1},
      {4, '1', &RTFrame::traceCalls, 1},        {4, '1', &RTFrame::passTraceCalls, 1},
      {32, '1', &RTFrame::traceCalls, 1},       {32, '1', &RTFrame::passTraceCalls, 0},
      {2, '1', &RTFrame::passEchoLines, 1},     {2, '1', &RTFrame::echoLines, 0},
      {30, '1', &RTFrame::echoLines, 0},        {5, '1', &RTFrame::passEchoStatements, 1},
      {5, '1', &RTFrame::echoStatements, 0},    {33, '1', &RTFrame::passEchoStatements, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "option " << k.option << " " << k.value);
    ASSERT_EQ(runFile(setFile(k.option, k.value)), 0);
    EXPECT_EQ(RTState().frame->*k.field, k.expected);
    RTPopFrame();
  }
  ASSERT_EQ(runFile(setFile(34, '1')), 0);
  EXPECT_TRUE(RTState().accounting);
  RTPopFrame();
  RTState().accounting = false;
  // With the runtime trace on, option 2 echoes lines in the frame itself.
  RTState().runtimeTrace = true;
  ASSERT_EQ(runFile(setFile(2, '1')), 0);
  EXPECT_EQ(RTState().frame->echoLines, 1);
  RTPopFrame();
  EXPECT_EQ(runFile(setFile(7, '1')), RT_ERR_LOCAL_OPTION);
}

TEST_F(CompiledRunTest, CallRecordsLeaveWithTheirMessageAndPageZeroRestored) {
  CallMessage record;
  record.code = CM_CALL;
  record.name = "PB";
  record.path = "./PB.vak";
  record.fileNumber = 1;
  record.directory = 1;
  record.parenthesised = 1;
  record.argCount = 2;
  std::vector<uint8_t> node(size_t(record.size()), 0);
  const struct {
    int16_t type, code;
  } cases[] = {{CE_CALL, CM_CALL}, {CE_RETURN_VALUE, CM_RETURN_TO}, {CE_TRANSFER, CM_TRANSFORM}};
  for (auto k : cases) {
    SCOPED_TRACE(k.type);
    record.code = k.code;
    record.encode(node.data());
    Entry call = stmt(0);
    call.type = k.type;
    TRCurrentContext()->lineNumber = 77;
    const StmtContext before = *TRCurrentContext();
    CallMessage out;
    ASSERT_EQ(runFile(file({plain(CE_START), call, stmt(1), plain(CE_END)}, record.size(), node), &out), 0);
    EXPECT_EQ(out.code, k.code);
    EXPECT_EQ(out.name, "PB");
    EXPECT_EQ(out.path, "./PB.vak");
    EXPECT_EQ(out.argCount, 2);
    EXPECT_EQ(0, std::memcmp(&before, TRCurrentContext(), sizeof before));
    // The next instruction is the one after the call.
    EXPECT_EQ(RTState().frame->index, 2);
    EXPECT_EQ(RTState().frame->transfer, k.type == CE_TRANSFER ? 1 : 0);
    EXPECT_EQ(RTState().returnPending, k.type == CE_RETURN_VALUE);
    EXPECT_TRUE(log().empty());
    RTState().returnPending = false;
    RTPopFrame();
  }
}

// The exchange: a call out of compiled code keeps the frame, writes the
// trace lines and goes on behind the call when answered 201.
TEST_F(CompiledRunTest, TheExchangeTracesCallsAndReturns) {
  const std::string trace = db.path() + "/trace.txt";
  ASSERT_EQ(CHNOpen(trace.c_str(), CHN_WRITE, &XSTraceChannel()), 0);
  CallMessage record;
  record.name = "PB";
  std::vector<uint8_t> node(size_t(record.size()), 0);
  CallMessage m = message("PA");
  m.traceCalls = 1;
  for (int16_t type : {CE_CALL, CE_TRANSFER}) {
    record.code = type == CE_CALL ? CM_CALL : CM_TRANSFORM;
    record.name = type == CE_CALL ? "PB" : "PR2";
    record.encode(node.data());
    Entry call = stmt(0);
    call.type = type;
    CallMessage out;
    ASSERT_EQ(runFile(file({plain(CE_START), call, stmt(1), plain(CE_END)}, record.size(), node), &out, true, m), 0);
    ASSERT_EQ(RTEndCall(out), 0);
    EXPECT_EQ(out.traceCalls, 1);
    ASSERT_NE(RTState().frame, nullptr);
    out.code = CM_RETURNED;
    ASSERT_EQ(RTCallTransfer(out), 0);
    EXPECT_EQ(out.code, CM_PROCEDURE_END);
    EXPECT_EQ(RTState().frame, nullptr);
  }
  CHNClose(&XSTraceChannel());
  std::ifstream in(trace);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text,
            "[rt-1] --> PB - called from compiled procedure.\n"
            "[rt-1] <-- PB - returning to compiled procedure.\n"
            "[rt-1] --> PR2 - transformed from compiled procedure.\n");
  // The transfer's caller never ran on: only the call's caller did.
  EXPECT_EQ(log(), (std::vector<int16_t>{1}));
}

TEST_F(CompiledRunTest, ExchangeErrors) {
  CallMessage m = message();
  m.code = 999;
  EXPECT_EQ(RTCallTransfer(m), RT_ERR_MESSAGE_CODE);
  // A frame still open at the session's end.
  ASSERT_EQ(RTOpenCodeBytes(nullptr, message(), "test.vak", file({plain(CE_START), plain(CE_END)}), true), 0);
  EXPECT_EQ(RTCheckPendingTransfer(), RT_ERR_FRAME_LEFT_OPEN);
  EXPECT_EQ(RTState().frame, nullptr);
  EXPECT_EQ(RTCheckPendingTransfer(), 0);
  // A failing run answers 203 and RTCallMessage raises 4043 over it.
  m = message("PZ");
  m.code = CM_RETURNED;
  CallMessage answer;
  EXPECT_EQ(RTCallMessage(m, answer), RT_ERR_MESSAGE_CODE);
  EXPECT_EQ(ERRLastErrorRaised(), RT_ERR_RUN_TIME_FAILED);
  // Magic 0 and, while option 108 is 1, magic 7001.
  std::vector<uint8_t> f = file({plain(CE_START), plain(CE_END)});
  BYTPut32LE(f.data() + CF_MAGIC, 0);
  EXPECT_EQ(RTOpenCodeBytes(nullptr, message(), "test.vak", f, true), RT_ERR_BAD_MAGIC);
  EXPECT_EQ(RTState().result, CM_UNUSABLE);
  RTPopFrame();
  BYTPut32LE(f.data() + CF_MAGIC, 7001);
  CMPSwitches().serverModeInterpret = 1;
  EXPECT_EQ(RTOpenCodeBytes(nullptr, message(), "test.vak", f, true), RT_ERR_OTHER_MODE);
  EXPECT_EQ(RTState().result, CM_WRONG_MODE);
  RTPopFrame();
  CMPSwitches().serverModeInterpret = 2;
  EXPECT_EQ(RTOpenCodeBytes(nullptr, message(), "test.vak", f, true), 0);
}

// A call record whose message code the interpreter has no case for: the
// call of the compiled procedure through its code file ends with 4038, and
// the run time keeps nothing of it.
TEST_F(CompiledRunTest, AnAnswerWithoutACaseGives4038) {
  const std::string path = codePath();
  CallMessage record;
  record.code = 7;
  record.name = "PB";
  std::vector<uint8_t> node(size_t(record.size()), 0);
  record.encode(node.data());
  for (int16_t type : {CE_CALL, CE_RETURN_VALUE, CE_TRANSFER}) {
    SCOPED_TRACE(type);
    Entry call = stmt(0);
    call.type = type;
    const std::vector<uint8_t> bytes =
        file({plain(CE_START), stmt(1), call, stmt(2), plain(CE_END)}, record.size(), node);
    replaceFile(path, bytes);
    log().clear();
    RunnerGlobals &g = RTGlobals();
    g = RunnerGlobals();
    std::strcpy(g.name, "PA");
    std::strcpy(g.path, "PA.vak");
    g.fileNumber = 5;
    g.codeNumber = 1;
    int16_t result = -1;
    EXPECT_EQ(RTCallProgram(0, 0, 0, 0, nullptr, &result, nullptr, false), 0);
    EXPECT_EQ(ERRLastErrorRaised(), RT_ERR_UNEXPECTED_ANSWER);
    EXPECT_EQ(result, -1);
    // The procedure ran up to the call and no further; its frame is gone.
    EXPECT_EQ(log(), (std::vector<int16_t>{1}));
    EXPECT_EQ(RTState().frame, nullptr);
    EXPECT_EQ(RTState().depth, 0);
    EXPECT_FALSE(RTState().returnPending);
  }
  RTGlobals() = RunnerGlobals();
}

// The checked bytes of a code file serve its next calls while the file is
// unchanged: its opens failing do not matter then. A file of the same size
// renamed over it, as COMPILE writes one, is read afresh; one removed is
// not served.
TEST_F(CompiledRunTest, AKeptCodeFileServesOnlyTheFileItCameFrom) {
  const std::string path = codePath();
  auto put = [&](int16_t operand) { replaceFile(path, file({plain(CE_START), stmt(operand), plain(CE_END)})); };
  auto call = [] {
    CallMessage m = message("PA");
    m.fileNumber = 5;
    m.path = "PA.vak";
    int16_t rc = RTCallTransfer(m);
    EXPECT_EQ(RTState().frame, nullptr);
    return rc;
  };
  put(1);
  ASSERT_EQ(call(), 0);
  FIOFault fault;
  fault.call = FIOCall::Open;
  fault.name = "PA.vak";
  fault.after = true;
  FIOSetFault(&fault);
  EXPECT_EQ(call(), 0);
  EXPECT_EQ(FIOFaultsGiven(), 0);
  put(2);
  EXPECT_NE(call(), 0);
  EXPECT_EQ(FIOFaultsGiven(), 1);
  FIOSetFault(nullptr);
  EXPECT_EQ(call(), 0);
  std::filesystem::remove(path);
  EXPECT_NE(call(), 0);
  EXPECT_EQ(log(), (std::vector<int16_t>{1, 1, 2}));
}

TEST_F(CompiledRunTest, FormStatementsGoToTheFormsRunTime) {
  CompilerHooks &h = CMPHooks();
  auto saved = h.runFormStatement;
  static std::vector<int16_t> forms;
  forms.clear();
  h.runFormStatement = [](TreePoolHandle statement) -> int16_t {
    forms.push_back(NDWord(statement, 4));
    return NDWord(statement, 4) == kFail ? 1 : 0;
  };
  Entry form = stmt(5);
  form.type = CE_FORM_STATEMENT;
  EXPECT_EQ(runFile(file({plain(CE_START), form, stmt(1), plain(CE_END)})), 0);
  RTPopFrame();
  form.operand = kFail;
  EXPECT_EQ(runFile(file({plain(CE_START), form, stmt(2), plain(CE_END)})), RT_ERR_FORM_STATEMENT_FAILED);
  h.runFormStatement = saved;
  EXPECT_EQ(forms, (std::vector<int16_t>{5, kFail}));
  EXPECT_EQ(log(), (std::vector<int16_t>{1}));
}

TEST_F(CompiledRunTest, CpuAccountingWritesALinePerStatement) {
  const std::string trace = db.path() + "/accounting.txt";
  ASSERT_EQ(CHNOpen(trace.c_str(), CHN_WRITE, &XSTraceChannel()), 0);
  RTState().accounting = true;
  ASSERT_EQ(runFile(file({plain(CE_START), stmt(1), stmt(2), plain(CE_END)})), 0);
  RTState().accounting = false;
  CHNClose(&XSTraceChannel());
  std::ifstream in(trace);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u);
  // "program",line,"RU",user since the last line,user of the statement,"RS",...
  for (const std::string &line : lines) {
    SCOPED_TRACE(line);
    EXPECT_EQ(line.rfind("\"PA\",0,\"RU\",", 0), 0u);
    EXPECT_NE(line.find(",\"RS\","), std::string::npos);
  }
}

}  // namespace
