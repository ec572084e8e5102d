// The call-level interface's arena: one block that holds the status block
// of the last operation and the statement area with the statement and
// variable descriptors, the SQL texts and the data and null indicators of
// the bound variables. Every reference inside it is a byte offset from its
// start; every field is little-endian, written and read at its offset.
//
// The arena comes in two layouts, told apart by a layout record: the
// agent's (a private block of 524288 bytes) and vakrun's (a shared-memory
// segment of 64000 bytes that vakrun and its server access programs attach;
// see cpi_shared.h). Every field below except the status block lies at the
// same offset in both.
//
// Agent's arena:
//   0  int32  arena size (0 after start; published by CPIEndDescriptor)
//   4  int32  used offset (published by CPIEndDescriptor)
//   8  4      reserved
//  12  status block (CPIStatus, 329 bytes):
//        +0 int32 code, +4 int32 row count, +8 byte success flag (1/0),
//        +9 char[64] state, +73 char[256] message (both NUL-terminated)
// 600  statement area, laid out upwards
//
// vakrun's arena:
//   0  int32  arena size, 4 int32 used offset (as above)
//   8  int16  2000, the mark of the shared arena
//  12  status block (272 bytes): +0 int32 code, +4 int32 row count,
//        +8 char[256] message (NUL-terminated), +268 byte success flag;
//        there is no state field (the state of the last reply lives in the
//        memory of the process that wrote it)
// 284  statement area, laid out upwards
//
// Statement descriptor (196 bytes): +0 int16 input count, +4 int32 first
// input variable, +8 int16 output count, +12 int32 first output variable,
// +16 int32 long-data variable, +20 int16 statement class, +24 int32 SQL
// text, +28 int16 its length, +30 int16 procedure text length, +32 int32
// procedure text, +36 int16 cursor number (1-64, -1 none), +38 int16
// connection index (-1 none), +40 byte SELECT flag, +41 byte FOR flag,
// +44 int32 first array-bound key, +48 int16 saved-row count, +50 int16
// array size, +52 int16 highest collating character, +56 int32 dialect
// block, +62 int16 fetch flag, +64 int16 server kind, +66 int16[65]
// parameter directions.
//
// Variable descriptor (32 bytes): +0 int32 data address (pointer-table
// index, 0 none), +8 int32 indicator address (likewise), +16 int32 data
// offset, +20 int32 indicator offset (0 none), +24 int16 type code, +26
// int16 declared length, +28 int16 actual length (array-bound key: the
// position of its output column, -1 none).
#pragma once
#include <cstdint>

enum : int32_t {
  CPI_ARENA_SIZE_AT = 0,
  CPI_ARENA_USED_AT = 4,
  CPI_STATUS_AT = 12,
  CPI_STATEMENT_BASE = 600,
  CPI_SQL_ARENA_SIZE = 524288,  // the arena the SQL side asks for
};

// Status block fields of the agent's layout, from the block's start.
enum : int32_t {
  CPI_ST_CODE = 0,
  CPI_ST_ROWS = 4,
  CPI_ST_SUCCESS = 8,
  CPI_ST_STATE = 9,
  CPI_ST_MESSAGE = 73,
  CPI_STATE_ROOM = 64,
  CPI_MESSAGE_ROOM = 256,
  CPI_STATUS_SIZE = 329,
};

// The fields of vakrun's layout.
enum : int32_t {
  CPI_SHARED_MARK_AT = 8,
  CPI_SHARED_MARK = 2000,
  CPI_SHARED_ST_MESSAGE = 8,
  CPI_SHARED_ST_SUCCESS = 268,
  CPI_SHARED_STATUS_SIZE = 272,
  CPI_SHARED_STATEMENT_BASE = 284,
  CPI_SHARED_ARENA_SIZE = 64000,
};

// Where a layout keeps the status block's fields (offsets from the block,
// state -1: none), where its statement area begins and to what multiple a
// statement descriptor's offset is raised (the first one of vakrun's
// layout stands at 284).
struct CPILayout {
  int32_t code, rows, success, state, message, statusSize, statementBase, descriptorAlign;
};
constexpr CPILayout CPI_AGENT_LAYOUT{CPI_ST_CODE, CPI_ST_ROWS, CPI_ST_SUCCESS, CPI_ST_STATE,
                                     CPI_ST_MESSAGE, CPI_STATUS_SIZE, CPI_STATEMENT_BASE, 8};
constexpr CPILayout CPI_SHARED_LAYOUT{CPI_ST_CODE, CPI_ST_ROWS, CPI_SHARED_ST_SUCCESS, -1,
                                      CPI_SHARED_ST_MESSAGE, CPI_SHARED_STATUS_SIZE,
                                      CPI_SHARED_STATEMENT_BASE, 4};

// Statement descriptor fields.
enum : int32_t {
  CPI_DESCRIPTOR_SIZE = 196,
  CPI_D_INPUT_COUNT = 0,
  CPI_D_INPUTS = 4,
  CPI_D_OUTPUT_COUNT = 8,
  CPI_D_OUTPUTS = 12,
  CPI_D_LONG_DATA = 16,
  CPI_D_CLASS = 20,
  CPI_D_SQL = 24,
  CPI_D_SQL_LENGTH = 28,
  CPI_D_PROC_LENGTH = 30,
  CPI_D_PROC = 32,
  CPI_D_CURSOR = 36,
  CPI_D_CONNECTION = 38,
  CPI_D_SELECT = 40,
  CPI_D_FOR = 41,
  CPI_D_KEYS = 44,
  CPI_D_SAVED_ROWS = 48,
  CPI_D_ARRAY_SIZE = 50,
  CPI_D_HIGH_CHAR = 52,
  CPI_D_DIALECT = 56,
  CPI_D_FETCH_FLAG = 62,
  CPI_D_KIND = 64,
  CPI_D_DIRECTIONS = 66,
  CPI_DIRECTION_COUNT = 65,
};

// Variable descriptor fields.
enum : int32_t {
  CPI_VARIABLE_SIZE = 32,
  CPI_V_DATA_ADDRESS = 0,
  CPI_V_INDICATOR_ADDRESS = 8,
  CPI_V_DATA = 16,
  CPI_V_INDICATOR = 20,
  CPI_V_TYPE = 24,
  CPI_V_LENGTH = 26,
  CPI_V_ACTUAL = 28,
};

// Interface error codes (the status block's code).
enum : int32_t {
  CPI_ERR_STARTED = -100001,
  CPI_ERR_NO_CURSORS = -100002,
  CPI_ERR_NO_MEMORY = -100004,
  CPI_ERR_NAME_IN_USE = -100005,
  CPI_ERR_NOT_OPEN = -100006,
  CPI_ERR_NO_CURSOR = -100007,
  CPI_ERR_PREPARED = -100008,
  CPI_ERR_BAD_CURSOR = -100009,
  CPI_ERR_CURSOR_OPEN = -100010,
  CPI_ERR_CURSOR_CLOSED = -100011,
  CPI_ERR_NO_TRANSACTION = -100015,
  CPI_ERR_IN_TRANSACTION = -100016,
  CPI_ERR_SEND = -100017,
  CPI_ERR_RECEIVE = -100018,
  CPI_ERR_NAME_LONG = -100019,
  CPI_ERR_SERVER_LONG = -100020,
  CPI_ERR_CONNECTIONS_FULL = -100021,
  CPI_ERR_NO_QUEUE = -100022,
  CPI_ERR_JAVA_START = -100023,  // the Java process or a server access program did not start
  CPI_ERR_SELECT_STAR = -100024,
  CPI_ERR_BAD_CONNECTION = -100025,
  CPI_ERR_ARENA_FULL = -100026,
  CPI_ERR_BREAK = -100027,
  CPI_ERR_BAD_TYPE = -100028,
  CPI_ERR_BAD_KIND = -100029,
  CPI_ERR_BAD_INDICATOR = -100030,
  CPI_ERR_NOT_QUERY = -100035,
  CPI_ERR_QUERY = -100036,
  CPI_ERR_BAD_LENGTH = -100038,
  CPI_ERR_NOT_POSITIONED = -100040,
  CPI_ERR_OTHER_CONNECTION = -100041,
  CPI_ERR_CURSOR_NOT_QUERY = -100042,
  CPI_ERR_AREA_OPEN = -100044,
  CPI_ERR_AREA_CLOSED = -100045,
  CPI_ERR_DEADLOCK_COMMIT = -100050,
  CPI_ERR_STATE = -100057,
  CPI_NOT_FOUND = -100100,
  CPI_DEADLOCK = -100101,
  CPI_DUPLICATE = -100102,
  CPI_NO_CURSOR_RESULT = 8307,  // CPIAllocCursor's result when all slots are taken
};

// CPI data type codes with their class (even: no indicator, odd: one).
enum : int16_t {
  CPI_TYPE_COUNT = 36,
  CPI_TYPE_BUILDER_MAX = 33,  // the builder accepts codes 0 to 33
  CPI_TYPE_SCALE = 1000,      // above: type * 1000 + decimals
};

// Variable kinds of the builder.
enum : int { CPI_INPUT = 1, CPI_OUTPUT = 2, CPI_ARRAY_KEY = 3 };

enum : int { CPI_CURSOR_SLOTS = 64, CPI_CONNECTIONS = 16 };

// Starts the interface with an arena of size bytes (more than the statement
// base): 0; -100001 when started already (*status null, the first arena
// stays); -100004 when the memory cannot be had. *status receives the status
// block's address.
int32_t CPIInit(int32_t size, uint8_t **status);
// Starts the interface on an arena the caller owns (a shared segment) in a
// layout, with a cursor count of 1 to 64: the statement area begins at the
// layout's base; with reset the status block is cleared. 0, -100001 when
// started already, -100004 when the cursor tables cannot be had.
int32_t CPIAttachArena(uint8_t *base, int32_t size, const CPILayout &layout, int cursors, bool reset);
// Forgets an attached arena (the caller detaches it): not started afterwards.
void CPIForgetArena();
// The layout in force (the agent's while not started).
const CPILayout &CPIArenaLayout();
bool CPIStarted();
// The arena's base and size (null and 0 while not started).
uint8_t *CPIArena();
int32_t CPIArenaSize();
// The builder's used offset.
int32_t CPIUsedOffset();
// Frees the arena (an attached one is forgotten, not freed); the interface
// counts as not started (CPIDisconnectAll calls this once every connection
// is closed).
void CPIFreeArena();

// The status block: reset (code 0, rows 0, success 1, texts empty) and its
// fields. A failure sets the code and clears the success flag. Texts are cut
// to 63 and 255 bytes. In a layout without a state field the state is kept
// in the process.
void CPIResetStatus();
void CPISetFailure(int32_t code);
void CPISetStatusCode(int32_t code);
void CPISetStatusRows(int32_t rows);
void CPISetStatusSuccess(bool success);
void CPISetStatusState(const char *state);
void CPISetStatusMessage(const char *message);
int32_t CPIStatusCode();
int32_t CPIStatusRows();
bool CPIStatusSuccess();
const char *CPIStatusState();
const char *CPIStatusMessage();

// Arena fields at an offset; reads outside the arena give 0 and writes
// there are dropped.
int16_t CPIGet16(int32_t offset);
int32_t CPIGet32(int32_t offset);
uint8_t CPIGet8(int32_t offset);
void CPIPut16(int32_t offset, int16_t value);
void CPIPut32(int32_t offset, int32_t value);
void CPIPut8(int32_t offset, uint8_t value);
// The address of len bytes at offset inside the arena, or null.
uint8_t *CPIAt(int32_t offset, int32_t len);
// Whether a statement descriptor at offset lies inside the statement area.
bool CPIDescriptorValid(int32_t offset);
// The offset of variable i of the descriptor's inputs (outputs when
// output), 0 when it does not exist inside the arena.
int32_t CPIVariableAt(int32_t descriptor, int index, bool output);

// The class of a type code (a code above 1000 counts as its type), -1 for
// a code without one.
int CPITypeClass(int32_t code);
// The byte size of a value of the type for a declared length, and whether it
// needs room for a NUL: 0, or -100028 (set in the status block) for a type
// above 33.
int32_t CPITypeSize(int32_t code, int32_t length, int32_t *size, bool *needsNul);

// The builder. Begin: offset of a new descriptor, 0 on failure (mode 1
// first sets the used offset back to the statement base); the procedure
// text is an int16 length followed by its bytes (little-endian).
int32_t CPIBeginDescriptor(int mode, const char *sql, const uint8_t *procedure);
// A variable of the descriptor begun: kind 1 input, 2 output, 3 array-bound
// key; data holds the value's CPITypeSize bytes (or null); extra is the
// indicator of an input (-1 null, 0 value) and the number of key rows of an
// array-bound key. Result the variable's index among the inputs or the
// outputs, -1 on failure (status set, used offset as before).
int16_t CPIAddVariable(int kind, int32_t type, int32_t length, const void *data, int32_t extra);
// Lays the variables out behind the descriptor and publishes the arena size
// and used offset in the arena's first two words.
void CPIEndDescriptor();
// The descriptor's procedure-text block, null when it has none.
uint8_t *CPIProcedureText(int32_t descriptor);

// Cursor slots 1 to the cursor count (64 but in a test). Alloc: 0, or 8307 with -100007 when all are taken.
// Free: 0, or -100009 for a number outside 1 to 64 or a free slot. Neither
// resets the status block.
int32_t CPIAllocCursor(int32_t descriptor);
int32_t CPIFreeCursor(int32_t descriptor);
bool CPICursorTaken(int cursor);
bool CPICursorOpen(int cursor);
void CPISetCursorOpen(int cursor, bool open);
// The SELECT check: 0, or -100024 (status set) for a select list that
// begins with an asterisk; sets the SELECT and FOR flags. -100006 while the
// interface is not started.
int32_t CPICheckSelect(int32_t descriptor);
