/* LIST count set-description [COMPUTE items] [FORMAT columns] [-> name]; COMPUTE count
   set-description COMPUTE primary {[','] primary} [-> name]; NEXT and
   PREVIOUS count [set], TOP and BOTTOM [set]; LOCATE count [set] [WHERE
   condition]; ORDER [set] BY sort-keys; DISPOSE object {object}, DISPOSE
   ALL, DISPOSE SET. A count left out is 1 (COMPUTE: ALL). */
statement
  : list_keyword count_one set_spec compute_clause list_format find_target
      { $$ = PRSListStatement($2, $3, $4, $5, PRSTargetName()); }
  | compute_keyword count_all set_spec COMPUTE compute_items find_target
      { $$ = PRSComputeStatement($2, $3, $5, PRSTargetName()); }
  | NEXT count_one cursor_set { $$ = PRSCursorStatement(XS_NEXT, $2, $3); }
  | PREVIOUS count_one cursor_set { $$ = PRSCursorStatement(XS_PREVIOUS, $2, $3); }
  | TOP cursor_set { $$ = PRSCursorStatement(XS_TOP, TR_NULL_HANDLE, $2); }
  | BOTTOM cursor_set { $$ = PRSCursorStatement(XS_BOTTOM, TR_NULL_HANDLE, $2); }
  | locate_keyword count_one cursor_set { PRSAddCursorSet($3); } where_clause
      { $$ = PRSLocateStatement($2, $3, $5); }
  | order_keyword cursor_set { PRSAddCursorSet($2); } BYE sort_keys
      { $$ = PRSOrderStatement($2, $5); }
  | DISPOSE dispose_objects { $$ = GSPairNode($2, ND_DISPOSE_LISTED); }
  | DISPOSE ALL { $$ = GSPairNode(TR_NULL_HANDLE, ND_DISPOSE_ALL); }
  | DISPOSE SET { $$ = GSPairNode(TR_NULL_HANDLE, ND_DISPOSE_SET); }
  ;

list_keyword
  : LIST { PRS_ACT(PRSOpenSetContext()); }
  ;

compute_keyword
  : COMPUTE { PRS_ACT(PRSOpenSetContext()); }
  ;

locate_keyword
  : LOCATE { PRS_ACT(PRSOpenSetContext()); }
  ;

order_keyword
  : ORDER { PRS_ACT(PRSOpenSetContext()); }
  ;

/* Without a count one member. */
count_one
  : %empty { $$ = PRSRecordCountOne(); }
  | ALL { $$ = PRSRecordCountAll(); }
  | count_value
  ;

/* The set of a cursor statement, LOCATE and ORDER: a Set, or the current
   set when none is named. */
cursor_set
  : %empty { $$ = PRS_SET_WORD_AHEAD ? (PRSWordForSet(), nullptr) : PRSCursorSet(nullptr, true); }
  | OBJECT_NAME { $$ = PRSCursorSet($1, false); }
  | QUALIFIED_OBJECT { $$ = PRSCursorSet(PRSMemberObject($1), false); }
  ;

/* A set description with its ORDER BY and KEEP clauses. */
set_spec
  : set_expr
  | set_expr KEEP keep_refs { $$ = PRSKeepStatement($1, PRSKeepCount()); }
  ;

set_expr
  : set_description
  | '(' set_expr ')' { $$ = $2; }
  | set_expr ORDER BYE sort_keys { $$ = PRSOrderBy($1, $4); }
  ;

keep_refs
  : keep_ref { $$ = PRSKeepRef($1); }
  | keep_refs keep_ref { $$ = PRSKeepRef($2); }
  | keep_refs ',' keep_ref { $$ = PRSKeepRef($3); }
  ;

keep_ref
  : OBJECT_NAME { $$ = PRSSetName($1); }
  | QUALIFIED_OBJECT { $$ = PRSSetName(PRSMemberObject($1)); }
  ;

/* Sort keys in the order written; each ascending unless DESCENDING. */
sort_keys
  : sort_key
  | sort_keys sort_key { $$ = GSAppendSortKey($1, $2); }
  | sort_keys ',' sort_key { $$ = GSAppendSortKey($1, $3); }
  ;

sort_key
  : primary direction { $$ = GSSortKey($1, $2); }
  ;

direction
  : %empty { $$ = ND_SORT_ASCENDING; }
  | DIRECTION { $$ = $1 == PRS_DESCENDING_WORD ? ND_SORT_DESCENDING : ND_SORT_ASCENDING; }
  ;

compute_clause
  : %empty { $$ = TR_NULL_HANDLE; }
  | COMPUTE compute_items { $$ = $2; }
  ;

compute_items
  : primary { $$ = GSComputeItem($1); }
  | compute_items primary { $$ = GSAppendComputeItem($1, GSComputeItem($2)); }
  | compute_items ',' primary { $$ = GSAppendComputeItem($1, GSComputeItem($3)); }
  ;

list_format
  : %empty { $$ = TR_NULL_HANDLE; }
  | FORMAT { PRSStartOutput(); } columns { $$ = PRSOutputColumns(); }
  ;

/* FIND's set algebra: named sets joined by one operator. */
set_algebra
  : set_operand SET_OPERATOR { PRSSetOperator($2); } set_operand { $$ = GSChainOperand($1, $4); }
  | set_algebra SET_OPERATOR { PRSSetOperator($2); } set_operand { $$ = GSChainOperand($1, $4); }
  ;

set_operand
  : set_name { $$ = PRSSetOperand($1); }
  ;

dispose_objects
  : dispose_object { $$ = GSObjectIdList($1, TR_NULL_HANDLE); }
  | dispose_objects dispose_object { $$ = GSObjectIdList($2, $1); }
  ;

dispose_object
  : OBJECT_NAME { $$ = PRSDisposeObject($1, EK_VARIABLE); }
  | QUALIFIED_OBJECT { $$ = PRSDisposeObject(PRSMemberObject($1), EK_VARIABLE); }
  | NAME { $$ = PRSDisposeName($1); }
  | QUALIFIED_NAME { $$ = PRSDisposeObject(PRSMemberObject($1), EK_VARIABLE); }
  ;
