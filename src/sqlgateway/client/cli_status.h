// Status of the client library and the texts of its codes: every operation
// leaves a 16-bit code (0 success) and a class (1 success, 2 warning, 0
// failure) on its connection and in the process-wide last code and class.
// The texts of 9255 to 9275 are the library's own; the text of any other
// code is asked of the agent with opcode 15 (request: int16 15; reply:
// int16 code, int16 class, int16 n and n bytes of text).
#pragma once
#include <cstddef>
#include <cstdint>

struct CLIConnection;

// The code range whose texts the library holds.
constexpr int kCLIFirstTextCode = 9255;
constexpr int kCLILastTextCode = 9275;
// Bytes of the library's error-text buffer.
constexpr int kCLIErrorTextSize = 500;

// The last code: made positive, 9259 (not found) as -9259; a code with
// class 1 turns the class to 0.
int16_t CLIStatus();
// The last class, after the same class rule.
int16_t CLIStatusClass();

// The text of the connection's status (or, without one, of the last status;
// a code outside 9255 to 9275 then counts as 9260) into buffer, cut to
// size - 1 characters and terminated. Null when the code is 0 or size < 1.
char *CLIErrorText(CLIConnection *connection, char *buffer, int size);
// CLIErrorText into the library's 500-byte buffer.
char *CLIErrorTextOf(CLIConnection *connection);
// The library's own text of a code of 9255 to 9275 ("" for codes without
// one), null for any other code.
const char *CLILibraryText(int code);

// Both places of a status: the connection (when given) and the last code
// and class.
void CLISetStatus(CLIConnection *connection, int16_t code, int16_t cls);
// Only the code, the class left as it is.
void CLISetCode(CLIConnection *connection, int16_t code);
int16_t CLILastCode();
int16_t CLILastClass();
