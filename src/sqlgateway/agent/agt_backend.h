// The agent-to-agent back end of the call-level interface: the operations
// of a connection to a server of the kind "rizuvav" (another agent of this
// system) carried out with the client library. It rewrites statement texts
// (input markers "?" sent as "!1", "!2" ..., the FOR clause cut off, a
// left-nested OR chain of one column turned into an IN list), binds the
// descriptor's variables as host variables, sends dates as the numbers
// yyyymmdd and turns them back into "yyyy-mm-dd", fetches several rows per
// round trip (the "Blocking Factor") and the rows of a key group at once,
// logs in and hands the client library's status over to the CPI status.
//
// A statement stored by AGTCreateProcedure at the end of the arena's used
// part (the descriptor's procedure text points at the marker):
//   +0 int16 length (marker and data, little-endian)
//   +2 1 byte marker: '+' the statement text follows, '-' a compiled
//      statement reference follows
//   +3 the text with its NUL, or the reference
#pragma once
#include <cstdint>

#include "sqlgateway/calllevel/cpi_operations.h"

struct CLIConnection;
struct CLIStatement;

enum : int32_t {
  AGT_CONNECT_FAILED = 8252,
  AGT_ERR_CONNECT_VALUES = -100039,
  AGT_ERR_PROCEDURE_ROOM = -100046,
  AGT_CONNECT_VALUES = 6,
  AGT_WORK_BUFFER_SIZE = 2048,
  AGT_MAX_COLUMN_NAME = 56,
  AGT_NO_HOST_TYPE = -1,
};
#define AGT_CONNECT_FAILED_TEXT "Error trying to connect to the SQL Database Server."
#define AGT_KEY_NOT_FOUND_TEXT "Row not found for given value."

// Puts the back end's operations into the interface's agent table.
void AGTInstall();

// The operations (see the table of CPIBackEnd).
void AGTConnect(const CPICall &call);
void AGTDisconnect(const CPICall &call);
void AGTPrepare(const CPICall &call);
void AGTOpenCursor(const CPICall &call);
void AGTFetch(const CPICall &call);
void AGTRelease(const CPICall &call);
void AGTFetchKey(const CPICall &call);
void AGTExecute(const CPICall &call);
void AGTExecuteImmediate(const CPICall &call);
void AGTBegin(const CPICall &call);
void AGTCommit(const CPICall &call);
void AGTRollback(const CPICall &call);
void AGTOpenProcedureArea(const CPICall &call);
void AGTCreateProcedure(const CPICall &call);
void AGTCloseProcedureArea(const CPICall &call);

// Text preparation on NUL-terminated texts, in place: the FOR clause cut
// (a NUL at the first letter of the first word "for" outside literals),
// and the OR chain of one column after " WHERE " turned into "col IN
// (!1,...,!n)" (true when rewritten; the text only gets shorter).
void AGTStripForClause(char *text);
bool AGTRewriteInList(char *text);
// The text with its markers numbered, in the shared work buffer (grown
// first when the text and the markers of inputs variables may not fit);
// null with -100004 in the status when the buffer cannot be had.
const char *AGTNumberMarkers(const char *text, int inputs);
// The shared cursor table, array slots and work buffer: made by the first
// connect, released by the last disconnect (false: memory refused).
bool AGTCreateShared();
void AGTReleaseShared();
int AGTWorkBufferSize();

// Host types and scales of CPI type codes.
int AGTDecodeType(int32_t code);
int16_t AGTHostType(int32_t code);
int16_t AGTOutputScale(int32_t code);
// The scale of an input: indicator null when the variable has none.
int16_t AGTInputScale(int32_t code, const int16_t *indicator, const void *data);

// Dates in place: the text "yyyy-mm-dd" (blanks among the first ten
// characters count as zeros) into the double yyyymmdd, and back with a NUL.
void AGTDateTextToNumber(uint8_t *data);
void AGTDateNumberToText(uint8_t *data);
// Finishes a fetched output value of the type and declared length.
void AGTFinishOutput(int32_t code, int16_t length, uint8_t *data, const int16_t *indicator);

// The status of the client library handed over to the CPI status.
void AGTStatusFromClient(int32_t code, int16_t cls, const char *text);
void AGTTakeClientStatus(CLIConnection *connection);

// The client connection of a CPI connection index (null none).
CLIConnection *AGTClientConnection(int index);
