// The conditions of a retrieval step on a server: which conjuncts the
// server evaluates and which the agent evaluates after each fetched row,
// and the parameters that stand for the values the agent supplies.
//
// A parameter is the compiler's indirect node (kind 12, 10 bytes): {12,
// the expression it replaces, the node in which that expression stands
// (the expression itself when it is the whole condition), the expression
// whose type the parameter takes, conversion 511}.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The run of items being planned: a field of one of them depends on the
// rows the server returns; any other value is independent of them.
struct SQLRun {
  int context = 0;
  int first = 0;  // table position of the first item
  int count = 0;
};
SQLRun &SQLCurrentRun();

// The context whose set evaluation a comparison with a sub-select (kind
// 246) reads, when the server can take the sub-select: one column, every
// item of the context on the server (or joining any), every condition of
// the context the server's and the first item's, no grouping, the context
// still that set evaluation's and not the current one; else -1.
int SQLSubqueryContext(TreePoolHandle node, int server);

// *result becomes the AND of *result and *operand (either alone when the
// other is 511); *operand is consumed (511). 0, or 5002.
int16_t SQLAndCondition(TreePoolHandle *result, TreePoolHandle *operand);
// The server statement of a retrieval step (the step's condition is cut
// into its server and its local part), or 511 when the step's items are
// all local or on failure (*error the code).
TreePoolHandle SQLPlanServerItem(TreePoolHandle step, TreePoolHandle setSpec, int16_t *error, int context);
// Cuts the step's condition: the local part becomes the step's condition,
// the parameterized server part the server condition of its first item.
int16_t SQLSplitCondition(int context, TreePoolHandle step, TreePoolHandle setSpec);
// Whether the expression is independent of the run's rows and whether the
// server can evaluate it; a derived field is replaced by its definition. In
// split mode the conjuncts of the top ANDs (an AND under another AND, never
// under an OR or a NOT) that the server cannot take move into *localPart.
// 0, 8201 or 5002.
int16_t SQLCheckTranslatable(TreePoolHandle *expression, bool *independent, bool *translatable,
                             TreePoolHandle *localPart, bool split);
// Replaces every maximal independent sub-expression that is not a constant
// by a parameter (see the Kinds of ana_conditions.cpp); *independent out.
// 0, 8201 or 5002.
int16_t SQLParameterize(int context, TreePoolHandle *slot, TreePoolHandle top, TreePoolHandle partner,
                        bool *independent, int kindHint);
// Replaces every AND with an empty operand by its other operand.
void SQLDropEmptyAnd(TreePoolHandle *expression);
// Whether a parameter may take the type of its partner: value types masked
// with 0x8f; a partner of types 1 to 6 needs a value of type 1 (text), a
// date partner a value of any type but a date.
bool SQLTypesMatch(int partnerType, int valueType);
