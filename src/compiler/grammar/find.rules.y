/* FIND count set-description [COMPUTE items] [-> name], or FIND count
   set-name (UNION | INTERSECT | MINUS) set-name {operator set-name}
   [-> name]: the result set, "$DefaultSet" without a name, becomes the
   current set. */
statement
  : find_keyword count_all set_spec compute_clause find_target
      { $$ = PRSFindStatement($2, $3, PRSTargetName(), $4); }
  | find_keyword count_all set_algebra find_target
      { $$ = PRSSetAlgebraStatement($2, $3, PRSTargetName(), PRSAlgebraOperator()); }
  ;

find_keyword
  : FIND { PRS_ACT(PRSOpenSetContext()); }
  ;

/* Without a count, and with ALL, every member (2147483646). */
count_all
  : %empty { $$ = PRSRecordCountAll(); }
  | ALL { $$ = PRSRecordCountAll(); }
  | count_value
  ;

find_target
  : %empty
  | ARROW WORD { PRSTargetWord($2); }
  | ARROW OBJECT_NAME { PRSTargetSetObject($2); }
  | ARROW QUALIFIED_OBJECT { PRSTargetSetObject(PRSMemberObject($2)); }
  ;
