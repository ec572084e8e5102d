// The statement parser: yyparse compiles one statement over the lexer and
// hands its tree to the dispatcher (or acts at once); its per-call state;
// and its support routines: the syntax-error report chosen by the failing
// token, the object-kind checks, the bookkeeping of procedure headers and
// ends, the current program's name, path and arguments for the runner, the
// error-message context and the call-trace line.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/program_context.h"
#include "runtime/memory/tree_pool.h"

struct SetSpecContext;

// Results of yyparse.
enum : int {
  PRS_PARSED = 0,      // parsed and dispatched, or acted at once
  PRS_FAILED = 1,      // syntax error, stack overflow or an error reported
  PRS_BYE = -1,
  PRS_RETURN = -2,
  PRS_STOP = -3,
  PRS_RETURN_TO = -4,  // the program's name is in ParserState::returnTo
};

enum : int {
  PRS_STACK_DEPTH = 150,
  PRS_HALT_TOKEN = 1023,     // handed to the parser once the statement has an error: no rule takes it
  PRS_PROCEDURE_END = 522,   // PRSProcedureEnd: an ENDPROCEDURE, ENDCLASS or ENDMETHOD statement
  PRS_TEXT_END = -1,         // PRSProcedureEnd: the end of the program's text
  PRS_TOKEN_PROCEDURE = 521, // PROCEDURE, CLASS
  PRS_TOKEN_LOCAL_PROCEDURE = 537,  // LOCALPROCEDURE, METHOD
};

// Error codes of the parser and its support routines.
enum : int16_t {
  PRS_ERR_STACK = 4003,
  PRS_ERR_WORD = 4008,
  PRS_ERR_END_OF_LINE = 4010,
  PRS_ERR_AT_DIRECTORY = 4011,
  PRS_ERR_AT_DOCUMENT = 4012,
  PRS_ERR_AT_ENTITY_SET = 4013,
  PRS_ERR_AT_RELATIONSHIP = 4014,
  PRS_ERR_AT_FORM = 4015,
  PRS_ERR_AT_SET = 4016,
  PRS_ERR_AT_NAME = 4017,
  PRS_ERR_PROMPT_NO_SET = 4028,
  PRS_ERR_PROMPT_SET = 4029,
  PRS_ERR_AT_ROLE = 4030,
  PRS_ERR_AT_WINDOW = 4058,
  PRS_ERR_AT_MENU = 4059,
  PRS_ERR_AT_DISPLAY = 4060,
  PRS_ERR_PARSE_AGAIN = 4406,
  PRS_ERR_PARSE_COMPILING = 4440,
  PRS_ERR_NOT_CALLED = 4481,
  PRS_ERR_END_WITHOUT_HEADER = 4484,
  PRS_ERR_END_AGAIN = 4485,
  PRS_ERR_ARGUMENT_COUNT = 4486,
  PRS_ERR_OTHER_PROGRAM = 4487,
  PRS_ERR_SKIPPED_HEADER = 4493,
  PRS_ERR_MISSING_END = 4494,
};


// Parses one statement whose first token (its value in yylval) the
// statement loop has read; one of the results above.
int yyparse(int firstToken);

// Runs a generated command text at once as the next statement: the
// statement state and its error count reset, the text read as the next
// line, its first token read and the statement parsed; the parser's result.
int PRSParseCommand(const char *text);
// Whether a generated command ("! ...") may run: its text comes from the
// system itself (PRSParseCommand) or the session is of group 0. Otherwise
// 9985 is raised and false given.
bool PRSGeneratedCommandAllowed();

// Reports the syntax error at the parser's lookahead (nothing once the
// statement has an error).
void PRSSyntaxError(int steps, int setContext);
// The dictionary object whose definition the statement is creating (the
// qualified object of a generated "! create$$" command, the form compiler's
// object), set for one statement by the code that creates it, before or
// while the statement is parsed, and forgotten when the statement ends.
// When the statement stops with an error while definitions may be changed
// ("multiuser create" yes) the half-made object is erased again
// (DIREraseObject with 0).
void PRSSetDefinitionObject(DictObject *object);
void PRSEraseHalfMadeDefinition();
// Pushes the object's name as argument 2 and reports the code; the code.
int16_t PRSObjectError(int16_t code, const DictObject *object);
// 1 when the object has the kind, else PRSObjectError and 0.
int PRSCheckObjectKind(const DictObject *object, int kind, int16_t code);
// The set of PROMPT and FORMAT: the first of the context's sets must be a
// Document whose type word (descriptor offset 24) is not 1 (4029 with its
// name argument 2); a context without a set reports 4028. 0 or the code.
int16_t PRSCheckPromptTarget(const SetSpecContext *context, int sets);

// Procedure bookkeeping of the running program.
void PRSProcedureBegin(int firstToken);
void PRSProcedureEnd(int mark);

// The current program as PRSEnterProgram leaves it for the runner.
struct CurrentProgramInfo {
  char name[PRG_NAME_MAX + 1] = {};
  char path[PRG_PATH_MAX + 1] = {};
  int32_t objectId = 0;
  int16_t documentFlag = 0;
  int16_t codeNumber = 0;  // the compiled mark of its descriptor, 0 not compiled
  int16_t callDepth = 0;  // programs running now
};
CurrentProgramInfo &PRSProgramInfo();

// Makes a Document the current program: its name (callName when given),
// its path through the file-name prefixes, its object id; 0 or the code
// of its path record's read.
int16_t PRSEnterProgram(DictObject *document, const char *callName);
// Copies the caller's ten argument pointers into the new context's array.
void PRSCopyArguments(char *const from[PRG_ARGUMENTS], char *to[PRG_ARGUMENTS]);
// Error slots 100 and 101: the program's path and name (empty for the console).
void PRSSetErrorContext();
// Writes "[depth] --> name." (entering, 1) or "<--" (leaving, 0) to the
// session's output channel; 0 or 4301.
int16_t PRSTraceCall(int entering);
