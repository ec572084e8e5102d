// State shared by the files of the JDBC back end (not for other callers).
#pragma once
#include <array>
#include <string>

#include "cli_library.h"
#include "jdb_backend.h"

struct JDBState {
  std::array<CLIConnection *, CPI_CONNECTIONS> connection{};
  std::array<pid_t, CPI_CONNECTIONS> javaPid{};
  pid_t lastPid = -1;
  int16_t lastCode = 0, lastFlag = 1;
  MessageBuffer kept;
  std::array<std::string, 6> words;  // the connect words, cut to their first word
  MessageBuffer greeting;  // the accepted module's greeting, parsed at connect
};
JDBState &JDB();

// Starts the module for a connection and accepts it: true with its socket
// given to the client library (CLISetAcceptedSocket) and its greeting in
// JDB().greeting; false with the status set and no child left.
bool JDBStartProcess(int connection);
// Kills and reaps a connection's Java process (nothing without one).
void JDBKillProcess(int connection);
// Waits until a connection's Java process has ended.
void JDBWaitProcess(int connection);
// The greeting's code, rows and token; false when it is too short.
bool JDBParseGreeting(MessageBuffer &m, int16_t *code, int32_t *rows, char token[JDB_TOKEN_LENGTH + 1]);
