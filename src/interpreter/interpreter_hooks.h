// Upward calls of the interpreter: services of the agent and of the SQL gateway that
// transaction control, the evaluator and the system variables call (the
// server transactions of the language's transaction statements, the end of
// a statement's server work, the deadlock a server reported, the
// connection test of "$isconnected" and the last status of "$SQLErrCode"
// and "$SQLErrMsg", the static Java methods of "$java"). Each hook has a no-gateway default; the gateway fills
// them in. Every upward call of the interpreter is listed here.
#pragma once
#include <cstdint>

struct ValueDescriptor;

// What the window manager tells of the current window and the window page.
struct WindowState {
  int16_t height = 0, width = 0, row = 0, column = 0, state = 0, number = 0;
  char name[19] = {};  // blank-padded to 18 (blanks: none)
  char tag[19] = {};
  int16_t pageHeight = 24, pageWidth = 80;
  WindowState() {
    for (int i = 0; i < 18; ++i) name[i] = tag[i] = ' ';
  }
};

// The pager's modes: Return or "q", Return only.
enum : int { XS_PAUSE_OR_QUIT = 1, XS_PAUSE_RETURN_ONLY = 2 };

struct InterpreterHooks {
  // Server transactions: begin (all: on every connection), commit, rollback; error codes.
  int16_t (*sqlBeginTransaction)(int all) = nullptr;
  int16_t (*sqlCommit)(int all) = nullptr;
  int16_t (*sqlRollback)() = nullptr;
  // End of the current statement's server work (rollback after a failure, else commit).
  int16_t (*sqlEndWork)() = nullptr;
  // The deadlock a server reported for the statement (2010, else 0), and clearing it.
  int16_t (*sqlPendingDeadlock)() = nullptr;
  void (*sqlClearPendingDeadlock)() = nullptr;
  // A set run opens: the chain of server statements of one of its
  // retrieval steps may be run now; 0, or the code raised when they cannot
  // (8275: the call-level interface has not been started or the server is
  // not connected). Unset: 0.
  int16_t (*sqlOpenServerStatements)(uint16_t first) = nullptr;
  // Server rows of set runs, over the chain of server statements of a
  // retrieval step (first) or one statement of it. Unset: no server
  // statement runs, and a server item delivers no row.
  //  - prepare: the columns of every statement of the chain bound against
  //    the run's record buffers (n of them, the set context given), their
  //    descriptors built (the first statement as the one SELECT of a scan,
  //    code 26, or every one as a SELECT of a chain, code 28) and prepared
  //    on the server; *largest the chain's largest batch. 0 or the code
  //    raised.
  //  - statement items: marks (1) the items the statement reads, gives
  //    its next statement and batch; 1 when it is active (planned, with a
  //    text or a procedure), else 0.
  //  - key buffers: the address buffers of the chain's items, the key
  //    width of each (at least 8 bytes, '0' characters at first), as
  //    tree-pool handles and widths per item; 0 or 6003 raised.
  //  - save and load keys: the key values of the statement's current row
  //    into the items' key buffers (and the item headers' server and
  //    state), and back into the key fields.
  //  - key rows: the key groups of n members (the current one first), in
  //    the layout of the set work file (memberSize bytes each, per item a
  //    4-byte header and its address of the given length), bound into the
  //    array key variables of the chain's statements; 1 when a statement
  //    got a key row, else 0.
  //  - grouped rows: 1 when the statement's SELECT computes the grouping
  //    of its retrieval (its rows are the groups), else 0.
  //  - the statement runs: bind inputs (8270 for a field without value),
  //    bind keys (1 for a key without value), open, fetch (8250 after the
  //    last row), keyed fetch of one row, close and release; 0 or the
  //    mapped code, raised by the gateway.
  struct ServerRows {
    int16_t (*prepare)(uint16_t first, bool chainSelects, uint8_t *const *records, int n, int context,
                       int32_t *largest) = nullptr;
    int (*statementItems)(uint16_t statement, uint8_t *items, uint16_t *next, int32_t *batch) = nullptr;
    int (*groupedRows)(uint16_t statement) = nullptr;
    int16_t (*keyBuffers)(uint16_t first, uint16_t *buffers, int16_t *widths) = nullptr;
    void (*saveKeys)(uint16_t statement, uint8_t *items, int itemBytes, const uint16_t *buffers) = nullptr;
    void (*loadKeys)(uint16_t statement, const uint8_t *items, int itemBytes, const uint16_t *buffers) = nullptr;
    int (*bindKeyRows)(uint16_t first, const uint8_t *members, int memberSize, const int16_t *addressLengths,
                       int firstItem, int count, int n) = nullptr;
    int16_t (*bindInputs)(uint16_t statement) = nullptr;
    int16_t (*bindKeys)(uint16_t statement) = nullptr;
    int16_t (*open)(uint16_t statement) = nullptr;
    int16_t (*fetch)(uint16_t statement) = nullptr;
    int16_t (*fetchOne)(uint16_t statement) = nullptr;
    int16_t (*close)(uint16_t statement) = nullptr;
    int16_t (*release)(uint16_t statement) = nullptr;
  } serverRows;
  // 1 when the alias (text of length characters) names a connected server.
  int (*sqlIsConnected)(const char *text, int length) = nullptr;
  // The last mapped status: its code, and its message with the message's length.
  int32_t (*sqlLastStatus)(const char **message, int *length) = nullptr;
  // "$java" (node kind 266): runs the node into out; 0 or the code raised.
  int16_t (*javaCallStatic)(uint16_t node, ValueDescriptor *out) = nullptr;
  // CONNECT (code 92) and DISCONNECT (93) statements, run by transaction
  // control. Unset: no server is known; server 1, the local database,
  // works without a connection.
  void (*sqlConnection)(int16_t code, uint16_t statement) = nullptr;
  // Server statements of ADD, CHANGE and DELETE (the chain in the node's
  // server-statement word; interpreter/dml/server_dml.h tells what each
  // does). Unset: no gateway, and a statement with one raises 8275.
  bool (*sqlDmlInfo)(uint16_t statement, struct ServerDmlInfo *info) = nullptr;
  int16_t (*sqlDmlPrepare)(uint16_t statement, int purpose, const struct ServerDmlBinding *binding) = nullptr;
  int16_t (*sqlDmlRun)(uint16_t statement, int purpose, int32_t *rows) = nullptr;
  int16_t (*sqlDmlRelease)(uint16_t statement) = nullptr;
  void (*sqlShareKeys)(bool on) = nullptr;
  void (*sqlServerAddress)(uint16_t statement, uint8_t *item) = nullptr;
  // REMOTEEXEC with a text (code 94) and the load of a server set (code
  // 96), run by the executor; 0 or an error code (the gateway raises its
  // own). The repositioning of a set held on the JDBC server (position
  // from 0, the set's name). Unset: nothing is sent.
  int16_t (*sqlPassThrough)(uint16_t node) = nullptr;
  int16_t (*sqlLoadServerSet)(uint16_t node) = nullptr;
  int16_t (*sqlSetSequence)(int32_t position, const char *name) = nullptr;
  // The start and end of a program's compilation into a code file (the
  // program's object): server procedures of the program; error codes.
  // Unset: none.
  int16_t (*sqlProgramStart)(struct DictObject *program) = nullptr;
  int16_t (*sqlProgramEnd)() = nullptr;
  // The agent: the count of processed members of the current client
  // statement (VSVSetFetchedRows). Unset: no client statement.
  void (*setFetchedRows)(int32_t count) = nullptr;
  // The agent: host variables of the current client statement (direction
  // 1 input, 2 output): their number; the value descriptor of variable n
  // for a row (VSVHostVarValue; state 2 when there is none); the indicator
  // of output variable n from a value's state (VSVSetHostVarNull); the rows
  // delivered already (VSVRowPosition, VSVSetRowPosition). Unset: no client
  // statement.
  int (*hostVarCount)(int direction) = nullptr;
  void (*hostVarValue)(struct ValueDescriptor *value, int direction, int n, int row) = nullptr;
  void (*setHostVarNull)(int n, int state, int row) = nullptr;
  int32_t (*rowPosition)() = nullptr;
  void (*setRowPosition)(int32_t n) = nullptr;
  // The agent, for agent cursors: whether the client expects the rows of
  // the request (VSVIsReplyExpected); the rows of the last fetch
  // (VSVFetchedRows); the most rows a fetch may place (the rows per fetch,
  // at most what every output variable holds); the row total, the
  // end-of-data mark and the cursor id of the current client statement.
  // Unset: no client statement.
  bool (*replyExpected)() = nullptr;
  int32_t (*fetchedRows)() = nullptr;
  int32_t (*fetchCapacity)() = nullptr;
  int32_t (*rowTotal)() = nullptr;
  void (*setRowTotal)(int32_t n) = nullptr;
  int32_t (*isEndOfData)() = nullptr;
  void (*setEndOfData)(int32_t mark) = nullptr;
  void (*setCursorId)(int32_t id) = nullptr;
  // The window system: whether its window screen is active and the
  // screen's size. Unset: no window screen, 24 rows of 80 columns.
  bool (*windowScreen)() = nullptr;
  void (*screenSize)(int16_t *rows, int16_t *columns) = nullptr;
  // The window screen around an operating-system command: redraw the
  // windows, put the cursor (1-based row and column), reset the display
  // and repaint the screen. Called only while the window screen is active.
  void (*redrawWindows)() = nullptr;
  void (*setCursor)(int16_t row, int16_t column) = nullptr;
  void (*resetDisplay)() = nullptr;
  void (*repaintScreen)() = nullptr;
  // The language's window manager: the current window (its height, width,
  // row, column, state, number, name and tag) and the window page size.
  // Unset: no current window, a page of 24 rows of 80 columns.
  void (*windowState)(struct WindowState *state) = nullptr;
  // The window manager's mark that form input is active: read and set.
  // Unset: no form input.
  bool (*formInputActive)() = nullptr;
  void (*setFormInput)(bool active) = nullptr;
  // The form run time's answer to a field attribute (node kind 238): the
  // attribute number of the first field the reference list selects, as
  // text into 256 blank-filled bytes; 1 when it answered. Unset: no answer.
  int (*formFieldAttribute)(uint16_t reference, int number, char *text) = nullptr;
  // "$iswinopen": whether an open language window has the name (text of
  // length characters, compared without case). Unset: no window is open.
  bool (*isWindowOpen)(const char *text, int length) = nullptr;
  // The editor that `$Editor` names. Unset: "vi".
  const char *(*editor)() = nullptr;
  // vakrun's console pager (mode 1 offers "q", mode 2 only Return): 1 when
  // the user answered q. Unset (the agent): no pager; its callers keep the
  // agent's output (the newline after a failed statement, "!!VQUIT!!").
  int (*consolePause)(int mode) = nullptr;
  // vakrun's editor statement (codes 54 and 68) on a file path (with its
  // prefix) of a directory; the statement's status. Unset: both codes are
  // passed over.
  int16_t (*runEditor)(const char *path, int directory) = nullptr;
  // The agent's part of a fatal exit, before the process ends (an unfinished
  // file transfer given up). Unset: nothing.
  void (*fatalExit)() = nullptr;
  // Client requests: whether the current one came with parameters, and
  // one output line of its reply (text, full length, length). Unset: no
  // parameters.
  bool (*parameterMode)() = nullptr;
  int16_t (*putClientLine)(const char *text, int fullLength, int n) = nullptr;
};

InterpreterHooks &XSHooks();

// The hooks, or without a gateway: nothing to do (0), no deadlock, no
// connection, last status 0 with an empty message; "$java" raises 5129
// (no Java VM) and gives the 32-bit integer 0.
int16_t XSSqlBeginTransaction(int all);
int16_t XSSqlCommit(int all);
int16_t XSSqlRollback();
int16_t XSSqlEndWork();
int16_t XSSqlPendingDeadlock();
void XSSqlClearPendingDeadlock();
int XSSqlIsConnected(const char *text, int length);
int32_t XSSqlLastStatus(const char **message, int *length);
int16_t XSJavaCallStatic(uint16_t node, ValueDescriptor *out);
bool XSWindowScreenActive();
// The pager of a paged output or report: with vakrun's pager its answer
// (true: the user answered q); without one false.
bool XSPagerQuits();
void XSScreenSize(int16_t *rows, int16_t *columns);
WindowState XSWindowState();
bool XSIsWindowOpen(const char *text, int length);
const char *XSEditorName();
