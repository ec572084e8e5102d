// Parse-time switches of the compiler that SET statements change: hex
// escapes in quoted strings (option code 112, on at session start), the
// bare-word warning (102, off; turned off again before every client
// command) and the server-statement modes for compiling (107) and for
// interpreting (108), 1 to 3, both 2 at session start; option 111 (off)
// leaves statements of code 67 out of a code file; option 104 (off) makes
// a re-declared named set check its members; the SERVERSETS switch (off);
// option 113 (off) lists fields through their stored edit masks; the SQL
// trace (109, off); and the target check of vakrun.
#pragma once
#include <cstdint>

struct CompilerSwitches {
  bool hexEscapes = true;
  bool bareWordWarning = false;
  int16_t serverModeCompile = 2;
  int16_t serverModeInterpret = 2;
  // SET option 111: statements of code 67 are not compiled.
  bool skipSkippable = false;
  // SET option 104: re-declaring a named set checks its members (off).
  bool checkSetMembers = false;
  // The SERVERSETS switch: off, field references are registered with the
  // SQL gateway while the session compiles for server sets.
  bool serverSets = false;
  // SET option 113: listed fields go through their stored edit masks (off).
  bool fieldMasks = false;
  // SET options 105 (cross-reference listing) and 106 (record program
  // dependencies), both off; 101 and 110 are kept and read by nothing.
  bool crossReference = false;
  bool recordDependencies = false;
  bool option101 = false, option110 = false;
  // SET SQLTRACE (option 109, off): a server statement's text goes to the
  // trace channel when it is prepared.
  bool sqlTrace = false;
  // SET BLOCKFACTOR (option 132): rows per server fetch, 1 to 100.
  int16_t blockFactor = 20;
  // Not a SET switch: vakrun refuses a stored set as target of ADD and
  // CHANGE (GSCheckUpdatable); kept when the switches are reset.
  bool updatableCheck = false;
};

CompilerSwitches &CMPSwitches();
// The session start values.
void CMPResetSwitches();
