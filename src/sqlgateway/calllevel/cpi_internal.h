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
  bool ownsArena = false;  // the private block of CPIInit (freed at the end)
  const CPILayout *layout = &CPI_AGENT_LAYOUT;
  char state[CPI_STATE_ROOM] = {};  // the state of a layout without a state field
  int32_t size = 0;
  int32_t used = 0;
  int32_t statementBase = CPI_STATEMENT_BASE;
  int32_t building = 0;  // descriptor being built, 0 none
  int16_t inputs = -1;
  int16_t outputs = -1;
  std::vector<CPIPendingVariable> pending;
  // The cursor tables, by cursor number 1 to the cursor count (entry 0
  // unused); empty while not started.
  int cursors = 0;
  std::vector<int16_t> slot;
  std::vector<int16_t> cursor;
  std::array<CPIConnection, CPI_CONNECTIONS> connection{};
  int highest = -1;
  bool transactionActive = false;
  bool deadlock = false;
  bool areaOpen = false;
  // vakrun's transport: the operations go to the connections' programs
  // through their queues (see cpi_shared.h); the segment's id, -1 none.
  bool shared = false;
  int segment = -1;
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
// The program side of vakrun's transport: one operation on the back end of
// a connection of this process, with the native codes mapped but without
// the deadlock rollback (vakrun rolls back); operation 27 takes the session
// value as argument 1. The status code.
int32_t CPIServeOperation(int connection, int operation, int32_t argument1, int32_t argument2);
// A fresh entry of the names, with the flags of the server's back end.
void CPINameEntry(CPIConnection &k, const char *name, const char *server);
// The connect's preparation of its descriptor: the inputs lose their
// trailing blanks, the highest collating character is 255.
void CPIPrepareConnect(int32_t descriptor);
// After a successful connect: the entry is open with the kind of the
// product the connection reported (else fallbackKind) and that kind's
// begin and commit flags.
void CPIMarkConnected(int index, int32_t descriptor, int16_t fallbackKind);
// Gives entries back from the top while they are free.
void CPIDropFreeTop();
// vakrun's transport: removes the entry's queue, waits for its program to
// end (stopping it first unless it answered operation 4) and clears the
// entry (the highest index drops past free entries).
void CPIEndProgram(int index, bool answeredEnd);
