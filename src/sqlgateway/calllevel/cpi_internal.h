// Process-wide state of the call-level interface, shared by its own files
// (not for callers outside the interface).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "sqlgateway/calllevel/cpi_operations.h"

struct CPIPendingVariable {
  int kind;
  int16_t type;
  int16_t length;
  int32_t data;       // data offset
  int32_t indicator;  // indicator offset, 0 none
  int16_t rows;       // key rows of an array-bound key
};

enum : int16_t { CPI_SLOT_TAKEN = 1, CPI_SLOT_FREE = 2, CPI_CURSOR_IS_OPEN = 1, CPI_CURSOR_IS_CLOSED = 2 };

struct CPIState {
  uint8_t *arena = nullptr;
  int32_t size = 0;
  int32_t used = 0;
  int32_t statementBase = CPI_STATEMENT_BASE;
  int32_t building = 0;  // descriptor being built, 0 none
  int16_t inputs = -1;
  int16_t outputs = -1;
  std::vector<CPIPendingVariable> pending;
  std::array<int16_t, CPI_CURSOR_SLOTS + 1> slot{};    // by cursor number 1-64
  std::array<int16_t, CPI_CURSOR_SLOTS + 1> cursor{};  // by cursor number 1-64
  std::array<CPIConnection, CPI_CONNECTIONS> connection{};
  int highest = -1;
  bool transactionActive = false;
  bool deadlock = false;
  bool areaOpen = false;
  uint8_t lastSessionValue = 0;
};
CPIState &CPI();

// The text at an arena offset (NUL-terminated inside the arena), "" when none.
const char *CPITextAt(int32_t offset);
// Whether the descriptor has a procedure text.
bool CPIHasProcedure(int32_t descriptor);
// The first non-blank character of the descriptor's SQL text, 0 when none.
char CPIFirstWord(int32_t descriptor);
// Sets the failure code and gives false.
bool CPIFail(int32_t code);
// The connection checks of the operations: index in range (-100025) and in
// use (-100006); false with the status set.
bool CPICheckConnection(int connection);
