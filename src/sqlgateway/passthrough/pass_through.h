// Hand-built statements sent to a server with execute immediate (CPI
// operation 12), each inside its own server transaction: a pass-through
// text (REMOTEEXEC with a text, code 94), a stored-procedure call
// (REMOTEEXEC with a procedure, code 95), the load of a server set by the
// server procedure "VAK_Load_VakSetT" (code 96) and the repositioning of a
// server set on the JDBC server.
//
// Their descriptors are built in the arena at the run side's front (aligned
// to 8), not from a ServerStatement: input and output counts and offsets 0,
// long-data offset 0, class 0, cursor and connection -1, SELECT and FOR
// flags 0, first array key 0, saved-row count and array size -1, the
// server's kind code; the text with its NUL follows (for a call also the
// procedure's name with its NUL, as the descriptor's procedure text).
//
// Hand-built variables (32-byte variable descriptors, laid out behind the
// texts, aligned to 4, inputs first), each value aligned to 8 and followed
// by its i16 null indicator (-1 null, 0 value) at the next even offset:
//   3  text ending in NUL          declared length = text length + 1
//   5  varying text: i16 length and the bytes
//   9  int16      11 int32      15 double (8 bytes)
//
// Values inlined into the load's text are written as literals through the
// gateway's literal writer (sql_text.h), so a value never ends its literal;
// only the "?" marks outside quoted literals of the text are replaced.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int16_t {
  SQL_ERR_NO_SERVER_VALUE = 8230,  // the server expression of a call has no value
  SQL_ERR_PARAMETER_COUNT = 8242,  // the procedure's parameters and the call's arguments differ in number
  SQL_ERR_NO_PROCEDURES = 8243,    // a call on the agent-to-agent server, which runs no stored procedures
};

// CPI value types of the hand-built variables.
enum : int16_t {
  SQL_PT_TEXT = 3,
  SQL_PT_VARYING = 5,
  SQL_PT_INT16 = 9,
  SQL_PT_INT32 = 11,
  SQL_PT_DOUBLE = 15,
};

// Counter selectors of a load: 1 to 4 set the processed count, 5 the
// selected and the processed count, 9 the located count.
enum : int16_t { SQL_COUNT_PROCESSED_LAST = 4, SQL_COUNT_SELECTED = 5, SQL_COUNT_LOCATED = 9 };

#define SQL_LOAD_TEXT "{CALL VAK_Load_VakSetT(?, ?, ?)}"
#define SQL_SEQUENCE_SERVER "tarvosk"

// A descriptor at the front for the server's kind with the text (and the
// procedure name, when given) behind it; its offset, or 0 when the arena
// has no room (the full arena's status is set).
int32_t SQLHandBuiltDescriptor(int16_t kind, const char *text, int32_t length, const char *procedure);
// Appends one variable to the descriptor (inputs before outputs): its
// offset, 0 without room.
int32_t SQLHandBuiltVariable(int32_t descriptor, bool output, int16_t type, int16_t length);
// The data of a value of the type and length behind the variables (aligned
// to 8; room for a NUL behind a text), then its indicator; false without
// room. *data gets the data's offset.
bool SQLHandBuiltData(int32_t variable, int16_t type, int16_t room, int16_t indicator, int32_t *data);

// The value of an argument or an input column: a field reference as its
// record holds it (bound by the statement that reads the record), any
// other expression bound and evaluated. The data stays valid until the
// next evaluation (scratch: at least EV_SCRATCH * 4 bytes, 8-aligned).
void SQLEvalValue(TreePoolHandle expression, ValueDescriptor *value, uint8_t *scratch);
// An argument's value as a hand-built variable: the CPI type, declared
// length and bytes; a null value writes length 0 for a varying text.
struct SQLArgumentBytes {
  int16_t type = SQL_PT_TEXT;
  int16_t length = 0;
  std::string bytes;
  bool null = false;
};
SQLArgumentBytes SQLArgumentOf(const ValueDescriptor &value);
// The value of a variable of the type back in a value descriptor over the
// arena's data (text: its bytes up to the NUL; varying: its count).
ValueDescriptor SQLArgumentValue(int16_t type, int32_t data, int16_t length);

// The load's second input: the SELECT text with each "?" outside quoted
// literals, while values are left, replaced by the next value as a literal
// for the server (texts quoted by the literal writer, dates as the JDBC
// date map writes them, other values as their text without leading blanks,
// missing values as NULL). 0, or 8237 when a text cannot be written.
int16_t SQLInlineValues(int server, const std::string &text, const std::vector<ValueDescriptor> &values,
                        std::string *out);

// REMOTEEXEC with a text (code 94); 0 (errors are raised).
int16_t SQLPassThrough(TreePoolHandle node);
// Sends a text to the server of the number as a pass-through statement;
// 0 (errors are raised).
int16_t SQLPassThroughText(uint8_t server, const char *text, int32_t length);
// A stored-procedure call: the descriptor with the call text and the
// procedure name, the describe, the arguments (their values evaluated from
// the argument list, an n-ary node) and the call; outputs are stored back
// into their variables. 0, or 8275 when the call-level interface has not
// been started; the other errors are raised.
int16_t SQLCallProcedure(uint8_t server, const std::string &callText, const std::string &name,
                         TreePoolHandle arguments);
// The statement of code 95: -1 when the call was made, 0 when it was not,
// or the error code (raised).
int16_t XSStoredProcCall(TreePoolHandle statement);
// The load of a server set (code 96): 0 or 8275 without a started
// interface; the other errors are raised.
int16_t SQLLoadServerSet(TreePoolHandle node);
// Positions the server set on the JDBC server: "UPDATE #ServerSetD SET
// CurrSeqNum = FirstSeqNum + position WHERE SetName = 'name'" (the name a
// literal) as a pass-through statement; 0.
int16_t SQLSetSequence(int32_t position, const char *name);
// The call text of a procedure: "{CALL name (" then "?, " for every
// argument but the last and "?)}" for the last ("{CALL name ()}" without
// arguments); 8237 (not raised) when the name is not a plain identifier,
// or an owner and a plain identifier joined by ".".
int16_t SQLCallText(const std::string &name, int arguments, std::string *out);

// Fills the executor's hooks of codes 94, 95 and 96.
void SQLInstallPassThroughHooks();
