// The error and message service: failing operations push typed arguments
// into the error argument buffer and raise a four-digit error number; the
// service looks the text up in the messages file, shows or logs it, traces
// it and records the outcome in the current statement context.
#pragma once
#include <cstdint>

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
// The session's highest severity; false while none is set.
bool ERRSessionSeverity(int16_t *severity);
void ERRClearSessionSeverity();
// While a call into the compiled-procedure run time runs, reports of severity
// above 2 store their code as the call's error code.
void ERRSetCompiledCallRunning(bool running);
int16_t ERRCompiledCallError();
void ERRSetCompiledCallError(int16_t code);
