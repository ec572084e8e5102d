// A session of vakclient with one agent: reached through the server daemon
// with the client library's connect, or started here as vakdbagent on one
// end of a socket pair; statements sent as commands whose output lines come
// back in output blocks.
//
// Command request (opcode 26), fields big-endian after the int32 length:
//   int16 26 | int32 statement id | int32 n | n bytes of text | int16 0 inputs
// Output block: int16 0 or 9276 | int16 1 | int16 | int16 lines, then per
//   line int16 full length and a counted text; answered with int16 51, or
//   57 after Ctrl-C (client_break.h).
// Status reply: int16 code | int16 class | int32 rows.
// Message text (opcode 15): int16 code | int16 class | counted text.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct CLIConnection;

constexpr int16_t kClientCommandOpcode = 26;
constexpr int16_t kClientMessageOpcode = 15;
constexpr int16_t kClientBlockMore = 9276;   // an output block with more to follow

struct ClientSession {
  CLIConnection *connection = nullptr;
  int agentPid = -1;  // the agent started on a socket pair, else -1
};

// Connects through the daemon on host:port (port empty: the "Port number"
// of zivaroro.cfg). False with *reason set on failure.
bool CSConnectDaemon(ClientSession &s, const std::string &host, const std::string &port, const std::string &database,
                     std::string *reason);
// Starts agentProgram in folder with one end of a socket pair on its
// descriptor 0 and reads the session status. False with *reason set.
bool CSStartAgent(ClientSession &s, const std::string &agentProgram, const std::string &folder,
                  std::string *reason);

// The outcome of one command.
struct CommandResult {
  bool sent = false;     // false: the connection failed (reason set)
  int16_t code = 0;      // status code of the final reply
  int16_t statusClass = 1;
  bool broken = false;   // Ctrl-C broke the statement off
  int32_t rows = 0;      // the row count of the final reply
  std::string reason;
};
// Sends text as a command; every output line goes to line as it arrives.
CommandResult CSCommand(ClientSession &s, const std::string &text, const std::function<void(const std::string &)> &line);
// The text of the last message (opcode 15); empty when there is none.
std::string CSMessageText(ClientSession &s);
// Ends the session (opcode 2) and waits for a started agent.
void CSClose(ClientSession &s);
