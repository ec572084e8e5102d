/* The generated dictionary commands that store a definition's condition
   or a derived field's expression. */
%code {
#include "compiler/parser/definition_actions.h"
#include "compiler/nodes/expr_kinds.h"
}
%token CREATE 266 SET_TEXT_KIND 613 SET_TEXT_IN 614
%type <number> definition_kind
%type <handle> definition_condition definition_test definition_field definition_text definition_order
