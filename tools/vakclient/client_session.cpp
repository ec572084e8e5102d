// vakclient's session with an agent (see client_session.h).
#include "client_session.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sqlgateway/client/cli_internal.h"
#include "client_break.h"
#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/client/cli_status.h"
#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"

namespace {

constexpr int32_t kStatementId = 1;

// Reads errno when called, so build the text before any cleanup call that may change errno.
std::string errnoText(const char *what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool CSConnectDaemon(ClientSession &s, const std::string &host, const std::string &port, const std::string &database,
                     std::string *reason) {
  s.connection = CLIConnect(host.c_str(), database.c_str(), port.c_str());
  if (s.connection) return true;
  *reason = "no session with the agent through the daemon at " + host + (port.empty() ? "" : ":" + port) +
            " (code " + std::to_string(CLILastCode()) + ")";
  return false;
}

bool CSStartAgent(ClientSession &s, const std::string &agentProgram, const std::string &folder, std::string *reason) {
  int pair[2];
  // Both ends are close-on-exec; the copy that dup2 puts on descriptor 0 is not, so that is what
  // the agent inherits.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *reason = errnoText("socketpair");
    return false;
  }
  pid_t pid = ::fork();
  if (pid < 0) {
    *reason = errnoText("fork");
    ::close(pair[0]);
    ::close(pair[1]);
    return false;
  }
  if (pid == 0) {
    // The agent: its end of the pair on descriptor 0, in the start folder.
    if (::dup2(pair[1], 0) < 0 || (!folder.empty() && ::chdir(folder.c_str()) != 0)) ::_exit(126);
    // The folder was already changed, so a relative program path containing a slash is looked up
    // from the start folder; a bare name is searched in PATH.
    char *const argv[] = {const_cast<char *>(agentProgram.c_str()), nullptr};
    ::execvp(agentProgram.c_str(), argv);
    ::_exit(127);
  }
  ::close(pair[1]);
  // With the parent's copy of pair[1] closed, an agent that dies or cannot be executed shows up as
  // the end of the stream instead of an endless wait.
  auto *c = new CLIConnection();
  c->socket = pair[0];
  // Stored before the status is read, so that CSClose on the failure paths below can disconnect
  // and reap the child.
  s.connection = c;
  s.agentPid = int(pid);
  // The agent opens the session with its status.
  MessageBuffer m;
  if (!CLIReceiveStatus(c, m)) {
    *reason = "the agent " + agentProgram + " did not open a session";
    CSClose(s);
    return false;
  }
  if (c->statusCode != 0) {
    *reason = "the agent refused the session with code " + std::to_string(c->statusCode);
    CSClose(s);
    return false;
  }
  return true;
}

CommandResult CSCommand(ClientSession &s, const std::string &text, const std::function<void(const std::string &)> &line) {
  CommandResult r;
  CLIConnection *c = s.connection;
  MessageBuffer m;
  // The size limit keeps the casts to int32 below from overflowing.
  if (text.size() > size_t(INT32_MAX / 2) || !CLIStartRequest(m, kClientCommandOpcode) ||
      !MsgPutInt32(m, kStatementId) || !MsgPutInt32(m, int32_t(text.size())) ||
      !MsgPutChar(m, text.data(), int32_t(text.size())) || !MsgPutInt16(m, 0)) {
    r.reason = "the command could not be built";
    return r;
  }
  // Cleared before sending, not after: a Ctrl-C during the send then still counts for this
  // statement.
  CBClear();
  if (!CLISendRequest(c, m)) {
    r.reason = "the connection to the agent failed while sending";
    return r;
  }
  bool breakSent = false;
  // Each pass takes one message. An output block is passed on and answered; anything else is the
  // final reply and leaves the loop. After a break the loop still reads on to that reply, so it is
  // not mistaken for the next command's.
  for (;;) {
    if (!CBAwaitMessage(c, &breakSent) || !CLIReceiveStatus(c, m)) {
      r.reason = "the connection to the agent failed while reading";
      return r;
    }
    int16_t spare = 0, lines = 0;
    bool block = (c->statusCode == 0 || c->statusCode == kClientBlockMore) && c->statusClass == 1 &&
                 m.length >= 12 && MsgGetInt16(m, &spare) && MsgGetInt16(m, &lines) && lines > 0;
    if (!block) break;
    std::vector<std::string> got;
    bool ok = true;
    for (int i = 0; i < lines && ok; ++i) {
      int16_t full = 0, n = 0;
      const uint8_t *bytes = nullptr;
      // The full length is read only to step over it; n counts the bytes present.
      ok = MsgGetInt16(m, &full) && MsgGetInt16(m, &n) && n >= 0 && MsgGetpChar(m, n, &bytes);
      if (ok) got.emplace_back(reinterpret_cast<const char *>(bytes), size_t(n));
    }
    // Bytes left over mean that the line count and the contents disagree. Lines are handed out
    // only after this check, so a bad block prints nothing.
    if (!ok || m.position != m.length) {
      r.reason = "an output block of the agent could not be read";
      return r;
    }
    for (const std::string &l : got) line(l);
    if (!CBAnswerBlock(c, &breakSent)) {
      r.reason = "the connection to the agent failed while sending";
      return r;
    }
  }
  // Set for any final reply, even one with an error code; the early returns leave it false.
  r.sent = true;
  // Taken from the Ctrl-C flag, not from the reply's code.
  r.broken = CBRequested();
  if (m.position + 4 <= m.length) MsgGetInt32(m, &r.rows);
  r.code = c->statusCode;
  r.statusClass = c->statusClass;
  return r;
}

std::string CSMessageText(ClientSession &s) {
  MessageBuffer m;
  // A failed exchange also gives an empty text, so callers cannot tell it from having no message.
  if (!CLIStartRequest(m, kClientMessageOpcode) || CLIExchange(s.connection, m) != 0 ||
      s.connection->statusClass == 0)
    return "";
  int16_t n = 0;
  const uint8_t *bytes = nullptr;
  if (!MsgGetInt16(m, &n) || n < 0 || !MsgGetpChar(m, n, &bytes)) return "";
  // Trailing line ends are cut because main splits the text at each one: "A\nB\n" would otherwise
  // give a third, empty message.
  std::string text(reinterpret_cast<const char *>(bytes), size_t(n));
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n')) text.pop_back();
  return text;
}

// Disconnecting comes first, since waitpid blocks until the agent exits. The fields are reset, so
// a second call does nothing.
void CSClose(ClientSession &s) {
  if (s.connection) CLIDisconnect(s.connection);
  s.connection = nullptr;
  if (s.agentPid > 0) {
    int status = 0;
    while (::waitpid(s.agentPid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  s.agentPid = -1;
}
