/* The statements that write records: ADD, INSERT, CHANGE, UPDATE, DELETE. */
%code {
#include "compiler/builders/dml_builders.h"
#include "compiler/parser/dml_actions.h"
#include "compiler/parser/retrieval_actions.h"
}
%token ADD 286 CHANGE 287 DELETE 288 INSERT 363 UPDATE 295 VALUES 364 PROMPT 323
%type <handle> add_set insert_set delete_sets delete_spec update_sets dml_field
