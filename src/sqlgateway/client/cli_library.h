// The client library: the caller's side of the client protocol that every
// database agent serves. A connection reaches another agent through the
// server daemon (or takes the socket of the JDBC server-access process);
// statements carry host variables, fetch rows, run transaction words and
// compile requests. Every operation sends one request and reads one reply
// (fields big-endian after the int32 total length):
//
//   op  request                                         reply
//    1  name\0 (int16 n), host\0 (int16 m), int32 pid   code, class
//    2  -                                               none
//    3  int16 mode                                      code, class (rows unread)
//    4, 5  -                                            code, class
//    6  int32 id; text or code; int32 rows wanted;      code, class; when code 0:
//       int16 inputs; int16 outputs; inputs with         int32 rows, then the rows
//       values; output descriptors                       column by column
//    7  as 6 without the text or code                   as 6
//    8  int32 id; int32 rows wanted                     as 6
//    9, 16  int32 id; text or code; int16 inputs;        code, class, int32 rows
//       inputs with values
//   10  int32 id                                        code, class
//   11  int32 n, the area name without NUL              code, class
//   12  int32 id; int32 n, text with NUL; int16 inputs; code, class, int32 size,
//       input descriptors                                the reference
//   13  -                                               code, class
//
// Text or code: int32 n and n bytes of text with its NUL, or int32 minus the
// code size and the code bytes. Descriptor (10 bytes): int16 direction,
// int16 1 with an indicator else 0, int16 host type, int16 length, int16
// scale. Input value: int16 indicator when there is one, then the value of
// its host type (char and alpha: length bytes; varchar and varalpha: int16 n
// and n bytes; int16; int32; vastint, date and double: 8 bytes, most
// significant first).
#pragma once
#include <cstdint>

#include "runtime/values/host_types.h"

// Protocol opcodes of the client's requests.
enum CLIOpcode : int16_t {
  CLI_OP_CONNECT = 1,
  CLI_OP_DISCONNECT = 2,
  CLI_OP_BEGIN = 3,
  CLI_OP_COMMIT = 4,
  CLI_OP_ROLLBACK = 5,
  CLI_OP_PREPARE = 6,
  CLI_OP_REOPEN = 7,
  CLI_OP_FETCH = 8,
  CLI_OP_EXECUTE = 9,
  CLI_OP_CLOSE = 10,
  CLI_OP_OPEN_COMPILE_AREA = 11,
  CLI_OP_COMPILE = 12,
  CLI_OP_CLOSE_COMPILE_AREA = 13,
  CLI_OP_ERROR_TEXT = 15,
  CLI_OP_REEXECUTE = 16,
  CLI_OP_UPLOAD = 20,
  CLI_OP_DOWNLOAD = 21,
  CLI_OP_UPLOAD_MORE = 22,
  CLI_OP_DOWNLOAD_MORE = 23
};

// Host-variable types of the protocol: HostType (host_types.h).

enum CLIDirection : int16_t { CLI_INPUT = 1, CLI_OUTPUT = 2 };

// Statement states.
enum CLIState : int16_t { CLI_STATE_NEW = 1, CLI_STATE_CLOSED = 2, CLI_STATE_OPEN = 3 };

// Status classes.
enum CLIClass : int16_t { CLI_CLASS_FAILURE = 0, CLI_CLASS_SUCCESS = 1, CLI_CLASS_WARNING = 2 };

// Codes the library sets itself.
enum CLICode : int16_t {
  CLI_NO_OUTPUTS = 9101,        // execute of a new statement without output variables
  CLI_HAS_OUTPUTS = 9102,       // send text of a statement with output variables
  CLI_NOT_FOUND = 9259,         // fetch past the end (the agent sends it negated)
  CLI_CONNECT_FAILED = 9260,
  CLI_WRITE_FAILED = 9261,
  CLI_READ_FAILED = 9262,
  CLI_MESSAGE_FAILED = 9264,    // request not buildable, reply too short or unusable
  CLI_NO_MEMORY = 9265,
  CLI_COPY_FAILED = 9270        // a name of a file copy is missing or unusable
};

// Bytes of the buffer that holds the reference of the last compile.
constexpr int kCLIReferenceSize = 512;

struct CLIConnection;

struct CLIHostVariable {
  int16_t direction = CLI_INPUT;
  int16_t *indicator = nullptr;  // 0 value, -1 null; outputs: one per row
  int16_t type = 0;              // HostType
  int16_t length = 0;            // bytes of one value (varchar slots: length + 2)
  void *data = nullptr;          // the value, or for outputs the first row slot
  int16_t scale = -1;            // decimals; -1: none given
  CLIHostVariable *next = nullptr;
};

struct CLIStatement {
  CLIConnection *connection = nullptr;
  CLIStatement *next = nullptr;  // next statement of the connection
  char *text = nullptr;          // owned copy with its NUL, or null
  uint8_t *code = nullptr;       // owned copy of compiled code, or null
  int32_t codeSize = 0;
  int32_t id = 0;
  int16_t inputCount = 0, outputCount = 0;
  CLIHostVariable *inputFirst = nullptr, *inputLast = nullptr;
  CLIHostVariable *outputFirst = nullptr, *outputLast = nullptr;
  int16_t state = CLI_STATE_NEW;
  int32_t rows = 0;  // rows or count of the last reply
  // Kept for the JDBC back end, unused by the library itself (freed with
  // the statement when set).
  uint8_t *rowBuffer = nullptr;
  int32_t rowBufferSize = 0, rowReadPosition = 0;
  int16_t moreRows = 1;
};

struct CLIConnection {
  int socket = -1;
  CLIStatement *statements = nullptr;  // newest first
  int16_t statusCode = 0;
  int16_t statusClass = CLI_CLASS_SUCCESS;
};

// Connections. host "jdbc" takes the socket that the JDBC back end has
// accepted (CLISetAcceptedSocket) and sends nothing; any other host is
// connected to with NETConnect (an empty service: the "Port number" of the
// server configuration, read again at the first connect of the process)
// and greeted with the connect request. Null on failure, with the last
// status holding the code and class 0.
CLIConnection *CLIConnect(const char *host, const char *database, const char *service);
// Sends the end of the session (no reply), frees every statement, closes
// the socket and frees the connection. Returns the last code (0 unless the
// request could not be built or sent).
int16_t CLIDisconnect(CLIConnection *connection);

// The socket that the JDBC back end accepted from its Java process; the next
// connect to host "jdbc" takes it (-1: none).
void CLISetAcceptedSocket(int socket);
int CLIAcceptedSocket();

// Transaction words; the mode word of a begin request:
enum CLITransactionMode : int16_t { CLI_TRANS_UPDATE = 1, CLI_TRANS_READ_ONLY = 2 };
int16_t CLIBeginTransaction(CLIConnection *connection, int16_t mode);
int16_t CLICommit(CLIConnection *connection);
int16_t CLIRollback(CLIConnection *connection);

// A new statement in state 1 with a fresh id, at the head of the
// connection's list: with text (copied with its NUL), or with code bytes
// when text is null. Null when memory is refused (code 9264).
CLIStatement *CLINewStatement(CLIConnection *connection, const char *text, const void *code, int32_t codeSize);
// Appends a host variable to the input list (direction 1) or the output
// list (any other direction). Fixed-size types take their own length.
int16_t CLINewHostVariable(CLIStatement *statement, int16_t *indicator, void *data, int16_t direction, int16_t type,
                           int16_t length, int16_t scale);

// Executes or fetches (opcodes 6, 7 or 8 by state); the rows received are
// in the output variables and CLIRowCount gives their number.
int16_t CLIExecute(CLIStatement *statement, int32_t rowsWanted);
// Sends the statement's text (or code) with its inputs: opcode 9 the first
// time, 16 when it was sent before. The reply's count becomes the row count.
int16_t CLISendText(CLIStatement *statement, int16_t opcode);
int16_t CLIExecuteText(CLIStatement *statement);
// Closes the statement at the agent (when it was ever sent) and frees it.
int16_t CLICloseStatement(CLIStatement *statement);
// State 2: the next execute re-opens the cursor. Nothing is sent.
int16_t CLICloseCursor(CLIStatement *statement);
int16_t CLIStatementState(CLIStatement *statement);
int32_t CLIRowCount(CLIStatement *statement);
// Frees the statement and its host variables and unlinks it; nothing is sent.
void CLIFreeStatement(CLIStatement *statement);

// Compile areas: opcode 11 with the name, 12 with the statement's text and
// input descriptors, 13. A successful compile points *reference at the
// library's copy of the reference and sets *length.
int16_t CLIOpenCompileArea(CLIConnection *connection, const char *name);
int16_t CLICompile(CLIStatement *statement, const uint8_t **reference, int16_t *length);
int16_t CLICloseCompileArea(CLIConnection *connection);

// When flag is 0, sets *value to the "Blocking Factor" of the server
// configuration.
void CLIBlockingFactor(int flag, int *value);

// Forgets what the library keeps for the process (the log prefix done, the
// accepted socket, the last status), as at the start of a process.
void CLIResetProcessState();
