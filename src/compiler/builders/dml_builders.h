// The builders of the statements that write records: ADD (code 2), CHANGE
// (3) and DELETE (4), with the layouts of nodes/dml_nodes.h. They complete
// the assignments the statement wrote (ADD gives every field of its target
// a value: from a source set's field of the same name, from the field's
// stored default, or null), record the index entries the executor keeps in
// step, and copy the owner and access values of the target.
//
// Target tree node, 32 bytes (persistent region), one per field already
// assigned in the statement, ordered by name (ignoring case), then by
// owner id:
//   0 name (at most 18 characters and a NUL) | 19 not set | 20 i16 name
//   length | 22 i16 0 | 24 i32 owner id | 28 i16 left | 30 i16 right
// Stored-record list copy (statement region): i16 n, then n i32 ids.
//
// While the session compiles for server sets (server-statement mode 2 or
// 3), a target on a server is translated by the SQL gateway, whose chain
// of server statements the node keeps (its server-statement word); such a
// target gets no index update records. The server wrapper (code 96) is not
// made here.
#pragma once
#include <cstdint>
#include <vector>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct SetSpecContext;

enum : int16_t {
  GS_ERR_ADD_TARGET = 7005,        // a stored set or a relationship of kind 6
  GS_ERR_ASSIGNED_TWICE = 7010,
  GS_ERR_NOT_NULL = 7012,          // a NONULLS field without value or default
  GS_ERR_DELETE_DOCUMENT = 7013,
  GS_ERR_NOTHING_ASSIGNED = 7021,
  GS_ERR_RECORD_LIST_SHORT = 7024,
  GS_ERR_DOCUMENT_FIELD = 7039,    // CHANGE of a document's field
  GS_ERR_SOURCE_AMBIGUOUS = 7041,
  GS_ERR_SET_TARGET_COMPILED = 7016,  // a stored set as target, only compiled
  GS_ERR_SET_TARGET = 7017,           // the same in a statement to be run
};

// GSFillAssignments modes.
enum : int { GS_FILL_ADD = 1, GS_FILL_CHANGE = 2 };
// Prompt modes of the PROMPT and FORMAT clauses.
enum : int { GS_NO_PROMPT = 0, GS_PROMPT = 1, GS_FORMAT = 2 };

enum : int {
  GS_TARGET_NODE_SIZE = 32,
  GS_TARGET_NAME = 0,
  GS_TARGET_LENGTH = 20,
  GS_TARGET_OWNER = 24,
  GS_TARGET_LEFT = 28,
  GS_TARGET_RIGHT = 30,
};

// The per-statement state of these builders.
struct DmlBuildState {
  TreePoolHandle targets = TR_NULL_HANDLE;     // root of the target tree
  TreePoolHandle firstUpdate = TR_NULL_HANDLE; // the index update chain
  TreePoolHandle lastUpdate = TR_NULL_HANDLE;
  // The rewrite switch: set for a generated rewrite command ("change all
  // ... let f = f"); assignments to virtual and READONLY fields are then
  // kept and CHANGE completes nothing. Every CHANGE stores and clears it.
  bool rewrite = false;
  // With the rewrite switch: the rewrite fills the target's indexes anew
  // (a field's index just made); stored in the node and cleared alike.
  bool indexBuild = false;
};
DmlBuildState &GSDml();

// ADD: the node, or 511 after the error was raised. targetItem is the set
// item record of the target in context; sourceEval the set evaluation of
// FROM (511 none); chain the LET chain, promptList the PROMPT or FORMAT
// chain (511 none) with its columns, promptMode GS_PROMPT or GS_FORMAT when
// the clause was written (its field list may be empty).
TreePoolHandle GSBuildAdd(TreePoolHandle count, TreePoolHandle targetItem, TreePoolHandle sourceEval,
                          TreePoolHandle chain, int promptMode, TreePoolHandle columns, TreePoolHandle promptList,
                          TreePoolHandle compute, SetSpecContext *context, int sourceFlag, const char *targetName);
// CHANGE over the set evaluation of context.
TreePoolHandle GSBuildChange(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle sourceEval,
                             TreePoolHandle chain, int promptMode, TreePoolHandle columns, TreePoolHandle promptList,
                             TreePoolHandle compute, SetSpecContext *context, int sourceFlag,
                             const char *targetName);
// DELETE over the set evaluation of context.
TreePoolHandle GSBuildDelete(TreePoolHandle setEval, SetSpecContext *context, TreePoolHandle count,
                             TreePoolHandle columns, const char *targetName);

// Puts the assignment (76 or 169) in front of the chain after checking its
// target field: a virtual or READONLY field's assignment is dropped (the
// chain comes back unchanged) unless the rewrite switch is set; a field
// assigned before raises 7010. target is null for an assignment without
// target (INSERT without a field list).
TreePoolHandle GSAssignItem(TreePoolHandle assignment, DictObject *target, TreePoolHandle chain);
// The target tree: enters the field (*error 7010 when it is there, 3001
// when the pool is full; 511 then), finds it (parent and the last
// comparison, 1 equal, 2 less, 3 greater), empties the tree.
TreePoolHandle GSNoteTarget(DictObject *field, int16_t *error);
TreePoolHandle GSFindTarget(DictObject *field, TreePoolHandle *parent, int *comparison);
void GSClearTargets();

// Completes the chain over the items of the target context, field by field
// in member order (mode GS_FILL_ADD or GS_FILL_CHANGE); output columns in
// connect mode go to *columns when columnFlag is set. The source set is
// the context after the target's. 0 or the code raised.
int16_t GSFillAssignments(TreePoolHandle *chain, SetSpecContext *context, int sourceFlag, int mode, int promptMode,
                          bool columnFlag, TreePoolHandle *columns, bool skipDefaults, bool secondReference,
                          const uint8_t *serverBytes);
// The field of the same name among the source context's items up to
// lastIndex: the field, its item's position in *position; null when there
// is none, or after 7041 (*error) when two items have one.
DictObject *GSFindSourceField(DictObject *field, const SetSpecContext *source, int lastIndex, int *position,
                              int16_t *error);
// A null constant for a field without value; 511 with *error 7012 (raised,
// the field's name argument 2) for a NONULLS field without stored default.
TreePoolHandle GSNullDefault(DictObject *field, int16_t *error);
// An index record for the field reference, chained nowhere (511 for a
// field without index).
TreePoolHandle GSIndexRecord(int16_t fileNumber, int16_t position, TreePoolHandle fieldRef, int16_t flag,
                             TreePoolHandle source);
// Appends an index update record for the field reference (none for a field
// without index: 511); source is the second reference (511: the field
// reference itself).
TreePoolHandle GSIndexUpdate(int16_t fileNumber, int16_t position, TreePoolHandle fieldRef, int16_t flag,
                             TreePoolHandle source);
// Index update records for every indexed field of the set (slot 0 of the
// context); 0 or the code raised.
int16_t GSDeleteIndexUpdates(DictObject *set, int16_t fileNumber, int context);
// The field reference (kind 2 or 3) that an assignment (76 or 169)
// targets, or 511.
TreePoolHandle GSAssignmentTarget(TreePoolHandle assignment);
// Gives every target of the n-ary assignment list its flags word; with
// defaults, a {169} its field's stored expression as value and a {76} as
// result slot.
void GSMarkTargets(TreePoolHandle list, bool withDefaults);
// The copy of the first count ids of the stored-record list of a structure
// record, or 511 after 7024 (the list holds fewer) or a pool error.
TreePoolHandle GSCopyRecordIds(DescriptorSlot *structure, int count);

// All the fields of an entity set, a relationship of kind 7, a document or
// a form in field order, through the field lists; 0 or the code of the
// failing read (not raised).
int16_t GSFieldsOf(DictObject *owner, std::vector<DictObject *> *fields);

// vakrun's check of the targets of ADD and CHANGE (on where its start-up
// turns CMPSwitches().updatableCheck on): a stored set (kind 8) among the
// kinds gives 7016 when the statement is only compiled (COMPILE, a batched
// compile request) and 7017 otherwise, both raised; no stored set gives 0.
int16_t GSCheckUpdatable(const int16_t *kinds, int count);
