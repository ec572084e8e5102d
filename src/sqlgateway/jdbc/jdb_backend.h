// The JDBC back end of the call-level interface: for every connection to
// the server "tarvosk" the agent starts the Java server-access module
// ("java" on the search path, "-cp" $SQLCPI/tarvosk.jar, else
// $VAK/tarvosk.jar) on a local port, accepts it and speaks the client
// protocol's framing with it (int32 total length, int16 opcode, big-endian
// fields). Opcodes are the interface's operation numbers.
//
// Start: the child's descriptor 0 is a pipe that carries a token of 32
// hexadecimal characters and a line end; every other descriptor above 2 is
// closed before exec. Arguments: "java options" (one argument), "-cp", the
// jar, JDB_MAIN_CLASS, the port. Within 30 seconds the first connection
// whose greeting carries the token is taken; the others are closed.
//
//   status reply:  int16 code, int32 row count; code != 0: int16 n state,
//                  int16 n message
//   greeting:      a status reply with int16 32 and the token after the
//                  row count (before the state and message of an error)
//   connect (3):   int16 cursor number (-1), then database, product, user,
//                  password, service, host, each int16 n and n bytes
//   disconnect (2): nothing; no reply
//   begin (13), commit (14), rollback (15): int16 connection index;
//                  commit is answered with a status reply, the others not
//   session value (27): int16 value; no reply
#pragma once
#include <sys/types.h>

#include <cstdint>

#include "sqlgateway/calllevel/cpi_operations.h"
#include "runtime/errors/errors.h"
#include "runtime/io/message_buffer.h"

// The module's main class and jar.
#define JDB_MAIN_CLASS "vak.tarvosk.ServerAccess"
#define JDB_JAR_NAME "tarvosk.jar"
#define JDB_CONNECT_MESSAGE "Error trying to connect to the SQL Database Server."
#define JDB_NO_REPLY_MESSAGE "No message received from the SQL Database Server."

enum : int32_t {
  JDB_ERR_NO_JAVA = -100030,      // no connection from the module in time
  JDB_ERR_CONNECT_STRINGS = -100039,
  JDB_ERR_NO_FETCH_REPLY = -100051,
  JDB_ERR_SEND_FETCH = -100052,   // open or fetch could not be sent
  JDB_ERR_OUTPUTS = -100053,      // execute immediate: the outputs section differs
  JDB_ERR_PREPARE_LONG = -100054,
  JDB_ERR_ROW_COUNT = -100055,
  JDB_ERR_RECORD = EC_SERVER_REPORT,  // the connection record cannot be made
  JDB_OP_DISCONNECT_REQUEST = 2,  // the client library's disconnect opcode
};

enum : int {
  JDB_PORT_TRIES = 100,
  JDB_ACCEPT_SECONDS = 30,
  JDB_REPLY_SECONDS = 65,
  JDB_TOKEN_LENGTH = 32,
  JDB_MESSAGE_KEPT = 230,  // a message longer than 232 bytes is cut to this
  JDB_MAX_PREPARE = 16000, // longest prepare request sent, length word included
};

// The back end's two waits, in seconds: for the module's connection and
// for the reply to the connect request.
struct JDBWaits {
  int acceptSeconds = JDB_ACCEPT_SECONDS;
  int replySeconds = JDB_REPLY_SECONDS;
};
// Test hook only (no user can reach it): the waits in force. A test that
// shortens them puts back JDBWaits{} when it ends.
JDBWaits &JDBTestWaits();

// The FOR UPDATE switch sent with prepare: off until the gateway sets it.
constexpr int16_t JDB_FOR_UPDATE_SWITCH = 0;

// Fills the JDBC entries of the dispatcher's back-end table.
void JDBInstallBackEnd();

// The operations of the table.
void JDBConnect(int connection, int32_t descriptor);
void JDBDisconnect(int connection);
void JDBBegin(int connection);
void JDBCommit(int connection);
void JDBRollback(int connection);
void JDBSendSessionValue(int connection, uint8_t value);
void JDBPrepare(const CPICall &call);
void JDBOpen(const CPICall &call);
void JDBFetch(const CPICall &call);
void JDBClose(const CPICall &call);
void JDBRelease(const CPICall &call);
void JDBFetchKey(const CPICall &call);
void JDBExecute(const CPICall &call);
void JDBExecImmediate(const CPICall &call);
void JDBDescribe(const CPICall &call);
// The procedure area (opcode 18 creates a procedure; see jdb_procedures.cpp).
void JDBOpenProcedureArea(const CPICall &call);
void JDBCreateProcedure(const CPICall &call);
void JDBCloseProcedureArea(const CPICall &call);
// Cuts each of the descriptor's six inputs to its first word; false with
// -100039 when it has not exactly six.
bool JDBCheckConnectStrings(int32_t descriptor);

// Reads a status reply from the socket (reply null) or parses the given
// reply from its start: *flag 1, *code the reply's code, the row count into
// the status block. Code 0: the position after the row count, the reply
// kept for the caller (JDBKeptReply, JDBFreeKeptReply). Otherwise -1 with
// the status set (9262 when nothing came).
int32_t JDBReceiveStatus(int16_t *code, int16_t *flag, int socket, MessageBuffer *reply);
MessageBuffer &JDBKeptReply();
void JDBFreeKeptReply();

// The path of the jar: $SQLCPI (else $VAK), "/", "tarvosk.jar".
const char *JDBJarPath();
// The Java process of a connection (-1 none) and the last one started.
pid_t JDBJavaProcess(int connection);
pid_t JDBLastJavaProcess();
// The last reply's code and flag.
int16_t JDBLastCode();
int16_t JDBLastFlag();
