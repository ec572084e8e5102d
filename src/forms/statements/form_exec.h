// The form and menu statements at run time: the selection of the table
// and buffer of each statement, form open with its recovery point and
// retry, close, report, key lists, the forms SET options, the level
// statements and the release of an object's cached definitions.
#pragma once
#include <cstdint>

#include <vector>

#include "forms/cache/form_buffer.h"
#include "runtime/memory/tree_pool.h"

// Runs one form or menu statement (not the start and not a window
// statement); a failure is raised and 0 returned.
int16_t FMExecFormStatement(TreePoolHandle statement);
// The open of the form or display the node names (codes 101 and 123).
int16_t FMOpenForm(TreePoolHandle statement);
// Runs the body under the open's recovery point: an allocation that fails
// below unwinds to it and the result is 3506.
int16_t FMUnderRecoveryPoint(TreePoolHandle statement, int16_t (*body)(TreePoolHandle));
// The open with its retry: on 3506 the unpinned definitions of both tables
// are released and the open runs once more (a second 3506 releases again
// and stays); 3501 releases the current table's definitions; a definition
// not found clears the current display and gives 3516.
int16_t FMOpenWithRetry(TreePoolHandle statement, int16_t (*open)(TreePoolHandle));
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
// The interactive program's terminal made ready for a display (null in the
// agent): called before a display or input draws the form, so that the
// form is drawn on the screen and not over the lines of the prompt.
using FMScreenEntryHook = void (*)();
void FMSetScreenEntryHook(FMScreenEntryHook hook);
// A display built in memory by the interactive program (a FORM OPEN node
// whose object id is negative): the loader fills the buffer's entries of
// its components from the statement and lists them in tab order; 0 or an
// error. Without a loader such a display is not found.
using FMBuiltDisplayLoader = int16_t (*)(FormBuffer *buffer, TreePoolHandle statement,
                                          std::vector<UICacheEntry *> &list);
void FMSetBuiltDisplayLoader(FMBuiltDisplayLoader loader);
