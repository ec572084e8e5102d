/* A set list and its condition; the list's sets are added to the
   statement's set context as they are read, so that the condition finds
   their fields. An empty list is the current set. */
set_description
  : set_list where_clause { $$ = PRSSetDescription($2); }
  ;

set_list
  : %empty { $$ = PRS_SET_WORD_AHEAD ? PRSWordForSet() : PRSCurrentSetItem(); }
  | set_items
  ;

set_items
  : set_item
  | set_items set_item { $$ = $2; }
  ;

set_item
  : set_name role_part alias_part { $$ = PRSSetItem($1, $2, $3); }
  ;

set_name
  : OBJECT_NAME { $$ = PRSSetName($1); }
  | QUALIFIED_OBJECT { $$ = PRSSetName(PRSMemberObject($1)); }
  | CURRENTSET { $$ = PRSCurrentSetObject(); }
  ;

/* The roles after a set: COMPLETE and UNRELATED give the list's join
   mode; the others bind a role to a set. */
role_part
  : %empty { $$ = TR_NULL_HANDLE; }
  | '(' role_list ')' { $$ = $2; }
  ;

role_list
  : role
  | role_list role { $$ = $2 == TR_NULL_HANDLE ? $1 : GSChainBinding($2, $1); }
  ;

role
  : COMPLETE { PRSRoleMode(PRS_ROLE_COMPLETE); $$ = TR_NULL_HANDLE; }
  | UNRELATED { PRSRoleMode(PRS_ROLE_UNRELATED); $$ = TR_NULL_HANDLE; }
  | USING set_name AS set_name { $$ = PRSRoleBinding(TR_NULL_HANDLE, $2, $4); }
  | set_name ARROW set_name { $$ = PRSRoleBinding(TR_NULL_HANDLE, $1, $3); }
  ;

/* An alias: only SQL-style statements take one (4430 otherwise). */
alias_part
  : %empty { $$ = nullptr; }
  | NAME { $$ = $1; }
  | WORD { $$ = $1; }
  ;

where_clause
  : %empty { $$ = TR_NULL_HANDLE; }
  | WHERE condition { $$ = $2; }
  ;
