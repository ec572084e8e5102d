// The agent's entry point VSVMain and its process-wide start-up values.
#pragma once
#include <cstdint>
#include <string>

#include "startup/dictionary_header.h"

struct VSVStartupValues {
  char sessionKind[2] = "3";
  char runtimeMode[2] = "1";
  int16_t productCode = 9;
  char terminalName[21] = {};            // a 20-character field: "/dev/tty"
  uint8_t sessionKey[VSV_KEY_SIZE + 1] = {};  // never shown or logged
  std::string workPath;                  // option "work path" without one trailing separator
  int16_t vakicgDataSize = 0;            // option "vakicg datasize"
  int16_t multiUserCreate = 0;           // option "multiuser create" begins with y or Y
  uint8_t compilingDisabled = 1;         // cleared when multiUserCreate is 1
};
VSVStartupValues &VSVStartup();

// Sets the start-up values above (before the first configuration file).
void VSVInitDefaults();

// Results of VSVMain besides those of the session: their low 8 bits are the
// exit status.
enum : int16_t {
  VSV_RESULT_HEADER_FAILED = -1,    // the dictionary's file 99 is missing or invalid (status 255)
  VSV_RESULT_NO_DATABASE_PATH = 2,  // the database path cannot be entered
  VSV_RESULT_NOT_A_SOCKET = 3,      // descriptor 0 is not a client connection
};

// The process entry: start-up, the session, the shutdown steps. Returns the
// session's result.
int16_t VSVMain();

