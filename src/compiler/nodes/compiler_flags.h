// CompilerFlags: the compiler's process state that the interpreter and the
// SQL gateway read. One instance per process (CMPFlags); all members are 0
// at start and after CMPResetFlags.
#pragma once
#include <cstdint>

struct CompilerFlags {
  // Set while the compiler writes a code file (the SQL gateway then uses the
  // compile-time server mode; dispatch failures give 5004).
  bool compileMode = false;
  // Statements are parsed and neither compiled, saved nor run.
  bool parseOnly = false;
  // The two definition-mode flags: compiling a dictionary object's
  // definition, and compiling the members of one. While either is set,
  // fields are not registered for servers.
  bool definitionCompile = false;
  bool compilingMembers = false;
  // The session's end has been reached (the end-of-session statement runs).
  bool endOfSession = false;
  // The parser's context-numbering mark: while 1, a field reference's
  // context is taken from its item number.
  int16_t contextNumbering = 0;
  // Whether the row limit of a retrieval may be pushed to the server
  // (written by the SQL gateway).
  bool pushLimit = false;
  // The named-set flags of the statement (written by the SQL gateway and
  // reset per statement by it).
  bool onlyServerSets = false;
  bool serverSetUsed = false;
  bool serverSetPlannedMode3 = false;
  // Marks of the statement that the statement loop sets before it is
  // parsed, for the planning of server statements: it begins with CHANGE or
  // DELETE while the server-statement mode in force (compiling or
  // interpreting) is 2 or 3; it begins with LET, IF, WHILE, OUTPUT or ELSEIF
  // (its server fetches take one row at a time).
  bool changeOrDelete = false;
  bool noArrayFetch = false;
  // The statement runs wholly on one server (a stored-procedure call):
  // in server-statement mode 3 its server sets count as local items.
  bool wholeOnOneServer = false;
};

CompilerFlags &CMPFlags();
// Every flag back to 0.
void CMPResetFlags();
