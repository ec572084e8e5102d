// One request and its reply on a client-library connection (see
// cli_internal.h).
#include <cstdint>

#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/io/message_socket.h"

void CLIResetStatus(CLIConnection *connection) { CLISetStatus(connection, 0, CLI_CLASS_SUCCESS); }

bool CLIStartRequest(MessageBuffer &m, int16_t opcode) {
  MsgReset(m);
  return MsgPutInt16(m, opcode);
}

int16_t CLIBuildFailure(CLIConnection *connection) {
  CLISetStatus(connection, CLI_MESSAGE_FAILED, CLI_CLASS_FAILURE);
  return CLI_MESSAGE_FAILED;
}

int16_t CLIReplyFailure(CLIConnection *connection) { return CLIBuildFailure(connection); }

bool CLISendRequest(CLIConnection *connection, MessageBuffer &m) {
  if (MsgSend(connection->socket, m) < 0) {
    CLISetCode(connection, CLI_WRITE_FAILED);
    return false;
  }
  return true;
}

bool CLIReceiveStatus(CLIConnection *connection, MessageBuffer &m) {
  if (MsgRecv(connection->socket, m) < 0) {
    CLISetCode(connection, CLI_READ_FAILED);
    return false;
  }
  int16_t code = 0, cls = 0;
  if (!MsgGetInt16(m, &code) || !MsgGetInt16(m, &cls)) {
    CLIReplyFailure(connection);
    return false;
  }
  CLISetStatus(connection, code, cls);
  return true;
}

int16_t CLIExchange(CLIConnection *connection, MessageBuffer &m) {
  if (CLISendRequest(connection, m)) CLIReceiveStatus(connection, m);
  return connection->statusCode;
}
