// Control flow of source programs. A program runs statement by statement
// while it is read, so control flow works on the source channel: a false
// condition skips source up to its ELSE, ELSEIF, WHEN or ENDIF; a WHILE
// remembers where its statement began and ENDWHILE repositions the channel
// there; GOTO jumps to the recorded position of a label; an ON handler is a
// block of source skipped where it is defined and jumped into when its
// class of condition occurs. In compile mode the same actions only emit
// control nodes {code, 511} ({code, 511, class} for ON, {code, 511, name}
// for labels and GOTO). Neither loops, GOTO nor ON reposition the console
// or the command line file, which cannot be read again.
//
// A label is an entry of kind 3 in the program's local names: value the
// channel position of its line; first payload (3 x int16) line, IF nesting,
// loop top; second payload the ten loop entries as RTLoopCopy.
#pragma once
#include <cstdint>

#include "runtime/memory/name_tree.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  RT_ERR_ELSE_WITHOUT_IF = 4024,
  RT_ERR_ENDIF_WITHOUT_IF = 4025,
  RT_ERR_ENDWHILE_WITHOUT_WHILE = 4026,
  RT_ERR_LOOPS_TOO_DEEP = 4036,
  RT_ERR_CONTINUE_WITHOUT_WHILE = 4039,
  RT_ERR_BREAK_WITHOUT_WHILE = 4040,
  RT_ERR_LOOP_CODE = 4041,
  RT_ERR_LOOP_IF_OPEN = 4042,
  RT_ERR_ON_NOT_FIRST = 4351,
  RT_ERR_ON_TWICE = 4352,
  RT_ERR_NO_HANDLER = 4354,
  RT_ERR_HANDLER_POSITION = 4355,
  RT_ERR_NOT_IN_HANDLER = 4356,
  RT_ERR_RETURN_POSITION = 4357,
  RT_ERR_HANDLER_DISARMED = 4359,
  RT_ERR_ON_IN_HANDLER = 4360,
  RT_ERR_HANDLER_LOOPS = 4361,
  RT_ERR_HANDLER_IFS = 4362,
  RT_ERR_LABEL_IN_HANDLER = 4363,
  RT_ERR_HEADER_IN_ON = 4364,
  RT_ERR_END_IN_ON = 4365,
  RT_ERR_LABEL_TWICE = 4381,
  RT_ERR_LABEL_POSITION = 4382,
  RT_ERR_NO_LABEL = 4383,
  RT_ERR_RESUME_OUTSIDE = 4384,
  RT_ERR_ARGUMENT_NUMBER = 4027,
};

// Repositioning modes of RTSourceSeek.
enum : int {
  RT_SEEK_READ_LINE = 1,   // the line there is read and skipped
  RT_SEEK_ONLY = 2,        // the statement there is read next
  RT_SEEK_SKIP_COUNT = 3,  // lines are skipped until the pending skip count is used up
};

// Handler classes of ON and SET EXCEPTION.
enum : int { RT_ON_DEADLOCK = 0, RT_ON_ERRORS = 1, RT_ON_WARNINGS = 2, RT_ON_BREAK = 3 };

// One open loop as a label records it.
struct RTLoopCopy {
  uint32_t start;
  uint32_t end;
  int16_t startLine;
  int16_t endLine;
  int16_t ifCount;
};

// Repositions the current program's source and sets the statement line
// number to line - 1; 0 or the seek's error (1002).
int16_t RTSourceSeek(int32_t position, int16_t line, int mode);
// Skips statements up to one of the terminator tokens at nesting level 0
// (see control_flow.cpp); the terminator's index, or -2 after an error.
int RTSkipToTerminator(int opener, const int *terminators, int count, int16_t endError, bool nesting,
                       int16_t openerError, bool labels);
// Reads ahead for the label; 0 with the repositioned entry, or 4383.
int16_t RTFindLabelAhead(const char *name, NameTreeNode **entry, int32_t limit);

// The grammar's actions (0 or an error code; RTOnBlock, RTOnResume, RTGoto
// and RTOnRaise: the parser's result, -2 to leave the program).
int16_t RTIf(int code, TreePoolHandle condition, TreePoolHandle setSpec, int context);
int16_t RTElse(int code);
int16_t RTEndIf();
int16_t RTWhile(TreePoolHandle condition, TreePoolHandle setSpec, int context);
int16_t RTLoopExit(int code);
int16_t RTEndWhile(int code);
int16_t RTDefineLabel(const char *name);
int16_t RTGoto(int code, const char *label);
int16_t RTOnBlock(int handlerClass);
int16_t RTOnResume(int code);
// After a statement that ended with an error or a break (handlerClass -1,
// the class chosen from the error), or SET EXCEPTION with its class.
int16_t RTOnRaise(int16_t code, int16_t errorClass, int breakFlag, int handlerClass);
int16_t RTEmitEndMarker();

// A statement that begins with IF, ELSEIF, CASE, WHEN or WHILE and failed
// before its action ran (its condition did not compile): the block is
// opened all the same and passed over, so that none of its branches and
// no pass of its loop runs and its ENDIF or ENDWHILE finds its opener.
// While checking the syntax only the nesting is kept; while compiling the
// opener's node goes to the code without a condition, so that the code's
// blocks stay paired (the compilation fails with the statement's error).
// The statement's error stays as it was reported.
bool RTOpensBlock(int token);
void RTFailedOpener(int token);
// The number of IF, ELSEIF, CASE, WHEN and WHILE actions run so far.
uint32_t RTOpenersRun();
// RETURN TO while compiling: a node {135, 511, the program's name}.
int16_t RTReturnValue(const char *name);

// Control nodes: {code, 511} dispatched (RTEmitNodeReset after resetting
// the statement region), {code, 511, name of 19 bytes}.
int16_t RTEmitNode(int code);
int16_t RTEmitNodeReset(int code);
int16_t RTEmitNamedNodeReset(int code, const char *name);
// The condition node of codes 18 to 20 and 147: {code, 511 next,
// condition, plan (511 none)}; 511 when the pool is full.
TreePoolHandle RTConditionNode(TreePoolHandle condition, TreePoolHandle setSpec, int context, int code);
// The plan of a statement over a set description: when the expression
// refers to a record field and a set list is given, its relationships
// marked and the set evaluation built in the set context (and, in
// server-statement mode 2 or 3, its server sets resolved); else 511.
TreePoolHandle RTConditionPlan(TreePoolHandle expression, TreePoolHandle setSpec, int context);
// The executor's handler of codes 18 to 20: the truth of the condition
// into the keep flag of the StmtContext.
int16_t XSConditionStatement(TreePoolHandle node, TreePoolHandle *out);

// Assignments, INPUT and a call's argument list: the node {code, 511,
// list, plan} dispatched at once; outside compile and syntax-check modes
// the texts given to program arguments and named text parameters are then
// copied into those slots (RTCopyTextResults: an empty value leaves the
// slot without text; 4301 when no copy can be made).
int16_t RTRunAssignNode(int code, TreePoolHandle list, TreePoolHandle setSpec, int context);
int16_t RTSetArguments(TreePoolHandle list);
int16_t RTCopyTextResults(TreePoolHandle list);
// The reference node {7, n} of program argument n; 511 after 4027 (n
// outside 1 to 9) or 4442 (compile mode).
TreePoolHandle RTArgRefNode(int n);
// A parameter (kind 1) or LOCAL name (kind 2) of the running program: the
// next local level, the name entered at it in the local names (4488 beyond
// "maximum parameters", a duplicate raised) and a declaration node {34,
// 511, mode, level - 1} dispatched (4044 when it cannot be made, which
// takes the level back). 0 or the error.
int16_t RTEnterLocal(int kind, const char *name, int mode);

// Fills the compiler's control-flow hooks and the executor's condition
// and frame handlers.
void RTInstallControlFlow();

enum : int16_t {
  RT_ERR_LOCAL_AFTER_LABEL = 4330,
  RT_ERR_LOCAL_NO_END = 4331,
  RT_ERR_LOCAL_NESTED = 4332,
  RT_ERR_LOCAL_TWICE = 4333,
  RT_ERR_LOCAL_NAME = 4334,
};
// A LOCALPROCEDURE or METHOD line met by the statement loop outside a
// local-procedure run (its first token read): the name is recorded with
// the line's position in the program's local procedures and the body is
// skipped up to ENDPROCEDURE. 0, or -2 after an error (the program ends).
int16_t RTSkipLocalProcedure();
