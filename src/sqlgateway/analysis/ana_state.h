// The analysis state of the server part of a statement, kept in the agent
// process outside the tree pool and cleared at the start of every
// statement: the current context, the server statement being planned with
// its three column lists, the list of registered server fields, the
// switches that govern the planning, and one ServerContextState for each of
// the set contexts 0 and 1 (deeper contexts are not
// analysed). The current server (whose dialect the writers and the operator
// table follow) is the translation state's (sql_translation.h); the count of
// server statements of a compiled program is the code writer's.
//
// Invariants:
//  1. itemCount <= SQL_MAX_ITEMS, and every per-item array is valid from 0
//     to itemCount - 1.
//  2. A column list's last is 511 exactly when its first is 511; appending
//     writes the new column's handle into last's next (or into first).
//  3. The registration list holds one entry per field object, item and
//     context (registrations.last names its tail).
//  4. The lists and handles name nodes of the current statement: the reset
//     before every statement empties them, since the pool starts afresh.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int {
  SQL_ANALYSED_CONTEXTS = 2,  // set contexts 0 and 1
  SQL_MAX_ITEMS = 20,         // the compiler's items per context
  SQL_ITEM_COPY_SIZE = 16,    // one item of the analysis copy of the item table
  SQL_ITEM_KEPT_AT = 2,       // the compiler's kept mark in an item
};

// Context kinds.
enum : int16_t { SQL_CONTEXT_SETS = 4, SQL_CONTEXT_NAMED_SET = 8 };

// Item servers of a context.
enum : uint8_t { SQL_ITEM_ANY_SERVER = 0, SQL_ITEM_LOCAL = 1 };

// The head and the tail of a list of records chained by their next word.
struct SQLRecordList {
  TreePoolHandle first = TR_NULL_HANDLE;
  TreePoolHandle last = TR_NULL_HANDLE;
};

// One item of the analysis copy of the compiler's item table: its 16 bytes
// with the compiler's kept mark.
struct SQLItemCopy {
  uint8_t bytes[SQL_ITEM_COPY_SIZE] = {};
  uint8_t kept() const { return bytes[SQL_ITEM_KEPT_AT]; }
};

struct ServerContextState {
  uint8_t itemServer[SQL_MAX_ITEMS] = {};      // 1 local, 0 joins any server
  int16_t retrievalOrder[SQL_MAX_ITEMS] = {};  // item index at each position
  int16_t itemRemap[SQL_MAX_ITEMS] = {};       // analysis index of each compiler item
  TreePoolHandle itemProcedure[SQL_MAX_ITEMS] = {};
  TreePoolHandle serverCondition[SQL_MAX_ITEMS + 1] = {};  // the extra word: the run's length
  int16_t itemCount = 0;
  SQLItemCopy items[SQL_MAX_ITEMS];
  bool opened = false;
  bool hasServerItems = false;
  bool onePerItem = false;
  bool wholeOnOneServer = false;
  bool conditionsTranslatable = true;
  bool candidateFound = false;
  bool distinct = false;  // only the items with the kept mark count
  int16_t kind = SQL_CONTEXT_SETS;
  bool changedItems[SQL_MAX_ITEMS] = {};
  int16_t sortKeys = 0;
  TreePoolHandle pendingServerSet = TR_NULL_HANDLE;  // a ServerStatement, 511 none
  TreePoolHandle pendingChange = TR_NULL_HANDLE;     // statement node of a CHANGE or ADD, 511 none
};

struct ServerAnalysis {
  int currentContext = 0;
  TreePoolHandle statement = TR_NULL_HANDLE;  // the ServerStatement being planned
  SQLRecordList outputs, inputs, keys;        // its column lists
  SQLRecordList registrations;                // FieldRegistration list
  bool registering = false;
  bool noArrayFetch = false;
  TreePoolHandle currentStep = TR_NULL_HANDLE;
  bool sorted = false;      // the last sort-key list handed over was not empty
  bool keyUnknown = false;  // a key search fell back to the set's first field
  ServerContextState contexts[SQL_ANALYSED_CONTEXTS];
};

ServerAnalysis &SQLAnalysis();
// The state of an analysed context (0 or 1), or null for any other.
ServerContextState *SQLContextState(int context);
