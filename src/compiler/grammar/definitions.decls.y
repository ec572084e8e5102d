/* The generated dictionary commands that store a definition's condition. */
%code {
#include "parser/definition_actions.h"
}
%token CREATE 266
