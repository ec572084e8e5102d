/* Statements that reach outside the database: the shell commands SYSTEM
   and GRAPH, HELP, SLEEP, EDIT and PRINT. */
%code {
#include "compiler/builders/system_builders.h"
#include "compiler/nodes/session_nodes.h"
}
%token GRAPH 354 HELP 355 SLEEP 369 PRINT 373 EDIT 501 BACKGROUND 307 CLOSE 405
%type <number> system_variant system_number system_background
