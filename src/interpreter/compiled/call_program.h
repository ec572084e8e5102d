// The interpreter's side of calls of compiled procedures: the call message
// for the program of the runner's buffers, the exchange with the run time
// until the procedure ends, and the programs the compiled code calls or
// transfers to, run in between.
#pragma once
#include <cstdint>

#include "compiler/nodes/call_message.h"
#include "compiler/program_context.h"

// Runs the program of the runner's buffers through the run time (replay:
// the message to hand on as it is, for a callee that is compiled code
// too); *result gets 143, 145, 146, 135 (the return name set), 202 for a
// replay that could not run, or the source's result when the code could
// not be used (4451 raised, or silently for another server mode).
// 0 or an error code.
int16_t RTCallCompiled(const CallMessage *replay, bool transfer, int16_t checkingCall, int16_t console,
                       int16_t parenthesised, char *const arguments[PRG_ARGUMENTS], int16_t *result);
