// Pieces shared by the files of the client library: one request and its
// reply on a connection, and the host-variable fields of the messages.
#pragma once
#include <cstdint>

#include "sqlgateway/client/cli_library.h"
#include "runtime/io/message_buffer.h"

// Sets the connection's status (and the last status) to code 0, class 1.
void CLIResetStatus(CLIConnection *connection);
// Empties m and puts the opcode.
bool CLIStartRequest(MessageBuffer &m, int16_t opcode);
// A request that could not be built: code 9264, class 0; returns 9264.
int16_t CLIBuildFailure(CLIConnection *connection);
// Sends m; false after code 9261.
bool CLISendRequest(CLIConnection *connection, MessageBuffer &m);
// Receives a reply into m and reads its code and class into the status;
// false after 9262 (nothing received) or 9264 (too short).
bool CLIReceiveStatus(CLIConnection *connection, MessageBuffer &m);
// CLISendRequest, then CLIReceiveStatus; the result is the status code.
int16_t CLIExchange(CLIConnection *connection, MessageBuffer &m);
// A reply whose fields end early or do not fit: 9264 with class 0.
int16_t CLIReplyFailure(CLIConnection *connection);

// Text with its NUL (int32 n) or the code (int32 minus its size).
bool CLIPutTextOrCode(MessageBuffer &m, const CLIStatement *statement);
// The 10-byte descriptor of a host variable.
bool CLIPutDescriptor(MessageBuffer &m, const CLIHostVariable *variable);
// The indicator (when there is one) and the value. A varchar or varalpha
// whose indicator is -1 goes as n = 0 and its length in the caller's data
// becomes 0.
bool CLIPutValue(MessageBuffer &m, CLIHostVariable *variable);
// Each input's descriptor and value.
bool CLIPutInputs(MessageBuffer &m, CLIStatement *statement);
// Reads `rows` rows column by column into the output variables; false when
// the reply ends early or a varying value is longer than its slot.
bool CLIGetRows(MessageBuffer &m, CLIStatement *statement, int32_t rows);

// The last code and class back to 0 and 1.
void CLIResetStatusForProcess();
