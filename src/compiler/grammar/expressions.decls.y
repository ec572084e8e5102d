/* Operand forms: values, variables, expressions, conditions and the calls
   of built-in functions by their keyword class. */
%code {
#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/parser/expression_actions.h"
// Whether the parser holds a lookahead token while an action runs: the
// text of the token reduced is then the one before the last read.
#define PRS_LOOKAHEAD_READ (yychar != TOK_PRSEMPTY)
// Whether the lookahead is a word, a field or variable or a text, none of
// which can follow a set list left out: the word was meant as a set, and
// the syntax error at it is reported before any current set is sought.
#define PRS_SET_WORD_AHEAD (yychar == TOK_WORD || yychar == TOK_NAME || yychar == TOK_STRING)
}
%token NOT 263 AND 332 OR 331 XOR 349 WHERE 322 BETWEEN 341 LIKE 365 IS 348
%token NULL_ 347 ALL 298 DISTINCT 366 OFF 293 LET 325
%token <number> COUNT 360
%token <number> BANG_NUMBER 309 AT_NUMBER 310
/* Built-in functions by keyword class; the value is the node kind. */
%token <number> FN_ONE 420 FN_TWO 421 FN_LENGTH 422 FN_COUNT 423 FN_THREE 424
%token <number> FN_AGGREGATE 425 FN_MASK 426 FN_MEMBER 427 FN_LIST 428
%token <number> FN_OBJECT 429 FN_NONE 430
%type <handle> expression primary value pattern variable var_name count_value condition
%type <handle> function_call aggregate_argument
%type <number> comparison
%type <handle> expression_list
%type <object> object_name
/* Lowest first. An expression followed by WHERE takes the whole condition
   after it; in conditions NOT binds tightest, then AND, then OR and XOR;
   a comparison's right side takes the arithmetic that follows it. */
%precedence WHERE
%left OR XOR
%left AND
%precedence NOT
%precedence COMPARE
%left '+' '-'
%left '*' '/'
%left '^'
%precedence UNARY
