// Pieces shared by the control-flow actions (see control_flow.h): the
// current program, the modes, the tokens the source skipping tells apart
// and the nesting bookkeeping of IF levels and loop entries.
#pragma once
#include <cstdint>

#include "compiler/program_context.h"

// Parser tokens of the statements that control flow tells apart.
enum : int {
  RT_TOKEN_ON = 299,
  RT_TOKEN_ELSEIF = 328,
  RT_TOKEN_WHILE = 338,
  RT_TOKEN_IF = 339,
  RT_TOKEN_CASE_ALONE = 367,  // CASE at the end of its line: it opens a CASE block
  RT_TOKEN_CASE = 368,        // CASE with a condition, WHEN
  RT_TOKEN_PROCEDURE = 521,   // PROCEDURE, CLASS
  RT_TOKEN_END = 522,         // ENDPROCEDURE, ENDCLASS, ENDMETHOD
  RT_TOKEN_ENDWHILE = 529,
  RT_TOKEN_ENDIF = 530,       // ENDIF, ENDCASE
  RT_TOKEN_ELSE = 531,        // ELSE, OTHERWISE
  RT_TOKEN_ENDON = 534,
  RT_TOKEN_LOCAL = 537,       // LOCALPROCEDURE, METHOD
};

ProgramContext *RTProgram();
bool RTCompiling();
bool RTChecking();
// Neither compiling nor checking the syntax: the statements run.
bool RTRunning();
// Whether the program's source can be read again from a position (not the
// console, not the command line file).
bool RTRepositionable();
// The line number of the current statement's first line.
int16_t RTStatementLine();

// Opens an IF level (counted in the innermost loop too) and closes one.
void RTOpenIfLevel(ProgramContext *ctx);
void RTCloseIfLevel(ProgramContext *ctx);
// Pushes a loop entry; false (nothing pushed) when ten are open.
bool RTPushLoop(ProgramContext *ctx);
// Forgets the innermost loop's positions and pops it.
void RTPopLoop(ProgramContext *ctx);
// The nesting bookkeeping of a skipped statement that begins with token.
void RTNestingBookkeeping(int token, int32_t start, int16_t line);
// Pushes the name as argument 2 and raises the code; the code.
int16_t RTRaiseNamed(int16_t code, const char *name);
// The bytes of the failed statement that RTSourceSeek's mode 3 skips.
void RTSetPendingSkip(int32_t bytes);
// A node {code, 511, class} dispatched; 0 or the error raised.
int16_t RTEmitClassNode(int code, int handlerClass);
