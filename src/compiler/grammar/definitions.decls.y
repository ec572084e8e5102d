/* The generated dictionary commands that store a definition's condition
   or a derived field's expression. */
%code {
#include "parser/definition_actions.h"
}
%token CREATE 266
