// The multi-user traces ("lock trace"): the user trace vusertrc.vak shared by
// all agents (a line when the layer starts and one when it stops) and the
// lock trace vlocktrc.<slot> of one user slot (a line per lock request and
// per transaction end), both in the current directory (the database path).
// Also the code of the B-tree operation that is running, recorded for the
// lock-trace lines: 20 open, 21 add, 22 find, 23 find next, 24 delete (0 none).
#pragma once
#include <cstdint>

enum : int16_t { MU_OP_BTOPEN = 20, MU_OP_BTADD = 21, MU_OP_BTFIND = 22, MU_OP_BTFINDNEXT = 23, MU_OP_BTDELETE = 24 };

void MUTraceOperation(int16_t code);
int16_t MUCurrentOperation();

// A start (end 0) or end (end 1) line to the user trace.
void MUUserTrace(int end);
// Opens and closes this slot's lock trace.
void MUOpenLockTrace();
void MUCloseLockTrace();
// Notes a lock request (mode with its try flag, 5 or 6 for escalations).
void MUTraceRequest(int mode, int f, int32_t b);
// Writes a line: 0 a request, 2100 a request that met a busy lock in try
// mode, 2 a transaction end.
void MUTraceLine(int code);
// Transaction begin: counter 2 and the time are noted.
void MUTraceNoteBegin();
// Transaction end (before its locks go): the ending number and the held-lock
// count are noted, counter 2 is read when a lock reason is set.
void MUTraceNoteEnd(int32_t transaction);
