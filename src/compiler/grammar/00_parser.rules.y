/* The top rule: a statement and the end of the statement. An empty line
   is the empty statement and builds nothing. */
line
  : statement END_OF_STATEMENT { PRS_ACT(PRSTopRule($1)); }
  ;

statement
  : %empty { $$ = TR_NULL_HANDLE; }
  ;
