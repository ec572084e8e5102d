// Agent cursors: a document-output statement (code 1) of a client
// statement with output host variables hands the values of its output
// columns to the client's host variables, a block of rows per fetch,
// instead of writing lines. The cursor keeps the statement's trees and run
// state in a saved tree pool between requests, together with what those
// trees refer to outside the pool (the pointer-table entries of their
// record buffers and bindings), so that later requests can fetch further
// rows, re-open the set from its first member, or close it.
//
// The row counters, the end-of-data mark and the host variables are those
// of the current client statement, read and written through the agent's
// hooks (interpreter_hooks.h).
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/memory/pointer_table.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  XS_NO_MORE_ROWS = -9259,    // the cursor's set is exhausted
  XS_ERR_NO_CURSOR = 9099,    // no cursor has the id
};

struct XSCursor {
  int32_t id = 0;
  TreePoolSnapshot *pool = nullptr;        // the statement's trees and run state
  TreePoolHandle statement = TR_NULL_HANDLE;  // the code-1 node in that pool
  TreePoolHandle root = TR_NULL_HANDLE;       // its prepared set
  std::vector<PtrIndex> owned;             // pointer-table entries its trees use
  XSCursor *next = nullptr;
};

// Opens a cursor over the statement (code 1) of the current client
// statement: prepares and opens its set, sets the statement's row total
// (the record limit, default 1), row position (0) and cursor id, and saves
// the pool into the cursor (the session goes on with a fresh pool). Null
// when the statement cannot be prepared or its set opened (the error is
// raised) or memory runs out.
XSCursor *XSCursorOpen(TreePoolHandle statement);
// Fetches the next rows into the output host variables (at most the fetch
// size); 0, XS_NO_MORE_ROWS, XS_ERR_NO_CURSOR or the statement's error
// code, which also goes into the session's statement context.
int16_t XSCursorFetch(int32_t id);
// Re-opens the cursor's set on its first member (the end-of-data mark is
// left as it is); 0, XS_ERR_NO_CURSOR or the error of re-opening.
int16_t XSCursorReopen(int32_t id);
// Releases the cursor's set, frees its pool and what it owns, and unlinks
// it; 0, XS_ERR_NO_CURSOR or the statement's error code.
int16_t XSCursorClose(int32_t id);
// The cursor with the id, or null.
XSCursor *XSCursorFind(int32_t id);
// Unlinks and frees one cursor record (its pool and entries are the
// caller's: XSCursorClose releases them first).
void XSCursorFree(XSCursor *cursor);
// Closes every open cursor (the session's end) and starts the ids at 0.
void XSCursorCloseAll();
// Number of open cursors.
int XSCursorCount();

// The handler of code 1: with output host variables an agent cursor (its
// first rows fetched at once; when the client expects no rows reply, one
// row through a cursor closed at once, its indicators -1 before), else
// document output.
int16_t XSDocumentStatement(TreePoolHandle node, TreePoolHandle *out);
