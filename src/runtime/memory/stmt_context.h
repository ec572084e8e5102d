// The record of the statement being run. It lives at the start of page 0 of
// the current tree pool (20 bytes; the statement region begins at byte 24);
// before the first pool exists the current record is a static start-up record.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

struct StmtContext {
  int16_t frontPage;      // page of front 1 when the statement began
  int16_t frontOffset;    // byte offset of front 1 when the statement began
  uint16_t statement;     // handle of the current statement tree
  // First parameter entry received with the command; 511 none. Other readers
  // give this fourth 16-bit word other meanings, to be reconciled with the
  // interpreter: the statement executor and the SQL gateway read it as the
  // handle of the current statement's header (its named sets and, for a
  // stored-procedure call, its argument list; 511 none); the form and painter
  // statement runners read it as the statement's status word.
  uint16_t paramChain;
  int16_t errorCode;      // last error reported for the statement
  int16_t severity;       // that error's severity
  int8_t stmtClass;       // class the dispatcher gave the statement's code
  int8_t keepFlag;        // 1 when the dispatcher hands the handle back to its caller
  int16_t lineNumber;     // source line; argument 13 of the where-message
  int8_t retryFlag;       // set and cleared by transaction control
  uint8_t user;           // session user number; 255 none
  uint8_t group;          // session group number; 255 none (the executor's rights test reads 0 as none)
  uint8_t spare;
};
static_assert(sizeof(StmtContext) <= 24, "StmtContext must fit before the statement region");
// Page 0 of the tree pool is saved and loaded byte for byte (saved pools, code
// files), so the record's memory image must be its stored form: these offsets,
// no padding, little-endian.
static_assert(offsetof(StmtContext, frontPage) == 0 && offsetof(StmtContext, frontOffset) == 2 &&
                  offsetof(StmtContext, statement) == 4 && offsetof(StmtContext, paramChain) == 6 &&
                  offsetof(StmtContext, errorCode) == 8 && offsetof(StmtContext, severity) == 10 &&
                  offsetof(StmtContext, stmtClass) == 12 && offsetof(StmtContext, keepFlag) == 13 &&
                  offsetof(StmtContext, lineNumber) == 14 && offsetof(StmtContext, retryFlag) == 16 &&
                  offsetof(StmtContext, user) == 17 && offsetof(StmtContext, group) == 18 &&
                  offsetof(StmtContext, spare) == 19 && sizeof(StmtContext) == 20,
              "StmtContext layout differs from its stored form");
static_assert(std::endian::native == std::endian::little, "tree-pool pages are stored in host order");

// The current record (never null: the static start-up record until a pool exists).
StmtContext *TRCurrentContext();
void TRSetCurrentContext(StmtContext *ctx);
// The static start-up record, initialised to empty values (user and group 255).
StmtContext *TRStartupContext();
