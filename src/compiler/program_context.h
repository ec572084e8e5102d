// The running program's record and the program runner's state that the
// compiler reads and writes. The interpreter's program runner owns the
// values (one context per run, the pending statement, the halt and skip
// flags); the compiler declares them here because it may not include the
// interpreter's headers.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/name_tree.h"
#include "runtime/io/text_channel.h"

enum : int {
  PRG_NAME_MAX = 18,
  PRG_PATH_MAX = 256,
  PRG_LOOPS = 10,
  PRG_ARGUMENTS = 10,        // argument 0 is the joined rest of the call line, 1 to 9 the words
  PRG_NO_STATEMENT_END = 32767,
  PRG_ON_CLASSES = 4,        // deadlock, errors, warnings, break
};

// The ON handlers of a program: made by its first ON (MEMAlloc), freed
// with MEMFree.
struct OnHandlerRecord {
  int16_t armed = 0;                     // 1 when handlers may fire; 0 while one runs or an ON block is defined
  int32_t returnPosition = 0;            // where the statement that raised the condition began
  int16_t returnLine = 0;
  int16_t savedIfNesting = -1;
  int16_t savedLoopTop = -1;
  int32_t handlerPositions[PRG_ON_CLASSES] = {-1, -1, -1, -1};  // the ON line per class, -1 none
  int16_t handlerLines[PRG_ON_CLASSES] = {};
};

// One record per running program.
struct ProgramContext {
  int16_t stopFlag = 0;                  // 1: end after the current statement (TRANSFORM)
  char name[PRG_NAME_MAX + 1] = {};
  char path[PRG_PATH_MAX + 1] = {};
  TextChannel *source = nullptr;         // the channel the statements are read from
  char *traceName = nullptr;             // 19 bytes, made on the first trace line
  int16_t console = 0;                   // 1 when the source is the console
  int16_t echoLines = 0;                 // each source line read is echoed
  int16_t echoStatements = 0;            // each statement is echoed as it is read
  int16_t useCompiled = 1;
  int16_t traceCalls = 0;
  uint8_t inherited[4] = {};             // options 2, 5, 3 and 4 handed to called programs
  uint8_t labelSeen = 0;
  int16_t ifNesting = -1;                // open IF/CASE levels minus one
  int16_t loopTop = -1;                  // innermost open WHILE, -1 none
  uint32_t loopStart[PRG_LOOPS] = {};
  uint32_t loopEnd[PRG_LOOPS] = {};
  int16_t loopStartLine[PRG_LOOPS] = {};
  int16_t loopEndLine[PRG_LOOPS] = {};
  int16_t loopIfCount[PRG_LOOPS] = {};
  char *arguments[PRG_ARGUMENTS] = {};   // owned texts (MEMAlloc), null when not given
  NameTree localNames = nullptr;         // labels (kind 3) and local names
  int16_t localLevel = 0;
  int16_t parenthesisedCall = 0;         // 1: called with a parenthesised argument list
  int16_t argumentCount = 0;             // the values of that list
  int16_t headerFlag = 0;                // 1: the body began with a procedure header
  int16_t statementCount = 0;
  int16_t statementLimit = PRG_NO_STATEMENT_END;
  int16_t savedLine = 0;
  OnHandlerRecord *onHandlers = nullptr;
  NameTree localProcedures = nullptr;    // LOCALPROCEDURE and METHOD entries (kind 4)
  int16_t localProcedureRun = 0;
  int32_t objectId = 0;                  // dictionary id of the program's object, 0 none
  int16_t headerSeen = 0;
  int16_t bodyOpen = 0;                  // a procedure header was parsed and its end not yet met
  int16_t skipProcedure = 0;             // the runner skips a procedure body: a header ends the parse with -2
  int16_t accounting = 0;                // the program-local accounting option
};

// The program runner's state the compiler shares (one per process).
struct RunnerState {
  ProgramContext *current = nullptr;  // null between client commands
  std::string pending;                // read as the next statement before any further source line
  bool halt = false;                  // the break console "HALT" runs
  bool consoleEndsAtEnd = false;      // vakrun: the end of console input ends the console's run
  bool skipping = false;              // the runner skips source (no echo, no capture)
  int64_t statementTimes[2] = {};     // process times when the statement began (accounting)
  // PARSE of a program: the program that issued it (its call of the queued
  // program ends the parse), and whether the parse took the exclusive
  // dictionary lock for the program's dependencies.
  ProgramContext *parseCaller = nullptr;
  bool parseLockHeld = false;
};

RunnerState &RTRunner();
// The current program's record, or null.
inline ProgramContext *PRSCurrentProgram() { return RTRunner().current; }
// Frees every argument text of the current program (made by PRSReadArguments).
void PRSFreeArguments();
