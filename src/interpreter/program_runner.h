// The program runner: every program the language runs (a client command as
// the line file "$$memfile$$", the session programs "servprof" and
// "servbye", a Document named in a statement, the console, a local
// procedure) runs through RTRunProgram, which makes its ProgramContext,
// opens its source and drives RTStatementLoop, the read-parse-execute loop.
// Program calls, TRANSFORM, GENERATE, RETURN, RETURN TO, BYE, STOP, HALT
// and the text blocks "<<" ... ">>" are handled in the loop itself; every
// other statement goes to the parser, whose actions run it.
#pragma once
#include <cstdint>

#include "runtime/memory/name_tree.h"
#include "compiler/program_context.h"

struct DictObject;

// Result codes of a run beside 0 (normal end) and error codes.
enum : int16_t {
  RT_RESULT_RETURN = -2,       // the program ended by RETURN
  RT_RESULT_RETURN_TO = 135,   // RETURN TO pending: the return name is set
  RT_RESULT_COMPILED_END = 143,
  RT_RESULT_BYE = 145,
  RT_RESULT_STOP = 146,
};

// Error codes of the runner.
enum : int16_t {
  RT_ERR_LOCAL_POSITION = 4335,
  RT_ERR_NOT_RUNNING = 4453,
  RT_ERR_COMPILE_START = 4455,  // the start node of a compilation failed
  RT_ERR_GENERATE_COMPILING = 4456,
  RT_ERR_TOO_MANY_STATEMENTS = 4483,
  RT_ERR_ARGUMENT_EXCESS = 4490,
  RT_ERR_NO_PROCEDURE = 4492,
  RT_ERR_BLOCK_END = 4495,
};

enum : int { RT_LINE_MAX = 8000 };

// The runner's process state beside the compiler's share (RTRunner()).
struct RunnerGlobals {
  int16_t depth = 0;                        // statement loops running; -2 after a client command
  bool generate = false;                    // GENERATE: text blocks are written out
  char name[PRG_NAME_MAX + 1] = {};         // the program the next RTRunProgram runs
  char path[PRG_PATH_MAX + 1] = {};
  int32_t objectId = 0;
  // Its compiled code number (0 none, taken by the next call), database
  // file and directory numbers.
  int16_t codeNumber = 0;
  int16_t fileNumber = 0;
  int16_t directory = 0;
  // Values of the parenthesised argument list of the next program (taken
  // over by its run; 0 for a call without one).
  int16_t argumentCount = 0;
  char returnName[PRG_NAME_MAX + 1] = {};   // a pending RETURN TO
  // Current values of options 2, 5, 3 and 4 handed to the next program.
  int16_t echoLines = 0, echoStatements = 0, useCompiled = 1, traceCalls = 0;
  char consolePath[PRG_PATH_MAX + 1] = {};  // what "$console" opens
  // A command's local names prepared by the agent, taken over by the next run.
  NameTree commandNames = nullptr;
  // SET option 103 (call "HALT" after each statement) and STOP ERRORS
  // (option 100: call "HALT" after a statement with errors).
  bool haltAfterEach = false;
  bool stopErrors = false;
  // The line number of the current statement's first line.
  int16_t statementLine = 0;
  // The severity of the error the StmtContext holds from before the
  // statement being parsed, set aside while the statement runs so that its
  // own error can be told apart; the statement publishes it with the code.
  int16_t severityBefore = 0;
};
RunnerGlobals &RTGlobals();

// Runs the program named by the runner's name and path buffers. The flags:
// compiling a procedure, a checking call (syntax check), console, a
// parenthesised call. arguments are the ten argument texts (copied, may be
// null); *result gets the loop's result code; localEntry is the caller's
// local-procedure entry when a LOCALPROCEDURE of the same file runs.
// Returns 0 or an error code.
int16_t RTRunProgram(int16_t compilingProcedure, int16_t checkingCall, int16_t console, int16_t parenthesised,
                     char *const arguments[PRG_ARGUMENTS], int16_t *result, NameTreeNode *localEntry);
// Runs statements from the current program's channel until the end of its
// source or a leaving statement; the result code.
int16_t RTStatementLoop(int lineMax, int16_t compilingProcedure, int16_t checkingCall);
// The interpreted call of a program whose name and path are in the buffers:
// a program with a code number runs through the compiled-procedure run
// time, any other from its source. transfer: a TRANSFORM.
int16_t RTCallProgram(int16_t compilingProcedure, int16_t checkingCall, int16_t console, int16_t parenthesised,
                      char *const arguments[PRG_ARGUMENTS], int16_t *result, NameTreeNode *localEntry,
                      bool transfer = false);
// Makes the Document the program of the runner's buffers: name, path,
// object id, code number, file and directory numbers; 0 or the error
// (raised).
int16_t RTEnterProgram(DictObject *document);
// Runs a frame statement {code, 511} (32 opens a frame of local variables, 33 closes it).
void RTRunFrameCode(int16_t code);

// The run depth (the agent sets 0 before each command and -2 after it).
void RTSetRunDepth(int16_t depth);
int16_t RTRunDepth();
// Per-command state: no current program, halt, compile, syntax-check and
// generate modes off, no pending statement or return name.
void RTResetCommandState();

