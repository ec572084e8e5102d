// RTRunProgram, RTStatementLoop and the calls of the statement loop (see
// program_runner.h).
#include "interpreter/program_runner.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "runtime/memory/allocator.h"
#include "runtime/os/break_flag.h"
#include "interpreter/call_node.h"
#include "interpreter/command_failures.h"
#include "interpreter/control/control_flow.h"
#include "compiler/compiler_switches.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "compiler/nodes/call_message.h"
#include "dictionary/objects/object_options.h"
#include "compiler/codefile/code_file.h"
#include "interpreter/compiled/call_program.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/frames/frames.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/stmt_codes.h"
#include "interpreter/output_settings.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/expression_actions.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/statement_actions.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/memory/tree_pool.h"

namespace {

// Parser tokens the loop tells apart itself.
enum : int {
  TOKEN_PROCEDURE = 521,
  TOKEN_PROCEDURE_END = 522,
  TOKEN_TRANSFORM = 528,
  TOKEN_LOCAL_PROCEDURE = 537,
  TOKEN_GENERATE = 539,
  TOKEN_OUTPUT = 264,
  TOKEN_CHANGE = 287,
  TOKEN_DELETE = 288,
  TOKEN_LET = 325,
  TOKEN_ELSEIF = 328,
  TOKEN_WHILE = 338,
  TOKEN_IF = 339,
};

// Program runs nested in one another (calls, local procedures, recursion).
constexpr int kMaxNestedRuns = 100;
int nestedRuns = 0;
constexpr int kArgPath = 5;
constexpr int kArgName = 2;

bool compilingOrChecking() { return CMPFlags().compileMode || CMPFlags().parseOnly; }

// The "-->" or "<--" line of a call, with the run depth of the caller.
void traceCall(bool entering) {
  PRSProgramInfo().callDepth = RTGlobals().depth;
  PRSTraceCall(entering ? 1 : 0);
}

bool isSessionProgram(const char *name) {
  return strcasecmp(name, "servprof") == 0 || strcasecmp(name, "servbye") == 0;
}

void recomputeHalt() {
  if (compilingOrChecking()) return;
  ProgramContext *ctx = RTRunner().current;
  RTRunner().halt = ctx && strcasecmp(ctx->name, "HALT") == 0;
}

void freeContext(ProgramContext *ctx) {
  if (!ctx->stopFlag) SYMFreeTree(&ctx->localNames);
  MEMFree(ctx->traceName);
  ctx->traceName = nullptr;
  MEMFree(ctx->onHandlers);
  ctx->onHandlers = nullptr;
  if (!ctx->localProcedureRun) SYMFreeTree(&ctx->localProcedures);
  for (char *&text : ctx->arguments) {
    MEMFree(text);
    text = nullptr;
  }
  delete ctx;
}

void runFrameCode(int16_t code) { RTRunFrameCode(code); }

// The database file and directory numbers of a program's directory.
void programNumbers(DictObject *program, int16_t *fileNumber, int16_t *directory) {
  if (DIRFileNumber(program, fileNumber) != 0) *fileNumber = 1;
  DirEntry *entry = DIREntryOf(program);
  *directory = int16_t(entry ? entry->header.directoryNumber : 1);
}

void freeArguments(char *arguments[PRG_ARGUMENTS]) {
  for (int i = 0; i < PRG_ARGUMENTS; ++i) {
    MEMFree(arguments[i]);
    arguments[i] = nullptr;
  }
}

// A parenthesised argument list after a called program's name: the
// parser reads the values as expressions and assigns them to the callee's
// parameter slots (statement code 35). The statement must end after the
// list. *count gets the number of values; false when the list failed.
bool parseCallArguments(int16_t *count) {
  CallArgumentState &call = PRSCallArguments();
  call.inCall = true;
  call.count = 0;
  // The callee's frame is current already: the caller's own parameters and
  // locals are those of the calling frame.
  CMPNames().parameterList = true;
  int parsed = yyparse('(');
  CMPNames().parameterList = false;
  call.inCall = false;
  *count = int16_t(call.count);
  if (parsed != PRS_PARSED || ERRStatementErrorCount() > 0) return false;
  // The parser accepts at the closing parenthesis; what follows it must be
  // the end of the statement.
  ParserState &p = PRSParser();
  if (p.lastToken == ')') {
    p.lastToken = yylex();
    p.lastValue = yylval;
  }
  if (p.lastToken == END_OF_STATEMENT || p.lastToken == 0 || p.lastToken == END_OF_TEXT) return true;
  PRSSyntaxError(p.tokensRead, p.setContext);
  return false;
}

// What a call statement leaves the loop to do.
struct CallOutcome {
  bool leave = false;
  int16_t result = 0;
};

// Step 11 of the loop: a call of a Document (object), a transfer or a
// generate run, or a local procedure of the current program (entry).
CallOutcome runCall(DictObject *object, bool transfer, bool generateRun, NameTreeNode *entry) {
  CallOutcome outcome;
  RunnerState &r = RTRunner();
  RunnerGlobals &g = RTGlobals();
  ProgramContext *ctx = r.current;
  if (RTEnterProgram(object) != 0) return outcome;
  bool interpreting = !compilingOrChecking();

  // The token after the name, read as a plain word.
  PRSSetKeywordMode(0);
  int token = yylex();
  PRSSetKeywordMode(1);
  if (token == ':') {
    ERRRaise(EC_BAD_LABEL_NAME);
    return outcome;
  }
  const int16_t parenthesised = token == '(' ? 1 : 0;
  char *arguments[PRG_ARGUMENTS] = {};
  int16_t count = 0;
  if (!parenthesised) {
    bool excess = false;
    PRSReadArguments(arguments, token, 0, &count, &excess);
    if (excess) {
      // Argument text cut short would run the program on other values than asked.
      freeArguments(arguments);
      ERRRaise(RT_ERR_ARGUMENT_EXCESS);
      return outcome;
    }
    if (ERRStatementErrorCount() > 0) {
      freeArguments(arguments);
      return outcome;
    }
  }
  if (CMPFlags().compileMode) {
    // The argument list compiles into its assignments before the call node.
    if (parenthesised && !parseCallArguments(&count)) return outcome;
    uint16_t code = 0;
    // A local procedure's entry is named first; the call then reaches the run time again.
    if (entry) RTEmitNamedNodeReset(XS_LOCAL_CALL, entry->name);
    RTCallNode(transfer ? 136 : 200, g.path, g.fileNumber, g.directory, &code, parenthesised, count, g.name);
    g.codeNumber = 0;
    freeArguments(arguments);
    return outcome;
  }
  if (transfer && interpreting) {
    SYMFreeTree(&ctx->localNames);
    runFrameCode(XS_CALL_END);
  }
  runFrameCode(XS_CALL_BEGIN);
  // The values of a parenthesised list go to the slots of the frame just opened.
  if (parenthesised && !parseCallArguments(&count)) {
    if (!transfer) runFrameCode(XS_CALL_END);
    return outcome;
  }
  g.argumentCount = parenthesised ? count : 0;
  ctx->inherited[0] = uint8_t(g.echoLines);
  ctx->inherited[1] = uint8_t(g.echoStatements);
  ctx->inherited[2] = uint8_t(g.useCompiled);
  ctx->inherited[3] = uint8_t(g.traceCalls);

  int32_t resume = 0;
  bool local = entry != nullptr;
  if (interpreting) {
    resume = CHNPosition(ctx->source) + ctx->source->lastLength;
    ctx->savedLine = TRCurrentContext()->lineNumber;
    if (!local) CHNClose(ctx->source);
  }
  if (transfer && interpreting) {
    ctx->stopFlag = 1;
    --g.depth;
  }
  bool wasGenerate = g.generate;
  if (generateRun) g.generate = true;
  bool wasCompiling = CMPFlags().compileMode;

  // The call's line is parsed: its program runs without the shared lock.
  PRSReleaseDictionaryLock();
  if (ctx->traceCalls) traceCall(true);
  int16_t result = 0;
  int16_t rc = RTCallProgram(0, 0, 0, parenthesised, arguments, &result, entry, transfer);
  if (RTRunner().parseCaller == ctx && CMPFlags().parseOnly) {
    // The program PARSE queued has been parsed.
    CMPFlags().parseOnly = false;
    PRSEndParseProgram(true);
  }
  if (g.depth < 0) result = RT_RESULT_BYE;
  if (ctx->traceCalls) traceCall(false);
  if (rc != 0) ERRRaise(rc);
  if (!transfer) runFrameCode(XS_CALL_END);
  if (!wasCompiling) CMPFlags().compileMode = false;
  g.generate = wasGenerate;

  if (ctx->stopFlag || result == RT_RESULT_BYE || (result == RT_RESULT_STOP && g.depth > 1)) {
    outcome.leave = true;
    outcome.result = result;
    return outcome;
  }
  if (result == RT_RESULT_RETURN_TO) {
    if (strcasecmp(g.returnName, ctx->name) == 0) {
      g.returnName[0] = 0;
    } else if (g.depth > 1) {
      outcome.leave = true;
      outcome.result = result;
      return outcome;
    } else {
      ERRPushText(kArgName, g.returnName);
      g.returnName[0] = 0;
      ERRRaise(RT_ERR_NOT_RUNNING);
    }
  }
  if (interpreting) {
    PRSSetErrorContext();
    TRCurrentContext()->lineNumber = ctx->savedLine;
    if (!local) {
      int16_t open = CHNOpen(ctx->path, CHN_READ, ctx->source);
      if (open != 0) {
        ERRPushText(kArgPath, ctx->path);
        ERRRaise(open);
        outcome.leave = true;
        outcome.result = open;
        return outcome;
      }
    }
    if (!ctx->console) CHNSeek(ctx->source, resume);
  }
  recomputeHalt();
  return outcome;
}

// The compiler's marks of the statement that begins with token.
void markStatement(int token) {
  CompilerFlags &f = CMPFlags();
  int16_t mode = f.compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  f.changeOrDelete = (token == TOKEN_CHANGE || token == TOKEN_DELETE) && (mode == 2 || mode == 3);
  f.noArrayFetch = token == TOKEN_LET || token == TOKEN_IF || token == TOKEN_WHILE || token == TOKEN_OUTPUT ||
                   token == TOKEN_ELSEIF;
  f.wholeOnOneServer = false;
}

// vakrun's pause after a statement that counted an error: the pager, whose
// prompt begins with the newline; true when the user answered q (the
// statement loop ends). The agent has no pager. A compilation lists its
// errors without pausing.
bool pauseAfterFailure() {
  if (!XSHooks().consolePause || compilingOrChecking()) return false;
  return XSHooks().consolePause(XS_PAUSE_OR_QUIT) == 1;
}

// The clean-up of a statement queued by PARSE.
void endParseOnly(bool queuedParse) {
  if (!queuedParse) return;
  CMPFlags().parseOnly = false;
  DEPFlush();
}

}  // namespace

void RTRunFrameCode(int16_t code) {
  const int16_t node[2] = {code, int16_t(TR_NULL_HANDLE)};
  TreePoolHandle h = TRAllocCopy(node, sizeof node);
  if (h == TR_NULL_HANDLE) return;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(h, &out);
}

int16_t RTEnterProgram(DictObject *document) {
  if (int16_t rc = PRSEnterProgram(document, nullptr)) return rc;
  RunnerGlobals &g = RTGlobals();
  const CurrentProgramInfo &info = PRSProgramInfo();
  UTCopyBounded(info.name, g.name, sizeof g.name);
  UTCopyBounded(info.path, g.path, sizeof g.path);
  g.objectId = info.objectId;
  g.codeNumber = info.codeNumber;
  programNumbers(document, &g.fileNumber, &g.directory);
  return 0;
}

RunnerGlobals &RTGlobals() {
  static RunnerGlobals globals;
  return globals;
}

void RTSetRunDepth(int16_t depth) { RTGlobals().depth = depth; }
int16_t RTRunDepth() { return RTGlobals().depth; }

void RTResetCommandState() {
  RunnerState &r = RTRunner();
  RunnerGlobals &g = RTGlobals();
  r.current = nullptr;
  r.halt = false;
  r.pending.clear();
  CMPFlags().compileMode = false;
  CMPFlags().parseOnly = false;
  if (OBJCompileState().active) OBJEndCompile(0);
  if (r.parseCaller || r.parseLockHeld) PRSEndParseProgram(false);
  if (DEPRecording()) DEPFlush();
  g.generate = false;
  g.returnName[0] = 0;
  g.argumentCount = 0;
  PRSCallArguments().inCall = false;
  CMPNames().parameterList = false;
  XSResetFrames();
  g.echoLines = 0;
  g.echoStatements = 0;
  g.useCompiled = 1;
  g.traceCalls = 0;
  StmtContext *stmt = TRCurrentContext();
  stmt->errorCode = 0;
  stmt->severity = 0;
  RTClearCommandFailures();
}

namespace {

// The program that COMPILE named, reached through its call: its statements
// go to a code file between the procedure start (142) and end (143); the
// end of the compilation stores the code number in the program's
// descriptor only when both succeeded.
int16_t compileProcedure(int16_t checkingCall, int16_t console, int16_t parenthesised,
                         char *const arguments[PRG_ARGUMENTS], int16_t *result) {
  RunnerGlobals &g = RTGlobals();
  DictObject *program = OBJCompileState().program;
  int16_t fileNumber = 1, directory = 1;
  programNumbers(program, &fileNumber, &directory);
  g.codeNumber = 0;
  const std::string name = g.name, path = g.path;
  CMPFlags().compileMode = true;
  if (XSHooks().sqlProgramStart) XSHooks().sqlProgramStart(program);
  uint16_t code = 0;
  int16_t rc = RTCallNode(CM_PROCEDURE_START, path.c_str(), fileNumber, directory, nullptr, 0, 0, name.c_str());
  if (rc != 0) {
    ERRPushText(kArgName, name.c_str());
    ERRRaise(RT_ERR_COMPILE_START);
    if (arguments)
      for (int i = 0; i < PRG_ARGUMENTS; ++i) MEMFree(arguments[i]);
  } else {
    const int errorsBefore = ERRErrorsRaised();
    rc = RTRunProgram(1, checkingCall, console, parenthesised, arguments, result, nullptr);
    if (ERRErrorsRaised() > errorsBefore) {
      // A statement that failed never reached the code file: no code, and
      // the compilation answers the error (already reported).
      CGAbandonProcedure();
      TRCurrentContext()->errorCode = ERRLastErrorRaised();
    } else if (RTCallNode(CM_PROCEDURE_END, "", fileNumber, directory, &code, 0, 0, "") != 0) {
      code = 0;
    }
    *result = 0;
  }
  if (XSHooks().sqlProgramEnd) XSHooks().sqlProgramEnd();
  CMPFlags().compileMode = false;
  OBJEndCompile(int16_t(code));
  return rc;
}

}  // namespace

int16_t RTCallProgram(int16_t compilingProcedure, int16_t checkingCall, int16_t console, int16_t parenthesised,
                      char *const arguments[PRG_ARGUMENTS], int16_t *result, NameTreeNode *localEntry,
                      bool transfer) {
  int16_t ignored = 0;
  if (!result) result = &ignored;
  RunnerGlobals &g = RTGlobals();
  if (OBJCompileState().active && !CMPFlags().compileMode && !localEntry)
    return compileProcedure(checkingCall, console, parenthesised, arguments, result);
  const bool compiled = g.codeNumber != 0 && !CMPFlags().parseOnly && g.useCompiled && !localEntry && !g.generate &&
                        !CMPFlags().compileMode;
  if (compiled) return RTCallCompiled(nullptr, transfer, checkingCall, console, parenthesised, arguments, result);
  g.codeNumber = 0;
  return RTRunProgram(compilingProcedure, checkingCall, console, parenthesised, arguments, result, localEntry);
}

int16_t RTRunProgram(int16_t compilingProcedure, int16_t checkingCall, int16_t console, int16_t parenthesised,
                     char *const arguments[PRG_ARGUMENTS], int16_t *result, NameTreeNode *localEntry) {
  RunnerState &r = RTRunner();
  RunnerGlobals &g = RTGlobals();
  int16_t ignored = 0;
  if (!result) result = &ignored;
  *result = 0;
  ProgramContext *caller = r.current;
  r.current = nullptr;
  char path[PRG_PATH_MAX + 1];
  bool consoleRun = console != 0;
  if (strcasecmp(g.path, "$console") == 0) {
    UTCopyBounded(g.consolePath, path, sizeof path);
    consoleRun = true;
  } else {
    UTCopyBounded(g.path, path, sizeof path);
  }
  if (!compilingOrChecking()) r.halt = strcasecmp(g.name, "HALT") == 0;
  const int16_t argumentCount = g.argumentCount;
  g.argumentCount = 0;

  int16_t rc = 0;
  TextChannel *channel = nullptr;
  bool opened = false;
  bool local = localEntry != nullptr && caller != nullptr;
  if (local) {
    channel = caller->source;
  } else {
    channel = new (std::nothrow) TextChannel;
    if (!channel) rc = EC_NO_PROGRAM_CONTEXT;
    else if ((rc = CHNOpen(path, CHN_READ, channel)) == 0) opened = true;
  }
  ProgramContext *ctx = nullptr;
  bool silent = rc == EC_NO_SUCH_FILE && isSessionProgram(g.name);
  if (rc == 0 && CMPFlags().parseOnly && checkingCall) {
    // A nested run in syntax-check mode is not followed.
  } else if (rc == 0) {
    if (CMPFlags().parseOnly) checkingCall = 1;
    // A runaway recursion ends here, as a context that cannot be made,
    // before it exhausts the process's stack.
    ctx = nestedRuns < kMaxNestedRuns ? new (std::nothrow) ProgramContext : nullptr;
    if (!ctx) {
      rc = EC_NO_PROGRAM_CONTEXT;
    } else {
      ctx->localProcedureRun = int16_t(local);
      ctx->source = channel;
      ctx->console = int16_t(consoleRun);
      ctx->echoLines = g.echoLines;
      ctx->echoStatements = g.echoStatements;
      ctx->useCompiled = g.useCompiled;
      ctx->traceCalls = g.traceCalls;
      ctx->inherited[0] = uint8_t(g.echoLines);
      ctx->inherited[1] = uint8_t(g.echoStatements);
      ctx->inherited[2] = uint8_t(g.useCompiled);
      ctx->inherited[3] = uint8_t(g.traceCalls);
      for (int i = 0; i < PRG_LOOPS; ++i) {
        ctx->loopStart[i] = ctx->loopEnd[i] = uint32_t(-1);
        ctx->loopStartLine[i] = ctx->loopEndLine[i] = -1;
        ctx->loopIfCount[i] = -1;
      }
      ctx->parenthesisedCall = parenthesised;
      ctx->argumentCount = parenthesised ? argumentCount : 0;
      UTCopyBounded(g.name, ctx->name, sizeof ctx->name);
      UTCopyBounded(path, ctx->path, sizeof ctx->path);
      if (arguments) PRSCopyArguments(arguments, ctx->arguments);
      ctx->objectId = g.objectId;
      ctx->localNames = g.commandNames;
      g.commandNames = nullptr;
      if (local) {
        ctx->localProcedures = caller->localProcedures;
        if (CHNSeek(channel, int32_t(localEntry->value)) != 0) rc = RT_ERR_LOCAL_POSITION;
        // Lines are counted from the LOCALPROCEDURE line on.
        int16_t line = 0;
        if (localEntry->payload1) std::memcpy(&line, localEntry->payload1, sizeof line);
        TRCurrentContext()->lineNumber = int16_t(line - 1);
      }
    }
    if (rc == 0) {
      r.current = ctx;
      ++nestedRuns;
      *result = RTStatementLoop(RT_LINE_MAX, compilingProcedure, checkingCall);
      --nestedRuns;
      if (r.halt && caller) {
        caller->echoLines = ctx->echoLines;
        caller->echoStatements = ctx->echoStatements;
        caller->useCompiled = ctx->useCompiled;
        caller->traceCalls = ctx->traceCalls;
        std::memcpy(caller->inherited, ctx->inherited, sizeof caller->inherited);
      }
    }
  } else if (arguments) {
    // The arguments belong to the run that did not start.
    for (int i = 0; i < PRG_ARGUMENTS; ++i) MEMFree(arguments[i]);
  }
  if (silent) rc = 0;
  if (rc != 0) {
    ERRPushText(kArgPath, path);
    if (CMPFlags().compileMode) {
      ERRRaise(rc);
      rc = 0;
    }
  }
  if (opened) CHNClose(channel);
  if (!local) delete channel;
  if (ctx) freeContext(ctx);
  r.current = caller;
  return rc;
}

int16_t RTStatementLoop(int lineMax, int16_t compilingProcedure, int16_t checkingCall) {
  (void)lineMax;
  (void)compilingProcedure;
  RunnerState &r = RTRunner();
  RunnerGlobals &g = RTGlobals();
  ProgramContext *ctx = r.current;
  ++g.depth;
  if (!ctx->localProcedureRun) TRCurrentContext()->lineNumber = 0;
  g.returnName[0] = 0;
  PRSSetErrorContext();
  XSClearRetryCounter();
  const bool queuedParse = CMPFlags().parseOnly && !checkingCall;
  bool textBlock = false;
  bool firstStatement = true;
  int16_t result = 0;
  bool leaving = false;

  while (!leaving) {
    CMPResetStatementPool();
    PRSDropStatementRest(textBlock);
    PRSResetStatement(textBlock);
    RTPollQuit();
    RTSetBreakFlag(0);
    if (r.pending.empty()) ERRResetArgs();
    int16_t lineAtStart = TRCurrentContext()->lineNumber;
    int token = yylex();

    // Text blocks.
    if (token == BLOCK_OPEN && !textBlock) {
      textBlock = true;
      continue;
    }
    if (token == BLOCK_CLOSE && textBlock) {
      textBlock = false;
      int after = yylex();
      if (after != END_OF_STATEMENT && after != END_OF_TEXT) ERRRaise(RT_ERR_BLOCK_END);
      continue;
    }
    if (token == BLOCK_CLOSE) {
      // ">>" outside a block: the statement ends there or is refused.
      int after = yylex();
      if (after != END_OF_STATEMENT && after != END_OF_TEXT) ERRRaise(RT_ERR_BLOCK_END);
      continue;
    }
    if (textBlock && token != END_OF_TEXT) {
      if (g.generate) PRSTextBlockLine();
      continue;
    }

    g.statementLine = int16_t(lineAtStart + 1);
    if (token == LABEL) {
      const bool recorded = RTDefineLabel(PRSTokenText()) == 0;
      token = yylex();
      if (!recorded) {
        // The statement after the label fails with it; a block it opens
        // is passed over all the same.
        if (RTOpensBlock(token)) RTFailedOpener(token);
        continue;
      }
    }
    markStatement(token);
    if (token == TOKEN_LOCAL_PROCEDURE && !ctx->localProcedureRun && !ctx->console && !compilingOrChecking()) {
      // The body runs when the procedure is called, not where it stands.
      if (RTSkipLocalProcedure() < 0) break;
      continue;
    }
    if (firstStatement || token == TOKEN_PROCEDURE || token == TOKEN_LOCAL_PROCEDURE) {
      if (token != END_OF_STATEMENT && token != END_OF_TEXT) {
        PRSProcedureBegin(token);
        firstStatement = false;
      }
    }

    // Calls: TRANSFORM and GENERATE, a Document's name, a local procedure.
    bool transfer = false, generateRun = false, call = false;
    DictObject *object = nullptr;
    NameTreeNode *entry = nullptr;
    if (token == TOKEN_TRANSFORM || token == TOKEN_GENERATE) {
      std::string word = PRSTokenText();
      int next = yylex();
      DictObject *named = nullptr;
      if (next == OBJECT_NAME) named = yylval.object;
      else if (next == QUALIFIED_OBJECT && yylval.qualified) named = yylval.qualified->member;
      if (!named || named->kind != DD_KIND_DOCUMENT) {
        ERRPushText(kArgName, next == END_OF_STATEMENT ? word.c_str() : PRSTokenText());
        ERRRaise(RT_ERR_NO_PROCEDURE);
      } else if (token == TOKEN_GENERATE && CMPFlags().compileMode) {
        ERRRaise(RT_ERR_GENERATE_COMPILING);
      } else {
        call = true;
        object = named;
        transfer = token == TOKEN_TRANSFORM;
        generateRun = token == TOKEN_GENERATE;
      }
    } else if (token == OBJECT_NAME && yylval.object && yylval.object->kind == DD_KIND_DOCUMENT) {
      call = true;
      object = yylval.object;
      entry = PRSLexer().localProcedure;
    } else if (token == QUALIFIED_OBJECT && yylval.qualified && yylval.qualified->member &&
               yylval.qualified->member->kind == DD_KIND_DOCUMENT) {
      // "directory.name", as PARSE queues its program.
      call = true;
      object = yylval.qualified->member;
    }
    if (ERRStatementErrorCount() > 0 && token != END_OF_TEXT) {
      // The statement failed already: nothing more is done for it.
      RTNoteStatementFailure(TRCurrentContext()->errorCode, ERRLastMessage());
      if (XSHangupPending()) XSFatalExit();
      if (pauseAfterFailure()) break;
      continue;
    }
    if (call) {
      if (!generateRun) g.generate = false;
      CallOutcome outcome = runCall(object, transfer, generateRun, entry);
      if (outcome.leave) {
        result = outcome.result;
        leaving = true;
      } else if (ctx->stopFlag) {
        leaving = true;
      }
      if (XSHangupPending()) XSFatalExit();
      continue;
    }

    if (token == END_OF_TEXT) {
      PRSProcedureEnd(PRS_TEXT_END);
      break;
    }
    if (token == END_OF_STATEMENT) continue;
    if (token == TOKEN_PROCEDURE_END) {
      const bool localEnded = ctx->localProcedureRun != 0;
      PRSProcedureEnd(PRS_PROCEDURE_END);
      if (!compilingOrChecking() && !ctx->console) break;
      // While compiling, the statements after a local procedure begin the
      // program's body (or the next local procedure).
      if (localEnded) firstStatement = true;
      continue;
    }
    if (++ctx->statementCount > ctx->statementLimit) ERRRaise(RT_ERR_TOO_MANY_STATEMENTS);
    if (ctx->statementCount < 0) ctx->statementCount = 1;

    int32_t start = PRSLexer().statementStart;
    StmtContext *stmt = TRCurrentContext();
    // The statement's own error is told apart by the severity it leaves;
    // when it raised none, an error before it that no executed statement
    // has published yet keeps its severity.
    const int16_t severityBefore = stmt->severity;
    g.severityBefore = severityBefore;
    stmt->severity = 0;
    const uint32_t openersBefore = RTOpenersRun();
    int parsed = yyparse(token);
    PRSReleaseDictionaryLock();
    // A statement that stopped early is dropped whole now, before a handler
    // notes where the program goes on after it.
    PRSDropStatementRest(textBlock);
    if (XSHangupPending()) XSFatalExit();
    // An IF or WHILE whose condition did not compile never reached its
    // action: its block must not run unguarded.
    if (RTOpensBlock(token) && RTOpenersRun() == openersBefore) RTFailedOpener(token);
    stmt = TRCurrentContext();
    const bool handlersArmed = ctx->onHandlers && ctx->onHandlers->armed;
    if ((stmt->severity != 0 || RTBreakFlag() != 0) && parsed >= 0 && !stmt->retryFlag) {
      int raised = RTOnRaise(stmt->errorCode, stmt->severity, RTBreakFlag(), -1);
      if (raised < 0) parsed = raised;
    }
    // A failure that an ON handler took is the program's own business.
    const bool handled = handlersArmed && ctx->onHandlers && !ctx->onHandlers->armed;
    if (stmt->severity >= RT_FAILED_SEVERITY && !stmt->retryFlag && !handled) {
      RTNoteStatementFailure(stmt->errorCode, ERRLastMessage());
      if (pauseAfterFailure()) leaving = true;
    }
    if (stmt->severity == 0 && stmt->errorCode != 0) stmt->severity = severityBefore;
    g.severityBefore = 0;
    if (!ctx->console && ctx->source->kind != CHN_MEMFILE && stmt->retryFlag && RTBreakFlag() == 0) {
      CHNSeek(ctx->source, start);
      stmt->lineNumber = lineAtStart;
      endParseOnly(queuedParse);
      continue;
    }
    if (parsed < 0 && !compilingOrChecking()) {
      switch (parsed) {
        case PRS_BYE: result = RT_RESULT_BYE; break;
        case PRS_STOP: result = RT_RESULT_STOP; break;
        case PRS_RETURN_TO:
          result = RT_RESULT_RETURN_TO;
          UTCopyBounded(PRSParser().returnTo, g.returnName, sizeof g.returnName);
          break;
        default: result = RT_RESULT_RETURN;
      }
      leaving = true;
    } else if (RTBreakFlag() != 0 && !ctx->console) {
      result = stmt->errorCode;
      leaving = true;
    }
    if (!leaving && !ctx->console && r.pending.empty()) {
      if (g.haltAfterEach && !textBlock) {
        r.pending = "HALT";
        --ctx->statementCount;
      } else if (g.stopErrors && stmt->errorCode != 0) {
        if (compilingOrChecking()) {
          if (ctx->echoStatements) CHNWriteLine(&XSTraceChannel(), "\n");
        } else {
          r.pending = "HALT";
          --ctx->statementCount;
        }
      }
    }
    endParseOnly(queuedParse);
    if (ctx->stopFlag) leaving = true;
  }
  endParseOnly(queuedParse);
  if (!ctx->stopFlag) --g.depth;
  if (result == RT_RESULT_RETURN_TO || result == RT_RESULT_BYE || result == RT_RESULT_STOP) {
    r.halt = false;
    return result;
  }
  if (result == RT_RESULT_RETURN) return result;
  return TRCurrentContext()->errorCode;
}

