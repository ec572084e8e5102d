/* Statements run by a foreign SQL server: REMOTEEXEC (or SERVEREXEC) with
   a text, or with a stored-procedure call. */
%code {
#include "compiler/builders/name_lists.h"
#include "compiler/builders/session_builders.h"
}
%token REMOTEEXEC 376
%type <handle> remote_arguments remote_call_name
