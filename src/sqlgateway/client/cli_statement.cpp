// Statements and host variables of the client library: making, closing and
// freeing them, their state and row count (see cli_library.h).
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "runtime/memory/allocator.h"
#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/io/server_log.h"

namespace {

// Statement ids of the process: 1, 2, ... (0 and negative ids are never used).
int32_t nextStatementId = 1;

int32_t freshId() {
  int32_t id = nextStatementId;
  nextStatementId = id == INT32_MAX ? 1 : id + 1;
  return id;
}

void freeList(CLIHostVariable *v) {
  while (v) {
    CLIHostVariable *next = v->next;
    delete v;
    v = next;
  }
}

// The bytes of one value of a host type (the given length for the text types
// and for types the protocol does not know).
int16_t valueLength(int16_t type, int16_t given) {
  switch (type) {
    case HOST_INT16: return 2;
    case HOST_INT32: return 4;
    case HOST_VASTINT:
    case HOST_DATE:
    case HOST_DOUBLE: return 8;
    default: return given;
  }
}

}  // namespace

CLIStatement *CLINewStatement(CLIConnection *connection, const char *text, const void *code, int32_t codeSize) {
  if (!connection) return nullptr;
  CLIResetStatus(connection);
  // The record is plain data: made in a block of the allocator, whose test
  // hook can refuse it, and released without a destructor.
  static_assert(std::is_trivially_destructible_v<CLIStatement>);
  void *block = MEMTryAlloc(sizeof(CLIStatement));
  if (!block) {
    CLIBuildFailure(connection);
    return nullptr;
  }
  CLIStatement *s = new (block) CLIStatement();
  if (text) {
    size_t n = std::strlen(text) + 1;
    s->text = static_cast<char *>(MEMTryAlloc(n));
    if (s->text) std::memcpy(s->text, text, n);
  } else {
    if (codeSize < 0 || (codeSize > 0 && !code)) codeSize = 0;
    s->code = static_cast<uint8_t *>(MEMTryAlloc(size_t(codeSize) + 1));
    if (s->code && codeSize > 0) std::memcpy(s->code, code, size_t(codeSize));
    s->codeSize = codeSize;
  }
  if (!s->text && !s->code) {
    MEMFree(s);
    CLIBuildFailure(connection);
    return nullptr;
  }
  s->connection = connection;
  s->id = freshId();
  s->next = connection->statements;
  connection->statements = s;
  return s;
}

int16_t CLINewHostVariable(CLIStatement *statement, int16_t *indicator, void *data, int16_t direction, int16_t type,
                           int16_t length, int16_t scale) {
  CLIResetStatus(statement->connection);
  CLIHostVariable *v = new (std::nothrow) CLIHostVariable();
  if (!v) {
    errno = ENOMEM;
    CLISetStatus(statement->connection, CLI_NO_MEMORY, CLI_CLASS_FAILURE);
    NETLogErrno("Allocation of Host Variable failed. Errno=%d");
    return CLI_NO_MEMORY;
  }
  v->direction = direction;
  v->indicator = indicator;
  v->type = type;
  v->length = valueLength(type, length);
  v->data = data;
  v->scale = scale;
  bool input = direction == CLI_INPUT;
  CLIHostVariable *&first = input ? statement->inputFirst : statement->outputFirst;
  CLIHostVariable *&last = input ? statement->inputLast : statement->outputLast;
  if (last)
    last->next = v;
  else
    first = v;
  last = v;
  ++(input ? statement->inputCount : statement->outputCount);
  return 0;
}

void CLIFreeStatement(CLIStatement *statement) {
  if (!statement) return;
  freeList(statement->inputFirst);
  freeList(statement->outputFirst);
  if (CLIConnection *c = statement->connection) {
    for (CLIStatement **p = &c->statements; *p; p = &(*p)->next) {
      if (*p == statement) {
        *p = statement->next;
        break;
      }
    }
  }
  MEMFree(statement->text);
  MEMFree(statement->code);
  std::free(statement->rowBuffer);
  MEMFree(statement);
}

int16_t CLICloseStatement(CLIStatement *statement) {
  CLIConnection *c = statement->connection;
  CLIResetStatus(c);
  if (statement->state != CLI_STATE_NEW) {
    MessageBuffer m;
    if (!CLIStartRequest(m, CLI_OP_CLOSE) || !MsgPutInt32(m, statement->id))
      CLIBuildFailure(c);
    else
      CLIExchange(c, m);
  }
  int16_t code = c->statusCode;
  CLIFreeStatement(statement);
  return code;
}

int16_t CLICloseCursor(CLIStatement *statement) {
  CLIResetStatus(statement->connection);
  statement->state = CLI_STATE_CLOSED;
  return 0;
}

int16_t CLIStatementState(CLIStatement *statement) {
  CLIResetStatus(statement->connection);
  return statement->state;
}

int32_t CLIRowCount(CLIStatement *statement) {
  CLIResetStatus(statement->connection);
  return statement->rows;
}
