// The SQL gateway's start and stop and its process state: the per-server
// tables (indexed by server number, 255 entries) that SQLInit builds with
// the server table and the default dialect of server 1, and that
// SQLTerminate frees; the default parameter value of the frames of local
// variables; connections of servers, the server transactions around server
// statements and the language's transaction statements, and the mapping of
// every status of the call-level interface to the system's errors.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqlgateway/servers/srv_dialect.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int {
  SQL_SERVER_SLOTS = 255,         // entries of every per-server table
  SQL_NOT_CONNECTED = -1,         // connection of a server without one
  SQL_PREFIX_RANGE_DEFAULT = 254, // prefix-range character until a connection reports its dialect code
  SQL_PROC_AREA_CLOSED = -1,      // procedure area: -1 closed, 0 open
  SQL_ERR_CONNECT_LIST = 8226,   // a USING list that is not six connect texts
  SQL_ERR_ALIAS_LONG = 8227,
  SQL_ERR_NOT_TEXT = 8271,       // an alias or connect text that is not a present text
  SQL_ERR_CPI_START = 8266,
  SQL_ERR_SERVER = EC_SERVER_REPORT,  // raised by SQLMapStatus
  SQL_ERR_NOT_CONNECTED = EC_SERVER_NOT_CONNECTED,
  SQL_ERR_CONNECTED = 8276,
  SQL_ARENA_FRONT = 600,            // the statement area's start in the arena
  SQL_LAST_MESSAGE_MAX = 256,       // characters of the last status's message kept
  SQL_CONNECT_TEXTS = 6,            // database, product, user, password, service, host
};

// Types of SQLMapStatus.
enum : int {
  SQL_MAP_GENERAL = 1,
  SQL_MAP_KEYED = 2,       // keyed fetch, keyed UPDATE or DELETE
  SQL_MAP_CONDITION = 3,   // fetch, UPDATE or DELETE by condition
  SQL_MAP_PROCEDURE = 4,   // compile-time procedure operations
};

// The code and message of the last mapped status ($SQLErrCode, $SQLErrMsg).
struct SQLLastStatus {
  int32_t code = 0;
  char message[SQL_LAST_MESSAGE_MAX + 1] = {};
  int16_t length = 0;
};

struct SQLGatewayState {
  bool started = false;              // SQLInit has built the tables
  bool cpiStarted = false;           // set by the first CONNECT once the call-level interface runs
  void *status = nullptr;            // the call-level interface's status block
  bool failed = false;               // the current statement's server work failed
  bool statementTransaction = false; // a server transaction was begun for the statement
  bool explicitTransaction = false;  // a transaction statement of the language opened one
  int32_t front = SQL_ARENA_FRONT;   // the run side's allocation front in the arena
  bool keySharing = false;           // shared cursor keys
  int16_t pendingDeadlock = 0;       // 2010 when a server reported a deadlock
  SQLLastStatus lastStatus;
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
// Disconnects every server when the call-level interface was started and
// frees its arena; frees the per-server tables, the dialects and the server
// table and the server list; a second call does nothing.
void SQLTerminate();

// CONNECT of a server alias with the six connect texts (database, product
// name, user, password, service, host), after they were evaluated: the
// alias loses its trailing blanks (more than 8 characters: 8227); it must
// name a known server (7901) without a connection (8276). The first connect
// starts the call-level interface (8266). A failure before the interface's
// connect raises its error with the server name as argument 2 and gives 0;
// otherwise the result is the mapped status of the connect, which is
// raised after the interface's report when it has an error of its own
// (8279 a program that did not start, 8321 no free connection).
int16_t SQLConnectAlias(const char *alias, const char *const texts[SQL_CONNECT_TEXTS]);
// vakrun: the first CONNECT starts the link to server access programs
// (the shared arena, CPIInitShared) and reads the server list servers.vak,
// whose kind a server has until its connection reports its product; the
// call-level interface's operations then go to the programs.
void SQLUseAccessPrograms(bool on);
// DISCONNECT of a server alias: 8275 (raised, result 0) when the server has
// no connection; else the mapped status of the disconnect (raised as the
// connect's is).
int16_t SQLDisconnectAlias(const char *alias);
// The CONNECT (code 92) and DISCONNECT (93) statements. The builders act
// only while the server-statement mode in force is 2 or 3, else the
// statement compiles to nothing (511): CONNECT needs a list of exactly six
// texts (8226 raised, 511), whose expressions become the inputs of a
// server statement (server 0, planned). At run time the alias must be a
// present text (8271) of at most 8 characters once its trailing blanks are
// cut (8227), every connect text a present text (8271); failures raise
// their error with the server name as argument 2 and give 0, else the
// result of SQLConnectAlias or SQLDisconnectAlias. The evaluated texts are
// wiped once the connect has run.
TreePoolHandle SQLCompileConnect(TreePoolHandle alias, TreePoolHandle texts);
TreePoolHandle SQLCompileDisconnect(TreePoolHandle alias);
int16_t SQLEvalServerName(TreePoolHandle expression, std::string *alias);
int16_t SQLCheckConnectArgs(TreePoolHandle statement, std::string texts[SQL_CONNECT_TEXTS]);
int16_t SQLConnect(TreePoolHandle statement);
int16_t SQLDisconnect(TreePoolHandle aliasExpression);
// Fills the compiler's CONNECT and DISCONNECT builders and the
// interpreter's hook that runs them.
void SQLInstallConnectHooks();
// 1 when the alias (at most 18 characters of text) names a connected server.
int SQLIsConnected(const char *text, int length);

// The language's transaction statements on the servers, and the server
// transaction around every server statement; error codes. The arena's
// front is back at 600 (SQL_ARENA_FRONT) after SQLEndWork, whether its
// commit or rollback succeeded or not, and after SQLRollback, which also
// ends the statement that a deadlock stopped.
int16_t SQLBeginTransaction(int all);
int16_t SQLCommit(int all);
int16_t SQLRollback();
int16_t SQLBeginWork();
int16_t SQLEndWork();

// Turns the status block of the last operation into the system's errors
// (type SQL_MAP_*; kindCode names the server kind in messages): *errorOut
// receives the error, the result is 0 or 1.
int SQLMapStatus(int type, int16_t *errorOut, int kindCode);
// Fills the hooks through which the dictionary and the compiler reach the
// server table and the dialects, and the interpreter the server
// transactions, the pending deadlock, the connection test and the last
// status.
void SQLInstallHooks();
