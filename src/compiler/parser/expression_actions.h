// The grammar actions of the operand forms (values, names, function calls,
// conditions) and of the statements built on them: LET, INPUT, OUTPUT, the
// conditions of IF, ELSEIF, CASE, WHEN and WHILE, and the argument list of
// a program call. Internal to the parser.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct QualifiedName;

enum : int16_t {
  PRS_ERR_ARGUMENT_FORM = 4050,
  PRS_ERR_NOT_A_CALL = 4489,
  PRS_ERR_SECOND_DISTINCT = 4421,
};

// Host-variable numbers: !n from 1 to 200, @n from 1 to 32468.
enum : int { PRS_INPUT_HOST_MAX = 200, PRS_OUTPUT_HOST_MAX = 32468 };
// The local slot of a called program's first argument.
enum : int { PRS_FIRST_ARGUMENT_SLOT = 32200 };

// The argument list of a program call: the statement loop sets inCall
// before it hands the parser the '(' after a called program's name.
struct CallArgumentState {
  bool inCall = false;
  int count = 0;  // values of the last list
};
CallArgumentState &PRSCallArguments();

// The text and length (without the NUL) of the token a rule reduces: the
// last token read, or the one before when the parser holds a lookahead.
const char *PRSReducedText(bool lookaheadRead, int *length);

// Values.
TreePoolHandle PRSNumberValue(bool lookaheadRead);
TreePoolHandle PRSTextValue(bool lookaheadRead);
TreePoolHandle PRSWordValue(bool lookaheadRead);
TreePoolHandle PRSHostVariable(int direction, int n, bool lookaheadRead);
// Names as operands, as variables, as targets; object names.
TreePoolHandle PRSNameOperand(const char *name);
TreePoolHandle PRSQualifiedOperand(const QualifiedName *name);
TreePoolHandle PRSVariableName(const char *name);
TreePoolHandle PRSQualifiedVariable(const QualifiedName *name);
DictObject *PRSObjectName(const char *name);
DictObject *PRSQualifiedMember(const QualifiedName *name);
// Function calls; named constants are not replaced in the next word.
void PRSNoConstantSubstitution();
TreePoolHandle PRSAggregate(int kind, TreePoolHandle argument);
TreePoolHandle PRSDistinct(TreePoolHandle argument);
TreePoolHandle PRSCountAll();
TreePoolHandle PRSMemberFunction(int kind, TreePoolHandle argument);
TreePoolHandle PRSNoArgumentFunction(int kind);
TreePoolHandle PRSTwoArgumentFunction(int kind, TreePoolHandle a, TreePoolHandle b);
// The comparison node; an outer-join equality (*= or =*) also notes the
// owners of its field operands with their side and makes the join mode of
// the set list the outer join's.
TreePoolHandle PRSComparison(int comparison, TreePoolHandle left, TreePoolHandle right);
// The prefix test "expression comparison pattern ?" (only '=': else 4423).
TreePoolHandle PRSPrefixComparison(int comparison, TreePoolHandle expression, TreePoolHandle pattern);

// Targets of LET and INPUT.
TreePoolHandle PRSArgumentTarget(int n, bool oldForm);
TreePoolHandle PRSNamedTarget(const char *name);

// LET: a new assignment's target chain grows by one target; its values
// start; one value; the statement runs (PRS_PARSED, PRS_FAILED or PRS_CONTINUE).
void PRSStartLet();
TreePoolHandle PRSLetTarget(TreePoolHandle chain, TreePoolHandle target);
void PRSLetValues(TreePoolHandle chain);
void PRSLetValue(TreePoolHandle value);
int PRSRunLet();
// INPUT.
TreePoolHandle PRSInputTarget(TreePoolHandle chain, TreePoolHandle target);
int PRSRunInput(TreePoolHandle chain);
// A program call's argument list (a chain of values; 511 empty).
int PRSRunCallArguments(TreePoolHandle chain);

// OUTPUT: the start, one column, the statement node (lineEnd 1 or 0).
void PRSStartOutput();
void PRSOutputColumn(TreePoolHandle expression, TreePoolHandle heading);
TreePoolHandle PRSOutputStatement(int lineEnd);

// IF, ELSEIF, CASE and WHEN through the runner (code 18 or 20).
int PRSRunIf(int code, TreePoolHandle condition);
