// Upward calls of the language compiler: services of the interpreter, the
// SQL gateway (and later of the forms run time and the agent) that compiler
// code calls. Each hook has a do-nothing, no-gateway or error default; the
// higher library or the program's start-up fills it in. Every upward call of
// this layer is listed here.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

struct DictObject;
struct ValueDescriptor;

// The program runner's control-flow actions, which the grammar's actions of
// IF, ELSE, WHILE, ON, GOTO, RETURN and the procedure header call, and the
// control nodes that the procedure bookkeeping emits in compile mode; each
// returns 0 or an error code (RTOnBlock, RTOnResume and RTGoto: the
// parser's result). An unset action fails its statement with 4001 at its
// keyword.
struct ControlFlowHooks {
  int16_t (*rtIf)(int code, TreePoolHandle condition, TreePoolHandle setSpec, int context) = nullptr;
  int16_t (*rtElse)(int code) = nullptr;
  int16_t (*rtEndIf)() = nullptr;
  int16_t (*rtWhile)(TreePoolHandle condition, TreePoolHandle setSpec, int context) = nullptr;
  int16_t (*rtEndWhile)(int code) = nullptr;
  int16_t (*rtLoopExit)(int code) = nullptr;
  int16_t (*rtOnBlock)(int handlerClass) = nullptr;
  int16_t (*rtOnResume)(int code) = nullptr;
  // SET EXCEPTION: enters the handler of the class (0 deadlock, 1 errors,
  // 2 warnings, 3 break) as if its condition had occurred.
  int16_t (*rtOnRaise)(int16_t code, int16_t errorClass, int breakFlag, int handlerClass) = nullptr;
  int16_t (*rtGoto)(int code, const char *label) = nullptr;
  int16_t (*rtEmitEndMarker)() = nullptr;
  int16_t (*rtEmitNodeReset)(int code) = nullptr;
  int16_t (*rtReturnValue)(const char *name) = nullptr;
  int16_t (*rtEnterLocal)(int kind, const char *name, int mode) = nullptr;
  // A node {code, 511} dispatched without resetting the statement region;
  // a node {code, 511, name} dispatched after resetting it.
  int16_t (*rtEmitNode)(int code) = nullptr;
  int16_t (*rtEmitNamedNodeReset)(int code, const char *name) = nullptr;
};

struct CompilerHooks {
  ControlFlowHooks control;
  // Interpreter: runs a statement of class 0 (XSExecuteStatement); 0 or an
  // error code. Unset: 0.
  int16_t (*executeStatement)(TreePoolHandle statement) = nullptr;
  // Forms run time: runs a statement of class 1 (FMRunCodeStatement); 0 or
  // an error code. Unset: 0.
  int16_t (*runFormStatement)(TreePoolHandle statement) = nullptr;
  // Agent: whether the command is a client's compile request answered in
  // one batch (VSVIsBatchedReply), whether it came with parameters
  // (VSVIsParameterMode); copying the parameters into the pool
  // (VSVParamsToTreePool) and saving the whole pool as the prepared
  // procedure (VSVWriteTreePool), each 0 or an error code. Unset: no.
  bool (*isBatchedReply)() = nullptr;
  bool (*isParameterMode)() = nullptr;
  int16_t (*paramsToTreePool)() = nullptr;
  int16_t (*writeTreePool)() = nullptr;
  // Interpreter: the session's output channel, where source lines and
  // statements are echoed. Unset or null: echo goes nowhere.
  TextChannel *(*outputChannel)() = nullptr;
  // Interpreter: the trace channel, where the call-trace lines and the
  // echo go (the output channel until SET ECHO OUTPUT moves it). Unset or
  // null: the output channel.
  TextChannel *(*traceChannel)() = nullptr;
  // Interpreter: reopens the trace channel on a Document's path (of the
  // directory; appending or not) at once; 0 or the code it raised.
  int16_t (*openTraceOutput)(const char *path, int directory, bool append) = nullptr;
  // Interpreter: the handle of an output statement node (code 17) over a
  // set header (511 none), a column list, a line-end flag (1 or 0)
  // and a set context; 511 when it cannot be made. Unset: 511.
  TreePoolHandle (*outputNode)(TreePoolHandle setSpec, TreePoolHandle columns, int lineEnd, int context) = nullptr;
  // Interpreter: runs an assignment list at once (RTRunAssignNode): code 16
  // (LET) or 35 (a program call's arguments) over an n-ary list of
  // assignments, a set header (511 none) and a set context; 0 or an error
  // code. Unset: 4001 at the statement's keyword.
  int16_t (*runAssignNode)(int code, TreePoolHandle list, TreePoolHandle setSpec, int context) = nullptr;
  // Interpreter: fills the program's arguments or named parameters from an
  // n-ary list of target nodes (RTSetArguments); 0 or an error code.
  int16_t (*setArguments)(TreePoolHandle list) = nullptr;
  // Interpreter: the reference node of program argument n (RTArgRefNode);
  // 511 after raising 4027 (n outside 1 to 9) or 4442 (compile mode).
  TreePoolHandle (*argRefNode)(int n) = nullptr;
  // Agent: the descriptor of host variable n (from 1) of the current client
  // statement, direction 1 input or 2 output. Unset, or type 255: none.
  void (*hostVariable)(int direction, int n, ValueDescriptor *out) = nullptr;
  // SQL gateway: resolve a server alias to a server number (0 or 7901;
  // *number 1 by default).
  int16_t (*findServerAlias)(int optional, const char *alias, char *serverName, uint8_t *number) = nullptr;
  // SQL gateway: whether a server number is the agent-to-agent server (an
  // unknown number raises 7901).
  int (*isAgentServer)(int number) = nullptr;
  // SQL gateway: load a server's dialect file (0 or an error code).
  int16_t (*loadDialect)(int number) = nullptr;
  // SQL gateway: a set context was opened while the session compiles for
  // server sets (SQLStartSetList, SQLOpenSetContext). Unset: nothing.
  void (*sqlSetContextOpened)(int context) = nullptr;
  // SQL gateway: the CONNECT (alias expression, USING list) and DISCONNECT
  // (alias expression) statement nodes; 511 when the statement compiles to
  // nothing or its error was raised. Unset: 511.
  TreePoolHandle (*sqlCompileConnect)(TreePoolHandle alias, TreePoolHandle texts) = nullptr;
  TreePoolHandle (*sqlCompileDisconnect)(TreePoolHandle alias) = nullptr;
  // SQL gateway: a new field reference node while the session compiles for
  // server sets and the SERVERSETS switch is off; 0 or an error code.
  // Unset: nothing is registered (0).
  int16_t (*sqlRegisterField)(TreePoolHandle node) = nullptr;
  // SQL gateway: resolve the pending server sets at the end of a statement
  // (SQLResolveServerSets) with the statement's row limit (an expression,
  // or 511 for none); 0 or an error code, *serverStatement the server
  // statement that takes the statement over or 511. Unset: nothing is
  // taken over (0, 511).
  int16_t (*sqlResolveServerSets)(TreePoolHandle rowLimit, TreePoolHandle *serverStatement) = nullptr;
  // SQL gateway, each doing nothing unless the session compiles for server
  // sets: the start of every statement (SQLResetAnalysis); the set
  // evaluation of a context is being built (SQLOpenSetContext, handle 511
  // when the compiler passes none); its steps are planned
  // (SQLServerSetCandidate: the statement when one server takes the whole
  // set evaluation, else 511); the server statement of a retrieval step
  // (SQLPlanServerItem: 511 none; *error 0 or the code), which may cut the
  // step's condition; the ordering of a set evaluation (SQLTranslateSortKeys:
  // the statement when the server sorts, 511 when the compiler builds its
  // sort step; *error 0 or the code). Unset: nothing, 511.
  void (*sqlResetAnalysis)() = nullptr;
  void (*sqlOpenSetContext)(TreePoolHandle handle, int context) = nullptr;
  TreePoolHandle (*sqlServerSetCandidate)(TreePoolHandle statement, int context) = nullptr;
  TreePoolHandle (*sqlPlanServerItem)(TreePoolHandle step, TreePoolHandle setSpec, int16_t *error,
                                      int context) = nullptr;
  TreePoolHandle (*sqlTranslateSortKeys)(DictObject *object, TreePoolHandle statement, TreePoolHandle keys,
                                         int16_t *error, int context, int noFallback) = nullptr;
  // SQL gateway, while the session compiles for server sets: the chain of
  // server statements of an ADD whose target lies on a server
  // (SQLTranslateAdd), of a CHANGE whose set evaluation or source has
  // server items (SQLTranslateChange) and of a DELETE of a set on a server
  // (SQLTranslateDelete), given the assignment list, the record count, the
  // source set evaluation of ADD (511 none) and whether the statement
  // needs its members one by one (perMember: a result-set name or a
  // COMPUTE list). 0 or an error code, which the builder raises;
  // *serverStatement the first statement (511 none), *serverSet 1 when
  // the server statements handle the statement's rows. Unset: 0, 511.
  int16_t (*sqlTranslateAdd)(TreePoolHandle values, TreePoolHandle count, TreePoolHandle source,
                             TreePoolHandle *serverStatement, int *serverSet) = nullptr;
  int16_t (*sqlTranslateChange)(TreePoolHandle setEval, TreePoolHandle values, TreePoolHandle count, int perMember,
                                TreePoolHandle *serverStatement, int *serverSet) = nullptr;
  int16_t (*sqlTranslateDelete)(TreePoolHandle setEval, TreePoolHandle count, int perMember,
                                TreePoolHandle *serverStatement, int *serverSet) = nullptr;
  // SQL gateway: the lines of a chain of server statements for the tree
  // dumper (node_dump.h), each ended by a newline and indented two blanks
  // per level below the chain. Unset: the dumper writes the handle only.
  std::string (*dumpServerStatements)(TreePoolHandle first) = nullptr;
  // The program runner: a program switch of SET (options 2 to 5 and 30 to
  // 34) or a runner switch (100 STOP ERRORS, 103 halt after each statement)
  // takes the value on (1) or off (0). Unset: the switch is not kept.
  void (*applyRunnerSwitch)(int option, int on) = nullptr;
};

// The channel of the call-trace lines and the echo: the trace channel,
// else the output channel; null when neither is set.
TextChannel *PRSTraceOutput();
CompilerHooks &CMPHooks();

// The gateway hooks, or without a gateway: no alias known (*number 1, 7901);
// no server known (7901 raised, 0); no dialect (7901).
int16_t CMPFindServerAlias(int optional, const char *alias, char *serverName, uint8_t *number);
int CMPIsAgentServer(int number);
// The descriptor of a host variable; false (type 255) when there is none.
bool CMPHostVariable(int direction, int n, ValueDescriptor *out);
int16_t CMPLoadDialect(int number);
