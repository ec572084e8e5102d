// IF, ELSEIF, CASE and WHEN, ELSE and OTHERWISE, ENDIF and ENDCASE, WHILE,
// BREAK, CONTINUE and ENDWHILE, and the block of an opener whose statement
// failed before its action ran (see control_flow.h).
#include <string>

#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/program_runner.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Builds and dispatches the condition node; the truth the executor left
// in the keep flag (1 true), 0 when the statement failed.
int16_t dispatchCondition(int code, TreePoolHandle condition, TreePoolHandle setSpec, int context) {
  TreePoolHandle node = RTConditionNode(condition, setSpec, context, code);
  if (node == TR_NULL_HANDLE) return 0;
  StmtContext *stmt = TRCurrentContext();
  TreePoolHandle out = TR_NULL_HANDLE;
  if (CMPDispatchStatement(node, 0, &out) != 0) return 0;
  return stmt->keepFlag == 1 ? 1 : 0;
}

// The terminators of a skipped branch: ELSE/OTHERWISE, ELSEIF, WHEN, ENDIF/ENDCASE.
constexpr int kBranchEnds[] = {RT_TOKEN_ELSE, RT_TOKEN_ELSEIF, RT_TOKEN_CASE, RT_TOKEN_ENDIF};
constexpr int kIfEnd[] = {RT_TOKEN_ENDIF};
constexpr int kWhileEnd[] = {RT_TOKEN_ENDWHILE};

// The rest of the current source line after the token just read.
std::string restOfLine() {
  const LexerState &s = PRSLexer();
  std::string rest;
  if (s.lookahead >= 0 && s.lookahead != PRS_END_OF_LINE) rest += char(s.lookahead);
  if (s.level >= 0 && s.levelText[0]) rest += s.levelText[0];
  return rest;
}

// Skips from an executed branch to its ENDIF or ENDCASE.
int16_t skipToEndIf(ProgramContext *ctx) {
  RTCloseIfLevel(ctx);
  return RTSkipToTerminator(RT_TOKEN_IF, kIfEnd, 1, EC_OPEN_IF, true, 0, true) < 0 ? EC_OPEN_IF : 0;
}

// Opener actions run so far: the statement loop tells by it whether the
// opener of a failed statement acted.
uint32_t openersRun = 0;

// Pushes the loop entry of a WHILE and records where its statement began
// (a loop entered again from its ENDWHILE keeps its first recording);
// false when ten loops are open.
bool openLoop(ProgramContext *ctx) {
  if (!RTPushLoop(ctx)) return false;
  int top = ctx->loopTop;
  if (ctx->loopStart[top] == uint32_t(-1)) {
    ctx->loopStart[top] = uint32_t(PRSLexer().statementStart);
    ctx->loopStartLine[top] = RTStatementLine();
  }
  return true;
}

// While compiling, a failed opener's node goes to the code without its
// condition, so that the code's blocks stay paired with their ends and
// the compilation reports the statement's own error; the compilation
// fails with it, so the node never runs. The error stays the statement's.
void emitFailedOpener(int code) {
  StmtContext *stmt = TRCurrentContext();
  const int16_t error = stmt->errorCode, severity = stmt->severity;
  TreePoolHandle node = RTConditionNode(TR_NULL_HANDLE, TR_NULL_HANDLE, 0, code);
  TreePoolHandle out = TR_NULL_HANDLE;
  if (node != TR_NULL_HANDLE) CMPDispatchStatement(node, 0, &out);
  stmt = TRCurrentContext();
  stmt->errorCode = error;
  stmt->severity = severity;
}

}  // namespace

int16_t RTIf(int code, TreePoolHandle condition, TreePoolHandle setSpec, int context) {
  ++openersRun;
  ProgramContext *ctx = RTProgram();
  if (code == XS_IF) {
    RTOpenIfLevel(ctx);
  } else if (RTRunning()) {
    // The branch before was executed: this one and the rest are passed.
    return RTElse(XS_ELSE);
  } else if (ctx->ifNesting < 0) {
    ERRRaise(RT_ERR_ELSE_WITHOUT_IF);
    return RT_ERR_ELSE_WITHOUT_IF;
  }
  if (condition == TR_NULL_HANDLE) return 0;
  int16_t truth = dispatchCondition(code, condition, setSpec, context);
  if (!RTRunning() || truth == 1) return 0;
  int found = RTSkipToTerminator(RT_TOKEN_IF, kBranchEnds, 4, EC_OPEN_IF, true, 0, true);
  if (found < 0) return EC_OPEN_IF;
  if (kBranchEnds[found] == RT_TOKEN_ELSE) return 0;
  RTCloseIfLevel(ctx);
  if (kBranchEnds[found] == RT_TOKEN_ELSEIF || kBranchEnds[found] == RT_TOKEN_CASE)
    RTRunner().pending = "IF " + restOfLine();
  return 0;
}

int16_t RTElse(int code) {
  ProgramContext *ctx = RTProgram();
  if (ctx->ifNesting < 0) {
    ERRRaise(RT_ERR_ELSE_WITHOUT_IF);
    return RT_ERR_ELSE_WITHOUT_IF;
  }
  if (RTCompiling()) return RTEmitNode(code);
  if (RTChecking()) return 0;
  return skipToEndIf(ctx);
}

int16_t RTEndIf() {
  ProgramContext *ctx = RTProgram();
  if (ctx->ifNesting < 0) {
    ERRRaise(RT_ERR_ENDIF_WITHOUT_IF);
    return RT_ERR_ENDIF_WITHOUT_IF;
  }
  RTCloseIfLevel(ctx);
  return RTCompiling() ? RTEmitNode(XS_ENDIF) : 0;
}

int16_t RTWhile(TreePoolHandle condition, TreePoolHandle setSpec, int context) {
  ++openersRun;
  ProgramContext *ctx = RTProgram();
  if (!openLoop(ctx)) {
    ERRRaise(RT_ERR_LOOPS_TOO_DEEP);
    return RT_ERR_LOOPS_TOO_DEEP;
  }
  if (RTCompiling()) {
    if (condition == TR_NULL_HANDLE) return RTEmitNode(XS_WHILE_ALWAYS);
    dispatchCondition(XS_WHILE, condition, setSpec, context);
    return 0;
  }
  if (condition == TR_NULL_HANDLE) return 0;
  int16_t truth = dispatchCondition(XS_WHILE, condition, setSpec, context);
  if (RTChecking() || truth == 1) return 0;
  int16_t rc = RTLoopExit(XS_WHILE);
  if (rc == 0 && ERRStatementErrorCount() > 0) rc = TRCurrentContext()->errorCode;
  return rc;
}

int16_t RTLoopExit(int code) {
  ProgramContext *ctx = RTProgram();
  if (ctx->loopTop < 0) {
    ERRRaise(RT_ERR_BREAK_WITHOUT_WHILE);
    return RT_ERR_BREAK_WITHOUT_WHILE;
  }
  if (RTCompiling() && code == XS_BREAK) return RTEmitNode(XS_BREAK);
  if (!RTRunning()) return 0;
  int top = ctx->loopTop;
  int16_t ifCount = ctx->loopIfCount[top];
  if (code == XS_BREAK) {
    ctx->ifNesting = int16_t(ctx->ifNesting - (ifCount + 1));
  } else if (ifCount >= 0) {
    ERRRaise(RT_ERR_LOOP_IF_OPEN);
    return RT_ERR_LOOP_IF_OPEN;
  }
  int16_t rc = 0;
  if (ctx->loopEnd[top] != uint32_t(-1) && RTRepositionable()) {
    rc = RTSourceSeek(int32_t(ctx->loopEnd[top]), ctx->loopEndLine[top], RT_SEEK_READ_LINE);
    if (rc != 0) ERRRaise(rc);
  } else if (RTSkipToTerminator(RT_TOKEN_WHILE, kWhileEnd, 1, EC_OPEN_WHILE, true, 0, true) < 0) {
    rc = EC_OPEN_WHILE;
  }
  RTPopLoop(ctx);
  return rc;
}

int16_t RTEndWhile(int code) {
  ProgramContext *ctx = RTProgram();
  if (code != XS_ENDWHILE && code != XS_CONTINUE) {
    ERRRaise(RT_ERR_LOOP_CODE);
    return RT_ERR_LOOP_CODE;
  }
  if (ctx->loopTop < 0) {
    int16_t rc = code == XS_ENDWHILE ? RT_ERR_ENDWHILE_WITHOUT_WHILE : RT_ERR_CONTINUE_WITHOUT_WHILE;
    ERRRaise(rc);
    return rc;
  }
  int top = ctx->loopTop;
  if (!RTRunning()) {
    if (RTCompiling()) {
      int16_t rc = RTEmitNode(code);
      if (rc != 0) return rc;
    }
    if (code == XS_CONTINUE) return 0;
    int16_t ifCount = ctx->loopIfCount[top];
    RTPopLoop(ctx);
    if (ifCount >= 0) {
      ERRRaise(RT_ERR_LOOP_IF_OPEN);
      return RT_ERR_LOOP_IF_OPEN;
    }
    return 0;
  }
  if (code == XS_ENDWHILE && ctx->loopEnd[top] == uint32_t(-1)) {
    ctx->loopEnd[top] = uint32_t(PRSLexer().statementStart);
    ctx->loopEndLine[top] = RTStatementLine();
  }
  if (code == XS_CONTINUE) ctx->ifNesting = int16_t(ctx->ifNesting - (ctx->loopIfCount[top] + 1));
  int16_t rc = 0;
  if (RTRepositionable()) {
    rc = RTSourceSeek(int32_t(ctx->loopStart[top]), ctx->loopStartLine[top], RT_SEEK_ONLY);
    if (rc != 0) ERRRaise(rc);
  }
  // The WHILE read again pushes the entry anew, with its recorded positions.
  --ctx->loopTop;
  return rc;
}

uint32_t RTOpenersRun() { return openersRun; }

bool RTOpensBlock(int token) {
  return token == RT_TOKEN_IF || token == RT_TOKEN_CASE_ALONE || token == RT_TOKEN_ELSEIF ||
         token == RT_TOKEN_CASE || token == RT_TOKEN_WHILE;
}

void RTFailedOpener(int token) {
  ProgramContext *ctx = RTProgram();
  if (!ctx) return;
  switch (token) {
    case RT_TOKEN_IF:
    case RT_TOKEN_CASE_ALONE:
      // No branch is taken: the block is passed up to its ENDIF.
      RTOpenIfLevel(ctx);
      if (RTCompiling()) emitFailedOpener(XS_IF);
      else if (RTRunning()) skipToEndIf(ctx);
      break;
    case RT_TOKEN_ELSEIF:
    case RT_TOKEN_CASE:
      // Reached while running, the branch before it ran (after a false
      // one the ELSEIF comes back as an IF): the rest are passed.
      if (ctx->ifNesting >= 0 && RTRunning()) skipToEndIf(ctx);
      break;
    case RT_TOKEN_WHILE:
      if (!openLoop(ctx)) {
        // No loop entry is left for it; its body is passed all the same.
        if (RTRunning()) RTSkipToTerminator(RT_TOKEN_WHILE, kWhileEnd, 1, EC_OPEN_WHILE, true, 0, true);
      } else if (RTCompiling()) {
        emitFailedOpener(XS_WHILE);
      } else if (RTRunning()) {
        RTLoopExit(XS_WHILE);
      }
      break;
    default:
      break;
  }
}
