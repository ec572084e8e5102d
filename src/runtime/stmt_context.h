// The record of the statement being run. It lives in the first 24 bytes of
// page 0 of the current tree pool; before the first pool exists the error
// service points the current record at a static start-up record.
#pragma once
#include <cstdint>

struct StmtContext {
  int16_t frontPage;      // page of front 1 when the statement began
  int16_t frontOffset;    // byte offset of front 1 when the statement began
  uint16_t statement;     // handle of the current statement tree
  uint16_t paramChain;    // first parameter entry received with the command; 511 none
  int16_t errorCode;      // last error reported for the statement
  int16_t severity;       // that error's severity
  int8_t stmtClass;       // class the dispatcher gave the statement's code
  int8_t keepFlag;        // 1 when the dispatcher hands the handle back to its caller
  int16_t lineNumber;     // source line; argument 13 of the where-message
  int8_t retryFlag;       // set and cleared by transaction control
  uint8_t user;           // session user number; 255 none
  uint8_t group;          // session group number; 255 none
  uint8_t spare;
};
static_assert(sizeof(StmtContext) <= 24, "StmtContext must fit before the statement region");

// The current record (never null: the static start-up record until a pool exists).
StmtContext *TRCurrentContext();
void TRSetCurrentContext(StmtContext *ctx);
// The static start-up record, initialised to empty values (user and group 255).
StmtContext *TRStartupContext();
