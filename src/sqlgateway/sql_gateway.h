// The SQL gateway's start and stop and its process state: the per-server
// tables (indexed by server number, 255 entries) that SQLInit builds with
// the server table and the default dialect of server 1, and that
// SQLTerminate frees; and the default parameter value of the frames of
// local variables.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "srv_dialect.h"
#include "values.h"

enum : int {
  SQL_SERVER_SLOTS = 255,         // entries of every per-server table
  SQL_NOT_CONNECTED = -1,         // connection of a server without one
  SQL_PREFIX_RANGE_DEFAULT = 254, // prefix-range character until a connection reports its dialect code
  SQL_PROC_AREA_CLOSED = -1,      // procedure area: -1 closed, 0 open
  SQL_ERR_NO_MEMORY = 8212,
};

struct SQLGatewayState {
  bool started = false;              // SQLInit has built the tables
  bool cpiStarted = false;           // set by the first CONNECT once the call-level interface runs
  void *status = nullptr;            // the call-level interface's status block
  bool failed = false;               // the current statement's server work failed
  bool statementTransaction = false; // a server transaction was begun for the statement
  bool explicitTransaction = false;  // a transaction statement of the language opened one
  std::vector<int16_t> connection;     // per server: connection index, -1 none
  std::vector<int16_t> prefixRange;    // per server: prefix-range character
  std::vector<int16_t> procedureArea;  // per server: -1 closed, 0 open
  std::vector<std::unique_ptr<DialectTable>> dialect;  // per server: its dialect, or none
  ValueDescriptor parameterDefault{};  // type 33, length "parameter size"
};

SQLGatewayState &SQLState();

// Start values of the gateway's session switches.
void SQLInitSessionSwitches();
// Keeps the default parameter value: a varchar (type 33) descriptor whose
// length is the "parameter size" option.
void SQLInitDefaults();
// Builds the server table (the alias file's errors are raised and do not
// stop the start), the per-server tables (connection -1, prefix-range
// character 254, procedure area -1, no dialect) and the default dialect of
// server 1; 0, or 8212 when memory runs out.
int16_t SQLInit();
// Frees the per-server tables, the dialects and the server table; a second
// call does nothing.
void SQLTerminate();
// Fills the hooks through which the dictionary and the compiler reach the
// server table and the dialects.
void SQLInstallHooks();
