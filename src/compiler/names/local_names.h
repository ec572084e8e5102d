// Name resolution against the running program: its local variables and
// parameters (the local name tree) and its local procedures and methods
// (the local-procedure tree), and the deferral switch under which field
// names of SQL-style statements are kept for later resolution.
#pragma once
#include <cstdint>

#include "dict_types.h"
#include "name_tree.h"

enum : int {
  CMP_LOCAL_ID_BASE = 32199,      // id of local slot n: 32199 + n
  CMP_PARAMETER_ID_BASE = 32099,  // while a parameter list is compiled
  CMP_NODE_LOCAL_VARIABLE = 5,    // node kind of a local variable reference
  CMP_NODE_LOCAL_OBJECT = 14,     // node kind for name-tree kind 5
  CMP_NAME_LOCAL_PROCEDURE = 4,   // name-tree kind of a local procedure entry
};

struct NameResolutionState {
  DictObject localVariable;       // the one shared local-variable object (kind 13)
  bool parameterList = false;     // a procedure's parameter list is being compiled
  bool deferral = false;          // field references are deferred
};

NameResolutionState &CMPNames();

// The local-variable object for a name of the running program's local name
// tree (name-tree kinds 1, 2 and 5), its id set for the entry's slot;
// *nodeKind (may be null) gets 14 for kind 5, else 5. Null for other kinds,
// absent names and when no program runs.
DictObject *CMPFindLocalName(const char *name, int16_t *nodeKind);
// The object of the running program for a word of its local-procedure tree
// (kind 4: the program's own object, found by id; a failure is raised);
// null for other entries and absent words. *node (may be null) gets the
// entry found, or null.
DictObject *CMPFindProgramName(const char *word, NameTreeNode **node);
