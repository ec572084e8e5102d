// Server procedures of compiled programs: while a program is compiled
// into a code file with server procedures on (the compile-time
// server-statement mode 2 or 3 and the server-procedures switch, SET code
// 111), each finished server statement is sent to its server once and
// turned into a procedure there, in the procedure area of the program; the
// statement keeps the server's description of that procedure instead of
// its text. A statement that cannot become a procedure keeps its text, and
// the end of the compilation reports 8235.
//
// Procedure-area name: a prefix of at most 3 characters (the option "sql
// database name", "VAK" when it is empty) and the program's number, written
// "%s%05u". The program's number lives in its structure record:
//   110 u16 program number (20 and below: none given yet)
//
// A stored procedure description (SQLStoreChunks): i16 length, then that
// many bytes (the server's text with its NUL); the statement's procedure
// length is that length plus 2.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct ServerStatement;
struct ServerColumn;

enum : int16_t {
  SQL_ERR_NO_PROGRAM_NUMBER = 8232,  // the dictionary's name counter gave 0
  SQL_ERR_PROCEDURES_FAILED = 8235,  // some statements could not become server procedures
  SQL_ERR_PREFIX_LONG = 8236,        // "sql database name" longer than 3 characters
};

enum : int {
  SQL_PROGRAM_NUMBER_AT = 110,  // the program's number in its structure record
  SQL_PROGRAM_NUMBER_NONE = 20, // numbers up to this one: none given yet
  SQL_PROGRAM_NUMBER_FIRST = 100,
  SQL_PREFIX_MAX = 3,
  SQL_AREA_NAME_TYPE = 2,       // the area name's CPI type and declared length
  SQL_AREA_NAME_LENGTH = 9,
};

struct SQLProcedureState {
  bool enabled = false;   // server procedures for this compilation
  int32_t failed = 0;     // statements that could not become procedures
  uint16_t number = 0;    // the program's number
  std::string area;       // the procedure-area name
};
SQLProcedureState &SQLProcedures();

// The procedure-area name of the number for the prefix option's value:
// "VAK" for an empty value; a value longer than 3 characters raises 8236
// and is cut to its first 3 (*cut set).
std::string SQLProcedureAreaName(const std::string &prefix, uint16_t number, bool *cut);
// The start of a program's compilation into a code file (the program's
// object): server procedures on or off; with them on, the program's number
// from its structure record, or a new one drawn from the dictionary's
// counter of generated names (0 raises 8232; one under 100 becomes 100
// after the counter is reset) and stored. 0 or the dictionary's error.
int16_t SQLProgramStart(DictObject *program);
// The end of that compilation: every open procedure area is closed; 8235
// (raised) when a statement could not become a procedure, also when the
// interface was never started (the program compiled without a
// connection), else the mapped status.
int16_t SQLProgramEnd();
// Opens the procedure area of the statement's server once (one input of CPI
// type 2 and length 9: the area's name). 8275 without a started interface
// (not raised); a failure counts a failed procedure and gives its code.
int16_t SQLOpenProcedureArea(TreePoolHandle statement);
// Adds the column as a variable of the descriptor being built (kind 1
// input, 2 output, 3 array-bound key with the statement's batch of rows):
// inputs turn the fixed-text types 0, 1, 28, 29 into 2, 3, 30, 31; types
// 14 and 15 on the agent-to-agent server become type * 1000 + scale. The
// builder's index, -1 on failure.
int16_t SQLAddProcVariable(int kind, const ServerStatement &statement, const ServerColumn &column);
// Makes the statement a server procedure from its joined text (steps of
// SQLFinishStatement with server procedures on): true when it became one
// (*procedure its stored description); false when it keeps its text (a
// failed procedure counted; what the failure reported is shown but does
// not count as an error of the statement, which compiles on with its
// text). *error gets 8212 when the pool is full.
bool SQLMakeProcedure(TreePoolHandle handle, ServerStatement *statement, const std::string &text, int outputKind,
                      bool withKeys, TreePoolHandle *procedure, int16_t *error);
