// Statements the form run time builds on the fly and runs through the
// statement executor: 42 (read the compiled records of an object), 46
// (register a form's record buffer) and 47 (evaluate subscripts).
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Runs the statement through the executor. With keep, *out receives the
// handle the statement left (its result tree); the statement context is
// as before afterwards. 5003 when the executor failed.
int16_t FMRunExecutorStatement(TreePoolHandle statement, bool keep, TreePoolHandle *out);
// Registers a form's record buffer as the numbered set entry (kind 3) of
// its object id with its occurrence count (statement 46); the statement
// region is as before afterwards. 0, or 5003 when the executor failed.
int16_t FMRegisterFormSet(uint32_t object, int16_t occurrences);
// The statement-region front kept across sub-statements.
void FMSaveFront();
void FMRestoreFront();
