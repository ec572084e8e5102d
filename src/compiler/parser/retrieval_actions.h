// The grammar actions of the statements that read sets (LIST, COMPUTE,
// SELECT, the cursor statements, LOCATE, ORDER, DISPOSE), of the ORDER BY
// and KEEP clauses, of FIND's set algebra and of subqueries. Internal to
// the parser.
#pragma once
#include <cstdint>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/grouping_builders.h"
#include "compiler/builders/retrieval_builders.h"
#include "compiler/builders/set_algebra.h"
#include "dictionary/dict_types.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "runtime/memory/tree_pool.h"

// The sub-code of DESCENDING.
enum : int { PRS_DESCENDING_WORD = 4 };

// A statement's start: no KEEP list or set operator read yet.
void PRSResetRetrieval();
// The record count 1.
TreePoolHandle PRSRecordCountOne();
// The set of a cursor statement, LOCATE or ORDER: the named object, which
// must be a Set (7507), or the current set (7503 when there is none); null
// after the error. PRSAddCursorSet adds it to the statement's context.
DictObject *PRSCursorSet(DictObject *object, bool omitted);
void PRSAddCursorSet(DictObject *set);

// LIST: compute is the chain of COMPUTE items evaluated for each member
// before its line (511 none).
TreePoolHandle PRSListStatement(TreePoolHandle count, TreePoolHandle setSpec, TreePoolHandle compute,
                                TreePoolHandle columns, const char *target);
TreePoolHandle PRSComputeStatement(TreePoolHandle count, TreePoolHandle setSpec, TreePoolHandle items,
                                   const char *target);
TreePoolHandle PRSCursorStatement(int code, TreePoolHandle count, DictObject *set);
TreePoolHandle PRSLocateStatement(TreePoolHandle count, DictObject *set, TreePoolHandle condition);
TreePoolHandle PRSOrderStatement(DictObject *set, TreePoolHandle keys);

// ORDER BY after a set description; the sets of KEEP, one by one, their
// number (then counted afresh) and the KEEP node.
TreePoolHandle PRSOrderBy(TreePoolHandle setExpr, TreePoolHandle keys);
TreePoolHandle PRSKeepRef(DictObject *set);
int PRSKeepCount();
TreePoolHandle PRSKeepStatement(TreePoolHandle setExpr, int kept);

// The columns of the OUTPUT-style column list just read.
TreePoolHandle PRSOutputColumns();

// The set algebra: the operator of the chain (4415 when another one
// follows) and one operand.
void PRSSetOperator(int op);
int PRSAlgebraOperator();
TreePoolHandle PRSSetOperand(DictObject *set);

// DISPOSE: an object (a variable, directory, form, menu or in-core entity
// set, else 7511) and a name (a dictionary variable, else 4417).
DictObject *PRSDisposeObject(DictObject *object, int nodeKind);
DictObject *PRSDisposeName(const char *name);

// SELECT and subqueries: the start (deferred names, the DISTINCT and
// aggregate marks cleared), SELECT DISTINCT, the selection before FROM,
// the names resolved once the sets after FROM are known (PRS_CONTINUE or
// PRS_FAILED), the clauses around the set evaluation, the statement.
void PRSStartSelection();
void PRSSelectDistinct();
void PRSSelectColumns(int distinct, TreePoolHandle columns);
int PRSResolveSelection();
TreePoolHandle PRSShapeSelection(TreePoolHandle setEval, TreePoolHandle groupBy, TreePoolHandle having,
                                 TreePoolHandle orderBy, int kept);
TreePoolHandle PRSSelectStatement(TreePoolHandle shaped, const char *target);
// A subquery: its own context (4422 outside an SQL-style statement), and
// its node once its selection is complete (the context closed).
int PRSStartSubquery();
TreePoolHandle PRSEndSubquery(TreePoolHandle shaped);
