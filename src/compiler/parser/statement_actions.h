// The routines that the grammar's actions call: the top rule, the
// control-flow words through the runner's hooks, the procedure header,
// PARSE, and the token values the parser receives. Internal to the parser.
#pragma once
#include <cstdint>

#include "compiler/builders/session_builders.h"
#include "compiler/parser/set_option_actions.h"
#include "compiler/compiler_hooks.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/stmt_codes.h"
#include "compiler/parser/parser.h"

union PRSSTYPE;
struct QualifiedName;

// An action's outcome beside the parser's results: parsing goes on.
constexpr int PRS_CONTINUE = 100;

// Classes of ON.
enum : int { PRS_ON_DEADLOCK = 0, PRS_ON_ERRORS = 1, PRS_ON_WARNINGS = 2, PRS_ON_BREAK = 3 };
// Kinds and modes of the names of a procedure header.
enum : int { PRS_LOCAL_PARAMETER = 1, PRS_LOCAL_NAME = 2 };
enum : int { PRS_MODE_IN = 1, PRS_MODE_OUTPUT = 2, PRS_MODE_INOUT = 3, PRS_MODE_LOCAL = 4 };

// True once the statement has an error.
inline bool PRSHalted() { return ERRStatementErrorCount() > 0; }
// The parse driver: the next token for the parser (the statement loop's
// first token, then the lexer's; once the statement has an error a token
// no rule accepts) with its value in the cell; the syntax-error report at
// the lookahead; the stacks' exhaustion.
int PRSNextToken(PRSSTYPE *cell);
void PRSReportSyntaxError();
void PRSStackOverflow();
// The parser's result of this call, set before an action ends it.
void PRSSetResult(int result);
// The name of an object token; the member object of a qualified token.
const char *PRSObjectText(const DictObject *object);
// Keyword recognition (and with it the dictionary lookup of words) off or
// on for the next words: a procedure's name of REMOTEEXEC is one word as
// written, an owner and a name joined by "." included.
void PRSWordsAsWritten(int on);
DictObject *PRSMemberObject(const QualifiedName *name);

// The top rule: dispatches a built statement; PRS_PARSED, or PRS_FAILED
// once the statement has an error.
int PRSTopRule(TreePoolHandle statement);
// Gives back the shared dictionary lock the lexer took for the statement:
// by the top rule before the statement runs, by the statement loop after a
// statement that ended without reaching it (an error, an action that
// returned at once), so that no agent keeps other agents from changing
// definitions while it waits for its next request.
void PRSReleaseDictionaryLock();

// Control-flow words (PRS_PARSED or PRS_FAILED, or the runner's result).
int PRSRunElse(int code);
int PRSRunEndIf();
int PRSRunWhile(TreePoolHandle condition, TreePoolHandle setSpec, int context);
int PRSRunEndWhile(int code);
int PRSRunLoopExit(int code);
int PRSRunEndMarker();
int PRSRunOnBlock(int handlerClass);
// SET EXCEPTION of a handler class.
int PRSRunRaise(int handlerClass);
int PRSRunOnResume(int code);
int PRSRunGoto(int code, const char *label);
int PRSRunReturn();
int PRSRunReturnTo(DictObject *program);
// STOP and BYE: the interpreted result, or the code emitted in compile mode.
int PRSRunEnd(int result, int code);

// The procedure header's name, then each of its names, then its end (4486
// when an interpreted program called with an argument list declares
// another number of parameters).
int PRSProcedureHeader(int word, const char *name);
int PRSEnterParameter(int kind, const char *name, int mode);
int PRSProcedureHeaderEnd();

// PARSE string; PARSE program (a Document: "directory.name" becomes the
// next statement, and an uncompiled program's dependency record starts).
int PRSParseOnly(const char *text);
int PRSParseProgram(DictObject *program);
// The end of a PARSE of a program: with stamp and session option j the
// program's dependency stamp (DEPStampProgram), else the recording ends;
// the exclusive dictionary lock the parse took is released.
void PRSEndParseProgram(bool stamp);
