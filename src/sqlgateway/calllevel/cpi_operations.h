// The call-level interface's operations: connections, statements, server
// transactions and procedure areas, each checked against the connection
// table and the cursor slots and handed by CPIDispatch to the back end of
// its connection (agent-to-agent for "rizuvav", JDBC for "tarvosk"). After
// the back end the dispatcher maps native codes of the statement's server
// kind to not found, duplicate key and deadlock, and rolls every other
// connection back on a deadlock.
//
// Every operation resets the status block first and reports only there; the
// result is the status code afterwards (-100006 while the interface is not
// started: there is no status block then). CPIConnect gives the connection
// index or -1.
#pragma once
#include <cstdint>

#include "sqlgateway/calllevel/cpi_arena.h"

// Operation numbers of CPIDispatch (the JDBC messages use them as opcodes).
enum : int {
  CPI_OP_CONNECT = 3,
  CPI_OP_DISCONNECT = 4,
  CPI_OP_PREPARE = 5,
  CPI_OP_OPEN = 6,
  CPI_OP_FETCH = 7,
  CPI_OP_CLOSE = 8,
  CPI_OP_RELEASE = 9,
  CPI_OP_FETCH_KEY = 10,
  CPI_OP_EXECUTE = 11,
  CPI_OP_EXEC_IMMEDIATE = 12,
  CPI_OP_BEGIN = 13,
  CPI_OP_COMMIT = 14,
  CPI_OP_ROLLBACK = 15,
  CPI_OP_NOTHING = 16,
  CPI_OP_OPEN_AREA = 17,
  CPI_OP_CREATE_PROCEDURE = 18,
  CPI_OP_CLOSE_AREA = 19,
  CPI_OP_REMOTE_FIRST = 20,  // 20 to 25: remote calls of the agent-to-agent back end
  CPI_OP_REMOTE_UNDEFINED = 23,
  CPI_OP_REMOTE_LAST = 25,
  CPI_OP_DESCRIBE = 26,
  CPI_OP_SESSION_VALUE = 27,
  CPI_OP_TABLE = 28,  // entries of a back end's table
  CPI_BEGIN_MODE = 1,  // begin mode the agent-to-agent back end receives
};

#define CPI_AGENT_SERVER "rizuvav"
#define CPI_JDBC_SERVER "tarvosk"

struct CPIConnection {
  char name[19] = {};
  char server[9] = {};
  uint8_t inUse = 0;  // open: the connect operation succeeded
  // vakrun's transport (see cpi_shared.h): the program answered its start,
  // its queue (-1 none) and its process (-1 none).
  uint8_t started = 0;
  int queue = -1;
  int pid = -1;
  uint8_t agent = 0;  // the server is "rizuvav"
  uint8_t jdbc = 0;   // the server is "tarvosk"
  int16_t kind = -1;
  int16_t beginFlag = 0;   // begin is sent to this connection
  int16_t commitFlag = 0;  // commit and rollback are sent to it
};

// One call of a back end: the connection (its slot holds name and server),
// the operation, the descriptor and cursor descriptor (0 none), the begin
// mode of operation 13 and the session value of operation 27. The back end
// writes its outcome into the status block.
struct CPICall {
  int connection = 0;
  int operation = 0;
  int32_t descriptor = 0;
  int32_t cursorDescriptor = 0;
  int mode = 0;
  uint8_t sessionValue = 0;
};
using CPIBackEndOp = void (*)(const CPICall &call);

// A back end's operations by number. An operation the back end serves but
// whose entry is empty fails with -100006 (the back end is not built in).
// The JDBC back end starts and accepts its server-access process in its
// connect, and puts the jar's path into the message when that fails.
struct CPIBackEnd {
  CPIBackEndOp op[CPI_OP_TABLE] = {};
};
CPIBackEnd &CPIAgentBackEnd();
CPIBackEnd &CPIJdbcBackEnd();

// The text at the data of input i of a descriptor, "" when it has none.
const char *CPIInputText(int32_t descriptor, int index);

// The connection table (16 records) and its highest index in use (-1 none).
const CPIConnection &CPIConnectionAt(int index);
int CPIHighestConnection();
// Interface state: transaction active, deadlock occurred, procedure area open.
bool CPITransactionActive();
bool CPIDeadlockOccurred();
bool CPIProcedureAreaOpen();

int32_t CPIConnect(const char *name, const char *server, int32_t descriptor);
int32_t CPIDisconnect(int connection);
// Disconnects from the highest index down and frees the arena; the first
// failure stops it (the interface then stays started).
int32_t CPIDisconnectAll();
int32_t CPIPrepare(int connection, int32_t descriptor, int32_t cursorDescriptor);
int32_t CPIOpen(int32_t descriptor);
int32_t CPIFetch(int32_t descriptor);
int32_t CPIClose(int32_t descriptor);
int32_t CPIFetchKey(int32_t descriptor);
int32_t CPIExecute(int32_t descriptor);
int32_t CPIRelease(int32_t descriptor);
int32_t CPIExecImmediate(int connection, int32_t descriptor);
int32_t CPIDescribe(int connection, int32_t descriptor);
int32_t CPIBegin(bool all);
int32_t CPICommit(bool all);
// Rolls back the connections with the commit flag, or every one while the
// gateway has an explicit server transaction open.
int32_t CPIRollback();
int32_t CPIOpenProcedureArea(int connection, int32_t descriptor);
int32_t CPICreateProcedure(int connection, int32_t descriptor);
int32_t CPICloseProcedureArea(int connection);
// Hands one operation to the connection's back end and maps its outcome;
// the status code. Does not reset the status block.
int32_t CPIDispatch(int connection, int operation, int32_t descriptor, int32_t cursorDescriptor);
