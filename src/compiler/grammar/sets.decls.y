/* Set descriptions: the sets of a statement with their roles and aliases,
   the WHERE condition, the result set after "->". */
%code {
#include "compiler/builders/set_contexts.h"
#include "compiler/parser/set_actions.h"
}
%token CURRENTSET 281 COMPLETE 345 UNRELATED 346 USING 350 AS 289 ARROW 342
%type <handle> set_description set_list set_items set_item role_part role_list role where_clause
%type <object> set_name
%type <text> alias_part
