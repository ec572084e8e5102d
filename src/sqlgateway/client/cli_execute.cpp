// Running statements through the client library: execute and fetch
// (opcodes 6, 7, 8), sending text (9, 16), the transaction words (3, 4, 5)
// and the compile areas (11, 12, 13) (see cli_library.h).
#include <cstring>

#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"

namespace {

// The library's copy of the reference of the last compile.
uint8_t compileReference[kCLIReferenceSize];

// A request of the opcode alone (or with the int16 argument) and its
// code-and-class reply.
int16_t simpleRequest(CLIConnection *c, int16_t opcode, const int16_t *argument = nullptr) {
  CLIResetStatus(c);
  MessageBuffer m;
  // The argument is a pointer so that a value of 0 is still sent; null means the opcode goes
  // alone.
  if (!CLIStartRequest(m, opcode) || (argument && !MsgPutInt16(m, *argument))) return CLIBuildFailure(c);
  return CLIExchange(c, m);
}

// The statement's state picks the request: a new one is prepared, a closed one reopened, any other
// fetched from. Only a prepare carries the text or code, and a fetch ends after the id and the row
// count.
bool putExecute(MessageBuffer &m, CLIStatement *s, int32_t rowsWanted) {
  int16_t opcode = s->state == CLI_STATE_NEW ? CLI_OP_PREPARE : s->state == CLI_STATE_CLOSED ? CLI_OP_REOPEN : CLI_OP_FETCH;
  if (!CLIStartRequest(m, opcode) || !MsgPutInt32(m, s->id)) return false;
  if (opcode == CLI_OP_PREPARE && !CLIPutTextOrCode(m, s)) return false;
  if (!MsgPutInt32(m, rowsWanted)) return false;
  if (opcode == CLI_OP_FETCH) return true;
  // The counts go ahead of the lists, so they must agree with the variables linked into them.
  if (!MsgPutInt16(m, s->inputCount) || !MsgPutInt16(m, s->outputCount)) return false;
  if (!CLIPutInputs(m, s)) return false;
  for (const CLIHostVariable *v = s->outputFirst; v; v = v->next)
    if (!CLIPutDescriptor(m, v)) return false;
  return true;
}

}  // namespace

int16_t CLIBeginTransaction(CLIConnection *connection, int16_t mode) {
  return simpleRequest(connection, CLI_OP_BEGIN, &mode);
}
int16_t CLICommit(CLIConnection *connection) { return simpleRequest(connection, CLI_OP_COMMIT); }
int16_t CLIRollback(CLIConnection *connection) { return simpleRequest(connection, CLI_OP_ROLLBACK); }
int16_t CLICloseCompileArea(CLIConnection *connection) {
  return simpleRequest(connection, CLI_OP_CLOSE_COMPILE_AREA);
}

int16_t CLIExecute(CLIStatement *s, int32_t rowsWanted) {
  CLIConnection *c = s->connection;
  CLIResetStatus(c);
  // Refused before the state changes, so the caller can add outputs and execute the same statement
  // again.
  if (s->state == CLI_STATE_NEW && !s->outputFirst) {
    CLISetCode(c, CLI_NO_OUTPUTS);
    return CLI_NO_OUTPUTS;
  }
  // In any other state nothing is sent, and the call reports success with no rows.
  if (s->state != CLI_STATE_NEW && s->state != CLI_STATE_CLOSED && s->state != CLI_STATE_OPEN) {
    s->rows = 0;
    return 0;
  }
  s->rows = 0;
  MessageBuffer m;
  bool built = putExecute(m, s, rowsWanted);
  // Must follow putExecute, which reads the old state; set earlier, it would turn a first execute
  // into a fetch.
  s->state = CLI_STATE_OPEN;
  if (!built) return CLIBuildFailure(c);
  if (CLIExchange(c, m) != 0) return c->statusCode;
  int32_t rows = 0;
  // More rows than were asked for would run past the caller's slots.
  if (!MsgGetInt32(m, &rows) || rows < 0 || rows > (rowsWanted > 0 ? rowsWanted : 0) || !CLIGetRows(m, s, rows))
    return CLIReplyFailure(c);
  // Stored only once the rows are unpacked. With rowsWanted 10, a reply of 0 to 10 rows is
  // accepted; with 0 or less, only 0.
  s->rows = rows;
  return 0;
}

int16_t CLISendText(CLIStatement *s, int16_t opcode) {
  CLIConnection *c = s->connection;
  CLIResetStatus(c);
  s->rows = 0;
  if (s->outputFirst) {
    CLISetCode(c, CLI_HAS_OUTPUTS);
    return CLI_HAS_OUTPUTS;
  }
  // Has to come before the state is set below, or a first run would go out as a repeat. Other
  // opcodes pass unchanged.
  if (opcode == CLI_OP_EXECUTE && s->state != CLI_STATE_NEW) opcode = CLI_OP_REEXECUTE;
  s->state = CLI_STATE_OPEN;
  MessageBuffer m;
  if (!CLIStartRequest(m, opcode) || !MsgPutInt32(m, s->id) || !CLIPutTextOrCode(m, s) ||
      !MsgPutInt16(m, s->inputCount) || !CLIPutInputs(m, s))
    return CLIBuildFailure(c);
  if (CLIExchange(c, m) != 0) return c->statusCode;
  int32_t rows = 0;
  // Only a count is read here, with no rows to unpack, so it is not held against a limit as in
  // CLIExecute.
  if (!MsgGetInt32(m, &rows)) return CLIReplyFailure(c);
  s->rows = rows;
  return 0;
}

int16_t CLIExecuteText(CLIStatement *statement) { return CLISendText(statement, CLI_OP_EXECUTE); }

int16_t CLIOpenCompileArea(CLIConnection *connection, const char *name) {
  CLIResetStatus(connection);
  MessageBuffer m;
  // A null name is sent as length 0. The limit below keeps the casts of the length to int32 in
  // range.
  size_t n = name ? std::strlen(name) : 0;
  if (n > size_t(INT32_MAX) - 8 || !CLIStartRequest(m, CLI_OP_OPEN_COMPILE_AREA) || !MsgPutInt32(m, int32_t(n)) ||
      !MsgPutChar(m, name, int32_t(n)))
    return CLIBuildFailure(connection);
  return CLIExchange(connection, m);
}

int16_t CLICompile(CLIStatement *s, const uint8_t **reference, int16_t *length) {
  CLIConnection *c = s->connection;
  CLIResetStatus(c);
  MessageBuffer m;
  // A statement without text is refused before anything is sent.
  if (!s->text || !CLIStartRequest(m, CLI_OP_COMPILE) || !MsgPutInt32(m, s->id) || !CLIPutTextOrCode(m, s) ||
      !MsgPutInt16(m, s->inputCount))
    return CLIBuildFailure(c);
  // Inputs go out through CLIPutDescriptor here, where an execute uses CLIPutInputs.
  for (const CLIHostVariable *v = s->inputFirst; v; v = v->next)
    if (!CLIPutDescriptor(m, v)) return CLIBuildFailure(c);
  if (CLIExchange(c, m) != 0) return c->statusCode;
  int32_t size = 0;
  // The reference must fit the library's buffer.
  if (!MsgGetInt32(m, &size) || size < 0 || size > kCLIReferenceSize || !MsgGetChar(m, size, compileReference))
    return CLIReplyFailure(c);
  // The caller gets a pointer into the library's single buffer: it must not free it, and must copy
  // the bytes before the next compile on any connection overwrites them. Either out pointer may be
  // null.
  if (reference) *reference = compileReference;
  if (length) *length = int16_t(size);
  return 0;
}
