// The grammar actions of set descriptions (set lists with roles and
// aliases, WHERE, the result set of "->") and of FIND. Internal to the
// parser.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  PRS_ERR_ROLE_MODES = 4401,
  PRS_ERR_ALIAS_PLACE = 4430,
  PRS_ERR_NO_CURRENT_SET = 7503,
  PRS_ERR_NOT_A_SET = 7506,
};

// Role modes of a set of a list.
enum : int { PRS_ROLE_NONE = 1, PRS_ROLE_COMPLETE = 2, PRS_ROLE_UNRELATED = 3 };

// Opens the statement's set context (PRS_CONTINUE or PRS_FAILED).
int PRSOpenSetContext();
// A set name: the object, or null after 7506 for a directory, Display or
// Window; CURRENTSET is the current set (7503 when there is none).
DictObject *PRSSetName(DictObject *object);
DictObject *PRSCurrentSetObject();
// SET CURRENTSET set: the Set becomes the current set of later statements
// (7507 with its name when it is no Set); builds nothing (511).
TreePoolHandle PRSSetCurrentSet(DictObject *set);
// A role of the parenthesised list: its mode; a role binding in front of
// the chain.
void PRSRoleMode(int mode);
// The role mode read for the set item not yet added (PRS_ROLE_NONE none).
int PRSPendingRoleMode();
TreePoolHandle PRSRoleBinding(TreePoolHandle chain, DictObject *role, DictObject *set);
// One set of the list with its bindings and the alias written after it
// (null none): the set item record, or 511; the item is noted with its
// set for the outer joins of the statement.
TreePoolHandle PRSSetItem(DictObject *set, TreePoolHandle bindings, const char *alias);
// An outer-join comparison was read: the first of the statement makes the
// join mode of the list the outer join's (8), unless the list has a role
// mode already.
void PRSOuterJoinMode();
// The empty list: the current set.
TreePoolHandle PRSCurrentSetItem();
// A word, name or text where a set list was left out: the syntax error at
// it (4008 with the word for a plain word), raised at once; 511.
TreePoolHandle PRSWordForSet();
// The set evaluation of the list and its condition, or 511.
TreePoolHandle PRSSetDescription(TreePoolHandle condition);
// The record count ALL (2147483646).
TreePoolHandle PRSRecordCountAll();
// The result set named after "->" (empty: none) of the statement.
void PRSTargetWord(const char *name);
const char *PRSTargetName();
// The result set named by a dictionary object after "->"; PRSTargetObject
// gives it back (null when a plain word or nothing named the set).
void PRSTargetSetObject(DictObject *object);
DictObject *PRSTargetObject();
// The session has no current set (its start).
void PRSForgetCurrentSet();
// FIND: the node over the set evaluation with its COMPUTE list, its result
// set declared and made the current set; 511 after an error.
TreePoolHandle PRSFindStatement(TreePoolHandle count, TreePoolHandle setEval, const char *target,
                                TreePoolHandle compute);
// FIND over the set algebra of the operands (chained) with the operator.
TreePoolHandle PRSSetAlgebraStatement(TreePoolHandle count, TreePoolHandle operands, const char *target, int op);
// The result set a statement names after "->" (its object; null after an
// error), for the statements that are not FIND.
DictObject *PRSTargetSet(const char *target);
// A nested context (a subquery) with the set-list state of its own, and
// back to the enclosing one; PRS_CONTINUE or PRS_FAILED.
int PRSPushSetContext();
void PRSPopSetContext();
