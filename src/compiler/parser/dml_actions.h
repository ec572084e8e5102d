// The grammar actions of the statements that write records: ADD, INSERT,
// CHANGE, UPDATE, DELETE, DELETE FROM and "! DELETE". The target sets are
// set context 0, the sets of FROM context 1. Internal to the parser.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct QualifiedName;

enum : int16_t {
  PRS_ERR_DELETE_SETS = 4400,  // several sets, or a form, menu or in-core set
  PRS_ERR_ADD_ROLES = 4402,    // ADD with COMPLETE, UNRELATED or a role clause
};

// The statement's start: its set context and the state of this statement;
// PRS_CONTINUE or PRS_FAILED.
int PRSStartDml();
// The one target of ADD and INSERT: the set item, or 511 after 4402 or 7502.
TreePoolHandle PRSAddTarget(DictObject *set, TreePoolHandle bindings, const char *alias);
// FROM: opens the source context; its set evaluation.
int PRSOpenSource();
void PRSSourceSet(TreePoolHandle setEval);
// An assignment target: a field of the statement's target sets (4021 when
// the name is none; 4017 for a qualified name that is no field).
TreePoolHandle PRSDmlTarget(const char *name);
TreePoolHandle PRSDmlQualifiedTarget(const QualifiedName *name);
// One assignment of LET or of UPDATE's SET list.
void PRSDmlAssign(TreePoolHandle target, TreePoolHandle value);
// PROMPT (GS_PROMPT) or FORMAT (GS_FORMAT): the clause's set is checked
// (PRS_CONTINUE or PRS_FAILED); each field a target node and a column.
int PRSPromptStart(int mode);
void PRSPromptField(TreePoolHandle target);
// INSERT: the listed fields, the start of VALUES, each value.
void PRSInsertField(TreePoolHandle target);
void PRSInsertValuesStart();
void PRSInsertValue(TreePoolHandle value);
// DELETE refuses several sets and a form, menu or in-core entity set
// (4400) before the sets are planned; PRS_CONTINUE or PRS_FAILED.
int PRSCheckDeleteSets();
// The statements: their nodes, or 511 after an error.
TreePoolHandle PRSAddStatement(TreePoolHandle count, TreePoolHandle targetItem, TreePoolHandle compute);
TreePoolHandle PRSInsertStatement(TreePoolHandle targetItem, TreePoolHandle compute);
TreePoolHandle PRSChangeStatement(TreePoolHandle count, TreePoolHandle setEval, TreePoolHandle compute);
TreePoolHandle PRSUpdateStatement(TreePoolHandle setEval, TreePoolHandle compute);
TreePoolHandle PRSDeleteStatement(TreePoolHandle count, TreePoolHandle setEval);
