/* The statements that read sets: LIST, COMPUTE, the cursor statements,
   LOCATE, ORDER and DISPOSE; the ORDER BY and KEEP clauses of set
   descriptions; FIND's COMPUTE list and its set algebra. */
%code {
#include "compiler/parser/retrieval_actions.h"
}
%token LIST 321 FORMAT 344 COMPUTE 351 LOCATE 352 TOP 336 BOTTOM 337 DISPOSE 533
%token ORDER 326 KEEP 330 SET 279
%token <number> SET_OPERATOR 327 DIRECTION 340
%type <handle> set_spec set_expr count_one compute_clause compute_items sort_keys sort_key
%type <handle> list_format set_algebra set_operand keep_refs dispose_objects
%type <object> keep_ref cursor_set dispose_object
%type <number> direction
