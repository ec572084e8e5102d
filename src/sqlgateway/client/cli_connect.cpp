// Connections of the client library: connect through the server daemon or
// onto the JDBC process's socket, disconnect, and the process-wide pieces
// (log prefix, accepted socket, blocking factor) (see cli_library.h).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/io/message_socket.h"
#include "runtime/io/net_connect.h"
#include "runtime/start/server_config.h"
#include "runtime/io/server_log.h"

namespace {

// The host name that stands for the socket of the JDBC server-access process.
constexpr const char *kJdbcHost = "jdbc";

bool prefixDone = false;
int acceptedSocket = -1;

// The first connect of the process: the log prefix names the client and
// its current directory, and the server configuration is read again.
void firstConnect() {
  if (prefixDone) return;
  prefixDone = true;
  std::string cwd;
  char buf[4096];
  if (::getcwd(buf, sizeof buf)) cwd = buf;
  NETSetLogPrefix(("[Vak Client, " + cwd + "] ").c_str());
  NETReadServerConfig();
}

// The connect request: int16 1, the database name and this machine's host
// name as counted texts with their NUL, int32 process id.
bool putConnect(MessageBuffer &m, const char *database) {
  std::string host = NETHostName();
  size_t n = std::strlen(database) + 1;
  if (n > INT16_MAX || host.size() + 1 > size_t(INT16_MAX)) return false;
  return CLIStartRequest(m, CLI_OP_CONNECT) && MsgPutString(m, database, int16_t(n)) &&
         MsgPutString(m, host.c_str(), int16_t(host.size() + 1)) && MsgPutInt32(m, int32_t(::getpid()));
}

// The greeting on a new socket; true when the agent's session status is 0.
bool greet(int socket, const char *database) {
  CLIConnection probe;
  probe.socket = socket;
  MessageBuffer m;
  if (!putConnect(m, database)) {
    CLIBuildFailure(nullptr);
    return false;
  }
  if (!CLISendRequest(&probe, m)) return false;
  if (!CLIReceiveStatus(&probe, m)) return false;
  return probe.statusCode == 0;
}

}  // namespace

void CLISetAcceptedSocket(int socket) { acceptedSocket = socket; }
int CLIAcceptedSocket() { return acceptedSocket; }

CLIConnection *CLIConnect(const char *host, const char *database, const char *service) {
  CLISetStatus(nullptr, 0, CLI_CLASS_SUCCESS);
  if (!host) host = "";
  if (!database) database = "";
  if (!service) service = "";
  firstConnect();

  int socket = -1;
  if (std::strcmp(host, kJdbcHost) == 0) {
    socket = acceptedSocket;
    if (socket < 0) {
      CLISetStatus(nullptr, CLI_CONNECT_FAILED, CLI_CLASS_FAILURE);
      return nullptr;
    }
    acceptedSocket = -1;
  } else {
    socket = NETConnect(host, service);
    if (socket < 0) {
      CLISetStatus(nullptr, CLI_CONNECT_FAILED, CLI_CLASS_FAILURE);
      return nullptr;
    }
    if (!greet(socket, database)) {
      ::close(socket);
      if (CLILastClass() == CLI_CLASS_SUCCESS) CLISetStatus(nullptr, CLILastCode(), CLI_CLASS_FAILURE);
      return nullptr;
    }
  }

  NETLog(NET_LOG_INFO, 0, "Connected successfully.\n", nullptr);
  CLIConnection *c = new (std::nothrow) CLIConnection();
  if (!c) {
    ::close(socket);
    CLISetStatus(nullptr, CLI_MESSAGE_FAILED, CLI_CLASS_FAILURE);
    return nullptr;
  }
  c->socket = socket;
  CLIResetStatus(c);
  return c;
}

int16_t CLIDisconnect(CLIConnection *connection) {
  if (!connection) return 0;
  CLIResetStatus(connection);
  NETSetLinger(connection->socket);
  MessageBuffer m;
  if (!CLIStartRequest(m, CLI_OP_DISCONNECT))
    CLIBuildFailure(connection);
  else
    CLISendRequest(connection, m);
  while (connection->statements) CLIFreeStatement(connection->statements);
  ::close(connection->socket);
  int16_t code = connection->statusCode;
  delete connection;
  NETLog(NET_LOG_INFO, 0, "Disconnected.\n", nullptr);
  return code;
}

void CLIBlockingFactor(int flag, int *value) {
  if (flag == 0 && value) *value = NETServerNumber(SRV_BLOCKING_FACTOR);
}

void CLIResetProcessState() {
  prefixDone = false;
  acceptedSocket = -1;
  CLIResetStatusForProcess();
}
