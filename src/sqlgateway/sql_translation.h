// The gateway's translation state: what the SQL writers of one server
// statement share: the current server (whose dialect and kind the writers
// follow) and the SQL text buffer, a chain of text blocks in the persistent
// region of the tree pool.
//
// Text block (504 bytes in the tree pool):
//   0  int16  next block's TreePoolHandle (511 for the last)
//   2  char[501]  up to 500 characters, terminated by a NUL
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int {
  SQL_BLOCK_NEXT = 0,
  SQL_BLOCK_TEXT = 2,
  SQL_BLOCK_CHARS = 500,                                // characters of one block
  SQL_BLOCK_SIZE = SQL_BLOCK_TEXT + SQL_BLOCK_CHARS + 1,
  SQL_BLOCK_ROOM = 498,                                 // a longer append starts a new block
};

struct SQLTranslationState {
  int currentServer = 1;                       // server number of the statement being translated
  // The expression writer's inputs (sql_expr.h): the kind code of the
  // current ServerStatement (the analysis copies it when it makes a
  // statement current), whether that statement changes rows (CHANGE and
  // DELETE), and the table-item-written flag of table mode.
  int16_t serverKind = -1;
  bool changesRows = false;
  bool tableItemWritten = false;
  TreePoolHandle firstBlock = TR_NULL_HANDLE;  // none while no text has been written
  TreePoolHandle currentBlock = TR_NULL_HANDLE;
  int16_t used = 0;                            // characters in the current block
};

SQLTranslationState &SQLTranslation();
