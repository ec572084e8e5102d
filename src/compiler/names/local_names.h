// Name resolution against the running program: its local variables and
// parameters (the local name tree) and its local procedures and methods
// (the local-procedure tree), and the deferral switch under which field
// names of SQL-style statements are kept for later resolution.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/name_tree.h"
#include "runtime/memory/tree_pool.h"

// The parts of a qualified name "qualifier.member" that resolution reads.
struct QualifiedNameRef {
  DictObject *qualifier = nullptr;
  DictObject *member = nullptr;
  const char *qualifierText = nullptr;
};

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
  TreePoolHandle pending = TR_NULL_HANDLE;  // the deferred placeholders, newest first
  char lastVariable[DD_NAME_MAX + 1] = {};  // the last name resolved as a local name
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

// Modes of CMPResolveVariable.
enum : int {
  CMP_RESOLVE_VARIABLE_ONLY = 3,  // a variable is required: 4405 otherwise
  CMP_RESOLVE_OBJECT = 4,         // a variable, else a field
  CMP_RESOLVE_QUIET = 5,          // a variable, else a field, without the 4031 check for the field
};
enum : int16_t {
  CMP_ERR_AMBIGUOUS_VARIABLE = 4031,
  CMP_ERR_NO_VARIABLE = 4405,
  CMP_ERR_QUALIFIER = 4018,
  CMP_ERR_NOT_A_MEMBER = 4007,
  CMP_ERR_AMBIGUOUS_FIELD = 4019,
  CMP_ERR_AMBIGUOUS_QUALIFIED = 4020,
  CMP_ERR_NO_FIELD = 4021,
  CMP_ERR_UNKNOWN_ALIAS = 4419,
};

// Modes of CMPResolveField: a deferred name, only a field is allowed.
enum : int { CMP_FIELD_DEFERRED = 1, CMP_FIELD_REQUIRED = 2 };

// A name as a variable: local names first, else a dictionary variable
// (4031 when another variable of the name is on the directory path; the use
// is noted); not found, mode 3 raises 4405 and gives null, other modes give
// the field of that name. *nodeKind receives 4, or 5 / 14 for local names.
DictObject *CMPResolveVariable(const char *name, int16_t *nodeKind, int mode);
// An unqualified name as an operand: a field of an item of the open set
// contexts (two: 4019), else (mode 2: 4021) a variable reference, else the
// word as a text constant (4409 while the bare-word warning is on). While
// references are deferred, a placeholder of kind 15. *found (may be null)
// gets the field or variable.
TreePoolHandle CMPResolveField(const char *name, int mode = 0, DictObject **found = nullptr);
// A qualified name as an operand: a qualifier text names an alias of the
// first context (4419 none; 4007 a member it lacks); a qualifier object an
// item of the open contexts (4020 two), else a variable member gives a node
// of kind 4, else 4018. While references are deferred, a placeholder of
// kind 16.
TreePoolHandle CMPResolveQualified(const QualifiedNameRef &name, DictObject **found = nullptr);

// Deferred references of SQL-style statements. The qualified-reference
// record kept for a placeholder of kind 16, 16 bytes: 0 u32 qualifier
// object | 4 u32 member object (pointer-table indices) | 8 i16 handle of
// the qualifier text (511 none) | 10 i16 its length | 12 not set.
enum : int { CMP_QUALIFIED_RECORD_SIZE = 16 };
void CMPEncodeQualified(const QualifiedNameRef &name, uint8_t *record);
// Starts deferring (the pending list emptied); ends it (each statement).
void CMPStartDeferral();
void CMPEndDeferral();
// Keeps the data (a name and its NUL, or a record) in the persistent region
// and makes a 40-byte placeholder of the kind (15 or 16) at the head of the
// pending list; its handle, or 511.
TreePoolHandle CMPDeferReference(const char *data, int length, int kind);
// Ends deferring and resolves the pending placeholders, newest first,
// against the open set contexts, each copied over in place (12 bytes for a
// constant, 40 for a field reference, 24 otherwise); 0, or the code of the
// first failure (raised; the later ones stay unresolved).
int16_t CMPResolveDeferred();
// The pending list's head (a chain of {placeholder, next} pairs).
TreePoolHandle CMPPendingReferences();
// An object-name operand {8, 0, pointer-table index of the name's interned
// entry}: 4442 in compile mode, 7779 for more than 18 characters.
TreePoolHandle CMPNameNode(const char *name);
