/* LET assignment {assignment}, assignment = target {[','] target} '='
   expression {',' expression}: the values go to the targets in the order
   written; the assignments run at once. INPUT target {target} fills the
   program's arguments. '(' [expression {',' expression}] ')' after the name
   of a called program gives the program its arguments. OUTPUT [columns]
   [';'], a column being primary [HEADINGS primary]. */
statement
  : LET { PRSStartLet(); } assignments { PRS_GUARD(); PRS_ACT(PRSRunLet()); }
  | IN input_targets { PRS_GUARD(); PRS_ACT(PRSRunInput($2)); }
  | '(' ')' { PRS_GUARD(); PRS_ACT(PRSRunCallArguments(TR_NULL_HANDLE)); }
  | '(' expression_list ')' { PRS_GUARD(); PRS_ACT(PRSRunCallArguments($2)); }
  | output_statement
  ;

assignments
  : assignment
  | assignments assignment
  ;

assignment
  : targets '=' { PRSLetValues($1); } let_values
  ;

targets
  : target { $$ = PRSLetTarget(TR_NULL_HANDLE, $1); }
  | targets target { $$ = PRSLetTarget($1, $2); }
  | targets ',' target { $$ = PRSLetTarget($1, $3); }
  ;

let_values
  : expression { PRSLetValue($1); }
  | let_values ',' expression { PRSLetValue($3); }
  ;

input_targets
  : target { $$ = PRSInputTarget(TR_NULL_HANDLE, $1); }
  | input_targets target { $$ = PRSInputTarget($1, $2); }
  | input_targets ',' target { $$ = PRSInputTarget($1, $3); }
  ;

/* A variable, an argument number (the old form), '<' number '>' or
   '<' name '>' (a named parameter); a word that is no variable reports
   that. */
target
  : variable
  | WORD { $$ = PRSVariableName($1); }
  | NUMBER { $$ = PRSArgumentTarget($1, true); }
  | '<' NUMBER '>' { $$ = PRSArgumentTarget($2, false); }
  | '<' WORD '>' { $$ = PRSNamedTarget($2); }
  | '<' NAME '>' { $$ = PRSNamedTarget($2); }
  ;

output_statement
  : OUTPUT { PRSStartOutput(); } output_columns output_end { $$ = PRSOutputStatement($4); }
  ;

output_columns
  : %empty
  | columns
  ;

columns
  : column
  | columns column
  | columns ',' column
  ;

column
  : primary { PRSOutputColumn($1, TR_NULL_HANDLE); }
  | primary HEADINGS primary { PRSOutputColumn($1, $3); }
  ;

output_end
  : %empty { $$ = 1; }
  | ';' { $$ = 0; }
  ;
