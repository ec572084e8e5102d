// ON handlers (see control_flow.h): ON records the handler's line and
// skips its body; a statement that ends with an error or a break, or SET
// EXCEPTION, jumps into the handler of its class; ENDON, GOTO PREVIOUS and
// GOTO NEXT go back to the statement that raised the condition.
#include <new>

#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/program_runner.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kOnEnd[] = {RT_TOKEN_ENDON};

// Set when ENDON itself reported an error: that error does not enter the
// handler it has just left again, which would loop for ever.
bool resumeFailed = false;

// The parser's result after an error: leave the program, unless it is the console.
int16_t leave(const ProgramContext *ctx) { return ctx->console ? 0 : -2; }

}  // namespace

int16_t RTOnBlock(int handlerClass) {
  ProgramContext *ctx = RTProgram();
  OnHandlerRecord *on = ctx->onHandlers;
  if (on) {
    if (!on->armed) {
      ERRRaise(RT_ERR_ON_IN_HANDLER);
      return leave(ctx);
    }
    if (on->handlerPositions[handlerClass] != -1) {
      ERRRaise(RT_ERR_ON_TWICE);
      return leave(ctx);
    }
  } else {
    void *room = MEMTryAlloc(sizeof(OnHandlerRecord));
    if (!room) {
      ERRRaise(EC_NO_PROGRAM_CONTEXT);
      return leave(ctx);
    }
    on = ctx->onHandlers = new (room) OnHandlerRecord;
  }
  // ON stands first in the body (after the procedure header, when there is one).
  int16_t before = int16_t(ctx->statementCount - 1 - (ctx->headerSeen ? 1 : 0));
  if (!ctx->console && !RTGlobals().haltAfterEach && before != 0) {
    ERRRaise(RT_ERR_ON_NOT_FIRST);
    return leave(ctx);
  }
  --ctx->statementCount;
  on->armed = 0;
  on->handlerPositions[handlerClass] = PRSLexer().statementStart;
  on->handlerLines[handlerClass] = RTStatementLine();
  if (!RTRunning()) {
    on->savedIfNesting = ctx->ifNesting;
    on->savedLoopTop = ctx->loopTop;
    if (RTChecking()) return 0;
    return RTEmitClassNode(XS_ON, handlerClass) == 0 ? 0 : leave(ctx);
  }
  uint8_t labelsBefore = ctx->labelSeen;
  ctx->labelSeen = 0;
  if (RTSkipToTerminator(RT_TOKEN_ON, kOnEnd, 1, EC_OPEN_ON, false, RT_ERR_ON_IN_HANDLER, true) < 0)
    return leave(ctx);
  bool labelInside = ctx->labelSeen != 0;
  ctx->labelSeen = uint8_t(labelsBefore | ctx->labelSeen);
  if (labelInside) {
    ERRRaise(RT_ERR_LABEL_IN_HANDLER);
    return leave(ctx);
  }
  on->armed = 1;
  return 0;
}

int16_t RTOnRaise(int16_t code, int16_t errorClass, int breakFlag, int handlerClass) {
  ProgramContext *ctx = RTProgram();
  OnHandlerRecord *on = ctx ? ctx->onHandlers : nullptr;
  bool explicitRaise = handlerClass >= 0;
  if (!explicitRaise && resumeFailed) {
    resumeFailed = false;
    return 0;
  }
  if (!on || !on->armed) {
    if (explicitRaise) {
      ERRRaise(on ? RT_ERR_HANDLER_DISARMED : RT_ERR_NO_HANDLER);
      return ctx && !ctx->console ? -2 : 0;
    }
    return 0;
  }
  if (!explicitRaise) {
    if (!RTRunning()) return 0;
    if (code == EC_DEADLOCK) handlerClass = RT_ON_DEADLOCK;
    else if (breakFlag) handlerClass = RT_ON_BREAK;
    else if (errorClass == 2) handlerClass = RT_ON_WARNINGS;
    else if (errorClass == 3 || errorClass == 4) handlerClass = RT_ON_ERRORS;
    else return 0;
  }
  if (on->handlerPositions[handlerClass] == -1) {
    if (!explicitRaise) return 0;
    ERRRaise(RT_ERR_NO_HANDLER);
    return leave(ctx);
  }
  if (RTRunning() && RTRepositionable()) {
    on->returnLine = RTStatementLine();
    on->savedIfNesting = ctx->ifNesting;
    on->savedLoopTop = ctx->loopTop;
    on->returnPosition = PRSLexer().statementStart;
    RTSetPendingSkip(CHNPosition(ctx->source) + ctx->source->lastLength - on->returnPosition);
    on->armed = 0;
    RTSetBreakFlag(0);
    if (RTSourceSeek(on->handlerPositions[handlerClass], on->handlerLines[handlerClass], RT_SEEK_READ_LINE) != 0) {
      ERRRaise(RT_ERR_HANDLER_POSITION);
      return RTOnResume(XS_ENDON);
    }
  }
  if (RTCompiling() && RTEmitClassNode(XS_EXCEPTION, handlerClass) != 0) return leave(ctx);
  return 0;
}

int16_t RTOnResume(int code) {
  ProgramContext *ctx = RTProgram();
  OnHandlerRecord *on = ctx->onHandlers;
  if (!on || on->armed) {
    ERRRaise(code == XS_ENDON ? RT_ERR_NOT_IN_HANDLER : RT_ERR_RESUME_OUTSIDE);
    return leave(ctx);
  }
  if (ctx->console) return 0;
  if (code == XS_ENDON) {
    int16_t rc = 0;
    if (ctx->loopTop != on->savedLoopTop) rc = RT_ERR_HANDLER_LOOPS;
    else if (ctx->ifNesting != on->savedIfNesting) rc = RT_ERR_HANDLER_IFS;
    ctx->loopTop = on->savedLoopTop;
    ctx->ifNesting = on->savedIfNesting;
    if (rc != 0) {
      ERRRaise(rc);
      resumeFailed = true;
    }
    if (!RTRunning() && ctx->labelSeen) {
      on->armed = 1;
      ERRRaise(RT_ERR_LABEL_IN_HANDLER);
      return -2;
    }
  }
  if (RTCompiling()) {
    if ((code == XS_ENDON ? RTEmitClassNode(code, -1) : RTEmitNode(code)) != 0) return -2;
  } else if (RTRunning()) {
    int mode = code == XS_GOTO_PREVIOUS ? RT_SEEK_ONLY : RT_SEEK_SKIP_COUNT;
    if (RTSourceSeek(on->returnPosition, on->returnLine, mode) != 0) {
      ERRRaise(RT_ERR_RETURN_POSITION);
      on->armed = 1;
      return -2;
    }
  }
  // While compiling or checking, the handler's text goes on to its ENDON.
  if (code == XS_ENDON || RTRunning()) on->armed = 1;
  return 0;
}
