// The client library's status, its own texts and the error text asked of
// the agent (see cli_status.h).
#include "sqlgateway/client/cli_status.h"

#include <cstring>

#include "sqlgateway/client/cli_internal.h"
#include "sqlgateway/client/cli_library.h"
#include "runtime/io/message_buffer.h"

namespace {

int16_t lastCode = 0;
int16_t lastClass = CLI_CLASS_SUCCESS;
char errorTextBuffer[kCLIErrorTextSize];

// The texts of 9255 to 9275, in order; empty for codes without one.
const char *const kTexts[kCLILastTextCode - kCLIFirstTextCode + 1] = {
    "Connection acknowledgement failed.",                    // 9255
    "Server internal error. No Opcode.",                     // 9256
    "Out of memory.",                                        // 9257
    "Server internal error. Unequal host variable count.",   // 9258
    "",                                                      // 9259
    "Connect to server failed.",                             // 9260
    "Write to server failed.",                               // 9261
    "Read from server failed.",                              // 9262
    "Unknown logical database name in connect.",             // 9263
    "Message creation failure. Probably out of memory.",     // 9264
    "Out of memory.",                                        // 9265
    "API request outside transaction.",                      // 9266
    "Database path name not found.",                         // 9267
    "The VAK Engine has not initialized properly.",          // 9268
    "The SYSTEM command is not supported by VAK Server.",    // 9269
    "",                                                      // 9270
    "",                                                      // 9271
    "",                                                      // 9272
    "",                                                      // 9273
    "",                                                      // 9274
    "The VAK Engine failed to start.",                       // 9275
};

// Copies at most size - 1 bytes of text and terminates.
void copyCut(char *buffer, int size, const char *text, size_t n) {
  if (n > size_t(size - 1)) n = size_t(size - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// Asks the connection's agent for the text of its last error (opcode 15).
void askAgent(CLIConnection *connection, char *buffer, int size) {
  buffer[0] = '\0';
  MessageBuffer m;
  if (!CLIStartRequest(m, CLI_OP_ERROR_TEXT)) {
    CLIBuildFailure(connection);
    return;
  }
  // The reply's code and class are not the connection's status: keep them
  // aside and restore what was there.
  int16_t code = connection->statusCode, cls = connection->statusClass;
  if (!CLISendRequest(connection, m)) return;
  if (!CLIReceiveStatus(connection, m)) return;
  CLISetStatus(connection, code, cls);
  int16_t n = 0;
  const uint8_t *text = nullptr;
  if (!MsgGetInt16(m, &n) || n < 0 || !MsgGetpChar(m, n, &text)) {
    CLIReplyFailure(connection);
    return;
  }
  copyCut(buffer, size, reinterpret_cast<const char *>(text), strnlen(reinterpret_cast<const char *>(text), size_t(n)));
}

}  // namespace

void CLISetStatus(CLIConnection *connection, int16_t code, int16_t cls) {
  if (connection) {
    connection->statusCode = code;
    connection->statusClass = cls;
  }
  lastCode = code;
  lastClass = cls;
}

void CLISetCode(CLIConnection *connection, int16_t code) {
  if (connection) connection->statusCode = code;
  lastCode = code;
  if (connection) lastClass = connection->statusClass;
}

int16_t CLILastCode() { return lastCode; }
int16_t CLILastClass() { return lastClass; }

int16_t CLIStatus() {
  if (lastCode < 0) lastCode = int16_t(-lastCode);
  if (lastCode != 0 && lastClass == CLI_CLASS_SUCCESS) lastClass = CLI_CLASS_FAILURE;
  return lastCode == CLI_NOT_FOUND ? int16_t(-CLI_NOT_FOUND) : lastCode;
}

int16_t CLIStatusClass() {
  if (lastCode != 0 && lastClass == CLI_CLASS_SUCCESS) lastClass = CLI_CLASS_FAILURE;
  return lastClass;
}

const char *CLILibraryText(int code) {
  if (code < kCLIFirstTextCode || code > kCLILastTextCode) return nullptr;
  return kTexts[code - kCLIFirstTextCode];
}

char *CLIErrorText(CLIConnection *connection, char *buffer, int size) {
  if (!buffer || size < 1) return nullptr;
  int16_t code;
  if (connection) {
    code = connection->statusCode;
    if (code == 0) return nullptr;
    if (connection->statusClass == CLI_CLASS_SUCCESS) {
      connection->statusClass = CLI_CLASS_FAILURE;
      lastClass = CLI_CLASS_FAILURE;
    }
  } else {
    code = lastCode;
    if (code == 0) return nullptr;
    if (lastClass == CLI_CLASS_SUCCESS) lastClass = CLI_CLASS_FAILURE;
    if (!CLILibraryText(code)) {
      code = CLI_CONNECT_FAILED;
      lastClass = CLI_CLASS_FAILURE;
    }
  }
  if (const char *own = CLILibraryText(code)) {
    copyCut(buffer, size, own, std::strlen(own));
    return buffer;
  }
  askAgent(connection, buffer, size);
  return buffer;
}

char *CLIErrorTextOf(CLIConnection *connection) {
  return CLIErrorText(connection, errorTextBuffer, sizeof errorTextBuffer);
}

void CLIResetStatusForProcess() {
  lastCode = 0;
  lastClass = CLI_CLASS_SUCCESS;
}
