// Builders of the statements that reach outside the database: SYSTEM,
// GRAPH, HELP and SLEEP (code 91), EDIT (68) and PRINT (66).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  GS_ERR_EDIT_COMPILED = 4407,     // a compiled program cannot be edited
  GS_ERR_PRINT_KIND = 4431,        // PRINT takes a Form, Display, Window or Document
};

// The code-91 node: the text expression (511: a one-blank text, as HELP
// without text has), the kind (0, 1, 2, 63, 64 or 65), the number written
// after the command (-1 none; any other than 28 raises 4001 with the number
// as argument 2) and BACKGROUND. 511 after an error.
TreePoolHandle GSSystemNode(TreePoolHandle text, int kind, int32_t number, bool background);
// The code-68 node of a program: its path and directory number; 4407 for a
// compiled program, 7505 for an object that is no Document (raised, 511).
TreePoolHandle GSEditNode(DictObject *program, bool background);
// The code-66 node of a Form, Display, Window or Document (a Document's
// path copied in); 4431 with the name as argument 2 for any other object.
TreePoolHandle GSPrintNode(DictObject *object);
