/* The dictionary commands: CREATE and ERASE of objects from their
   definitions and of a field's index, RENAME, ACCESS and RELEASE. */
%code {
#include "compiler/parser/dictionary_actions.h"
}
%token ERASE 507 RENAME 510 ACCESS 502 RELEASE 503
%token ENTITYSET 511 RELATIONSHIP 512 DIRECTORY 515 ROLE 516 VARIABLE 518 FIELD 519 CONSTANT 538
%token FORM 277 DISPLAY 278 MENU 353
%token <number> DOLLAR_OPTION 588
%type <number> object_kind access_mode
%type <text> new_name index_word
%type <object> command_directory field_owner named_object
