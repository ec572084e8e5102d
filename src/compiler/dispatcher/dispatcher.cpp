// CMPDispatchStatement: records a statement in the StmtContext and, by its
// code's class and the modes of the session, runs, keeps, compiles or saves
// it; the accounting line of a statement that ran.
#include "compiler/dispatcher/dispatcher.h"

#include <cinttypes>
#include <cstdio>

#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "runtime/os/os_services.h"
#include "compiler/program_context.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/io/text_channel.h"

namespace {

// Takes a finished statement tree, records it in the StmtContext and picks one path for it. A
// parse-only session stops after the recording; compile mode hands the tree to the code file; a
// batched reply writes out the pool; otherwise the class of the statement code selects the hook
// that runs it. CPU times are taken around that last path alone, so compiled or batched statements
// yield no accounting line.
constexpr int kFrontOffsetUnit = 8;  // bytes per unit of a handle's low nine bits

// Code 67 while SET option 111 is on is not compiled.
bool skippedInCompile(int code) { return code == XS_COMPILE_SKIPPABLE && CMPSwitches().skipSkippable; }

// Each pair of numbers is the time used from the runner's statementTimes up to the run, then the
// time of the run itself. With a start of 100, 130 before and 170 after, it prints 30,40. Without
// an output channel the line is dropped.
void writeAccounting(const int64_t before[2], const int64_t after[2]) {
  TextChannel *out = CMPHooks().outputChannel ? CMPHooks().outputChannel() : nullptr;
  if (out == nullptr) return;
  const int64_t *start = RTRunner().statementTimes;
  char line[512];
  std::snprintf(line, sizeof line, "\"%s\",%d,\"IU\",%ld,%ld,\"IS\",%ld,%ld\n", ERRState().slots[1].c_str(),
                int(TRCurrentContext()->lineNumber), long(before[0] - start[0]), long(after[0] - before[0]),
                long(before[1] - start[1]), long(after[1] - before[1]));
  CHNWriteLine(out, line);
}

// A class other than these two, or a hook that is not installed, counts as success, so the
// dispatcher goes on as if the statement had run.
int16_t run(int cls, TreePoolHandle statement) {
  CompilerHooks &h = CMPHooks();
  if (cls == XS_CLASS_FORM) return h.runFormStatement ? h.runFormStatement(statement) : 0;
  if (cls == XS_CLASS_EXECUTOR) return h.executeStatement ? h.executeStatement(statement) : 0;
  return 0;
}

}  // namespace

int16_t CMPDispatchStatement(TreePoolHandle statement, int keep, TreePoolHandle *out) {
  *out = TR_NULL_HANDLE;
  StmtContext *ctx = TRCurrentContext();
  if (statement == TR_NULL_HANDLE) {
    ctx->paramChain = TR_NULL_HANDLE;
    return 0;
  }
  int16_t code = NDWord(statement, 0);
  // Group 255 is the value start-up stores before a login. The test comes before the context is
  // filled, so a refused statement leaves the previous one recorded there.
  if (ctx->group == 255 && (code == XS_EDIT || code == XS_DEFINE_HOLDER)) {
    ERRRaise(EC_NOT_LOGGED_ON);
    return EC_NOT_LOGGED_ON;
  }
  int16_t cls = 0, failure = 0;
  CMPStatementClass(code, &cls, &failure);
  ctx->statement = statement;
  ctx->keepFlag = int8_t(keep);
  ctx->stmtClass = int8_t(cls);
  ctx->paramChain = TR_NULL_HANDLE;
  CompilerFlags &flags = CMPFlags();
  if (!flags.parseOnly) {
    TreePoolHandle front = TRGetFront(1);
    ctx->frontPage = int16_t(TRHandlePage(front));
    // The low nine bits count units of 8 bytes: a handle whose low bits are 3 gives offset 24.
    ctx->frontOffset = int16_t((front & 511) * kFrontOffsetUnit);
    CompilerHooks &h = CMPHooks();
    // The end-of-session statement can reach the code file outside compile mode too, when its flag
    // is set.
    bool endOfSession = flags.endOfSession && code == XS_END_SESSION;
    if (flags.compileMode || endOfSession) {
      if (!skippedInCompile(code) && CGCompileStatement(statement) != 0) return XS_FAIL_COMPILE;
    } else if (h.isBatchedReply && h.isBatchedReply()) {
      if (h.isParameterMode && h.isParameterMode() && h.paramsToTreePool) h.paramsToTreePool();
      if (h.writeTreePool) h.writeTreePool();
    } else {
      ProgramContext *program = PRSCurrentProgram();
      bool accounting = program && program->accounting;
      int64_t before[2] = {}, after[2] = {};
      if (accounting) OSTimes(before);
      // The caller gets the failure code of the statement's class, not the hook's own result; no
      // accounting line is written and *out stays null.
      if (run(cls, statement) != 0) return failure;
      if (accounting) {
        OSTimes(after);
        writeAccounting(before, after);
      }
      // Read back from the context rather than from the argument, so a handle stored there during
      // the run is the one returned.
      if (keep == 1) *out = ctx->statement;
    }
  }
  TRCurrentContext()->paramChain = TR_NULL_HANDLE;
  return 0;
}

void CMPSetAccounting(int on) {
  if (ProgramContext *program = PRSCurrentProgram()) program->accounting = int16_t(on != 0);
}
