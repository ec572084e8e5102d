// Repositioning the program's source, skipping statements up to a
// terminator with the nesting bookkeeping, and the search ahead for a label
// (see control_flow.h); the shared helpers of control_internal.h.
#include <cstring>

#include "interpreter/control/control_flow.h"
#include "interpreter/control/control_internal.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/compiler_flags.h"
#include "interpreter/program_runner.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/io/text_channel.h"

namespace {

enum : int16_t { kErrBlockEnd = 4495 };

// Bytes of the failed statement still to skip when a handler is left with
// ENDON or GOTO NEXT (set when the handler is entered).
int32_t pendingSkip = 0;

// Skipping turns the statement echo and capture off; the previous state is
// restored however the skip ends.
struct SkipMark {
  bool was;
  SkipMark() : was(RTRunner().skipping) { RTRunner().skipping = true; }
  ~SkipMark() { RTRunner().skipping = was; }
};

// Reads the rest of a statement as plain words; the token that ended it.
int skipRest(int token) {
  if (token == END_OF_STATEMENT || token == END_OF_TEXT) return token;
  PRSSetKeywordMode(0);
  while (token != END_OF_STATEMENT && token != END_OF_TEXT) token = yylex();
  PRSSetKeywordMode(1);
  return token;
}

// The first token of the next statement; *start and *line get where it
// begins. Text blocks are passed whole. A leading label is recorded when
// labels are asked for; with stopAtLabel the token LABEL itself is given
// back (its name in the token text), else the statement after it.
int nextStatement(bool labels, bool stopAtLabel, int32_t *start, int16_t *line) {
  bool textBlock = false;
  for (;;) {
    PRSResetStatement(textBlock);
    *start = PRSLexer().statementStart;
    *line = int16_t(TRCurrentContext()->lineNumber + 1);
    int token = yylex();
    if (token == END_OF_TEXT) return token;
    if (textBlock) {
      if (token == BLOCK_CLOSE) {
        textBlock = false;
        int after = yylex();
        if (after != END_OF_STATEMENT && after != END_OF_TEXT) ERRRaise(kErrBlockEnd);
        skipRest(after);
      }
      continue;
    }
    if (token == BLOCK_OPEN) {
      textBlock = true;
      continue;
    }
    if (token == LABEL) {
      if (labels) RTDefineLabel(PRSTokenText());
      if (stopAtLabel) return token;
      token = yylex();
    }
    if (token == END_OF_STATEMENT) continue;
    return token;
  }
}

}  // namespace

ProgramContext *RTProgram() { return RTRunner().current; }
bool RTCompiling() { return CMPFlags().compileMode; }
bool RTChecking() { return CMPFlags().parseOnly; }
bool RTRunning() { return !RTCompiling() && !RTChecking(); }
bool RTRepositionable() {
  const ProgramContext *ctx = RTProgram();
  return ctx && !ctx->console && ctx->source && ctx->source->kind != CHN_MEMFILE;
}
int16_t RTStatementLine() { return RTGlobals().statementLine; }

void RTOpenIfLevel(ProgramContext *ctx) {
  ++ctx->ifNesting;
  if (ctx->loopTop >= 0) ++ctx->loopIfCount[ctx->loopTop];
}

void RTCloseIfLevel(ProgramContext *ctx) {
  --ctx->ifNesting;
  if (ctx->loopTop >= 0) --ctx->loopIfCount[ctx->loopTop];
}

bool RTPushLoop(ProgramContext *ctx) {
  if (ctx->loopTop + 1 >= PRG_LOOPS) return false;
  ++ctx->loopTop;
  ctx->loopIfCount[ctx->loopTop] = -1;
  return true;
}

void RTPopLoop(ProgramContext *ctx) {
  int top = ctx->loopTop;
  if (top < 0) return;
  ctx->loopStart[top] = ctx->loopEnd[top] = uint32_t(-1);
  ctx->loopStartLine[top] = ctx->loopEndLine[top] = -1;
  --ctx->loopTop;
}

void RTNestingBookkeeping(int token, int32_t start, int16_t line) {
  ProgramContext *ctx = RTProgram();
  switch (token) {
    case RT_TOKEN_WHILE:
      if (RTPushLoop(ctx)) {
        ctx->loopStart[ctx->loopTop] = uint32_t(start);
        ctx->loopStartLine[ctx->loopTop] = line;
      }
      break;
    case RT_TOKEN_IF:
    case RT_TOKEN_CASE_ALONE:
      RTOpenIfLevel(ctx);
      break;
    case RT_TOKEN_ENDWHILE:
      RTPopLoop(ctx);
      break;
    case RT_TOKEN_ENDIF:
      if (ctx->ifNesting >= 0) RTCloseIfLevel(ctx);
      break;
    default:
      break;
  }
}

int16_t RTRaiseNamed(int16_t code, const char *name) {
  ERRPushText(2, name ? name : "");
  ERRRaise(code);
  return code;
}

int16_t RTSourceSeek(int32_t position, int16_t line, int mode) {
  ProgramContext *ctx = RTProgram();
  int16_t rc = CHNSeek(ctx->source, position);
  if (rc != 0) return rc;
  StmtContext *stmt = TRCurrentContext();
  stmt->lineNumber = int16_t(line - 1);
  static char buffer[RT_LINE_MAX + 1];
  if (mode == RT_SEEK_READ_LINE) {
    if (CHNReadLine(ctx->source, buffer, int(sizeof buffer))) ++stmt->lineNumber;
  } else if (mode == RT_SEEK_SKIP_COUNT) {
    while (pendingSkip > 0 && CHNReadLine(ctx->source, buffer, int(sizeof buffer))) {
      ++stmt->lineNumber;
      pendingSkip -= ctx->source->lastLength;
    }
    pendingSkip = 0;
  }
  return 0;
}

void RTSetPendingSkip(int32_t bytes) { pendingSkip = bytes; }

int RTSkipToTerminator(int opener, const int *terminators, int count, int16_t endError, bool nesting,
                       int16_t openerError, bool labels) {
  SkipMark mark;
  int depth = 0;
  for (;;) {
    int32_t start = 0;
    int16_t line = 0;
    int token = nextStatement(labels, false, &start, &line);
    if (token == END_OF_TEXT) {
      if (endError) ERRRaise(endError);
      return -2;
    }
    // Statements that may not stand inside what is skipped.
    if (opener == RT_TOKEN_ON) {
      if (token == RT_TOKEN_PROCEDURE || token == RT_TOKEN_LOCAL) {
        ERRRaise(RT_ERR_HEADER_IN_ON);
        return -2;
      }
      if (token == RT_TOKEN_END) {
        ERRRaise(RT_ERR_END_IN_ON);
        return -2;
      }
    }
    if (opener == RT_TOKEN_WHILE && token == RT_TOKEN_ENDON) {
      ERRRaise(RT_ERR_HANDLER_LOOPS);
      return -2;
    }
    if (opener == RT_TOKEN_LOCAL && token == RT_TOKEN_PROCEDURE) {
      ERRRaise(4332);
      return -2;
    }
    bool opens = token == opener || (opener == RT_TOKEN_IF && token == RT_TOKEN_CASE_ALONE);
    if (opens) {
      if (!nesting) {
        ERRRaise(openerError);
        return -2;
      }
      ++depth;
      skipRest(token);
      continue;
    }
    int index = -1;
    for (int i = 0; i < count; ++i)
      if (terminators[i] == token) index = i;
    if (index >= 0 && depth == 0) return index;
    if (index >= 0) {
      if (index == count - 1) --depth;
    } else {
      RTNestingBookkeeping(token, start, line);
    }
    skipRest(token);
  }
}

int16_t RTFindLabelAhead(const char *name, NameTreeNode **entry, int32_t limit) {
  SkipMark mark;
  ProgramContext *ctx = RTProgram();
  *entry = nullptr;
  for (;;) {
    int32_t start = 0;
    int16_t line = 0;
    int token = nextStatement(true, true, &start, &line);
    if (token == LABEL) {
      NameTreeNode *node = nullptr;
      if (UTCompareNoCaseZ(PRSTokenText(), name) == 1 && SYMFind(name, ctx->localNames, &node) == 0 && node &&
          node->kind == 3) {
        if (RTRepositionable()) RTSourceSeek(int32_t(node->value), line, RT_SEEK_ONLY);
        *entry = node;
        return 0;
      }
      token = yylex();
      if (token == END_OF_STATEMENT) continue;
    }
    if (token == END_OF_TEXT || token == RT_TOKEN_END) return RT_ERR_NO_LABEL;
    if (start >= limit) RTNestingBookkeeping(token, start, line);
    skipRest(token);
  }
}
