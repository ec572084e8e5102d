// The error and message service: failing operations push typed arguments
// into the error argument buffer and raise a four-digit error number; the
// service looks the text up in the messages file, shows or logs it, traces
// it and records the outcome in the current statement context.
#pragma once
#include <cstdint>

// The error codes that the run time, the storage layers, the dictionary and
// the agent raise or return for their callers to raise, each with its reason
// (the text the user sees is the code's line in errors.vak). A code is an
// error number, never a size: block size 1024 is DB_BLOCK_SIZE, error 1024 is
// EC_BLOCK_OUTSIDE_FILE.
enum ErrorCode : int16_t {
  // Files and blocks (storage)
  EC_NO_FILE_SLOT = 1001,              // every file slot is open and in use
  EC_SEEK_FAILED = 1002,               // a seek in a database file failed
  EC_SHORT_READ = 1003,                // a block could not be read in full
  EC_NO_FREE_BUFFER = 1004,            // every buffer of the cache pool is in use
  EC_WRITE_FAILED = 1006,              // a block could not be written to a database file
  EC_OPEN_FAILED = 1007,               // a file could not be opened for an unknown system reason
  EC_NO_CACHE_MEMORY = 1008,           // no memory for the buffer cache
  EC_CHANNEL_BROKEN = 1011,            // a read or write on a text channel failed
  EC_NO_SUCH_FILE = 1015,              // the file does not exist
  EC_BLOCK_OUTSIDE_FILE = 1024,        // a block number outside the file (an error, never the block size)
  EC_HEADER_IO = 1025,                 // the header block could not be read or written
  EC_FILE_VERSION = 1029,              // a file written by another version
  EC_READ_ONLY_FILE = 1030,            // the file may only be read
  EC_HASH_HOME_FREE = 1033,            // buffer hash table: the block's home node is free
  EC_HASH_NOT_IN_CHAIN = 1034,         // buffer hash table: the block is not in its chain
  EC_HASH_FULL = 1035,                 // buffer hash table: no free node
  EC_FILE_EXISTS = 1036,               // the database file of a new object exists already
  EC_BAD_NUMERIC_FIELD = 1800,         // a numeric field of a list file is not a number up to 32767
  EC_UNKNOWN_DIRECTORY = 1802,         // the main file of an unknown directory was asked for
  EC_DIRECTORY_NOT_LISTED = 1803,      // the directory is not in the directory list
  EC_NAME_TOO_LONG = 1804,             // an expanded file name is longer than 256 characters
  // Records and indexes (storage)
  EC_NOT_RECORD_FILE = 2001,           // not a database file of records and indexes
  EC_BAD_RECORD_PAGE = 2002,           // a block is not a sound record page
  EC_END_OF_RECORDS = 2003,            // the end of the records of the sub-file
  EC_BAD_SLOT = 2004,                  // the record address names a slot beyond the slot directory
  EC_NO_RECORD = 2005,                 // no record at this address
  EC_RECORD_LAYER_VERSION = 2006,      // a file of another version of the record layer
  EC_NO_ROOM_FOR_LINK = 2007,          // a growing record has no room for its continuation link
  EC_BLOCK_SIZE = 2008,                // the file's blocks are not of 1024 bytes
  EC_DEADLOCK = 2010,                  // the transaction was ended (deadlock, lock time-out, recovery)
  EC_LOCK_HELD = 2100,                 // the lock is held by another user
  EC_INDEX_TOO_DEEP = 2500,            // the index is deeper than 20 levels
  EC_DUPLICATE_KEY = 2501,             // a unique index holds this key already
  EC_NO_INDEX_ENTRY = 2502,            // no index entry qualifies
  EC_INDEX_ENTRY_MISSING = 2503,       // the index entry to delete was not found
  EC_SAME_INDEX_ENTRY = 2504,          // the index holds this key and address already
  EC_NO_SUCH_INDEX = 2505,             // the index does not exist
  EC_BAD_INDEX_NUMBER = 2506,          // the index number is not between 20 and 219
  EC_NO_KEY_MEMORY = 2507,             // no memory for the key buffer of an index
  EC_BAD_KEY_LENGTH = 2508,            // the key length is outside what a node holds
  EC_BAD_INDEX_NODE = 2509,            // a block is not a sound node of the index
  // The dictionary
  EC_NO_DICTIONARY_MEMORY = 3001,      // no memory for the directory table, objects or slots
  EC_NO_FILE_NUMBER = 3002,            // every user file number is in use
  EC_NO_SUCH_OBJECT = 3003,            // no object of that name
  EC_DIRECTORY_OPEN = 3004,            // a directory of that name is open already
  EC_DIRECTORY_KEPT_OPEN = 3005,       // the session, services and root directories stay open
  EC_OTHER_OWNER = 3006,               // the object exists, but not under that owner
  EC_DIRECTORY_TABLE_FULL = 3007,      // no further directory can be opened
  EC_DIRECTORY_NOT_OPEN = 3008,        // no open directory has that name
  EC_BAD_NAME_LENGTH = 3009,           // an object name must have 1 to 18 characters
  EC_NO_DESCRIPTOR_SLOT = 3010,        // every descriptor slot of the directory is in use
  EC_OBJECT_EXISTS = 3011,             // an object of that name exists already
  EC_NO_NAMESAKE = 3012,               // the object has no further namesake
  EC_NO_DESCRIPTOR = 3013,             // this kind of object has no descriptor record or data file
  EC_ID_LIST_CLOSED = 3014,            // the id list is not open
  EC_ID_LIST_EMPTY = 3016,             // the id list has no first record
  EC_ID_LIST_END = 3017,               // at or past the end of the id list
  EC_NOT_FOR_UPDATE = 3018,            // a descriptor written back was not read for update
  EC_NOT_IN_ID_LIST = 3019,            // the value is not in the id list
  EC_VAK_UNDELETABLE = 3020,           // an object named VAK cannot be deleted
  EC_DIRECTORY_NOT_EMPTY = 3021,       // the directory still holds objects
  EC_NO_SUCH_ID = 3023,                // no object with that id
  EC_NO_PARENT_OBJECT = 3024,          // the parent object of the directory to be dropped is not found
  EC_DIRECTORY_FULL = 3025,            // the directory's object sequence is exhausted
  EC_NOT_DIRECTORY_FILE = 3026,        // the header record is not that of a directory file
  EC_DIRECTORY_NEARLY_FULL = 3029,     // the object sequence is above 62000
  EC_LIST_WITHOUT_STORAGE = 3031,      // a list without storage cannot hold values
  EC_ID_TAKEN = 3032,                  // the object id is used already
  EC_NOT_RENAMEABLE = 3033,            // this kind of object cannot be renamed
  EC_WRONG_KIND = 3034,                // the object is not of the kind named
  EC_WORK_FOLDER_NOT_MADE = 3035,      // the work folder of a new directory could not be made
  EC_DIRECTORY_READ_ONLY = 3037,       // the directory is read-only and opened for reading
  EC_NO_SERVICES_DIRECTORY = 3038,     // the services directory file cannot be found
  EC_READ_ONLY_NO_FILE_NUMBER = 3039,  // a directory inside a read-only one has no file number
  EC_FILE_NUMBER_TAKEN = 3041,         // the file number is in use or no user file number
  EC_OLDER_FOREIGN_RECORD = 3042,      // an entity set has an older record of a foreign server
  EC_DICTIONARY_CHANGED = 3043,        // the dictionary changed under the session (an object moved or went)
  EC_SYSTEM_OBJECT = 7784,             // a system object cannot be renamed or erased
  EC_TYPE_WORD = 7851,                 // the definition's type word is none the object kind takes
  EC_NAME_USED = 7854,                 // the name is used in the directory already
  EC_MEMBER_EXISTS = 7855,             // the owner has a member of that name already
  EC_FILE_NOT_CREATED = 7866,          // the database file of a new object could not be created
  EC_KEY_TOO_LONG = 7899,              // the index key is longer than an index node takes
  EC_UNKNOWN_SERVER = 7901,            // no such server alias or number
  EC_NO_DIRECTORY_RIGHT = 9978,        // the user may not read or update this directory
  EC_NOT_LOGGED_ON = 9979,             // no user is logged on
  EC_NOT_OWNER = 9985,                 // the user does not own this object
  // Run-time services
  EC_SYNTAX = 4001,                    // a syntax error
  EC_NO_NAME_MEMORY = 4200,            // no memory for a new entry of a name tree
  EC_NAME_DEFINED = 4204,              // the name is defined already
  EC_BAD_SEQUENCE_VALUE = 4814,        // a sequence number is set to neither a number above 0, on nor off
  EC_POOL_FULL = 5001,                 // the tree pool's two regions would meet
  EC_NO_POOL_MEMORY = 5002,            // no memory for a tree-pool page, or an object too large for one
  EC_STATEMENT_FAILED = 5003,          // the statement could not be run (a lower layer failed)
  EC_EMPTY_POOL_REFERENCE = 5010,      // an empty tree-pool reference was used
  EC_POOL_STACK_FULL = 5011,           // the tree pool stack is full
  EC_SAVED_POOL_DAMAGED = 5012,        // the saved tree pool is incomplete or damaged
  EC_NODE_OUTSIDE_PAGE = 5013,         // a node of the statement tree lies outside its tree-pool page
  EC_NOT_A_NUMBER = 5502,              // the text is not a number
  EC_COLLATING_TABLE_SIZE = 5508,      // the collating table does not hold 768 bytes
  EC_NO_MEMORY = 6003,                 // not enough memory for the operation
  EC_RECORD_TOO_BIG = 6004,            // a record does not fit the room of its buffer
  EC_INIT_NO_COLLATING_MEMORY = 6100,  // vakinit: no memory for the collating table
  EC_INIT_NO_KEY = 6101,               // vakinit: no encryption key of at least 8 characters
  EC_INIT_DIRECTORY_IN_USE = 6102,     // vakinit: agents hold user slots of the directory
  EC_INIT_PATH_TOO_LONG = 6104,        // vakinit: the init directory path is too long
  EC_INIT_END_OF_INPUT = 6106,         // vakinit: the input ended before a question was answered
  EC_NO_RECORD_BUFFER = 6200,          // no memory for a record buffer
  EC_NOT_WORK_FILE = 7512,             // the file number names no temporary work file
  EC_RECORD_REFUSED = 8007,            // a record was refused: a required value is missing or a unique key is present
  EC_KEYS_NOT_RESTORED = 8008,         // the keys of a refused record could not be put back
  EC_COPY_LINE_TOO_LONG = 8019,        // a text line is too long to be copied
  EC_NOT_COPY_COMMAND = 8020,          // a "!" text is no file-copy command
  EC_SERVER_REPORT = 8252,             // the server's or the interface's report
  EC_SERVER_NOT_CONNECTED = 8275,      // the server has no connection
  EC_SEQUENCE_FILE = 8284,             // the sequence number file cannot be opened or created
  EC_SEQUENCE_ACCESS = 8285,           // a sequence number could not be accessed
  EC_MEMORY_SHORT = 9010,              // memory is short: the cached definitions are released
  EC_DEFINITIONS_RELEASED = 9011,      // the cached definitions are released; the allocation is tried again
  EC_OUT_OF_MEMORY = 9012,             // the allocation cannot be satisfied
  EC_TERMINATING = 9013,               // the session is ended
  EC_NO_STACK_MEMORY = 9100,           // no memory for a bounded stack
  EC_STACK_FULL = 9110,                // the bounded stack holds as many entries as its depth
  EC_STACK_EMPTY = 9111,               // the bounded stack holds no entry
  EC_STACK_NO_ENTRY = 9112,            // no entry at that depth of the bounded stack
  EC_STACK_NOT_FOUND = 9113,           // no entry of that code (and name) on the bounded stack
  // Multi-user layer and commit
  EC_NO_LOCK_MEMORY = 8801,            // no memory for the lock records of the transaction
  EC_USER_SLOTS_FULL = 8809,           // every user slot is in use
  EC_COMMIT_RECORDS = 8812,            // the commit records could not be written: the transaction is aborted
  EC_BAD_LOCK_MODE = 8823,             // the lock mode is not valid
  EC_JOURNAL_OPEN = 8824,              // a journal cannot be created or opened
  EC_NO_LOCK_RECORD = 8827,            // a database file has no lock record
  EC_JOURNAL_NAME_TOO_LONG = 8828,     // a journal name is too long
  EC_COMMIT_NUMBER_MAX = 8831,         // the commit number has reached its maximum
  EC_COMMIT_NUMBER_NEAR_MAX = 8832,    // the commit number is near its maximum
  EC_JOURNAL_FORMAT = 8833,            // the user's journal holds records of another format
  EC_FILE_NUMBER_TOO_HIGH = 8837,      // a file number at or above the maximum file number
  EC_TRANSACTION_TABLE = 8839,         // the transaction table cannot be opened or created
  EC_INCOMPLETE_COMMIT = 8840,         // a dead user's journal holds no complete commit
  EC_JOURNAL_BLOCK_UNREADABLE = 8841,  // a block named in a dead user's journal cannot be read
  EC_COMMIT_RECOVERED = 8843,          // a dead user's commit was completed by recovery
  EC_TRANSACTION_TABLE_USERS = 8844,   // the transaction table was made for another number of users
  EC_RECOVERED_SINCE_BEGIN = 8845,     // another user's commit was recovered since this transaction began
  EC_COMMIT_LEFT_TO_RECOVERY = 8847,   // a decided commit's copy-back failed: the recovery completes it
  // Codes that more than one module of the compiler, the interpreter and
  // the gateway raise
  EC_FORMS_NO_MEMORY = 3506,           // no memory to format a field or to open a form
  EC_OPEN_WHILE = 4022,              // a WHILE without ENDWHILE at the end of a procedure
  EC_OPEN_IF = 4023,                 // an IF or CASE without ENDIF at the end of a procedure
  EC_TREE_POOL_FULL = 4044,          // the tree pool is full
  EC_NO_PROGRAM_CONTEXT = 4301,      // no memory for a program context, or 100 programs nested
  EC_OPEN_ON = 4358,                 // an ON without ENDON at the end of a procedure
  EC_BAD_LABEL_NAME = 4380,          // a name too long for a label, or a procedure name followed by ":"
  EC_NOT_FORM_OR_DISPLAY = 4054,     // a menu, or another kind, where a form or a display is asked for
  EC_OBJECT_MISPLACED = 4056,        // an object of a kind the statement cannot take there
  EC_NAME_NOT_COMPILED = 4442,       // a name operand that cannot be compiled
  EC_HEADER_MISPLACED = 4482,        // a procedure header inside an open procedure or after statements
  EC_TOO_MANY_ARGUMENTS = 4488,      // more arguments than "maximum parameters" allows
  EC_SET_NOT_NUMBER = 4802,          // a SET option value that is not a number
  EC_SET_NOT_ON_OFF = 4803,          // a SET option value neither "on" nor "off"
  EC_SET_NOT_CONSTANT = 4804,        // a SET option value that is not a constant
  EC_SET_UNKNOWN = 4805,             // a word that names no SET option for this object
  EC_SET_RANGE = 4809,               // a SET option value outside its range
  EC_SET_FORMAT = 4810,              // a line format neither 31 nor 32
  EC_SET_DOCUMENT_FORMAT = 4811,     // a document format not 0, 1 or 2
  EC_TOO_MANY_VALUES = 5050,         // more values than targets
  EC_FIELD_REFERENCE = 7008,         // a field of the set that cannot be referred to
  EC_SET_NESTING = 7029,             // set descriptions nested too deep, or a named set of another item count
  EC_NOT_A_DATA_SET = 7502,          // neither an entity set nor a relationship with data
  EC_NOT_A_DOCUMENT = 7505,          // not a document
  EC_NOT_A_SET_OBJECT = 7507,        // not a Set
  EC_NO_OPTION_OR_SERVER = 7036,     // an option the object does not take, or a field of a set on no server
  EC_NAME_CUT = 7779,                // a name longer than 18 characters, cut (a warning)
  EC_NO_VALUE_STORAGE = 8003,        // a variable without value storage
  EC_GATEWAY_NO_MEMORY = 8212,       // no memory for the tables of the SQL gateway
  EC_SERVER_NO_MORE_ROWS = 8250,     // a fetch past a server statement's last row (raises nothing)
  EC_SERVER_NO_VALUE = 8270,         // a field among the values sent to a server has no value
  EC_SQL_TEXT = 8237,                // SQL text over 500 characters, a literal that cannot be written, or a
                                     // server name that is not a plain identifier
  EC_CODE_FILE_DAMAGED = 9330,       // a damaged code file
  // The client protocol (agent)
  EC_SEND_FAILED = 9261,               // a message could not be sent to the client
  EC_RECEIVE_FAILED = 9262,            // no message was received from the client
  EC_NO_OUTPUT_MEMORY = 9265,          // no memory for the client's output or reply
  EC_BAD_BLOCK_ANSWER = 9273,          // the client answered an output block with neither 51 nor 57
};

// Argument codes: the nn of the &nn place in a message's text that shows
// the value pushed with that code. The messages give each place one role.
enum ErrArgSlot : int {
  ERR_SLOT_VALUE = 1,           // the message's own value: a reason, a mode, a count, a user number
  ERR_SLOT_NAME = 2,            // a name: a directory, an owner, the word in error; or a second count
  ERR_SLOT_OBJECT = 3,          // an object or member name
  ERR_SLOT_SUBJECT = 5,         // what the message is about: a file name, a value in error, a system error
  ERR_SLOT_DETAIL = 6,          // a detail of argument 5: the system error of a file
  ERR_SLOT_CAUSE = 7,           // a further text or number: a cause, a user
  ERR_SLOT_WHERE_LINE = 13,     // where-message: the program's line number
  ERR_SLOT_WHERE_FILE = 14,     // where-message: the program's file
  ERR_SLOT_WHERE_NAME = 15,     // where-message: the program's name
  ERR_SLOT_SYSTEM_ERROR = 20,   // the system error of a block transfer
  ERR_SLOT_NUMBER = 21,         // a number the message is about: a block, an index, a file number, a length
  ERR_SLOT_COUNT = 22,          // a byte count
  ERR_SLOT_CODE_SOUGHT = 99,    // the default message: the code that has no message
  ERR_SLOT_PROGRAM_FILE = 100,  // pushing fills the where-slot of the running program's file
  ERR_SLOT_PROGRAM_NAME = 101   // pushing fills the where-slot of the running program's name
};

enum ErrArgType : uint8_t { ERR_ARG_TEXT = 1, ERR_ARG_INT16 = 2, ERR_ARG_INT32 = 3, ERR_ARG_DOUBLE = 4 };

// The per-process argument buffer: entries of {argument code, type,
// length + 1, value bytes, NUL}, one after the other.
enum { ERR_ARG_ROOM = 252, ERR_MAX_ARGS = 20, ERR_SLOT_MAX = 256, ERR_LAST_MESSAGE_MAX = 255 };
struct ErrorArgBuffer {
  int16_t code;   // the error number; filled when the error is reported
  int16_t used;   // bytes of entries in use; filled when the error is reported
  uint8_t entries[ERR_ARG_ROOM];
};

// One row of the argument table that ERRParseArgs builds from the entries.
struct ErrArgRef {
  int code;              // argument code nn of the &nn place
  int type;              // ErrArgType
  const uint8_t *value;  // the value's bytes (text without NUL, or binary in machine order)
  int length;            // the value's length in bytes
};

// Session start: empties the where-slots, runs the service start, resets the arguments.
int16_t ERRInit(const char *terminalName);
// Loads the language file, measures the severity headers, keeps the work
// path and builds the index.
void ERRServiceInit(const char *terminalName);
// Names the messages file, forgets the index and the cache, starts the trace,
// turns the display switches on.
void ERRBuildIndex(int32_t *index, const char *terminalName);
// Sets trace-enabled from "error trace"; flag 1 also empties errors.trc.
void ERRTraceStart(int flag);
// Empties the argument buffer and the statement's error count.
void ERRResetArgs();

// Stores one argument for the &nn place with argument code nn (100 and 101
// fill the two where-slots instead).
void ERRPushArg(const void *value, int argCode, int type, int length);
void ERRPushText(int argCode, const char *text);
// Whether an argument for the &nn place of argument code nn is pushed.
bool ERRHasArg(int argCode);
void ERRPushInt16(int argCode, int16_t v);
void ERRPushInt32(int argCode, int32_t v);
void ERRPushDouble(int argCode, double v);
// A secret (password, key) is never shown: its place shows "****".
void ERRPushSecret(int argCode);
// The argument buffer as it stands, its used length filled in.
const ErrorArgBuffer &ERRArgBuffer();

// Raise a numbered error: 0 when no where-slot is filled, the where-message's
// code (9999 or 9998) when one is, 1 when called while another raise runs.
int16_t ERRRaise(int code);
int16_t ERRRaiseCode(int code);
// Hands the argument buffer with the code to the message service and records the outcome.
void ERRReport(int code);

// Message switches: letter "E" information, "G" warnings, "F" errors, "H"
// the three together, "r" the where-message code 9998; value 1 on, else off.
void ERRSetSwitch(char letter, int value);
// The value of internal switch -1 (errors), -2 (warnings), -3 (information)
// or -5 (where-message code); 0 for any other code.
int ERRGetSwitch(int switchCode);
// A negative code in the buffer sets a switch (-1..-5, value in used);
// any other code is looked up and shown. The severity is given back.
void ERRMsgService(ErrorArgBuffer *buffer, int16_t *severity);
// Finds and shows one message; result the severity.
int ERRLookup(int code, int32_t *index, ErrArgRef *args, int *lastArg, int firstCode);
// Composes, shows and traces one message line (code and letters in columns 1-7).
void ERRShowMessage(const char *line, const char *text, const ErrArgRef *args, int lastArg,
                    int16_t *severity);
// Copies text up to its end or the next "&" into dest (room for the whole
// text); result the count copied, minus the argument code when the text
// starts with "&" and two digits, 0 at the end.
int ERRNextPiece(char *dest, const char *text);
// Turns the entries into a table of at most 20 rows; *lastArg becomes the row
// count. A later entry of a code already in the table replaces that row.
void ERRParseArgs(ErrArgRef *args, int *lastArg, const uint8_t *entries, int used);

// Text of the last main message (at most 255 characters).
const char *ERRLastMessage();
// The "work path" option as the service kept it at start.
const char *ERRWorkPath();
// The severity header ("*** Error *** " ...) of severity 2, 3 or 4; "" for others.
const char *ERRSeverityHeader(int severity);

// State a report updates outside the service itself. The interpreter and the
// compiled-procedure run time read and set it through these.
int ERRStatementErrorCount();
// Reports of severity above 2 since the process began (never reset): a run
// of several statements compares it before and after.
int ERRErrorsRaised();
// The code of the last of them (0 before the first).
int16_t ERRLastErrorRaised();
// The session's highest severity; false while none is set.
bool ERRSessionSeverity(int16_t *severity);
void ERRClearSessionSeverity();
// The outcome that reports record (the counts, the last code, the session's
// and the statement's severity and code), kept aside and put back: what is
// reported between the two is shown but does not count as a failure (a
// server procedure that could not be made leaves its statement whole).
struct ErrOutcome {
  int statementErrors = 0, errorsRaised = 0;
  int16_t lastRaised = 0, sessionSeverity = 0, statementCode = 0, statementSeverity = 0, compiledCallError = 0;
  bool sessionSeveritySet = false;
};
ErrOutcome ERRSaveOutcome();
void ERRRestoreOutcome(const ErrOutcome &outcome);
// While a call into the compiled-procedure run time runs, reports of severity
// above 2 store their code as the call's error code.
void ERRSetCompiledCallRunning(bool running);
int16_t ERRCompiledCallError();
void ERRSetCompiledCallError(int16_t code);
