// State shared by the files of the JDBC back end (not for other callers).
#pragma once
#include <array>
#include <string>

#include "sqlgateway/client/cli_library.h"
#include "sqlgateway/jdbc/jdb_backend.h"

struct JDBState {
  std::array<CLIConnection *, CPI_CONNECTIONS> connection{};
  std::array<pid_t, CPI_CONNECTIONS> javaPid{};
  pid_t lastPid = -1;
  int16_t lastCode = 0, lastFlag = 1;
  MessageBuffer kept;
  std::array<std::string, 6> words;  // the connect words, cut to their first word
  MessageBuffer greeting;  // the accepted module's greeting, parsed at connect
  // Cursor records by CPI cursor slot (number - 1); a record's rows field
  // counts the rows left in its buffer, rowBytes the bytes buffered.
  std::array<CLIStatement *, CPI_CURSOR_SLOTS> cursor{};
  std::array<int32_t, CPI_CURSOR_SLOTS> rowBytes{};
  // The procedure area: its name prefix and the next procedure's number.
  std::string procedurePrefix;
  int32_t procedureCounter = 1;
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
// The fields after the row count of an error reply into the status block
// (state, message cut as the status reply's); the status code becomes
// -100057, or the code without a state.
void JDBReadErrorFields(MessageBuffer &m, int16_t code);
// Frees the cursor record of a slot; forgets (without freeing) the records
// of a connection, whose statements its disconnect frees (null: those of
// connections no longer open, at a connect).
void JDBFreeCursor(int slot);
void JDBForgetCursors(CLIConnection *connection);
