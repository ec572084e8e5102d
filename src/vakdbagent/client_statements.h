// The client's statements: one ClientStatement per statement id, with its
// text, its input and output host variables and its fetch counters; reading
// host variables from a request and writing output rows into a reply.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/io/message_buffer.h"
#include "runtime/io/message_socket.h"
#include "runtime/values/values.h"

enum HostDirection : int16_t { HV_INPUT = 1, HV_OUTPUT = 2 };
// The type a host-variable descriptor has when there is no client statement.
constexpr uint8_t kVSVNoHostVariable = 255;

struct HostVariable {
  int16_t direction = 0;       // as sent by the client; not read by the agent
  bool hasIndicators = false;  // the client sends an int16 indicator per row
  int16_t hostType = 0;        // 1 to 9
  int16_t length = 0;          // declared length; 2, 4 or 8 for the numeric types
  int16_t decimals = 0;
  int32_t rows = 0;                 // rows the variable holds
  std::vector<int16_t> indicators;  // one per row made (0 value, negative null), when hasIndicators
  std::vector<uint8_t> data;        // a slot of VSVHostSlotSize bytes per row made
};

struct ClientStatement {
  ClientStatement *next = nullptr;  // the statement created before this one
  bool hasText = false;             // false for a compiled-procedure handle
  std::string text;
  int32_t id = 0;
  std::vector<HostVariable> inputs;
  std::vector<HostVariable> outputs;
  int32_t rowTotal = 1;
  int32_t rowsDelivered = 0;
  int32_t rowsInLastFetch = 0;
  int32_t rowsPerFetch = 1;
  int32_t endOfData = 0;
  int32_t cursorId = -1;
  int64_t declaredSpace = 0;  // what its host variables declare (VSVCheckHostVars)
};

// Most bytes the host variables of one statement may take: its input slots
// and its output slots times the rows of a reply, indicators included. A rows
// reply then stays within what a receiver accepts (kMsgMaxLength, less the
// reply's length, code, class and row count).
constexpr int64_t kVSVMaxHostVarSpace = kMsgMaxLength - 12;
// Most bytes the host variables of all the session's statements may declare
// together. An output variable's rows are made only as a fetch fills them,
// so what a session holds stays within this bound, and within what it fetched.
constexpr int64_t kVSVMaxSessionHostVarSpace = 4 * kVSVMaxHostVarSpace;

// Room of a counted-string slot: the 16-bit length, the text and a NUL,
// rounded to an even size.
inline int32_t VSVHostStringSize(int32_t length) { return (length + 4) & ~1; }
// Bytes of one row's slot of a variable (0 for a host type outside 1 to 9).
int32_t VSVHostSlotSize(const HostVariable &v);

// A new statement at the head of the session's list (text null: a handle);
// null when memory runs out, after its line in the server log.
ClientStatement *VSVNewStatement(const char *text, int32_t id, int16_t inputCount, int16_t outputCount,
                                 int32_t rowsPerFetch);
// The newest statement with the id, or null.
ClientStatement *VSVFindStatement(int32_t id);
// The head of the list (newest first).
ClientStatement *VSVStatementList();
// Frees the data and indicators of all the statement's host variables.
void VSVFreeHostVarData(ClientStatement *s);
// Unlinks the statement and frees it (null: nothing).
void VSVFreeStatement(ClientStatement *s);
// Frees every statement of the session.
void VSVFreeAllStatements();
// Closes the statement's agent cursor (when it has output variables and a
// cursor id other than -1), then frees it (null: nothing).
void VSVCloseStatement(ClientStatement *s);
// Closes every statement with s's id other than s: a statement id names one
// statement at a time.
void VSVCloseOlderStatements(const ClientStatement *s);
// Closes every statement of the session (its end).
void VSVCloseAllStatements();

// Allocates indicators (zeroed, when the variable has them) and data slots
// for rows rows; false for a host type outside 1 to 9 or when memory runs out
// (after its line in the server log).
bool VSVAllocHostVar(HostVariable *v, int32_t rows);
// Checks, without allocating anything, that the message holds, from its read
// position, the descriptions of inputCount input and outputCount output
// variables (with withValues also each input's value), each of them well
// formed, and that their slots, the outputs' for rows rows, take at most
// kVSVMaxHostVarSpace bytes (*space, when given, receives them). The read
// position stays where it was.
bool VSVCheckHostVars(MessageBuffer &m, int inputCount, int outputCount, bool withValues, int32_t rows,
                      int64_t *space = nullptr);
// Reads the descriptions of every input and then every output variable; each
// input variable gets 1 row and, with withValues, its value; each output
// variable is declared for rows rows, none of them made yet (a fetch makes
// them as it fills them). Nothing is allocated unless VSVCheckHostVars passes
// and the session's statements, those of s's id left out, declare with these
// at most kVSVMaxSessionHostVarSpace bytes. False on a short message, a bad
// host type, a counted string longer than its slot, a declaration beyond
// either bound or no memory.
bool VSVReadHostVars(ClientStatement *s, MessageBuffer &m, bool withValues, int32_t rows);
// Writes n rows of every output variable, column by column; false when the
// message cannot grow.
bool VSVPutOutputRows(MessageBuffer &m, const ClientStatement *s, int32_t n);

// Accessors of the current statement (RequestState): nothing, or 0, when
// there is none.
int VSVHostVarCount(int direction);
void VSVSetFetchedRows(int32_t n);
int32_t VSVFetchedRows();
void VSVSetEndOfData(int32_t mark);
int32_t VSVIsEndOfData();
int32_t VSVFetchSize();
// The most rows a fetch may place into the statement's output variables:
// its rows per fetch, at most the rows every output variable holds (0 for
// no statement).
int32_t VSVOutputRowCapacity(const ClientStatement *s);
// VSVOutputRowCapacity of the current statement.
int32_t VSVFetchCapacity();
void VSVSetCursorId(int32_t id);
int32_t VSVCursorId();
void VSVSetRowTotal(int32_t n);
int32_t VSVRowTotal();
void VSVSetRowPosition(int32_t n);
int32_t VSVRowPosition();
// The descriptor of host variable n (from 1) of the current statement,
// direction 1 input (its one slot) or 2 output (the row's slot): its value
// type, scale, length and slot; state 2 when the row's indicator is not 0.
// n outside the variables: only the state, 2; no current statement: state 2
// and type kVSVNoHostVariable.
void VSVHostVarValue(ValueDescriptor *value, int direction, int n, int row);
// The indicator of output variable n for the row: -1 when state is not 1,
// else 0; nothing for a variable without indicators.
void VSVSetHostVarNull(int n, int state, int row);
