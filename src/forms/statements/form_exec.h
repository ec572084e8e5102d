// The form and menu statements at run time: the selection of the table
// and buffer of each statement, form open with its recovery point and
// retry, close, report, key lists, the forms SET options, the level
// statements and the release of an object's cached definitions.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// Runs one form or menu statement (not the start and not a window
// statement); a failure is raised and 0 returned.
int16_t FMExecFormStatement(TreePoolHandle statement);
// The open of the form or display the node names (codes 101 and 123).
int16_t FMOpenForm(TreePoolHandle statement);
// Closes the open display of the live buffer; a given id other than the
// current display's gives 3507.
int16_t FMCloseForm(uint32_t id);
// The cursor-shown flag of SET option 154 (true after the start), read by
// the window input.
bool &FMCursorShown();
// The interactive program's display and input of codes 102 and 104 (null
// in the agent): called after the checks with the statement.
using FMInputLoopHook = int16_t (*)(TreePoolHandle statement, int code);
void FMSetInputLoopHook(FMInputLoopHook hook);
